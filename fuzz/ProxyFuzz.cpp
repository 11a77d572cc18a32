// libFuzzer target: the proxy settings file "proxy.dat" (property in ProxyRoundTrip.h, which the
// regression test replays too).
#include "ProxyRoundTrip.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string fault = kivo::fuzz::ProxyFault({reinterpret_cast<const char*>(data), size});
    if (!fault.empty()) {
        std::fprintf(stderr, "proxy settings: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
