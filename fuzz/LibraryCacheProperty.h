#pragma once
// The property of the library cache reader, shared by the fuzz target and the test that
// replays its regression corpus: whatever bytes lie in "@@materials.cache", LoadAll ends
// without an exception; a cache it does not take leaves the library exactly as a start
// without cache builds it; and the catalogues on disk are never touched.
//
// The input's first byte chooses its form: 0, the whole cache file; anything else, the
// stream after a header that carries the right key, so that the stream reader is reached.
#include "materials/MaterialList.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace kivo::fuzz {

// A small library set in a folder of its own: one catalogue of an issuer with two
// homogeneous materials (one with a Swiss variant) and a construction, plus the
// figures of a start without cache and the cache that start writes.
class TCacheFixture {
public:
    TCacheFixture()
    {
        namespace fs = std::filesystem;
        // A folder of this process, whose name always has the same length: the cache names
        // its catalogues by path, and inputs kept from another run (the regression corpus)
        // get their folder names replaced by this one (see Fault).
        char name[32];
        std::snprintf(name, sizeof name, "%s%08x", kFolderPrefix, static_cast<unsigned>(::getpid()));
        fFolderName = name;
        fRoot = (fs::temp_directory_path() / fFolderName).string();
        fs::remove_all(fRoot);
        fs::create_directories(fRoot + "/MCT");
        fs::create_directories(fRoot + "/user");
        fFolders = {fRoot + "/MCT", fRoot + "/user", {}};
        WriteCatalogue(fRoot + "/MCT/producer.cel");
        fCatalogue = ReadBytes(fRoot + "/MCT/producer.cel");
        TMaterialList cold({fFolders.Materials, {}, {}});
        std::vector<std::string> errors;
        cold.LoadAll(errors);
        fMaterials = cold.MaterialCount();
        fLibraries = cold.LibraryCount();
        TMaterialList first(fFolders);
        first.LoadAll(errors);
        fCache = ReadBytes(CachePath());
    }
    ~TCacheFixture()
    {
        std::error_code ec;
        std::filesystem::remove_all(fRoot, ec);
    }

    const TMaterialFolders& Folders() const { return fFolders; }
    std::string CachePath() const { return fFolders.CustomMaterials + "/" + std::string(kLibraryCacheName); }
    // The cache file as a first start writes it.
    const std::string& ValidCache() const { return fCache; }
    // The two forms of that cache as inputs: the whole file, and the stream after the header.
    std::string WholeFileInput() const { return std::string(1, '\0') + fCache; }
    std::string StreamInput() const { return "\1" + fCache.substr(kCacheStreamOffset); }

    // Empty when the property holds for the input, else what went wrong.
    std::string Fault(std::string_view input) const
    {
        if (input.empty())
            return {};
        std::string bytes = input[0] == 0 ? std::string(input.substr(1))
                                          : fCache.substr(0, kCacheStreamOffset) + std::string(input.substr(1));
        for (std::size_t at = bytes.find(kFolderPrefix); at != std::string::npos && at + fFolderName.size() <= bytes.size();
             at = bytes.find(kFolderPrefix, at + 1))
            bytes.replace(at, fFolderName.size(), fFolderName);
        std::ofstream(CachePath(), std::ios::binary | std::ios::trunc)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        std::string fault;
        fLastFromCache = false;
        try {
            TMaterialList list(fFolders);
            std::vector<std::string> errors;
            list.LoadAll(errors);
            fLastFromCache = list.LoadedFromCache();
            if (!list.LoadedFromCache() && (list.MaterialCount() != fMaterials || list.LibraryCount() != fLibraries))
                fault = "a refused cache left another library than a start without cache";
        } catch (const std::exception& e) {
            fault = std::string("LoadAll threw: ") + e.what();
        }
        if (fault.empty() && ReadBytes(fFolders.Materials + "/producer.cel") != fCatalogue)
            fault = "the catalogue on disk changed";
        if (!fault.empty()) // the next input starts from the catalogue as it was
            std::ofstream(fFolders.Materials + "/producer.cel", std::ios::binary | std::ios::trunc) << fCatalogue;
        return fault;
    }

    // Whether the last input was taken as the cache.
    bool LastFromCache() const { return fLastFromCache; }

    static constexpr std::size_t kCacheStreamOffset = 45;
    static constexpr const char* kFolderPrefix = "kivo-cache-fixture-";

private:
    static std::string ReadBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    static void WriteCatalogue(const std::string& path)
    {
        TMaterialsDB d;
        d.SetCompany("Fuzz Producer");
        d.SetCompanyId("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
        d.SetEdition(2);
        d.SetEditionDate(45000.5);
        for (int i = 0; i < 2; ++i) {
            auto e = std::make_unique<TSimpleMaterialDB>();
            e->SetId("1111111" + std::to_string(i) + "-2222-4333-8444-555555555555");
            e->Information().SetGroup(5);
            e->Information().SetName("fr", "", "Isolant " + std::to_string(i));
            e->Information().SetName("de", "CH", "Dämmung " + std::to_string(i));
            TOMatdb_layer& l = e->AddLayer();
            l.SetId("A111111" + std::to_string(i) + "-2222-4333-8444-555555555555");
            l.SetText(TOMatdb_layer::pAliases, "ALIAS" + std::to_string(i));
            l.SetRecord(TLayerRecord::Thermal, "", {0.035, 0.0, 1.0, 1.0, 0.28, 0.0, 0.0, 0.0, 0.0, 0.0});
            l.SetRecord(TLayerRecord::Thermal, "CH", {0.04, 0.0, 1.0, 2.0, 0.28, 0.0, 0.0, 0.0, 0.0, 0.0});
            l.SetRecord(TLayerRecord::Geometry, "", {120.0, std::string("1200"), std::string(), std::string()});
            d.AddEntry(std::move(e));
        }
        auto c = std::make_unique<TConstructionMaterialDB>();
        c->SetId("C1111111-2222-4333-8444-555555555555");
        c->Information().SetName("fr", "", "Mur");
        c->Construction().SetConstructionText("001[1;0:0.12@A1111110-2222-4333-8444-555555555555;]");
        d.AddEntry(std::move(c));
        d.SaveToFile(path);
    }

    std::string fFolderName;
    std::string fRoot;
    TMaterialFolders fFolders;
    std::string fCatalogue;
    std::string fCache;
    mutable bool fLastFromCache = false;
    int fMaterials = 0;
    int fLibraries = 0;
};

} // namespace kivo::fuzz
