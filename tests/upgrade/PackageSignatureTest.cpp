// Package signatures: only the untouched package with a signature of a trusted key
// passes. Every key here is made by the test.
#include "upgrade/PackageSignature.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace kivo {
namespace {

using test::ReadFile;
using test::WriteFile;

TEST(PackageSignature, OnlyTheSignedBytesWithATrustedKeyPass)
{
    test::TTempFolder t;
    const TSigningKeys maker = GenerateSigningKeys(), other = GenerateSigningKeys();
    const std::string package = t / "Kivo.2.4.0.zip";
    WriteFile(package, std::string(200000, 'k') + "end");
    WriteSignatureFile(package, maker.PrivatePem);
    EXPECT_EQ(ReadFile(package + ".sig").size(), 89u);  // 64 bytes in base64 and a line end

    EXPECT_TRUE(VerifyFile(package, {maker.PublicPem}).Valid());
    EXPECT_TRUE(VerifyFile(package, {other.PublicBase64, maker.PublicBase64}).Valid());
    EXPECT_TRUE(VerifyFile(package, TrustedUpgradeKeys("  " + other.PublicBase64 + ";" + maker.PublicBase64)).Valid());

    struct TCase {
        const char* What;
        std::function<void()> Change;
        std::vector<std::string> Keys;
        TSignatureState State;
    };
    const std::string bytes = ReadFile(package), signature = ReadFile(package + ".sig");
    const TCase cases[] = {
        {"one byte changed", [&] { WriteFile(package, bytes.substr(0, 1000) + "K" + bytes.substr(1001)); },
         {maker.PublicPem}, TSignatureState::Invalid},
        {"a byte appended", [&] { WriteFile(package, bytes + "x"); }, {maker.PublicPem}, TSignatureState::Invalid},
        {"signed by another key", [&] { WriteSignatureFile(package, other.PrivatePem); }, {maker.PublicBase64},
         TSignatureState::Invalid},
        {"only the built-in key", [] {}, TrustedUpgradeKeys(),
         BuiltInUpgradeKey().empty() ? TSignatureState::NoKey : TSignatureState::Invalid},
        {"no signature", [&] { std::remove((package + ".sig").c_str()); }, {maker.PublicPem}, TSignatureState::Missing},
        {"signature not base64", [&] { WriteFile(package + ".sig", "not a signature"); }, {maker.PublicPem},
         TSignatureState::Malformed},
        {"signature too short", [&] { WriteFile(package + ".sig", signature.substr(0, 40)); }, {maker.PublicPem},
         TSignatureState::Malformed},
        {"no usable key", [] {}, {"", "garbage", maker.PrivatePem}, TSignatureState::NoKey},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        WriteFile(package, bytes);
        WriteFile(package + ".sig", signature);
        c.Change();
        TSignatureCheck check = VerifyFile(package, c.Keys);
        EXPECT_EQ(check.State, c.State) << check.Message;
        EXPECT_FALSE(check.Valid());
        EXPECT_NE(check.Message.find("refused"), std::string::npos) << check.Message;
    }
}

TEST(PackageSignature, BadSigningKeysAreRefused)
{
    test::TTempFolder t;
    WriteFile(t / "p.zip", "x");
    EXPECT_THROW(SignFile(t / "p.zip", "not a key"), std::runtime_error);
    EXPECT_THROW(SignFile(t / "p.zip", GenerateSigningKeys().PublicPem), std::runtime_error);
    EXPECT_THROW(SignFile(t / "missing.zip", GenerateSigningKeys().PrivatePem), std::runtime_error);
    const std::size_t builtIn = BuiltInUpgradeKey().empty() ? 0 : 1;
    EXPECT_EQ(TrustedUpgradeKeys().size(), builtIn);
    EXPECT_EQ(TrustedUpgradeKeys("a, b\nc").size(), builtIn + 3);
}

} // namespace
} // namespace kivo
