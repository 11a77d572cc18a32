// A 100 MB file goes through an archive and back unchanged (some seconds: label slow).
#include "archive/Zip.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace kivo {
namespace {

TEST(ZipLarge, HundredMegabytesRoundTrip)
{
    test::TTempFolder t;
    const std::size_t size = 100u << 20;
    std::string block(1 << 20, '\0');
    {
        std::ofstream out(t / "big.bin", std::ios::binary);
        for (std::size_t b = 0; b < size / block.size(); ++b) {
            for (std::size_t i = 0; i < block.size(); ++i)
                block[i] = static_cast<char>((i * 31 + b * 17 + (i >> 9)) % 251);
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
    }
    TZipFile zip;
    zip.AddFile(t / "big.bin");
    zip.SaveArchive(t / "big.zip");
    TZipFile back;
    back.OpenArchive(t / "big.zip");
    ASSERT_EQ(back.Entry(0).Size, size);
    back.ExtractEntry(0, t / "out");
    std::ifstream a(t / "big.bin", std::ios::binary), b(t / "out/big.bin", std::ios::binary);
    std::string x(1 << 20, '\0'), y(1 << 20, '\0');
    std::size_t total = 0;
    while (a.read(x.data(), static_cast<std::streamsize>(x.size())) &&
           b.read(y.data(), static_cast<std::streamsize>(y.size()))) {
        ASSERT_EQ(x, y) << "at " << total;
        total += x.size();
    }
    EXPECT_EQ(total, size);
}

} // namespace
} // namespace kivo
