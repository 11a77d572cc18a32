#include "app/HelpPages.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace kivo {
namespace {

void Touch(const fs::path& p)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "<html></html>";
}

TEST(HelpPages, LanguagePageThenEntryPageThenNothing)
{
    const fs::path folder = fs::temp_directory_path() / ("kivo-help-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::remove_all(folder);
    const std::string program = folder.string() + "/";
    EXPECT_EQ(HelpPage(program, "de"), "") << "no help installed";

    Touch(folder / "help" / "Kivo.htm");
    Touch(folder / "help" / "Kivo-de.htm");
    struct Case { const char* code; const char* page; };
    for (const Case& c : {Case{"de", "Kivo-de.htm"}, Case{"it", "Kivo.htm"}, Case{"", "Kivo.htm"},
                          Case{"../de", "Kivo.htm"}, Case{"DE", "Kivo.htm"}}) {
        EXPECT_EQ(HelpPage(program, c.code), program + "help/" + c.page) << c.code;
    }
    EXPECT_EQ(HelpPage(folder.string(), "de"), program + "help/Kivo-de.htm") << "folder without trailing slash";
    fs::remove_all(folder);
}

} // namespace
} // namespace kivo
