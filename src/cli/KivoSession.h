#pragma once
// Starting the data module for a kivo-cli command, as the desktop program starts it.
#include "app/Varomel.h"
#include "translation/DictionaryFile.h"

#include <memory>
#include <string>
#include <ostream>

namespace kivo {

// The data module over this machine's folders (the program folder may have been set
// by --program-folder). With readOnly (commands that only list, check or calculate) its
// loaders write nothing. Throws EDictionaryError when the dictionary cannot be loaded.
// Its texts (month names, captions) are in the language of the rule of CliLanguage.h for
// the --lang value given (empty: the user's settings, else English).
std::unique_ptr<TdmVaromel> StartDataModule(bool readOnly = false, const std::string& language = {});
// Prints a failed start-up ("kivo-cli: dico not loaded: <path>: <reason>") and answers exit code 1.
int ReportStartFailure(const EDictionaryError& e, std::ostream& err);

} // namespace kivo
