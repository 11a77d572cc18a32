// The library cache as the fuzz target sees it (fuzz/LibraryCacheProperty.h): crafted
// cache files, the fuzzer's seeds and the inputs that once broke the property
// (tests/fixtures/fuzz/librarycache) end in a loaded library, and a refused cache in the
// library of a start without cache.
#include "LibraryCacheProperty.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace kivo {
namespace {

namespace fs = std::filesystem;

TEST(LibraryCacheCorpus, CraftedCachesFallBackToTheCatalogues)
{
    const fuzz::TCacheFixture fixture;
    const std::string stream = fixture.StreamInput(); // "\1" + the stream after the header
    ASSERT_GT(stream.size(), 40u);
    std::string bigLineCount = stream;
    bigLineCount.replace(1, 2, std::string("\x04\xFF\xFF\xFF\x7F", 5)); // the line count (Int8) made huge
    std::string otherClass = stream;
    const std::size_t cls = otherClass.find('\x09', 1); // the Boolean "a file object follows", then the class
    ASSERT_NE(cls, std::string::npos);
    otherClass[cls + 2] = 7;
    const struct {
        const char* name;
        std::string input;
        bool taken;
    } cases[] = {
        {"valid file", fixture.WholeFileInput(), true},
        {"valid stream", stream, true},
        {"empty file", std::string(1, '\0'), false},
        {"header only", std::string(1, '\0') + fixture.ValidCache().substr(0, 45), false},
        {"stream cut short", stream.substr(0, stream.size() - 7), false},
        {"line count beyond the data", bigLineCount, false},
        {"unknown library class", otherClass, false},
        {"stream of other values", "\1" + std::string(200, '\x05'), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fixture.Fault(c.input), "") << c.name;
        EXPECT_EQ(fixture.LastFromCache(), c.taken) << c.name;
    }
}

TEST(LibraryCacheCorpus, RegressionInputsHoldTheProperty)
{
    const fs::path folder = fs::path(KIVO_FIXTURES) / "fuzz" / "librarycache";
    if (!fs::is_directory(folder))
        GTEST_SKIP() << "no regression inputs";
    const fuzz::TCacheFixture fixture;
    for (const auto& f : fs::directory_iterator(folder)) {
        std::ifstream in(f.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        EXPECT_EQ(fixture.Fault(bytes.str()), "") << f.path().filename().string();
        if (f.path().filename().string().rfind("seed-", 0) == 0) { // valid caches of another run's folder
            EXPECT_TRUE(fixture.LastFromCache()) << f.path().filename().string();
        }
    }
}

} // namespace
} // namespace kivo
