#pragma once
// The user help in the program folder: "help/Kivo.htm" (the entry page that links the
// languages) and one page per language, "help/Kivo-<code>.htm".
#include <string>

namespace kivo {

// The help page to open for the language code ("fr", "de", "en", "it"): the language's
// page when it exists, else the entry page "Kivo.htm" when it exists, else empty (no help
// installed). programFolder ends with "/".
std::string HelpPage(const std::string& programFolder, const std::string& languageCode);

} // namespace kivo
