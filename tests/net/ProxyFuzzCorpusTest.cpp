// Inputs that once broke the proxy settings fuzz target (tests/fixtures/fuzz/proxy, each
// with the target's leading store byte) keep holding its property; a few hand-made
// files show the property itself.
#include "ProxyRoundTrip.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace kivo {
namespace {

TEST(ProxyFuzzCorpus, RegressionInputsHoldTheProperty)
{
    const std::filesystem::path folder = std::filesystem::path(KIVO_FIXTURES) / "fuzz" / "proxy";
    for (const auto& f : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(f.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        EXPECT_EQ(fuzz::ProxyFault(bytes.str()), "") << f.path().filename();
    }
}

TEST(ProxyFuzzCorpus, ThePropertyHoldsOnOrdinaryFiles)
{
    const std::string head = "<?xml version=\"1.0\"?>";
    for (const std::string& file :
         {head + "<ProxyParams server=\"proxy.example.org\" port=\"3128\" BasicAuthentication=\"true\" "
                 "username=\"alice\" password=\"s&amp;cr&#9;t\"/>",
          head + "<ProxyParams server=\"a&#10;b\" port=\"65535\"/>", head + "<ProxyParams port=\"65536\"/>",
          head + "<Other/>", std::string("no xml")})
        for (const char store : {'\0', '\1'})
            EXPECT_EQ(fuzz::ProxyFault(std::string(1, store) + file), "") << file;
}

} // namespace
} // namespace kivo
