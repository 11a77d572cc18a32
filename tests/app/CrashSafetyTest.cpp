// Saving survives a crash at any moment: a child process saves a large library, a climate
// file and the dictionary over and over, alternating two versions, through the program's
// own savers; it is killed (SIGKILL) at random moments, 200 times. After every kill the
// file at each path is the old or the new version, whole and readable.
#include "climates/ClimateFiles.h"
#include "helpers/Files.h"
#include "helpers/IniFile.h"
#include "materials/MaterialsDB.h"
#include "translation/DictionaryFile.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <csignal>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace kivo {
namespace {

// A library of about 3 MB whose values depend on the version.
std::string LibraryText(int version)
{
    std::string xml = "<materials company=\"Crash test\" ver=\"" + std::to_string(version) + "\" crd=\"1\" verXML=\"2\">";
    for (int i = 0; i < 6000; ++i) {
        char id[40];
        std::snprintf(id, sizeof id, "%08d-AAAA-4BBB-8CCC-%012d", i, version);
        xml += std::string("<material id=\"") + id + "\" type=\"simple\"><information group=\"Masonry\"><names>"
               "<name lang=\"fr\">Brique num\xC3\xA9ro " + std::to_string(i) + "</name><name lang=\"de\">Backstein</name>"
               "</names></information><layers><layer id=\"" + id + "\"><thermal lambda_value=\"0." +
               std::to_string(100 + i % 800 + version) + "\" mu_min=\"5\" mu_max=\"10\"/><physical density=\"1200\"/>"
               "</layer></layers></material>";
    }
    return xml + "</materials>";
}

TMemIniFileEx ClimateIni(int version)
{
    TMemIniFileEx ini("");
    ini.WriteInteger(kClmVersionSection, kClmVersionKey, 2);
    for (int i = 0; i < 2000; ++i) {
        const std::string id = "ID-" + std::to_string(i);
        ini.WriteString(id, "Name", "Climat " + std::to_string(i) + " v" + std::to_string(version));
        ini.WriteString(id, "Te min", std::to_string(-8 - version));
        ini.WriteString(id, "Te Mth", "-1,0.5,4,8,12,16,18,17,14,9,4,0");
    }
    return ini;
}

TDictionary Dictionary(int version)
{
    TDictionary d;
    d.SetClock([] { return std::time_t{1711361472}; });
    for (int i = 0; i < 5000; ++i) {
        TDictRecord& r = d.Append();
        d.SetValue(r, d.IdentField(), "key" + std::to_string(i));
        d.Touch(r);
        d.SetBool(r, d.RtfField(), false);
        d.SetText(r, "txt0", "Texte " + std::to_string(i) + " version " + std::to_string(version));
    }
    return d;
}

// What one version of the three files is, in memory and as bytes.
struct TVersion {
    std::string LibrarySource;
    TMemIniFileEx Climates{""};
    TDictionary Dico;
    std::string LibraryBytes, ClimateBytes, DictionaryBytes;

    explicit TVersion(int v) : LibrarySource(LibraryText(v))
    {
        TMaterialsDB library;
        EXPECT_EQ(library.LoadFromText(LibrarySource, "crash"), mdbOk) << library.LastError();
        LibraryBytes = library.ComposeDocument();
        Climates = ClimateIni(v);
        ClimateBytes = ClimateTextToBytes(Climates.GetText());
        Dico = Dictionary(v);
        DictionaryBytes = WriteDictionary(Dico);
    }
};

struct TPaths {
    std::string Library, Climates, Dictionary;
};

// One save of each file, as the program saves them.
void SaveAll(TVersion& v, const TPaths& p)
{
    // A library object that read or saved the file would take in the other version's
    // entries there (as a program does with another program's save): each save starts
    // from the version's text, so that the file holds one version or the other.
    TMaterialsDB library;
    if (library.LoadFromText(v.LibrarySource, "crash") != mdbOk || library.SaveToFile(p.Library) != mdbOk) {
        std::fprintf(stderr, "%s\n", library.LastError().c_str());
        ::_exit(3);
    }
    WriteClmFile(v.Climates, p.Climates, true);
    SaveDictionaryFile(v.Dico, p.Dictionary);
}

TEST(CrashSafety, EveryKillLeavesTheOldOrTheNewFile)
{
    test::TTempFolder dir;
    const TPaths paths{dir / "MaterialsDBCustom.cel", dir / "custom.CLM", dir / "dico.kbm"};
    TVersion versions[2] = {TVersion(1), TVersion(2)};
    SaveAll(versions[0], paths);

    // The length of one round of saves, so that kills fall anywhere in it.
    const auto start = std::chrono::steady_clock::now();
    SaveAll(versions[1], paths);
    SaveAll(versions[0], paths);
    const auto round =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
    std::mt19937 random(20261213);
    // Over two rounds: a child slowed down by a busy machine still gets killed after it
    // wrote the older version again, not only while it writes its first one.
    std::uniform_int_distribution<long> moment(0, 2 * round);

    int whole = 0;
    int newVersions = 0;
    for (int kill = 0; kill < 200; ++kill) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                for (int i = 1;; ++i)
                    SaveAll(versions[i % 2], paths);
            } catch (...) {
                ::_exit(2);
            }
        }
        ::usleep(static_cast<useconds_t>(moment(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child stopped by itself: " << status;

        const std::string library = ReadFileBytes(paths.Library);
        const std::string climates = ReadFileBytes(paths.Climates);
        const std::string dictionary = ReadFileBytes(paths.Dictionary);
        const bool ok = (library == versions[0].LibraryBytes || library == versions[1].LibraryBytes) &&
                        (climates == versions[0].ClimateBytes || climates == versions[1].ClimateBytes) &&
                        (dictionary == versions[0].DictionaryBytes || dictionary == versions[1].DictionaryBytes);
        EXPECT_TRUE(ok) << "kill " << kill;
        whole += ok ? 1 : 0;
        newVersions += library == versions[1].LibraryBytes ? 1 : 0;
    }
    EXPECT_EQ(whole, 200);
    // Both versions were met, so the kills fell in the middle of saving, not only before it.
    EXPECT_GT(newVersions, 0);
    EXPECT_LT(newVersions, 200);
    // And what is there reads.
    TMaterialsDB back;
    EXPECT_EQ(back.LoadFromFile(paths.Library), mdbOk) << back.LastError();
    EXPECT_EQ(back.Count(), 6000);
    EXPECT_EQ(ReadClmFile(paths.Climates).ReadSections().size(), 2001u);
    EXPECT_EQ(LoadDictionary(paths.Dictionary).RecordCount(), 5000);
    std::printf("crash safety: %d kills in rounds of %ld us, every file whole; library new version after %d kills\n",
                200, static_cast<long>(round), newVersions);
}

} // namespace
} // namespace kivo
