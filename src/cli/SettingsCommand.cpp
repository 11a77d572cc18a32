// kivo-cli settings: read and write the option files "Kivo.opt" with the program's
// precedence (user data folder, shared data folder, program folder).
#include "cli/CliCommand.h"

#include "app/DataLocations.h"
#include "helpers/Files.h"

#include <CLI/CLI.hpp>

#include <string>

namespace kivo {

namespace {

struct TOptions {
    CLI::App* Settings = nullptr;
    CLI::App* Get = nullptr;
    CLI::App* Set = nullptr;
    std::string Section;
    std::string Key;
    std::string Value;
    std::string Location;
    bool Where = false;
};

const std::vector<std::string> kWords = {"app", "appdata", "userdata"};

TDataLocation LocationOf(const std::string& word)
{
    return word == "app" ? TDataLocation::App : word == "appdata" ? TDataLocation::AppData : TDataLocation::UserData;
}

unsigned SetOf(const std::string& word)
{
    if (word.empty())
        return kAllLocations;
    return word == "app" ? kLocationApp : word == "appdata" ? kLocationAppData : kLocationUserData;
}

class TSettingsCommand final : public TCliCommand {
public:
    void Add(CLI::App& app) override;
    bool Chosen() const override { return Options.Settings && Options.Settings->parsed(); }
    // get: prints the value (exit 1 when no option file has the key); set: writes it
    // (exit 1 when the file cannot be written).
    int Run(std::ostream& out, std::ostream& err) override;

private:
    TOptions Options;
};

void TSettingsCommand::Add(CLI::App& app)
{
    TOptions& o = Options;
    o.Settings = app.add_subcommand("settings", "Read or write a setting of the option files Kivo.opt");
    o.Settings->footer("Examples:\n  kivo-cli settings set info lang de     (the language of every command)\n  kivo-cli settings get info lang --where");
    o.Settings->require_subcommand(1);
    o.Get = o.Settings->add_subcommand("get", "Print a setting: the user's file answers first, then the shared one, "
                                              "then the program folder's");
    o.Get->add_option("section", o.Section, "INI section")->required();
    o.Get->add_option("key", o.Key, "Key")->required();
    o.Get->add_option("--location", o.Location, "Read only this location's file: app, appdata or userdata")
        ->check(CLI::IsMember(kWords));
    o.Get->add_flag("--where", o.Where, "Also print the file that gave the value");
    o.Set = o.Settings->add_subcommand("set", "Write a setting into one option file");
    o.Set->add_option("section", o.Section, "INI section")->required();
    o.Set->add_option("key", o.Key, "Key")->required();
    o.Set->add_option("value", o.Value, "Value")->required();
    o.Set->add_option("--location", o.Location, "The file to write: app, appdata or userdata (default userdata)")
        ->check(CLI::IsMember(kWords));
}

int TSettingsCommand::Run(std::ostream& out, std::ostream& err)
{
    const TOptions& o = Options;
    TDataLocations locations(SystemLocationDefaults());
    if (o.Get->parsed()) {
        const auto found = locations.FindSetting(o.Section, o.Key, SetOf(o.Location));
        if (IsTrustSetting(o.Section, o.Key)) {
            // Say which files were passed over, so that an administrator sees why.
            for (TDataLocation l : {TDataLocation::UserData, TDataLocation::AppData, TDataLocation::App}) {
                const std::string file = locations.OptionFileName(l);
                if ((!found || found->Location != l) && (SetOf(o.Location) & SetOf(LocationWord(l))) && !file.empty() &&
                    FileExists(file) && !OnlyUserOrRootCanChange(file))
                    err << "kivo-cli: " << file << " is not used for [" << o.Section << "] " << o.Key
                        << ": users other than root and you can change it\n";
            }
        }
        if (!found) {
            err << "kivo-cli: [" << o.Section << "] " << o.Key << " is not set\n";
            return 1;
        }
        out << found->Value << "\n";
        if (o.Where)
            out << locations.OptionFileName(found->Location) << "\n";
        return 0;
    }
    const TDataLocation target = LocationOf(o.Location);
    if (!locations.WriteSetting(target, o.Section, o.Key, o.Value)) {
        err << "kivo-cli: cannot write the option file of " << LocationWord(target) << " " << locations.OptionFileName(target) << "\n";
        return 1;
    }
    return 0;
}

} // namespace

std::unique_ptr<TCliCommand> MakeSettingsCommand() { return std::make_unique<TSettingsCommand>(); }

} // namespace kivo
