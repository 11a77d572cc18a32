// kivo-cli pictures fetch and library update against a local materials-database
// service: what is downloaded, what is asked for conditionally, and that a broken
// library never replaces an installed one.
#include "helpers/Digests.h"
#include "support/CliRun.h"
#include "support/MaterialsService.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace kivo {
namespace {

using test::ReadFile;
using test::RunCliArgs;
using test::TCliRun;
using test::WriteFile;

const std::string kMaker = "5A5A5A5A-0000-4000-8000-00000000000A";

class DownloadCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No proxy settings of the machine, no secret service.
        ::setenv("KIVO_USER_DATA", (Root / "user").c_str(), 1);
        ::setenv("KIVO_SHARED_DATA", (Root / "shared").c_str(), 1);
        ::setenv("KIVO_NO_SECRET_SERVICE", "1", 1);
        WriteFile(Mct + "Maker.cel", test::MakerLibrary(kMaker, 1, 40000, "Old wool"));
    }
    void TearDown() override
    {
        ::unsetenv("KIVO_USER_DATA");
        ::unsetenv("KIVO_SHARED_DATA");
    }
    TCliRun Update(std::vector<std::string> more = {})
    {
        std::vector<std::string> args = {"library", "update", "--library-folder", Mct, "--service", Service.Url("/")};
        args.insert(args.end(), more.begin(), more.end());
        return RunCliArgs(args);
    }

    test::TTempFolder Root;
    test::TMaterialsService Service;
    std::string Mct = Root / "MCT/";
};

std::string Picture(const std::string& id, const std::string& webinfos)
{
    return "<material id=\"" + id + "\" readonly=\"1\" type=\"btk\"><information wall=\"1\"><names><name lang=\"fr\">P" +
           "</name></names><webinfos>" + webinfos + "</webinfos></information><variations><variation id=\"" +
           id.substr(0, 30) + "999999\"><vthermal U_value_with=\"0.2\"/></variation></variations></material>\n";
}

TEST_F(DownloadCommandsTest, PicturesAreFetchedOnceThenAskedForConditionally)
{
    const std::string a = "AAAAAAAA-0000-4000-8000-000000000001";
    const std::string b = "BBBBBBBB-0000-4000-8000-000000000002";
    const std::string first = Service.Url("/pics/a.jpg");
    WriteFile(Mct + "Pictures.cel",
              "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<materials company=\"P\" "
              "companyid=\"12345678-0000-4000-8000-000000000009\" ver=\"1\" crd=\"45000\" verXML=\"2\">\n" +
                  Picture(a, "<webinfo mime=\"image/jpeg\" href=\"" + first + "\"/>"
                             "<webinfo lang=\"de\" mime=\"image/png\" href=\"" + Service.Url("/pics/de.png") + "\"/>") +
                  Picture(b, "<webinfo mime=\"image/png\" href=\"" + Service.Url("/pics/b.png") + "\"/>") +
                  "</materials>\n");
    const std::string jpeg = std::string("\xff\xd8\xff\xe0", 4) + "JPEG";
    Service.Put("/pics/a.jpg", jpeg);
    const std::vector<std::string> base = {"pictures", "fetch", "--library-folder", Mct, "--cache-folder", Root / "cache"};

    // b.png is missing on the server: reported, the other picture still comes.
    TCliRun run = RunCliArgs(base);
    EXPECT_EQ(run.code, 1) << run.err;
    EXPECT_NE(run.out.find("2 pictures: 1 fetched, 0 unchanged, 1 failed"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("404"), std::string::npos);
    EXPECT_EQ(ReadFile(Root / "cache/" + MD5Text(first, 1) + ".jpg"), jpeg);
    EXPECT_EQ(Service.HitsOf("/pics/de.png"), 0);

    std::vector<std::string> onlyA = base;
    onlyA.insert(onlyA.end(), {"--entry", a});
    run = RunCliArgs(onlyA);
    EXPECT_EQ(run.code, 0) << run.err << run.out;
    EXPECT_NE(run.out.find("1 pictures: 0 fetched, 1 unchanged, 0 failed"), std::string::npos) << run.out;
    EXPECT_EQ(Service.HitsOf("/pics/b.png"), 1);

    std::vector<std::string> german = onlyA;
    german.insert(german.end(), {"--lang", "de"});
    run = RunCliArgs(german);
    EXPECT_NE(run.out.find("2 pictures: 0 fetched, 1 unchanged, 1 failed"), std::string::npos) << run.out;

    // A page in place of a picture (a captive portal) is no picture: failed, not stored.
    Service.Put("/pics/b.png", "<!DOCTYPE html><html>Sign in</html>");
    run = RunCliArgs(base);
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.out.find("2 pictures: 0 fetched, 1 unchanged, 1 failed"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("not a PNG, JPEG or GIF picture"), std::string::npos) << run.out;
    EXPECT_FALSE(std::filesystem::exists(Root / "cache/" + MD5Text(Service.Url("/pics/b.png"), 1) + ".png"));
}

TEST_F(DownloadCommandsTest, UpdateInstallsOnlyNewerCompleteLibraries)
{
    Service.PutIndex(test::TMaterialsService::IndexEntry(kMaker, "Maker", 40100, 2, Service.Url("/libs/maker.cel")));
    const std::string installed = ReadFile(Mct + "Maker.cel");

    // A dry run downloads no library.
    TCliRun run = Update({"--dry-run"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("would be installed from " + Service.Url("/libs/maker.cel")), std::string::npos) << run.out;
    EXPECT_EQ(Service.HitsOf("/libs/maker.cel"), 0);

    struct TCase {
        const char* Name;
        std::string Served;
        int Code;
        const char* Said;
    };
    const TCase broken[] = {
        {"not served", "", 1, "404"},
        {"cut short", test::MakerLibrary(kMaker, 2, 40100, "New wool").substr(0, 300), 1, "error: "},
        {"another company", test::MakerLibrary("6B6B6B6B-0000-4000-8000-00000000000B", 2, 40100, "New wool"), 1,
         "is not the one of company"},
        {"no entries", "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<materials company=\"Maker\" companyid=\"" +
                           kMaker + "\" ver=\"2\" crd=\"40100\" verXML=\"2\">\n</materials>\n",
         1, "holds no entries"},
    };
    for (const TCase& c : broken) {
        SCOPED_TRACE(c.Name);
        if (!c.Served.empty())
            Service.Put("/libs/maker.cel", c.Served);
        run = Update();
        EXPECT_EQ(run.code, c.Code);
        EXPECT_NE(run.out.find(c.Said), std::string::npos) << run.out;
        EXPECT_EQ(ReadFile(Mct + "Maker.cel"), installed);
        int files = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(Mct))
            ++files;
        EXPECT_EQ(files, 1);
    }

    Service.Put("/libs/maker.cel", test::MakerLibrary(kMaker, 2, 40100, "New wool"));
    run = Update();
    EXPECT_EQ(run.code, 0) << run.err << run.out;
    EXPECT_NE(run.out.find("1 installed, 0 failed"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("from " + Service.Url("/libs/maker.cel")), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("library reloaded: 1 materials"), std::string::npos) << run.out;
    EXPECT_NE(ReadFile(Mct + "Maker.cel").find("New wool"), std::string::npos);
    EXPECT_NE(ReadFile(Mct + "Maker.old").find("Old wool"), std::string::npos);
    const TCliRun listed = RunCliArgs({"materials", "--library-folder", Mct});
    EXPECT_NE(listed.out.find("New wool"), std::string::npos) << listed.out;

    run = Update();
    EXPECT_EQ(run.code, 0);
    EXPECT_NE(run.out.find("up to date"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("0 newer, 0 installed"), std::string::npos) << run.out;
}

// An index name is no path: the library of "../../x" lands in the materials folder
// under a visible name, never as a hidden file there or a file elsewhere.
TEST_F(DownloadCommandsTest, IndexNamesBecomeVisibleFileNamesInTheMaterialsFolder)
{
    const std::string other = "6B6B6B6B-0000-4000-8000-00000000000B";
    Service.PutIndex(test::TMaterialsService::IndexEntry(other, "../../x", 40100, 1, Service.Url("/libs/x.cel")));
    Service.Put("/libs/x.cel", test::MakerLibrary(other, 1, 40100, "Dotted wool"));
    const TCliRun run = Update();
    EXPECT_EQ(run.code, 0) << run.err << run.out;
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(Mct))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Maker.cel", "_.._x.cel"}));
    EXPECT_FALSE(std::filesystem::exists(Root / "x.cel"));
}

TEST_F(DownloadCommandsTest, AnUnusableIndexIsReported)
{
    struct TCase {
        std::string Index;
        const char* Said;
    };
    const TCase cases[] = {
        {"<MaterialsDBIndex><company id=\"" + kMaker + "\"/></MaterialsDBIndex>", "Version of index file too recent"},
        {"<MaterialsDBIndex verXML=\"1\"><maker/></MaterialsDBIndex>", "invalid index file (unknown tag \"maker\")"},
        {"<MaterialsDBIndex verXML=\"1\"><company id=\"nope\"/></MaterialsDBIndex>",
         "invalid index file (company id \"nope\")"},
        {"<MaterialsDBIndex", "invalid index file ("},
        // The program's own and the user's identifiers, and one company twice.
        {"<MaterialsDBIndex verXML=\"1\"><company id=\"00000000-0000-0000-0000-000000000000\"/></MaterialsDBIndex>",
         "invalid index file (company id \"00000000-0000-0000-0000-000000000000\" is reserved)"},
        {"<MaterialsDBIndex verXML=\"1\"><company id=\"{ffffffff-ffff-ffff-ffff-ffffffffffff}\"/></MaterialsDBIndex>",
         "is reserved"},
        {"<MaterialsDBIndex verXML=\"1\"><company id=\"" + kMaker + "\"/><company id=\"{" + kMaker +
             "}\"/></MaterialsDBIndex>",
         "listed twice"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Index);
        Service.Put("/download/ProducerIndex.xml", c.Index);
        const TCliRun run = Update();
        EXPECT_EQ(run.code, 1);
        EXPECT_NE(run.err.find(c.Said), std::string::npos) << run.err;
    }
}

} // namespace
} // namespace kivo
