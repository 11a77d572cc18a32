// "library export --table" and "library import --table" as a user runs them: a
// catalogue edited in a spreadsheet comes back in, a faulty table writes nothing.
#include "helpers/Files.h"
#include "support/CliRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

const std::string kGeneric = std::string(KIVO_FIXTURES) + "/../../data/MCT/KivoGeneric.cel";

using kivo::test::RunCliArgs;
using kivo::test::TCliRun;

TEST(CliTable, ExportEditImportAndRefuseAFaultyTable)
{
    kivo::test::TTempFolder tmp;
    const std::string lib = tmp / "Lib.cel";
    std::filesystem::copy_file(kGeneric, lib);
    // Each kind out into its table and in again, into a new file: the same entries.
    const std::string copy = tmp / "Copy.cel";
    for (const std::string table : {"material", "construction", "btk"}) { // the library's order {
        const std::string csv = tmp / (table + ".csv");
        TCliRun run = RunCliArgs({"library", "export", "--table", table, "--file", lib, "--csv", csv});
        ASSERT_EQ(run.code, 0) << run.err;
        ASSERT_EQ(kivo::ReadFileBytes(csv).rfind("id,readonly,information.group,", 0), 0u) << table;
        run = RunCliArgs({"library", "import", "--table", table, "--csv", csv, "--file", copy});
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.out.find("0 entries replaced, "), 0u) << run.out;
    }
    const TCliRun a = RunCliArgs({"library", "inspect", "--format", "json", lib});
    const TCliRun b = RunCliArgs({"library", "inspect", "--format", "json", copy});
    const bool same = a.out.substr(a.out.find("\"entries\"")) == b.out.substr(b.out.find("\"entries\""));
    EXPECT_TRUE(same);

    // A bad value on the third line: refused with line and column, the file untouched.
    const std::string before = kivo::ReadFileBytes(lib);
    const std::string csv = tmp / "bad.csv";
    kivo::WriteFileAtomic(csv, "id,readonly\r\n0F8C2B5E-1D2A-4C3B-9E4F-5A6B7C8D9E01,1\r\n"
                               "0F8C2B5E-1D2A-4C3B-9E4F-5A6B7C8D9E02,maybe\r\n");
    const TCliRun run = RunCliArgs({"library", "import", "--table", "material", "--csv", csv, "--file", lib});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("line 3, column \"readonly\": \"maybe\" is not 1 or 0"), std::string::npos) << run.err;
    EXPECT_EQ(kivo::ReadFileBytes(lib), before);
}

} // namespace
