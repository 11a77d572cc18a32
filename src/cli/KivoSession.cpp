#include "cli/KivoSession.h"

#include "helpers/Files.h"
#include "translation/DictionaryFile.h"

namespace kivo {

std::unique_ptr<TdmVaromel> StartDataModule(bool readOnly)
{
    auto dm = std::make_unique<TdmVaromel>();
    dm->SetReadOnlyFiles(readOnly);
    return dm;
}

int ReportStartFailure(const EDictionaryError& e, std::ostream& err)
{
    err << "kivo-cli: " << e.what() << ": " << ProgramFolder() << kDictionaryFileName << ": " << e.Reason() << "\n";
    return 1;
}

} // namespace kivo
