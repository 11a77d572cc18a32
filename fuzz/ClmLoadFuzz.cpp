// libFuzzer target: a ".CLM" file through the real loader (LoadClmFile), conversion of
// old-format files and write-back included (property in ClimateRoundTrip.h, which the
// regression test replays too).
#include "ClimateRoundTrip.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string fault = kivo::fuzz::ClmLoadFault({reinterpret_cast<const char*>(data), size});
    if (!fault.empty()) {
        std::fprintf(stderr, "%s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
