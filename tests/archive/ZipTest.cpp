// Zip archives: what is written reads back byte for byte (and by other tools), what
// other tools write reads here, and a crafted archive never writes outside its folder.
#include "archive/Zip.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <thread>

namespace fs = std::filesystem;

namespace kivo {
namespace {

using test::Exists;
using test::ReadFile;
using test::WriteFile;

// The archives of craft_zips.py, written once per run.
const std::string& Crafted()
{
    static test::TTempFolder folder;
    static bool made = [] {
        std::string command = "python3 '" KIVO_TEST_SOURCE_DIR "/craft_zips.py' '" + folder.Path() + "crafted'";
        return std::system(command.c_str()) == 0;
    }();
    static const std::string path = folder.Path() + "crafted/";
    EXPECT_TRUE(made);
    return path;
}

// Every file below root with its bytes ("" for folders), by relative name.
std::map<std::string, std::string> Tree(const std::string& root)
{
    std::map<std::string, std::string> files;
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        std::string name = fs::relative(item.path(), root).string();
        files[name] = item.is_directory() ? std::string("<dir>") : ReadFile(item.path().string());
    }
    return files;
}

TEST(Zip, RoundTripKeepsNamesBytesTimesAndModes)
{
    test::TTempFolder t;
    std::string big(300000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>((i * 7919) % 253);
    WriteFile(t / "src/été/naïve façade.txt", "Kivo à l'épreuve\n");
    WriteFile(t / "src/empty.txt", "");
    WriteFile(t / "src/a/b/data.bin", big);
    WriteFile(t / "src/kivo", "#!/bin/sh\necho kivo\n");
    fs::create_directories(t / "src/vide");
    ::chmod((t / "src/kivo").c_str(), 0755);
    fs::last_write_time(t / "src/empty.txt", fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));

    TZipFile zip;
    for (const std::string name : {"été/naïve façade.txt", "empty.txt", "a/b/data.bin", "kivo", "vide"}) {
        int i = zip.AddFile(t / ("src/" + name));
        ASSERT_GE(i, 0) << name;
        zip.SetEntryName(i, name);
    }
    EXPECT_EQ(zip.AddFile(t / "src/missing"), -1);
    zip.SaveArchive(t / "out.zip");
    EXPECT_FALSE(Exists(t / "out.zip.part"));
    EXPECT_THROW(zip.AddFile(t / "src/kivo"), EZipFile);  // bound to its file now

    TZipFile back;
    back.OpenArchive(t / "out.zip");
    ASSERT_EQ(back.Count(), 5);
    EXPECT_EQ(back.Entry(0).Name, "été/naïve façade.txt");
    EXPECT_EQ(back.Entry(0).Folder, "été/");
    EXPECT_EQ(back.Entry(2).Size, big.size());
    EXPECT_EQ(back.Entry(2).Method, 8);
    EXPECT_LT(back.Entry(2).CompressedSize, big.size() / 10);
    EXPECT_TRUE(back.Entry(4).IsDirectory);
    EXPECT_EQ(back.FindEntry("", "NAÏVE FAÇADE.TXT"), -1);  // case folding is ASCII only
    EXPECT_EQ(back.FindEntry("", "KIVO"), 3);
    EXPECT_EQ(back.FindEntry("a/b", "data.bin"), 2);
    EXPECT_EQ(back.FindEntry("a", "data.bin"), -1);
    EXPECT_THROW(back.Entry(5), EZipFile);

    back.ExtractAll(t / "dst");
    EXPECT_EQ(Tree(t / "src"), Tree(t / "dst"));
    struct stat st;
    ASSERT_EQ(::stat((t / "dst/kivo").c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);
    auto age = [&](const std::string& p) {
        return std::chrono::duration_cast<std::chrono::seconds>(fs::last_write_time(p).time_since_epoch()).count();
    };
    EXPECT_NEAR(age(t / "dst/empty.txt"), age(t / "src/empty.txt"), 2);

    // The standard tool agrees.
    std::string command = "unzip -tq '" + (t / "out.zip") + "' >/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST(Zip, EmptyArchiveIsRefusedAndWritesNothing)
{
    test::TTempFolder t;
    TZipFile zip;
    try {
        zip.SaveArchive(t / "none.zip");
        FAIL();
    } catch (const EZipFile& e) {
        EXPECT_STREQ(e.what(), "No file to add in this zip");
    }
    EXPECT_FALSE(Exists(t / "none.zip"));
}

TEST(Zip, ExtractingOntoAnExistingFileNeedsOverwrite)
{
    test::TTempFolder t;
    WriteFile(t / "src/f.txt", "new");
    TZipFile zip;
    zip.AddFile(t / "src/f.txt");
    zip.SaveArchive(t / "a.zip");
    WriteFile(t / "dst/f.txt", "old");
    EXPECT_THROW(zip.ExtractEntry(0, t / "dst"), EZipFile);
    EXPECT_EQ(ReadFile(t / "dst/f.txt"), "old");
    zip.OverwriteExisting = true;
    ::chmod((t / "dst/f.txt").c_str(), 0444);
    zip.ExtractEntry(0, t / "dst");
    EXPECT_EQ(ReadFile(t / "dst/f.txt"), "new");
}

TEST(Zip, ArchivesOfOtherToolsRead)
{
    test::TTempFolder t;
    TZipFile zip;
    zip.OpenArchive(Crafted() + "python.zip");
    EXPECT_EQ(zip.Comment.size(), 1000u);
    ASSERT_EQ(zip.Count(), 4);
    EXPECT_EQ(zip.Entry(2).Method, 0);
    zip.ExtractAll(t / "py");
    EXPECT_EQ(ReadFile(t / "py/dossier/été.txt").size(), std::string("Températures d'hiver\n").size() * 50);
    EXPECT_EQ(ReadFile(t / "py/empty.txt"), "");
    EXPECT_EQ(ReadFile(t / "py/stored.bin").size(), 1024u);
    EXPECT_TRUE(fs::is_directory(t / "py/sub"));

    // Info-ZIP's zip of the same tree.
    std::string command = "cd '" + (t / "py") + "' && zip -qr '" + (t / "info.zip") + "' .";
    ASSERT_EQ(std::system(command.c_str()), 0);
    TZipFile info;
    info.OpenArchive(t / "info.zip");
    info.ExtractAll(t / "back");
    EXPECT_EQ(Tree(t / "py"), Tree(t / "back"));
}

// Each crafted archive is refused with its reason, and nothing is written: not in the
// target folder, not beside it.
TEST(Zip, CraftedArchivesAreRefusedWithoutWriting)
{
    struct TCase {
        const char* File;
        const char* Reason;
        bool AtOpen;
    };
    const TCase cases[] = {
        {"dotdot.zip", "unsafe entry name", false},
        {"deep-dotdot.zip", "unsafe entry name", false},
        {"absolute.zip", "unsafe entry name", false},
        {"drive.zip", "unsafe entry name", false},
        {"link.zip", "symbolic link entry refused", false},
        {"link-then-file.zip", "symbolic link entry refused", false},
        {"bomb.zip", "more data than its declared size", false},
        {"method12.zip", "unknown compress algorythm", false},
        {"corrupt.zip", "", false},
        {"truncated.zip", "corrupted file", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        test::TTempFolder t;
        TZipFile zip;
        try {
            zip.OpenArchive(Crafted() + c.File);
            EXPECT_FALSE(c.AtOpen);
            zip.ExtractAll(t / "target");
            FAIL() << "extracted";
        } catch (const EZipFile& e) {
            EXPECT_NE(std::string(e.what()).find(c.Reason), std::string::npos) << e.what();
        }
        // Only the (empty) target folder may exist.
        for (const auto& item : fs::recursive_directory_iterator(t.Path()))
            EXPECT_EQ(item.path().string(), t / "target") << "written: " << item.path();
        EXPECT_FALSE(Exists("/tmp/kivo-absolute-x"));
    }
}

TEST(Zip, SizeAndCountBoundsRefuseBeforeWriting)
{
    test::TTempFolder t;
    TZipFile zip;
    zip.OpenArchive(Crafted() + "large.zip");
    zip.Limits.MaxTotalSize = 10 << 20;
    EXPECT_THROW(zip.ExtractAll(t / "a"), EZipFile);
    zip.Limits = {};
    zip.Limits.MaxEntrySize = 1 << 20;
    EXPECT_THROW(zip.ExtractEntry(0, t / "a"), EZipFile);
    EXPECT_FALSE(Exists(t / "a/entry.bin"));

    TZipFile many;
    many.Limits.MaxEntries = 3;
    EXPECT_THROW(many.OpenArchive(Crafted() + "python.zip"), EZipFile);
    EXPECT_EQ(many.Count(), 0);
}

TEST(Zip, ALinkInTheTargetFolderDoesNotLeadOut)
{
    test::TTempFolder t;
    WriteFile(t / "src/f.txt", "x");
    TZipFile zip;
    zip.SetEntryName(zip.AddFile(t / "src/f.txt"), "sub/f.txt");
    zip.SaveArchive(t / "a.zip");
    fs::create_directories(t / "target");
    fs::create_directories(t / "elsewhere");
    fs::create_directory_symlink(t / "elsewhere", t / "target/sub");
    EXPECT_THROW(zip.ExtractAll(t / "target"), EZipFile);
    EXPECT_FALSE(Exists(t / "elsewhere/f.txt"));
}

TEST(Zip, EventsFollowEveryEntryAndTheBackgroundSaveReportsItsEnd)
{
    test::TTempFolder t;
    WriteFile(t / "a.txt", std::string(100000, 'a'));
    WriteFile(t / "b.txt", "b");
    TKovrZip kz;
    kz.MultiThreaded = true;
    std::mutex m;
    std::vector<std::string> events;
    std::thread::id caller = std::this_thread::get_id();
    int dispatched = 0;
    kz.Dispatch = [&](std::function<void()> call) {
        std::lock_guard lock(m);
        ++dispatched;
        call();
    };
    kz.OnCompressNewFile = [&](TZipFile&, const TZipFileEntry& e) { events.push_back("new " + e.Name); };
    kz.OnCompressing = [&](TZipFile&, const TZipFileEntry& e, std::uint64_t bytes) {
        if (bytes == e.Size)
            events.push_back("all " + e.Name);
    };
    std::string done = "not called";
    kz.OnSaveAsDone = [&](const std::string& error) { done = error; };
    kz.AddFile(t / "a.txt");
    kz.AddFile(t / "b.txt");
    kz.SaveArchive(t / "ab.zip");
    kz.Wait();
    EXPECT_EQ(done, "");
    EXPECT_EQ(events, (std::vector<std::string>{"new a.txt", "all a.txt", "new b.txt", "all b.txt"}));
    EXPECT_GE(dispatched, 5);
    EXPECT_EQ(std::this_thread::get_id(), caller);
    EXPECT_FALSE(kz.Archive().OnCompressNewFile);  // the archive's own hooks are back

    // A failing background save reports its error the same way.
    kz.NewArchive();
    kz.SaveArchive(t / "none.zip");
    kz.Wait();
    EXPECT_EQ(done, "No file to add in this zip");
}

} // namespace
} // namespace kivo
