// libFuzzer target over the climate file readers: any bytes must read or be refused,
// never crash; what reads must write and read back to the same values (the property
// lives in ClimateRoundTrip.h, which the regression test replays too).
#include "ClimateRoundTrip.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string fault = kivo::fuzz::ClimateInputFault({reinterpret_cast<const char*>(data), size});
    if (!fault.empty()) {
        std::fprintf(stderr, "round trip: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
