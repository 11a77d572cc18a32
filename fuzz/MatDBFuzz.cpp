// libFuzzer target over the materialsdb reader: any bytes must load or fail with a
// result code, never crash; what loads must write, read back and stream equal
// (the property lives in MatDBRoundTrip.h, which the regression test replays too).
// The first byte chooses between the XML document and the cache stream form.
#include "MatDBRoundTrip.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string fault = kivo::fuzz::MatDBInputFault({reinterpret_cast<const char*>(data), size});
    if (!fault.empty()) {
        std::fprintf(stderr, "round trip: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
