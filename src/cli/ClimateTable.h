#pragma once
// The monthly grid of a climate as the climate windows show it, for the climate commands.
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

namespace kivo {

class TdmVaromel;
struct TMeteoData;

// Prints the header and one row per month (names in the program's language): temperature,
// horizontal and facade irradiance with 1 decimal (zeroText for 0), humidity temperature
// and relative humidity (%) with 2 significant digits.
void PrintMonthlyGrid(TdmVaromel& dm, const TMeteoData& d, std::string_view zeroText, std::ostream& out);

} // namespace kivo
