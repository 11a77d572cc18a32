// libFuzzer target: the JSON inputs of kivo-cli calc, the materials (first byte even)
// and the monthly conditions (odd). Any bytes: read or refused with an exception; what
// is read holds values the calculations can take.
#include "cli/CalcStudy.h"
#include "cli/MaterialsJson.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    bool valid = true;
    try {
        if (data[0] & 1U) {
            const kivo::TMonthlyConditions c = kivo::ReadConditionsJson(text);
            for (std::size_t m = 1; m <= 12; ++m)
                valid = valid && std::isfinite(c.Ti[m]) && std::isfinite(c.Te[m]) && std::isfinite(c.HRi[m]) &&
                        std::isfinite(c.HRe[m]);
        } else {
            kivo::TJsonMaterials materials;
            materials.Read(text);
            (void)materials.Find("A");
        }
    } catch (const std::exception&) {
        return 0;
    }
    if (!valid) {
        std::fprintf(stderr, "conditions with a value that is not a finite number\n");
        std::abort();
    }
    return 0;
}
