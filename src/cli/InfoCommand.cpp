// kivo-cli info: the program's start-up as the desktop runs it, summarised -- version,
// folders, option files, developer mode, what was loaded and what failed to load.
#include "cli/CliCommand.h"

#include "cli/KivoSession.h"
#include "helpers/Files.h"
#include "kivo/Version.h"

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace kivo {

namespace {

std::string YesNo(bool b) { return b ? "yes" : "no"; }

std::string OrNone(const std::string& s) { return s.empty() ? "(none)" : s; }

void PrintLoad(TdmVaromel& dm, std::ostream& out)
{
    std::vector<std::string> materialErrors;
    dm.RunLoadingSequence(nullptr, [&](const std::string&, const std::vector<std::string>& errors, const std::string&) {
        materialErrors = errors;
    });
    const TMaterialsSummary materials = dm.MaterialsSummary();
    out << "climates: " << dm.Climates().Count() << " from " << dm.Climates().Files().size() << " files\n"
        << "libraries: " << materials.Libraries << "\n"
        << "materials: " << materials.Materials << "\n"
        << "constructions: " << materials.Constructions << "\n"
        << "categories: " << materials.Categories << "\n";
    std::vector<std::string> errors = dm.ClimateErrors();
    errors.insert(errors.end(), materialErrors.begin(), materialErrors.end());
    if (errors.empty()) {
        out << "load errors: none\n";
        return;
    }
    out << "load errors: " << errors.size() << "\n";
    for (const std::string& e : errors)
        out << "  " << e << "\n";
}

} // namespace

namespace {

class TInfoCommand final : public TCliCommand {
public:
    void Add(CLI::App& app) override
    {
        Info = app.add_subcommand("info", "Start Kivo as the desktop does and show its folders, option files and what it loaded");
        Info->footer("Example:\n  kivo-cli --program-folder /opt/kivo/lib/kivo info");
    }
    bool Chosen() const override { return Info && Info->parsed(); }
    // Answers 0, or 1 when start-up fails (no dictionary).
    int Run(std::ostream& out, std::ostream& err) override;

private:
    CLI::App* Info = nullptr;
};

int TInfoCommand::Run(std::ostream& out, std::ostream& err)
{
    out << "Kivo " << KIVO_VERSION << " (" << TdmVaromel::ProductVersion() << ")\n"
        << "program folder: " << ProgramFolder() << "\n";
    std::unique_ptr<TdmVaromel> dm;
    try {
        dm = StartDataModule(true); // reports what loads; writes nothing
    } catch (const EDictionaryError& e) {
        return ReportStartFailure(e, err);
    }
    TDataLocations& l = dm->Locations();
    out << "data location: " << LocationWord(l.DataLocation()) << "\n"
        << "shared data folder: " << OrNone(l.BaseFolder(TDataLocation::AppData, false)) << "\n"
        << "user data folder: " << OrNone(l.BaseFolder(TDataLocation::UserData, false)) << "\n"
        << "custom climates folder: " << OrNone(l.GetDataFolder(TDataFolderKind::CustomClimates)) << "\n"
        << "custom materials folder: " << OrNone(l.GetDataFolder(TDataFolderKind::CustomMaterials)) << "\n"
        << "cache folder: " << OrNone(l.GetDataFolder(TDataFolderKind::Cache)) << "\n";
    std::string optionFiles;
    for (TDataLocation location : {TDataLocation::UserData, TDataLocation::AppData, TDataLocation::App}) {
        const std::string file = l.OptionFileName(location);
        if (!file.empty() && FileExists(file))
            optionFiles += (optionFiles.empty() ? "" : ", ") + file;
    }
    out << "option files: " << OrNone(optionFiles) << "\n"
        << "developer mode: " << YesNo(dm->DeveloperMode()) << "\n";
    PrintLoad(*dm, out);
    return 0;
}

} // namespace

std::unique_ptr<TCliCommand> MakeInfoCommand() { return std::make_unique<TInfoCommand>(); }

} // namespace kivo
