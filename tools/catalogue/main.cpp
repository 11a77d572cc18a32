// Builds the shipped materials data from the sources kept in the repository:
//   kivo-build-catalogue <data/sources> <data/MCT>
// writes <data/MCT>/categories.lca and <data/MCT>/KivoGeneric.cel, and the notes on
// the life-cycle list to <data/sources>/kbob/kbob-notes.txt. The same sources give
// the same bytes.
#include "Catalogue.h"
#include "Kbob.h"

#include "helpers/Files.h"
#include "helpers/Text.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv)
{
    using namespace kivo;
    if (argc != 3) {
        std::cerr << "usage: kivo-build-catalogue <sources folder> <output folder>\n";
        return 2;
    }
    const std::string sources = IncludeTrailingPathDelimiter(argv[1]);
    const std::string out = IncludeTrailingPathDelimiter(argv[2]);
    try {
        tools::TKbobResult kbob =
            tools::BuildKbobTable(sources + "kbob/kbob_v6_indicators.csv", sources + "kbob/kbob-names.csv");
        tools::AddDerivedCategories(kbob, sources + "kbob/derived.csv");
        WriteFileAtomic(out + kLcaFileName, kbob.Table.SaveToText());
        WriteFileAtomic(sources + "kbob/kbob-notes.txt", JoinText(kbob.Notes, "\n") + "\n");
        const tools::TCatalogueResult cat = tools::BuildCatalogue(
            sources + "catalogue/materials.csv", sources + "catalogue/constructions.csv", kbob.UuidOfNumber);
        WriteFileAtomic(out + "KivoGeneric.cel", cat.Bytes);
        std::cout << kLcaFileName << ": " << kbob.Table.Count() << " categories, " << kbob.Notes.size()
                  << " notes\nKivoGeneric.cel: " << cat.Materials << " materials, " << cat.Constructions
                  << " constructions\n";
        for (const auto& line : cat.Report)
            std::cout << "  " << line << "\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "kivo-build-catalogue: " << e.what() << "\n";
        return 1;
    }
}
