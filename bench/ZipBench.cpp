// Zip archives with many small entries: listing and extracting them must grow with the
// number of entries, not with its square (an archive reopened per entry took 27 s for
// 5,000 entries). Each extraction goes into a fresh folder, as the updater's does.
#include "archive/Zip.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace {

struct TManyEntries {
    fs::path Folder;
    std::map<int, std::string> Archives;  // by entry count

    TManyEntries()
    {
        std::string pattern = (fs::temp_directory_path() / "kivo_zipbench_XXXXXX").string();
        Folder = ::mkdtemp(pattern.data());
    }
    ~TManyEntries()
    {
        std::error_code ec;
        fs::remove_all(Folder, ec);
    }
    // An archive of `count` small files in 100 folders (written once).
    const std::string& Archive(int count)
    {
        auto it = Archives.find(count);
        if (it != Archives.end())
            return it->second;
        const fs::path source = Folder / ("src" + std::to_string(count));
        kivo::TZipFile zip;
        for (int i = 0; i < count; ++i) {
            const std::string name = "d" + std::to_string(i % 100) + "/f" + std::to_string(i) + ".txt";
            fs::create_directories((source / name).parent_path());
            std::FILE* f = std::fopen((source / name).c_str(), "wb");
            std::fprintf(f, "entry %d of a package with many small files\n", i);
            std::fclose(f);
            zip.SetEntryName(zip.AddFile((source / name).string()), name);
        }
        const std::string path = (Folder / ("many" + std::to_string(count) + ".zip")).string();
        zip.SaveArchive(path);
        fs::remove_all(source);
        return Archives[count] = path;
    }
};

TManyEntries& Many()
{
    static TManyEntries m;
    return m;
}

void BM_OpenManyEntries(benchmark::State& state)
{
    const std::string& archive = Many().Archive(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        kivo::TZipFile zip;
        zip.OpenArchive(archive);
        benchmark::DoNotOptimize(zip.Count());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_OpenManyEntries)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_ExtractManyEntries(benchmark::State& state)
{
    const std::string& archive = Many().Archive(static_cast<int>(state.range(0)));
    int run = 0;
    for (auto _ : state) {
        const fs::path target = Many().Folder / ("out" + std::to_string(run++));
        kivo::TZipFile zip;
        zip.OpenArchive(archive);
        zip.ExtractAll(target.string());
        state.PauseTiming();
        fs::remove_all(target);
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ExtractManyEntries)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
