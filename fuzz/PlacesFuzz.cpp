// libFuzzer target: the place lists of the new-climate wizard, "countries.dat" and
// "cities.dat" (the input split in two at its first byte's share). Any bytes: lists
// read, never a crash or an exception; every city names a country of the list and a
// site type the generator knows, and the wizard's filters run on what was read.
#include "climates/Places.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const std::string folder = "/tmp/kivo-fuzz-places-" + std::to_string(::getpid()) + "/";
    std::filesystem::create_directories(folder);
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t split = bytes.size() * data[0] / 256;
    std::ofstream(folder + kivo::kCountriesFileName, std::ios::binary | std::ios::trunc) << bytes.substr(0, split);
    std::ofstream(folder + kivo::kCitiesFileName, std::ios::binary | std::ios::trunc) << bytes.substr(split);
    kivo::TPlaceList places = kivo::ReadPlaceLists(folder);
    kivo::SortCountries(places);
    for (const auto& city : places.Cities)
        if (city.Country < 0 || static_cast<std::size_t>(city.Country) >= places.Countries.size() || city.SiteType < 0 ||
            city.SiteType > kivo::kLastSiteType) {
            std::fprintf(stderr, "a city with country %d of %zu, site type %d\n", city.Country, places.Countries.size(),
                         city.SiteType);
            std::abort();
        }
    for (int item = 0; item <= static_cast<int>(places.Countries.size()) && item < 3; ++item)
        (void)kivo::FilterCities(places, item, places.Cities.empty() ? std::string_view("a") : places.Cities[0].Name);
    return 0;
}
