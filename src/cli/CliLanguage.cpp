#include "cli/CliLanguage.h"

#include "app/DataLocations.h"
#include "helpers/Text.h"

#include <CLI/CLI.hpp>

#include <algorithm>

namespace kivo {

const std::vector<std::string>& CliLanguageCodes()
{
    static const std::vector<std::string> codes{"fr", "de", "en", "it"};
    return codes;
}

std::string CommandLanguage(std::string_view given)
{
    const auto& codes = CliLanguageCodes();
    auto known = [&codes](const std::string& code) { return std::find(codes.begin(), codes.end(), code) != codes.end(); };
    if (std::string code = LowerCase(Trim(given)); known(code))
        return code;
    try {
        TDataLocations locations(SystemLocationDefaults());
        // The user's and the shared option files: the program folder's comes with the
        // package (its "lang" is the installation's, not a choice of this user).
        const std::string setting = locations.ReadSetting("info", "lang", "", kLocationUserData | kLocationAppData);
        if (std::string code = LowerCase(Trim(setting)); known(code))
            return code;
    } catch (...) {
        // Settings that cannot be read leave the default.
    }
    return "en";
}

int CommandLanguageIndex(std::string_view given)
{
    const auto& codes = CliLanguageCodes();
    return static_cast<int>(std::find(codes.begin(), codes.end(), CommandLanguage(given)) - codes.begin());
}

CLI::Option* AddLanguageOption(CLI::App& command, std::string& language, const std::string& what)
{
    return command
        .add_option("--lang", language,
                    what + ": fr, de, en or it (default: the language of the user's settings, else en)")
        ->check(CLI::IsMember(CliLanguageCodes()));
}

} // namespace kivo
