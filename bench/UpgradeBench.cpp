// Upgrade packages: verifying a package's signature against reading its bytes once
// (the baseline), and extracting a package against copying its files. The upgrade list:
// reading and listing a long list (its time must grow with the entries, not their square).
#include "upgrade/PackageSignature.h"
#include "upgrade/UpgradesXML.h"
#include "archive/Zip.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct TPackage {
    fs::path Folder;
    std::string Zip;
    std::string Source;
    kivo::TSigningKeys Keys = kivo::GenerateSigningKeys();

    TPackage()
    {
        std::string pattern = (fs::temp_directory_path() / "kivo_bench_XXXXXX").string();
        Folder = ::mkdtemp(pattern.data());
        Source = (Folder / "program.bin").string();
        std::ofstream out(Source, std::ios::binary);
        std::string block(1 << 20, '\0');
        for (int b = 0; b < 32; ++b) {  // 32 MB of program-like bytes
            for (std::size_t i = 0; i < block.size(); ++i)
                block[i] = static_cast<char>((i * 2654435761u + static_cast<unsigned>(b) * 97u) >> (i % 7 + 8));
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
        out.close();
        kivo::TZipFile zip;
        zip.AddFile(Source);
        Zip = (Folder / "package.zip").string();
        zip.SaveArchive(Zip);
        kivo::WriteSignatureFile(Zip, Keys.PrivatePem);
    }
    ~TPackage()
    {
        std::error_code ec;
        fs::remove_all(Folder, ec);
    }
};

TPackage& Package()
{
    static TPackage p;
    return p;
}

void BM_ReadPackageOnce(benchmark::State& state)
{
    std::string buffer(1 << 16, '\0');
    for (auto _ : state) {
        std::ifstream in(Package().Zip, std::ios::binary);
        std::size_t n = 0;
        while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0)
            n += static_cast<std::size_t>(in.gcount());
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_ReadPackageOnce)->Unit(benchmark::kMillisecond);

void BM_VerifyPackage(benchmark::State& state)
{
    const std::vector<std::string> keys{Package().Keys.PublicBase64};
    for (auto _ : state)
        benchmark::DoNotOptimize(kivo::VerifyFile(Package().Zip, keys).Valid());
}
BENCHMARK(BM_VerifyPackage)->Unit(benchmark::kMillisecond);

void BM_CopyProgramFile(benchmark::State& state)
{
    const fs::path target = Package().Folder / "copy.bin";
    for (auto _ : state)
        fs::copy_file(Package().Source, target, fs::copy_options::overwrite_existing);
}
BENCHMARK(BM_CopyProgramFile)->Unit(benchmark::kMillisecond);

void BM_ExtractPackage(benchmark::State& state)
{
    kivo::TZipFile zip;
    zip.OpenArchive(Package().Zip);
    zip.OverwriteExisting = true;
    const std::string target = (Package().Folder / "out").string();
    for (auto _ : state)
        zip.ExtractAll(target);
}
BENCHMARK(BM_ExtractPackage)->Unit(benchmark::kMillisecond);

// A list of n upgrades with their four notes; 40,000 is past the cap and refused.
void BM_ReadAndListUpgrades(benchmark::State& state)
{
    std::string text = "<upgrades>";
    for (int i = 0; i < state.range(0); ++i)
        text += "<upgrade name=\"Kivo.9.0." + std::to_string(i) + ".zip\" v1=\"9\" v2=\"0\" bld=\"" + std::to_string(i) +
                "\" minbld=\"0\" lastWrite=\"20260301120000\" beta=\"false\" date=\"20260302093000\">"
                "<info>fr</info><info>de</info><info>en</info><info>it</info></upgrade>";
    text += "</upgrades>";
    for (auto _ : state) {
        kivo::TUpgradesXML list;
        const bool read = list.LoadFromText(text);
        benchmark::DoNotOptimize(read ? list.ListUpgrades(false, false, 2, 0, 0, 1).size() : 0);
    }
}
BENCHMARK(BM_ReadAndListUpgrades)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

} // namespace
