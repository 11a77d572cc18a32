// Start-up of the materials library on a large generated set: 20 catalogues of 2,000
// entries (1,800 homogeneous materials with names in four languages and a layer with
// general and Swiss records, and 200 constructions), about 66 MB of XML. Measures the parse of the same
// bytes by pugixml alone, LoadAll without a cache folder, a first start (LoadAll that
// also computes the cache key and writes the cache), a warm start from the cache, and
// identifier look-ups.
#include "materials/MatDBDocument.h"
#include "materials/MaterialList.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kivo {
namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 20;
constexpr int kEntries = 2000;
constexpr int kConstructions = 200;

std::string Id(int file, int entry, int part)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08X-%04X-4000-8000-%012X", entry, file, part);
    return buf;
}

void AddLayer(TSimpleMaterialDB& e, int file, int entry, int k)
{
    TOMatdb_layer& l = e.AddLayer();
    l.SetId(Id(file, entry, k + 1));
    l.SetText(TOMatdb_layer::pAliases, "F" + std::to_string(file) + "E" + std::to_string(entry) + "L" + std::to_string(k));
    const double x = 0.02 + 0.001 * (entry % 97) + 0.01 * k;
    for (const char* country : {"", "CH"}) {
        const double f = *country ? 1.05 : 1.0;
        l.SetRecord(TLayerRecord::Geometry, country, {(k + 1) * 20.0 * f, std::string("1200"), std::string("600"),
                                                       std::string("board")});
        l.SetRecord(TLayerRecord::Thermal, country, {x * f, x * 0.9, 1.0, 5.0 * f, 0.28, 0.012, 0.03, 0.5, 0.002, 0.1});
        l.SetRecord(TLayerRecord::Physical, country,
                    {0.0, 0.0, 120.5, 8.25, 150.0 * f, std::string(), std::string("cp"), std::string(), 0.9,
                     std::string()});
        l.SetRecord(TLayerRecord::Other, country,
                    {0.9, 0.6, 80.0, std::string("PC-") + std::to_string(entry), std::string("insulation")});
        l.SetRecord(TLayerRecord::Lcia, country,
                    {1520.0 * f, 12.5, 0.75, std::string("{958BA083-03C8-4336-BFC5-0DB5B6BC1B43}")});
    }
}

void WriteCatalogue(const std::string& path, int file)
{
    TMaterialsDB d;
    d.SetCompany("Producer " + std::to_string(file));
    d.SetCompanyId(Id(file, 0xFFFF, 0xABC));
    d.SetEdition(3);
    d.SetEditionDate(45000.5);
    for (int i = 0; i < kEntries - kConstructions; ++i) {
        auto e = std::make_unique<TSimpleMaterialDB>();
        e->SetId(Id(file, i, 0));
        TOMatdb_information& info = e->Information();
        info.SetGroup(3 + i % 14);
        info.SetElementFlags(15);
        info.SetName("fr", "", "Panneau isolant n° " + std::to_string(i));
        info.SetName("de", "", "Dämmplatte Nr. " + std::to_string(i));
        info.SetName("en", "", "Insulation board no. " + std::to_string(i));
        info.SetName("it", "", "Pannello isolante n. " + std::to_string(i));
        info.SetName("fr", "CH", "Panneau isolant suisse n° " + std::to_string(i));
        info.AddCountry("", 43831, 0);
        info.AddCountry("CH", 44197, 0);
        AddLayer(*e, file, i, 0);
        d.AddEntry(std::move(e));
    }
    for (int i = 0; i < kConstructions; ++i) {
        auto c = std::make_unique<TConstructionMaterialDB>();
        c->SetId(Id(file, 100000 + i, 0));
        c->Information().SetName("fr", "", "Mur type " + std::to_string(i));
        std::string text = "001[1;0:";
        for (int k = 0; k < 5; ++k)
            text += "0.0" + std::to_string(k + 1) + "@" + Id(file, (i * 7 + k) % (kEntries - kConstructions), 1) +
                    (k == 2 ? ".CH" : "") + ";";
        c->Construction().SetConstructionText(text + "]");
        d.AddEntry(std::move(c));
    }
    if (d.SaveToFile(path) != mdbOk)
        throw std::runtime_error(d.LastError());
}

// The folders of the set, written once per run.
const TMaterialFolders& Folders()
{
    static const TMaterialFolders folders = [] {
        const fs::path root = fs::temp_directory_path() / "kivo-bench-matlist";
        fs::remove_all(root);
        fs::create_directories(root / "MCT");
        fs::create_directories(root / "user");
        for (int f = 0; f < kFiles; ++f) {
            const fs::path path = root / "MCT" / ("producer" + std::to_string(f) + ".cel");
            WriteCatalogue(path.string(), f);
            // Installed long before the start, as catalogues are (files written moments ago
            // have their digests computed at every start).
            fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(24));
        }
        return TMaterialFolders{(root / "MCT").string(), (root / "user").string(), {}};
    }();
    return folders;
}

long long SetBytes()
{
    long long n = 0;
    for (const auto& e : fs::directory_iterator(Folders().Materials))
        n += static_cast<long long>(e.file_size());
    return n;
}

void BM_ParseOnly(benchmark::State& state)
{
    std::vector<std::string> paths;
    for (const auto& e : fs::directory_iterator(Folders().Materials))
        paths.push_back(e.path().string());
    for (auto _ : state) {
        for (const auto& p : paths) {
            pugi::xml_document doc;
            benchmark::DoNotOptimize(ParseMatDBFile(doc, p));
        }
    }
    state.SetBytesProcessed(state.iterations() * SetBytes());
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);

// Libraries stay alive until the run ends, as in a program that has just started.
void LoadAllRounds(benchmark::State& state, TMaterialFolders folders, bool dropCache)
{
    std::vector<std::unique_ptr<TMaterialList>> kept;
    for (auto _ : state) {
        if (dropCache) {
            state.PauseTiming();
            fs::remove(fs::path(folders.CustomMaterials) / kLibraryCacheName);
            state.ResumeTiming();
        }
        kept.push_back(std::make_unique<TMaterialList>(folders));
        std::vector<std::string> errors;
        kept.back()->LoadAll(errors);
        if (!errors.empty())
            state.SkipWithError(errors.front().c_str());
        state.counters["materials"] = kept.back()->MaterialCount();
        state.counters["from_cache"] = kept.back()->LoadedFromCache();
    }
    state.SetBytesProcessed(state.iterations() * SetBytes());
}

void BM_ColdLoadAllNoCacheFolder(benchmark::State& state)
{
    LoadAllRounds(state, {Folders().Materials, {}, {}}, false);
}
BENCHMARK(BM_ColdLoadAllNoCacheFolder)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ColdLoadAllWritingCache(benchmark::State& state)
{
    LoadAllRounds(state, Folders(), true);
}
BENCHMARK(BM_ColdLoadAllWritingCache)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WarmLoadAll(benchmark::State& state)
{
    {
        TMaterialList first(Folders());
        std::vector<std::string> errors;
        first.LoadAll(errors); // writes the cache
    }
    LoadAllRounds(state, Folders(), false);
}
BENCHMARK(BM_WarmLoadAll)->Unit(benchmark::kMillisecond)->Iterations(5);

// Bytes the allocator holds for the program (small blocks and mapped large ones).
double HeapInUse()
{
    const struct mallinfo2 mi = mallinfo2();
    return static_cast<double>(mi.uordblks + mi.hblkhd);
}

struct TTimes {
    double Wall = 1e30; // seconds on the clock
    double Cpu = 1e30;  // seconds of processor time of all threads of the process
};

double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The best wall and processor times of three rounds. What a round answers is destroyed
// after its time is taken: a program that has just loaded its library does not free it.
template <class F>
TTimes Best(F run)
{
    TTimes best;
    for (int i = 0; i < 3; ++i) {
        const auto w0 = std::chrono::steady_clock::now();
        const double c0 = ProcessCpuSeconds();
        auto kept = run();
        best.Cpu = std::min(best.Cpu, ProcessCpuSeconds() - c0);
        best.Wall = std::min(best.Wall, std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count());
        benchmark::DoNotOptimize(kept);
    }
    return best;
}

// Hands memory that is free back to the system (glibc's trim; mimalloc's collection when
// the program is linked with it), so that resident sizes count what is held.
extern "C" void mi_collect(bool force) __attribute__((weak));
void ReturnFreeMemory()
{
    if (mi_collect != nullptr)
        mi_collect(true);
    malloc_trim(0);
}

// Resident bytes of the process.
double ResidentBytes()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// The memory that one loaded library holds is measured in a process of its own, which
// loads it first thing, as the program does at start: in the benchmark's own process, the
// memory left over from writing the catalogues would be reused by the load unseen. The
// child is this program again, running only the benchmark below; it writes the heap and
// resident bytes it gained into the file the second variable names.
constexpr const char* kMemoryFolderVariable = "KIVO_BENCH_MEMORY_FOLDER";
constexpr const char* kMemoryResultVariable = "KIVO_BENCH_MEMORY_RESULT";

void BM_LoadMemoryInChild(benchmark::State& state)
{
    for (auto _ : state) {
        ReturnFreeMemory();
        const double heap = HeapInUse();
        const double resident = ResidentBytes();
        TMaterialList list({std::getenv(kMemoryFolderVariable), {}, {}});
        std::vector<std::string> errors;
        list.LoadAll(errors);
        ReturnFreeMemory();
        std::ofstream(std::getenv(kMemoryResultVariable)) << HeapInUse() - heap << ' ' << ResidentBytes() - resident;
    }
}
const bool kMemoryChildRegistered = std::getenv(kMemoryFolderVariable) != nullptr
                                    && benchmark::RegisterBenchmark("BM_LoadMemoryInChild", BM_LoadMemoryInChild)
                                           ->Iterations(1) != nullptr;

struct TLoadMemory {
    double Heap = 0;
    double Resident = 0;
};

TLoadMemory LoadMemoryInChild(const std::string& folder)
{
    const fs::path result = fs::temp_directory_path() / ("kivo-bench-memory-" + std::to_string(getpid()));
    const std::string exe = fs::read_symlink("/proc/self/exe").string();
    std::string filter = "--benchmark_filter=^BM_LoadMemoryInChild/";
    std::vector<char*> argv{const_cast<char*>(exe.c_str()), filter.data(), nullptr};
    // This process's environment and the two variables.
    std::vector<std::string> env{std::string(kMemoryFolderVariable) + "=" + folder,
                                 std::string(kMemoryResultVariable) + "=" + result.string()};
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    for (char** e = environ; *e != nullptr; ++e)
        envp.push_back(*e);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int status = 0;
    const bool ran = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0
                     && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    posix_spawn_file_actions_destroy(&actions);
    TLoadMemory m;
    std::ifstream in(result);
    if (!ran || !(in >> m.Heap >> m.Resident))
        throw std::runtime_error("the memory measurement in a process of its own failed");
    in.close();
    fs::remove(result);
    return m;
}

// The start-up figures in one run, as ratios that do not depend on the machine's speed
// or load: cold LoadAll against the bare pugixml parse of the same bytes, warm LoadAll
// (from the cache) against cold, and the memory that one loaded library holds against the
// catalogues' size on disk, in a fresh process: resident size (any allocator) and glibc's
// heap (0 when the program allocates through mimalloc). Each time is the best of three rounds, on the wall
// clock (parallel loading counts as it is felt) and in processor time of all threads (the
// work done; steadier on a shared, loaded machine). Targets: cold_per_parse <= 1.5,
// warm_per_cold <= 0.15, rss_per_disk <= 2.
void BM_StartupRatios(benchmark::State& state)
{
    std::vector<std::string> paths;
    for (const auto& e : fs::directory_iterator(Folders().Materials))
        paths.push_back(e.path().string());
    auto load = [](const TMaterialFolders& folders) {
        auto list = std::make_unique<TMaterialList>(folders);
        std::vector<std::string> errors;
        list->LoadAll(errors);
        benchmark::DoNotOptimize(list->MaterialCount());
        return list;
    };
    for (auto _ : state) {
        const TLoadMemory memory = LoadMemoryInChild(Folders().Materials);
        const double heap = memory.Heap;
        const double resident = memory.Resident;

        const TTimes parse = Best([&] {
            for (const auto& p : paths) {
                pugi::xml_document doc;
                benchmark::DoNotOptimize(ParseMatDBFile(doc, p));
            }
            return 0;
        });
        const TTimes cold = Best([&] { return load({Folders().Materials, {}, {}}); });
        load(Folders()).reset(); // writes the cache
        const TTimes warm = Best([&] { return load(Folders()); });
        state.counters["parse_ms"] = parse.Wall * 1e3;
        state.counters["cold_ms"] = cold.Wall * 1e3;
        state.counters["warm_ms"] = warm.Wall * 1e3;
        state.counters["cold_per_parse"] = cold.Wall / parse.Wall;
        state.counters["warm_per_cold"] = warm.Wall / cold.Wall;
        state.counters["cpu_cold_per_parse"] = cold.Cpu / parse.Cpu;
        state.counters["cpu_warm_per_cold"] = warm.Cpu / cold.Cpu;
        state.counters["disk_MB"] = static_cast<double>(SetBytes()) / 1e6;
        state.counters["heap_MB"] = heap / 1e6;
        state.counters["heap_per_disk"] = heap / static_cast<double>(SetBytes());
        state.counters["rss_MB"] = resident / 1e6;
        state.counters["rss_per_disk"] = resident / static_cast<double>(SetBytes());
    }
}
BENCHMARK(BM_StartupRatios)->Unit(benchmark::kMillisecond)->Iterations(1);

// 100,000 look-ups as construction texts make them: exact identifiers, Swiss variants,
// a German variant that falls back to the general material, bare identifiers with a
// country, and aliases.
void BM_FindMaterial(benchmark::State& state)
{
    TMaterialList list({Folders().Materials, {}, {}});
    std::vector<std::string> errors;
    list.LoadAll(errors);
    std::vector<std::pair<std::string, std::string>> ids;
    for (int i = 0; i < 100000; ++i) {
        const int f = i % kFiles, e = (i * 37) % (kEntries - kConstructions), l = 1;
        switch (i % 5) {
        case 0: ids.emplace_back(Id(f, e, l), ""); break;
        case 1: ids.emplace_back(Id(f, e, l) + ".CH", ""); break;
        case 2: ids.emplace_back(Id(f, e, l) + ".DE", ""); break;
        case 3: ids.emplace_back(Id(f, e, l), "CH"); break;
        default: ids.emplace_back("F" + std::to_string(f) + "E" + std::to_string(e) + "L" + std::to_string(l - 1), "");
        }
    }
    for (auto _ : state) {
        int found = 0;
        for (const auto& [id, country] : ids)
            found += list.FindMaterial(id, country) != nullptr;
        if (found != static_cast<int>(ids.size()))
            state.SkipWithError("a look-up failed");
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(ids.size()));
}
BENCHMARK(BM_FindMaterial)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kivo
