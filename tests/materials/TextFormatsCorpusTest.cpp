// Inputs that once broke the text-format fuzz targets (tests/fixtures/fuzz/dictionary,
// lca and construction) keep holding their round-trip property; and a few hand-made
// inputs show the property itself.
#include "TextFormatsRoundTrip.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace kivo {
namespace {

namespace fs = std::filesystem;

int Replay(const std::string& target, const std::function<std::string(std::string_view)>& fault)
{
    const fs::path folder = fs::path(KIVO_FIXTURES) / "fuzz" / target;
    int replayed = 0;
    if (!fs::is_directory(folder))
        return 0;
    for (const auto& f : fs::directory_iterator(folder)) {
        std::ifstream in(f.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        EXPECT_EQ(fault(bytes.str()), "") << target << "/" << f.path().filename().string();
        ++replayed;
    }
    return replayed;
}

TEST(TextFormatsFuzzCorpus, RegressionInputsHoldTheProperty)
{
    Replay("dictionary", fuzz::DictionaryFault);
    Replay("lca", fuzz::LcaFault);
    Replay("construction", fuzz::ConstructionFault);
}

TEST(TextFormatsFuzzCorpus, ThePropertyHoldsOnOrdinaryInputs)
{
    EXPECT_EQ(fuzz::ConstructionFault("002[RP=0.85:0.0125@A;0.16@B;0.015@AIR;][RP=0.15;name=Studs:0.0125@A;0.16@A;]"), "");
    EXPECT_EQ(fuzz::LcaFault("uqId;Ref;Name_Fr;nre;\r\n{X};3;Cat%u00E9gorie%;;1.5;\r\n"), "");
    EXPECT_EQ(fuzz::DictionaryFault(std::string(1, '\1') + "ident,fr,de,en,it\r\nbb__Ok,Ok,Ok,Ok,Ok\r\n"), "");
}

} // namespace
} // namespace kivo
