#pragma once
// The language of every kivo-cli command's texts (month names, verdicts, captions,
// material and entry names): --lang when given, else the language of the user's settings
// ("lang" of section "info" in the user's or the shared option file, as
// `kivo-cli settings set info lang de` records it; the program folder's file comes with
// the package and is not the user's choice), else English.
#include <string>
#include <string_view>
#include <vector>

namespace CLI {
class App;
class Option;
} // namespace CLI

namespace kivo {

// The language codes in their index order: fr, de, en, it.
const std::vector<std::string>& CliLanguageCodes();

// The code the rule gives for a --lang value (empty when not given).
std::string CommandLanguage(std::string_view given);
// The same as an index into CliLanguageCodes().
int CommandLanguageIndex(std::string_view given);

// Declares --lang on a command, checked against the four codes.
CLI::Option* AddLanguageOption(CLI::App& command, std::string& language, const std::string& what);

} // namespace kivo
