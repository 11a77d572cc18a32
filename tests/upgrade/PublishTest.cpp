// The publishing tool's package, its signature and list entry, and the copy to the
// server (a local folder here: no test reaches a network).
#include "upgrade/PackageSignature.h"
#include "upgrade/PublishUpgrade.h"
#include "net/Upload.h"
#include "upgrade/UpgradesXML.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace kivo {
namespace {

using test::Exists;
using test::ReadFile;
using test::WriteFile;

TEST(PublishUpgrade, PackageIsSignedAndRecordedOnlyWhenWhole)
{
    test::TTempFolder t;
    WriteFile(t / "app/kivo", "program");
    WriteFile(t / "app/mct/MaterialsDB.cel", "<cel/>");
    fs::last_write_time(t / "app/kivo", fs::file_time_type::clock::now() - std::chrono::hours(48));
    const TSigningKeys keys = GenerateSigningKeys();
    TPublishRequest r;
    r.Folder = t / "publish";
    r.Major = 2;
    r.Minor = 4;
    r.Build = 7;
    r.MinBuild = 3;
    r.Notes = {"fr", "de", "en", "it"};
    r.Files = {{t / "app/mct/MaterialsDB.cel", "mct\\", ""}, {t / "app/kivo", "", "kivo"}};
    r.PrivateKeyPem = keys.PrivatePem;
    std::vector<std::string> log;
    TPublishResult first = PublishUpgrade(r, [&](const std::string& l) { log.push_back(l); });
    EXPECT_EQ(log, (std::vector<std::string>{"start process", "compress: kivo", "compress: mct/MaterialsDB.cel",
                                             "updating " + first.ListPath, "process terminated"}));
    EXPECT_EQ(fs::path(first.PackagePath).filename().string(), UpgradePackageName("Kivo", 2, 4, 7, first.Newest));
    EXPECT_TRUE(VerifyFile(first.PackagePath, {keys.PublicBase64}).Valid());
    TZipFile zip;
    zip.OpenArchive(first.PackagePath);
    EXPECT_EQ(zip.FindEntry("mct", "MaterialsDB.cel"), 1);

    // Unchanged files: the same name again, overwritten; the list gains a second entry.
    TPublishResult second = PublishUpgrade(r, {});
    EXPECT_EQ(second.PackagePath, first.PackagePath);
    TUpgradesXML list(first.ListPath);
    ASSERT_EQ(list.Count(), 2);
    TUpgradeInfo u = list.ReadUpgrade(1);
    EXPECT_EQ(std::vector<int>({u.V1, u.V2, u.Bld, u.MinBld}), std::vector<int>({2, 4, 7, 3}));
    EXPECT_EQ(list.GetInfos(1).size(), 4u);

    // A key that cannot sign: an error, and the list stays as it was.
    r.PrivateKeyPem = keys.PublicPem;
    WriteFile(t / "app/new.txt", "n");
    r.Files.push_back({t / "app/new.txt", "", ""});
    EXPECT_THROW(PublishUpgrade(r, {}), std::runtime_error);
    EXPECT_EQ(TUpgradesXML(first.ListPath).Count(), 2);
}

TEST(Upload, CopiesToTheServerAndNeverSendsPasswordsInClearUnasked)
{
    test::TTempFolder t;
    WriteFile(t / "Kivo.2.4.7.zip", std::string(5000, 'z'));
    TUploadTarget local{"file://" + (t / "server/"), "", "", false};
    fs::create_directories(t / "server");
    std::uint64_t last = 0;
    TUploadResult r = UploadFile(local, t / "Kivo.2.4.7.zip", [&](std::uint64_t done, std::uint64_t) { last = done; });
    ASSERT_TRUE(r.Ok) << r.Message;
    EXPECT_EQ(ReadFile(t / "server/Kivo.2.4.7.zip").size(), 5000u);
    EXPECT_EQ(last, 5000u);
    EXPECT_TRUE(DeleteRemoteFile(local, "Kivo.2.4.7.zip").Ok);
    EXPECT_FALSE(Exists(t / "server/Kivo.2.4.7.zip"));

    TUploadResult plain = UploadFile(SplitCredentials("ftp://dev:pw@127.0.0.1:1/up/"), t / "Kivo.2.4.7.zip");
    EXPECT_FALSE(plain.Ok);
    EXPECT_NE(plain.Message.find("in clear"), std::string::npos);
    EXPECT_EQ(plain.Message.find("pw"), std::string::npos);

    struct TCase {
        const char* Typed;
        const char* Address;
        const char* User;
        const char* Password;
        const char* Redacted;
    };
    for (const TCase& c : {TCase{"sftp://dev:s3c@r3t@host:22/up/", "sftp://host:22/up/", "dev", "s3c@r3t", "sftp://dev:***@host:22/up/"},
                           TCase{"ftps://dev@host/up", "ftps://host/up", "dev", "", "ftps://dev@host/up"},
                           TCase{"ftps://host/up", "ftps://host/up", "", "", "ftps://host/up"}}) {
        TUploadTarget s = SplitCredentials(c.Typed);
        EXPECT_EQ(s.Address, c.Address);
        EXPECT_EQ(s.User, c.User);
        EXPECT_EQ(s.Password, c.Password);
        EXPECT_EQ(RedactAddress(c.Typed), c.Redacted);
    }
    EXPECT_TRUE(IsPlainTransfer("FTP://host/"));
    EXPECT_FALSE(IsPlainTransfer("ftps://host/"));
}

} // namespace
} // namespace kivo
