#include "cli/ClimateTable.h"

#include "app/Varomel.h"
#include "climates/Meteo.h"
#include "helpers/Numbers.h"

#include <iomanip>

namespace kivo {

std::string PadRight(const std::string& text, std::size_t width)
{
    std::size_t characters = 0;
    for (unsigned char ch : text)
        characters += (ch & 0xC0) != 0x80;
    return text + std::string(width > characters ? width - characters : 0, ' ');
}

namespace {

// Right-aligned in a column of `width` characters (code points, not bytes).
std::string Column(const std::string& text, std::size_t width)
{
    std::size_t characters = 0;
    for (unsigned char ch : text)
        characters += (ch & 0xC0) != 0x80;
    return std::string(width > characters ? width - characters : 0, ' ') + text;
}

} // namespace

void PrintMonthlyGrid(TdmVaromel& dm, const TMeteoData& d, std::string_view zeroText, std::ostream& out)
{
    // Monthly means: temperatures in °C, irradiances on the horizontal and the four
    // facades in W/m², then the humidity set's temperature and relative humidity.
    const char* titles[] = {"Month",     "Te [°C]",   "GH [W/m²]",  "GS [W/m²]", "GE [W/m²]",
                            "GN [W/m²]", "GW [W/m²]", "HumTe [°C]", "HumHr [%]"};
    constexpr std::size_t kWidth = 11;
    out << PadRight(titles[0], 12);
    for (int i = 1; i < 9; ++i)
        out << Column(titles[i], kWidth);
    out << "\n";
    for (std::size_t m = 1; m <= 12; ++m) {
        std::string month;
        dm.MonthName(static_cast<int>(m), month);
        out << PadRight(month, 12);
        for (const TMonthlyValues* values : {&d.TeMth, &d.GH, &d.GS, &d.GE, &d.GN, &d.GW})
            out << Column(FormatDec(zeroText, 1, (*values)[m]), kWidth);
        // A dew-point temperature left a few millionths of a degree from 0 by the
        // generator's arithmetic shows as 0, not in exponent form.
        out << Column(FormatSig(2, "0", SnapToZero(1e-4, d.HumTeMth[m])), kWidth) << Column(FormatSig(2, "0", d.HumRelHum[m] * 100), kWidth)
            << "\n";
    }
}

} // namespace kivo
