#include "app/HelpPages.h"

#include "helpers/Files.h"

namespace kivo {

std::string HelpPage(const std::string& programFolder, const std::string& languageCode)
{
    const std::string folder = IncludeTrailingPathDelimiter(programFolder) + "help/";
    // Only a plain language code names a page: nothing of the code can leave the folder.
    bool plain = !languageCode.empty() && languageCode.size() <= 8;
    for (const char c : languageCode)
        plain = plain && c >= 'a' && c <= 'z';
    if (plain && FileExists(folder + "Kivo-" + languageCode + ".htm"))
        return folder + "Kivo-" + languageCode + ".htm";
    if (FileExists(folder + "Kivo.htm"))
        return folder + "Kivo.htm";
    return {};
}

} // namespace kivo
