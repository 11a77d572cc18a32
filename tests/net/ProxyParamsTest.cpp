// Proxy settings: which file is read, what a valid file is, and that the password
// never stands in a file in clear. The secret store is an in-memory fake: tests
// never touch the real secret service or home folder.
#include "net/ProxyParams.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <sys/stat.h>

namespace kivo {
namespace {

using test::ReadFile;
using test::WriteFile;

class TFakeStore : public TSecretStore {
public:
    bool Refuse = false;
    std::map<std::string, std::string> Items;

    bool Store(const std::string& item, const std::string& password) override
    {
        if (Refuse)
            return false;
        Items[item] = password;
        return true;
    }
    std::optional<std::string> Lookup(const std::string& item) override
    {
        const auto it = Items.find(item);
        return it == Items.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    void Clear(const std::string& item) override { Items.erase(item); }
};

const std::string kSecret = "s3cr\xC3\xA9t\"<&>";

std::string File(const std::string& attributes) { return "<?xml version=\"1.0\"?>\n<ProxyParams " + attributes + "/>\n"; }

class ProxyParamsTest : public ::testing::Test {
protected:
    test::TTempFolder Root;
    TProxyLocations Where{Root / "user/", Root / "machine/", Root / "program/"};
    std::string UserFile = Root / "user/proxy.dat";

    int Mode(const std::string& path)
    {
        struct stat st {};
        ::stat(path.c_str(), &st);
        return static_cast<int>(st.st_mode & 0777);
    }
};

TEST_F(ProxyParamsTest, NoFileMeansNoProxy)
{
    TProxyParams p;
    p.Server = "stale";
    EXPECT_FALSE(LoadProxyParams(p, Where, nullptr));
    EXPECT_EQ(p.Server, "");
    EXPECT_EQ(p.Port, 80);
    EXPECT_FALSE(p.BasicAuthentication);
    THttpProxySettings client{true, 8080, "old", "u", "p"};
    EXPECT_EQ(ApplyProxyParams(client, p), "");
    EXPECT_EQ(client.Server, "");
    EXPECT_EQ(client.Port, 0);
    EXPECT_EQ(client.Password, "");
}

TEST_F(ProxyParamsTest, TheFirstFileFoundIsUsed)
{
    struct Case {
        std::string user, machine, program;  // empty: no file
        bool valid;
        std::string server;
    };
    const Case cases[] = {
        {File("server=\"u\""), File("server=\"m\""), File("server=\"p\""), true, "u"},
        {"", File("server=\"m\""), File("server=\"p\""), true, "m"},
        {"", "", File("server=\"p\""), true, "p"},
        {"proxy=u", File("server=\"m\""), "", false, ""},  // not XML: no proxy, the next file is not tried
        {"", File("server=\"m\" port=\"x\""), "", false, ""},
        {"", "<?xml version=\"1.0\"?><Other server=\"m\"/>", "", false, ""},
        {"", "<?XML version=\"1.0\"?><ProxyParams server=\"m\"", "", false, ""},  // malformed
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(Root.Path());
        const std::string files[3] = {c.user, c.machine, c.program};
        const std::string folders[3] = {Where.UserFolder, Where.MachineFolder, Where.ProgramFolder};
        for (int i = 0; i < 3; ++i)
            if (!files[i].empty())
                WriteFile(folders[i] + kProxyFileName, files[i]);
        TProxyParams p;
        EXPECT_EQ(LoadProxyParams(p, Where, nullptr), c.valid) << c.user << c.machine;
        EXPECT_EQ(p.Server, c.server) << c.user << c.machine;
    }
}

TEST_F(ProxyParamsTest, AppliedSettingsDescribeTheProxy)
{
    WriteFile(UserFile, File("server=\"proxy.example.org\" port=\"3128\" BasicAuthentication=\"-1\" username=\"alice\""));
    TProxyParams p;
    ASSERT_TRUE(LoadProxyParams(p, Where, nullptr));
    EXPECT_TRUE(p.BasicAuthentication);
    THttpProxySettings client;
    EXPECT_EQ(ApplyProxyParams(client, p), "proxy.example.org:3128");
    EXPECT_EQ(client.Port, 3128);
    EXPECT_EQ(client.Username, "alice");
    EXPECT_TRUE(client.BasicAuthentication);
}

TEST_F(ProxyParamsTest, ThePasswordNeverStandsInTheFileInClear)
{
    TFakeStore desktop;
    TFakeStore refusing;
    refusing.Refuse = true;
    for (TSecretStore* store : {static_cast<TSecretStore*>(nullptr), static_cast<TSecretStore*>(&desktop),
                                static_cast<TSecretStore*>(&refusing)}) {
        // Authentication unticked: name and password are kept all the same.
        const TProxyParams saved{false, 3128, "proxy", "alice", kSecret};
        SaveProxyParams(saved, Where, store);
        const std::string bytes = ReadFile(UserFile);
        EXPECT_EQ(bytes.find("s3cr"), std::string::npos) << bytes;
        EXPECT_EQ(bytes.find("password="), std::string::npos) << bytes;
        EXPECT_EQ(Mode(UserFile), 0600);
        const bool inStore = store == &desktop;
        EXPECT_EQ(bytes.find("NOT encrypted") != std::string::npos, !inStore) << bytes;
        EXPECT_EQ(bytes.find("passwordStore=\"secret-service\"") != std::string::npos, inStore) << bytes;

        TProxyParams loaded;
        ASSERT_TRUE(LoadProxyParams(loaded, Where, store));
        EXPECT_EQ(loaded.Password, kSecret);
        EXPECT_EQ(loaded.Username, "alice");
        EXPECT_FALSE(loaded.BasicAuthentication);
    }
    EXPECT_EQ(desktop.Items.size(), 1u);
    // Without the store that took it, the password is unknown rather than wrong.
    SaveProxyParams({true, 80, "proxy", "alice", kSecret}, Where, &desktop);
    TProxyParams elsewhere;
    ASSERT_TRUE(LoadProxyParams(elsewhere, Where, nullptr));
    EXPECT_EQ(elsewhere.Password, "");
}

TEST_F(ProxyParamsTest, AnOlderFileWithAClearPasswordIsRewrittenSafely)
{
    const std::string old = File("server=\"proxy\" port=\"8080\" BasicAuthentication=\"True\" username=\"bob\" password=\"hunter2\"");
    WriteFile(UserFile, old);
    WriteFile(Where.MachineFolder + kProxyFileName, old);
    TProxyParams p;
    ASSERT_TRUE(LoadProxyParams(p, Where, nullptr));
    EXPECT_EQ(p.Password, "hunter2");
    EXPECT_EQ(ReadFile(UserFile).find("hunter2"), std::string::npos);
    EXPECT_EQ(Mode(UserFile), 0600);
    ASSERT_TRUE(LoadProxyParams(p, Where, nullptr));
    EXPECT_EQ(p.Password, "hunter2");
    EXPECT_EQ(p.Port, 8080);
    // The machine-wide file is the administrator's: read, never rewritten.
    std::filesystem::remove(UserFile);
    ASSERT_TRUE(LoadProxyParams(p, Where, nullptr));
    EXPECT_EQ(p.Password, "hunter2");
    EXPECT_EQ(ReadFile(Where.MachineFolder + kProxyFileName), old);
    EXPECT_FALSE(test::Exists(UserFile));
}

TEST(ProxyPassword, ObfuscationRoundTripsAndRejectsForeignText)
{
    for (const std::string& pw : {std::string(), std::string("a"), kSecret, std::string(300, 'x')}) {
        const std::string o = ObfuscatePassword(pw);
        EXPECT_EQ(RevealPassword(o), pw);
        if (pw.size() > 2) {
            EXPECT_EQ(o.find(pw.substr(0, 3)), std::string::npos);
        }
    }
    for (const char* bad : {"", "plain", "k1:abc", "k1:zz"})
        EXPECT_EQ(RevealPassword(bad), "") << bad;
}

} // namespace
} // namespace kivo
