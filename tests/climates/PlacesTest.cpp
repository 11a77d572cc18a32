// The place lists of the new-climate wizard: "countries.dat" and "cities.dat".
#include "climates/Places.h"
#include "climates/SearchText.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace kivo {
namespace {

using test::TTempFolder;
using test::WriteFile;

// Windows-1252 bytes: "Genève" (0xE8), "Zürich" (0xFC); one CR LF line, a lower-case
// code, an unknown code, unreadable numbers and a blank line.
const std::string kCountries = "Code;Pays;\nCH;Suisse;\r\nFR;France;\nde;Allemagne;\n";
const std::string kCities = "Nom;Pays;Region;Latitude;Longitude;Altitude;Site\n"
                            "Gen\xE8ve;ch;GE;46.2022;6.14569;375;4\n"
                            "Z\xFCrich;CH;ZH;47.36667;8.55;408;4\n"
                            "Genlis;FR;27;47.24;5.22;195;0\n"
                            "\n"
                            "Berlin;DE;16;52.52437;13.41053;43;x\n"
                            "Atlantis;XX;;abc;-20,5;;99\n"
                            "Gentilly;FR;11;48.81;2.34;60;3\n";

class PlacesTest : public ::testing::Test {
protected:
    TTempFolder Dir;
    void Write(const std::string& countries, const std::string& cities)
    {
        WriteFile(Dir / "countries.dat", countries);
        WriteFile(Dir / "cities.dat", cities);
    }
    std::vector<std::string> Names(const std::vector<const TCity*>& cities)
    {
        std::vector<std::string> names;
        for (const TCity* c : cities)
            names.push_back(c->Name);
        return names;
    }
};

TEST_F(PlacesTest, ReadsCitiesWithCountryNames)
{
    Write(kCountries, kCities);
    const TPlaceList p = ReadPlaceLists(Dir.Path());
    ASSERT_EQ(p.Cities.size(), 6u);
    EXPECT_EQ(p.Countries, (std::vector<std::string>{"Suisse", "France", "Allemagne", "XX"}));
    const TCity& geneva = p.Cities[0];
    EXPECT_EQ(geneva.Name, "Gen\xC3\xA8ve");
    EXPECT_EQ(p.Countries[static_cast<std::size_t>(geneva.Country)], "Suisse");
    EXPECT_DOUBLE_EQ(geneva.Latitude, 46.2022);
    EXPECT_DOUBLE_EQ(geneva.Longitude, 6.14569);
    EXPECT_DOUBLE_EQ(geneva.Altitude, 375);
    EXPECT_EQ(geneva.SiteType, 4);
    EXPECT_EQ(p.Cities[1].Country, geneva.Country);
    EXPECT_EQ(p.Cities[3].SiteType, 0);  // "x" reads as 0
    const TCity& atlantis = p.Cities[4];  // unknown code serves as the name; bad numbers are 0
    EXPECT_EQ(p.Countries[static_cast<std::size_t>(atlantis.Country)], "XX");
    EXPECT_EQ(atlantis.Latitude, 0);
    EXPECT_EQ(atlantis.Longitude, 0);  // "-20,5" is not an invariant number
    EXPECT_EQ(atlantis.Altitude, 0);
    EXPECT_EQ(atlantis.SiteType, 0);   // 99 is no site type
}

TEST_F(PlacesTest, MissingOrBrokenFiles)
{
    EXPECT_TRUE(ReadPlaceLists(Dir.Path()).Cities.empty());
    // Without countries the codes are the names.
    WriteFile(Dir / "cities.dat", kCities);
    TPlaceList p = ReadPlaceLists(Dir.Path());
    EXPECT_EQ(p.Countries, (std::vector<std::string>{"ch", "FR", "DE", "XX"}));  // "ch" and "CH" are one
    // A line that cannot be read ends the list with the places read so far.
    Write(kCountries, "header\nGen\xE8ve;CH;GE;46.2;6.1;375;4\nbroken;line\nLausanne;CH;VD;46.5;6.6;495;0\n");
    p = ReadPlaceLists(Dir.Path());
    ASSERT_EQ(p.Cities.size(), 1u);
}

TEST_F(PlacesTest, SortedCountriesAndTheWizardFilters)
{
    Write(kCountries, kCities);
    TPlaceList p = ReadPlaceLists(Dir.Path());
    SortCountries(p);
    EXPECT_EQ(p.Countries, (std::vector<std::string>{"Allemagne", "France", "Suisse", "XX"}));
    EXPECT_EQ(p.Countries[static_cast<std::size_t>(p.Cities[0].Country)], "Suisse");
    EXPECT_EQ(p.Countries[static_cast<std::size_t>(p.Cities[3].Country)], "Allemagne");

    struct {
        int countryItem;
        const char* filter;
        std::vector<std::string> names;
    } cases[] = {
        {0, "", {"Gen\xC3\xA8ve", "Z\xC3\xBCrich", "Genlis", "Berlin", "Atlantis", "Gentilly"}},
        {0, " gen ", {"Gen\xC3\xA8ve", "Genlis", "Gentilly"}},
        {2, "gen", {"Genlis", "Gentilly"}},  // item 2 = France
        {3, "", {"Gen\xC3\xA8ve", "Z\xC3\xBCrich"}},
        {1, "gen", {}},
        // Case and accents are folded both ways.
        {0, "geneve", {"Gen\xC3\xA8ve"}},
        {0, "GEN\xC3\x88VE", {"Gen\xC3\xA8ve"}},
        {0, "zurich", {"Z\xC3\xBCrich"}},
        {0, "Z\xC3\xBC", {"Z\xC3\xBCrich"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Names(FilterCities(p, c.countryItem, c.filter)), c.names) << c.countryItem << " " << c.filter;
}

TEST(SearchText, FoldsCaseAndAccentsByUnicodeRules)
{
    struct {
        const char* text;
        const char* folded;
    } cases[] = {
        {"GEN\xC3\x88VE", "geneve"},              // precomposed È
        {"Gene\xCC\x80ve", "geneve"},             // e + combining grave
        {"Z\xC3\xBCrich", "zurich"},
        {"Stra\xC3\x9F" "e", "strasse"},          // ß folds to ss
        {"\xC3\x85L\xC3\x86SUND", "al\xC3\xA6sund"},  // Å loses its ring; Æ is a letter of its own
        {"\xC5\x81\xC3\xB3" "d\xC5\xBA", "\xC5\x82odz"},  // Ł has no decomposition
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FoldForSearch(c.text), c.folded) << c.text;
    EXPECT_TRUE(FoldedContains(FoldForSearch("Gen\xC3\xA8ve"), FoldForSearch(" gen\xC3\xA8 ")));
    EXPECT_FALSE(FoldedContains(FoldForSearch("Lausanne"), FoldForSearch("gen")));
    // Typing in a list: equal over the shorter of the two, never on an empty text.
    EXPECT_TRUE(FoldedPrefixMatch(FoldForSearch("Z\xC3\xBCrich"), FoldForSearch("zur")));
    EXPECT_TRUE(FoldedPrefixMatch(FoldForSearch("Bern"), FoldForSearch("bernina")));
    EXPECT_FALSE(FoldedPrefixMatch(FoldForSearch("Bern"), FoldForSearch("basel")));
    EXPECT_FALSE(FoldedPrefixMatch("", "b"));
}

TEST(ShippedPlaces, BernAndTheCountriesAreThere)
{
    TPlaceList p = ReadPlaceLists(std::string(KIVO_PROGRAM_FOLDER) + "CLM/");
    ASSERT_GT(p.Cities.size(), 10000u);
    SortCountries(p);
    const auto bern = std::find_if(p.Cities.begin(), p.Cities.end(), [](const TCity& c) { return c.Name == "Bern"; });
    ASSERT_NE(bern, p.Cities.end());
    EXPECT_EQ(p.Countries[static_cast<std::size_t>(bern->Country)], "Suisse");
    EXPECT_NEAR(bern->Latitude, 46.95, 0.05);
    EXPECT_NEAR(bern->Longitude, 7.44, 0.05);
    EXPECT_NEAR(bern->Altitude, 540, 60);
    for (const TCity& c : p.Cities) {
        ASSERT_LE(std::abs(c.Latitude), 90) << c.Name;
        ASSERT_LE(std::abs(c.Longitude), 180) << c.Name;
    }
}

} // namespace
} // namespace kivo
