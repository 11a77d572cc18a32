// Inputs that once broke the generator's fuzz target (tests/fixtures/fuzz/climgen) keep
// holding its property over the synthetic data set; hand-made inputs show the property:
// arguments out of every range and edited data files end in a status or in finite values.
#include "ClimgenProperty.h"
#include "ClimgenTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

namespace {

std::string Arguments(float lat, float lon, float alt, float zone, std::int32_t situation, bool hourly)
{
    std::string s(1, '\0');
    for (const float f : {lat, lon, alt, zone}) {
        char b[4];
        std::memcpy(b, &f, 4);
        s.append(b, 4);
    }
    char b[4];
    std::memcpy(b, &situation, 4);
    s.append(b, 4);
    s += hourly ? '\1' : '\0';
    return s;
}

TEST(ClimgenFuzzCorpus, RegressionInputsHoldTheProperty)
{
    climgen_test::ScratchFolder scratch;
    const std::filesystem::path folder = std::filesystem::path(KIVO_FIXTURES) / "fuzz" / "climgen";
    for (const auto& f : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(f.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        EXPECT_EQ(kivo::fuzz::ClimgenFault(bytes.str(), climgen_test::DataFolder(), scratch.Path() + "edited/"), "")
            << f.path().filename();
    }
}

TEST(ClimgenFuzzCorpus, ArgumentsOutOfRangeEndInAStatus)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const std::string& data = climgen_test::DataFolder();
    for (const std::string& input :
         {Arguments(nan, 7, 500, -1, 0, false), Arguments(47, nan, 500, -1, 0, false),
          Arguments(47, 7, nan, -1, 0, false), Arguments(47, 7, 500, nan, 0, false),
          Arguments(47, 7, -inf, -1, 0, false), Arguments(47, 7, 500, inf, 0, false),
          Arguments(47, 7, 500, -1e30f, 0, false), Arguments(91, 7, 500, -1, 0, false),
          Arguments(47, 7, 500, -1, -7, false), Arguments(47, 7, 500, -1, 1 << 30, false),
          Arguments(-90, 180, -400, 12, 13, false), Arguments(90, -180, 8900, -12, 3, true)})
        EXPECT_EQ(kivo::fuzz::ClimgenFault(input, data, ""), "");
}

TEST(ClimgenFuzzCorpus, EditedDataFilesEndInAStatusOrFiniteValues)
{
    climgen_test::ScratchFolder scratch;
    const std::string edited = scratch.Path() + "edited/";
    const auto& names = kivo::fuzz::ClimgenDataFiles();
    for (std::size_t file = 0; file < names.size(); ++file)
        for (const std::string& edits : {std::string("\x00\x00\x00\x80\xFF", 5), std::string("\x07\x00\x00\x00\x80", 5),
                                          std::string("\x10\x00\x00\x00\xFF\x11\x00\x00\x00\x7F", 10)}) {
            const std::string input = std::string(1, '\1') + static_cast<char>(file) + static_cast<char>(file % 6) + edits;
            EXPECT_EQ(kivo::fuzz::ClimgenFault(input, climgen_test::DataFolder(), edited), "") << names[file];
        }
}

} // namespace
