#include "cli/KivoSession.h"

#include "cli/CliLanguage.h"
#include "helpers/Files.h"
#include "translation/DictionaryFile.h"

#include <cstdint>

namespace kivo {

std::unique_ptr<TdmVaromel> StartDataModule(bool readOnly, const std::string& language)
{
    auto dm = std::make_unique<TdmVaromel>();
    dm->SetReadOnlyFiles(readOnly);
    const int index = dm->Translater().LanguageIndex(CommandLanguage(language));
    if (index >= 0)
        dm->Translater().SetLanguage(static_cast<std::uint8_t>(index));
    return dm;
}

int ReportStartFailure(const EDictionaryError& e, std::ostream& err)
{
    err << "kivo-cli: " << e.what() << ": " << ProgramFolder() << kDictionaryFileName << ": " << e.Reason() << "\n";
    return 1;
}

} // namespace kivo
