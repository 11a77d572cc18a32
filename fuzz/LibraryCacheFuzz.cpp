// libFuzzer target over the library cache "@@materials.cache" as LoadAll reads it at
// every start: any bytes must end in a loaded library, never a crash, a hang or an
// allocation out of proportion; a cache that is refused gives the library of a start
// without cache (the property lives in LibraryCacheProperty.h, which a test replays).
#include "LibraryCacheProperty.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>

// With KIVO_FUZZ_SEEDS naming a folder, the two forms of a valid cache are written there
// as seeds before the run starts.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static const kivo::fuzz::TCacheFixture fixture;
    if (const char* dir = std::getenv("KIVO_FUZZ_SEEDS")) {
        std::ofstream(std::string(dir) + "/seed-whole-file", std::ios::binary) << fixture.WholeFileInput();
        std::ofstream(std::string(dir) + "/seed-stream", std::ios::binary) << fixture.StreamInput();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const kivo::fuzz::TCacheFixture fixture;
    const std::string fault = fixture.Fault({reinterpret_cast<const char*>(data), size});
    if (!fault.empty()) {
        std::fprintf(stderr, "library cache: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
