// Inputs that once broke the climate fuzz target's property (tests/fixtures/fuzz/climates,
// each with the target's leading form byte) keep holding it.
#include "ClimateRoundTrip.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace kivo {
namespace {

TEST(ClimateFuzzCorpus, RegressionInputsHoldTheProperty)
{
    const std::filesystem::path folder = std::filesystem::path(KIVO_FIXTURES) / "fuzz" / "climates";
    int replayed = 0;
    for (const auto& f : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(f.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        EXPECT_EQ(fuzz::ClimateInputFault(bytes.str()), "") << f.path().filename();
        ++replayed;
    }
    EXPECT_GT(replayed, 0);
}

TEST(ClimateFuzzCorpus, ClimateFilesThroughTheLoader)
{
    const std::filesystem::path folder = std::filesystem::path(KIVO_FIXTURES) / "fuzz" / "clmload";
    int replayed = 0;
    for (const auto& f : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(f.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        EXPECT_EQ(fuzz::ClmLoadFault(bytes.str()), "") << f.path().filename();
        ++replayed;
    }
    EXPECT_GT(replayed, 0);
}

} // namespace
} // namespace kivo
