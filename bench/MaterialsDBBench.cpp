// Start-up parses the material catalogues; these measure that path on a generated
// catalogue of realistic shape: 10,000 homogeneous materials (3 layers, general and
// Swiss records each) and 2,000 constructions, about 50 MB of XML.
#include "helpers/Numbers.h"
#include "materials/LcaCategories.h"
#include "materials/MatDBDocument.h"
#include "materials/MatDBStream.h"
#include "materials/MaterialsDB.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace kivo {
namespace {

std::string Id(int entry, int part)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08X-0000-4000-8000-%012X", entry, part);
    return buf;
}

void AddLayer(TSimpleMaterialDB& e, int entry, int k)
{
    TOMatdb_layer& l = e.AddLayer();
    l.SetId(Id(entry, k + 1));
    l.SetText(TOMatdb_layer::pAliases, "L" + std::to_string(k));
    l.SetInt(TOMatdb_layer::pDisplayOrder, k);
    const double x = 0.02 + 0.001 * (entry % 97) + 0.01 * k;
    for (const char* country : {"", "CH"}) {
        const double f = *country ? 1.05 : 1.0;
        l.SetRecord(TLayerRecord::Geometry, country,
                    {0.05 * (k + 1) * f, std::string("1200"), std::string("600"), std::string("board")});
        l.SetRecord(TLayerRecord::Thermal, country,
                    {x * f, x * 0.9, 1.0, 5.0 * f, 1030.0, 0.012, 0.03, 0.5, 0.002, 0.1});
        l.SetRecord(TLayerRecord::Physical, country,
                    {0.0, 0.0, 120.5, 8.25, 150.0 * f, std::string(), std::string("cp"), std::string(), 0.9,
                     std::string()});
        l.SetRecord(TLayerRecord::Other, country,
                    {0.9, 0.6, 80.0, std::string("PC-") + std::to_string(entry), std::string("insulation")});
        l.SetRecord(TLayerRecord::Lcia, country, {1520.0 * f, 12.5, 0.75, std::string("05.001")});
    }
}

TMaterialsDB& Catalogue()
{
    static TMaterialsDB db = [] {
        TMaterialsDB d;
        d.SetCompany("Benchmark Catalogue Ltd");
        d.SetCompanyId("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
        d.SetEdition(12);
        d.SetEditionDate(45000.5);
        for (int i = 0; i < 10000; ++i) {
            auto e = std::make_unique<TSimpleMaterialDB>();
            e->SetId(Id(i, 0));
            e->SetReadOnly(true);
            TOMatdb_information& info = e->Information();
            info.SetGroup(i % 18);
            info.SetElementFlags(1 + i % 15);
            info.SetName("fr", "", "Panneau isolant n° " + std::to_string(i));
            info.SetName("de", "", "Dämmplatte Nr. " + std::to_string(i));
            info.SetName("en", "", "Insulation board no. " + std::to_string(i));
            info.AddCountry("CH", 43831, 0);
            info.AddCountry("FR", 43831, 0);
            for (int k = 0; k < 3; ++k)
                AddLayer(*e, i, k);
            d.AddEntry(std::move(e));
        }
        for (int i = 0; i < 2000; ++i) {
            auto c = std::make_unique<TConstructionMaterialDB>();
            c->SetId(Id(100000 + i, 0));
            c->Information().SetName("fr", "", "Mur type " + std::to_string(i));
            std::string text;
            for (int k = 0; k < 6; ++k)
                text += "L;" + Id(k * 7 + i % 7, k % 3 + 1) + ";0.1" + std::to_string(k) + ";CH\n";
            c->Construction().SetConstructionText(text);
            c->Construction().SetText(TOMatdb_construction::pConsref, "W-" + std::to_string(i));
            d.AddEntry(std::move(c));
        }
        return d;
    }();
    return db;
}

const std::string& CatalogueFile()
{
    static const std::string path = [] {
        const std::string p = (std::filesystem::temp_directory_path() / "kivo-bench-catalogue.cel").string();
        Catalogue().SaveToFile(p);
        return p;
    }();
    return path;
}

void SetFileBytes(benchmark::State& state)
{
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(std::filesystem::file_size(CatalogueFile())));
}

void BM_ParseOnly(benchmark::State& state)
{
    const std::string& path = CatalogueFile();
    for (auto _ : state) {
        pugi::xml_document doc;
        benchmark::DoNotOptimize(ParseMatDBFile(doc, path));
    }
    SetFileBytes(state);
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);

// Loaded libraries stay alive until the run ends: a program starting up has freed
// nothing before, and freeing between rounds would charge the next round with the
// allocator's clean-up.
void BM_LoadFromFile(benchmark::State& state)
{
    const std::string& path = CatalogueFile();
    std::vector<std::unique_ptr<TMaterialsDB>> kept;
    for (auto _ : state) {
        kept.push_back(std::make_unique<TMaterialsDB>());
        if (kept.back()->LoadFromFile(path) != 0)
            state.SkipWithError(kept.back()->LastError().c_str());
    }
    SetFileBytes(state);
}
BENCHMARK(BM_LoadFromFile)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SaveToFile(benchmark::State& state)
{
    const std::string path = (std::filesystem::temp_directory_path() / "kivo-bench-save.cel").string();
    for (auto _ : state) {
        if (Catalogue().SaveToFile(path) != 0)
            state.SkipWithError(Catalogue().LastError().c_str());
    }
    SetFileBytes(state);
    std::filesystem::remove(path);
    std::filesystem::remove(path + ".old");
}
BENCHMARK(BM_SaveToFile)->Unit(benchmark::kMillisecond);

void BM_WriteCache(benchmark::State& state)
{
    std::size_t size = 0;
    for (auto _ : state) {
        std::string bytes;
        TValueWriter w(bytes);
        Catalogue().WriteCache(w);
        size = bytes.size();
    }
    state.counters["MB"] = static_cast<double>(size) / 1e6;
}
BENCHMARK(BM_WriteCache)->Unit(benchmark::kMillisecond);

void BM_ReadCache(benchmark::State& state)
{
    std::string bytes;
    TValueWriter w(bytes);
    Catalogue().WriteCache(w);
    std::vector<std::unique_ptr<TMaterialsDB>> kept;
    for (auto _ : state) {
        kept.push_back(std::make_unique<TMaterialsDB>());
        TValueReader r(bytes);
        kept.back()->ReadCache(r);
    }
}
BENCHMARK(BM_ReadCache)->Unit(benchmark::kMillisecond)->Iterations(3);

// A category file of 50,000 lines (the shipped one has a few hundred): read in one walk
// over the text. Target: under 0.5 s.
void BM_LcaCategoriesLarge(benchmark::State& state)
{
    std::string text = "uqId;Ref;Unit;Name_Fr;Name_De;ubp;\r\n";
    for (int i = 0; i < 50000; ++i)
        text += "{" + Id(i, 0) + "};" + std::to_string(i) + ";kg;Cat%u00E9gorie " + std::to_string(i) + ";Kategorie;" +
                std::to_string(i * 3.5) + ";\r\n";
    for (auto _ : state) {
        TLcaTable table;
        table.LoadFromText(text);
        benchmark::DoNotOptimize(table.Count());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(text.size()));
}
BENCHMARK(BM_LcaCategoriesLarge)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kivo
