// libFuzzer target: the climate generator's argument ranges and data files (property in
// ClimgenProperty.h, which the regression test replays too). The data set is the one
// named by CLIMGEN_FUZZ_DATA (a folder ending with '/', for example the shipped data of
// a normal build), else the synthetic data set written into a temporary folder.
#include "ClimgenProperty.h"
#include "SyntheticClimate.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

const std::string& Folder(const char* what)
{
    static const std::string base =
        (std::filesystem::temp_directory_path() / ("kivo-climgen-fuzz-" + std::to_string(::getpid()))).string() + "/";
    static const std::string data = [] {
        if (const char* given = std::getenv("CLIMGEN_FUZZ_DATA"); given && *given)
            return std::string(given);
        kivo::climgen::testdata::WriteDataSet(base + "data/");
        return base + "data/";
    }();
    static const std::string scratch = base + "edited/";
    return std::string(what) == "data" ? data : scratch;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string fault =
        kivo::fuzz::ClimgenFault({reinterpret_cast<const char*>(data), size}, Folder("data"), Folder("scratch"));
    if (!fault.empty()) {
        std::fprintf(stderr, "climate generator: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
