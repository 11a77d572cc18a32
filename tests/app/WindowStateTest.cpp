// The window-state file: what one run stores the next reads, whole or not at all.
#include "app/WindowState.h"
#include "helpers/Files.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace kivo {
namespace {

TEST(WindowStateTest, RoundTripAndDamagedFiles)
{
    test::TTempFolder root;
    const std::string path = root / "Kivo.conf";
    TWindowState state;
    EXPECT_FALSE(state.Load(path)); // no file yet: empty state
    state.SetBool("fmMaterialsDBSearch", "acOptionsLangDe", true);
    state.SetInt("fmMaterialsDBSearch", "SortColumn", 2);
    state.Set("fmMaterialsDBSearch", "Placement", "AdnQywADAAA=");
    state.Set("fmMaterialsDBSearch", "odd key/with<chars>", "a & b");
    state.Save(path);

    TWindowState again;
    ASSERT_TRUE(again.Load(path));
    EXPECT_TRUE(again.GetBool("fmMaterialsDBSearch", "acOptionsLangDe", false));
    EXPECT_EQ(again.GetInt("fmMaterialsDBSearch", "SortColumn", 0), 2);
    EXPECT_EQ(again.Get("fmMaterialsDBSearch", "Placement"), "AdnQywADAAA=");
    EXPECT_EQ(again.Get("fmMaterialsDBSearch", "odd key/with<chars>"), "a & b");
    EXPECT_EQ(again.GetInt("fmMaterialsDBSearch", "Missing", 7), 7);
    EXPECT_EQ(again.GetInt("other", "SortColumn", 3), 3);

    test::WriteFile(path, "<Configuration><fmMaterialsDBSearch><SortColumn>x");
    TWindowState broken;
    EXPECT_FALSE(broken.Load(path));
    EXPECT_TRUE(broken.Empty());
}

// Two Kivo windows open at once, each saving its state when it closes: the one closing
// last keeps the values the other saved and wins only with the values it set itself.
TEST(WindowStateTest, TheLastSaveKeepsTheOtherProgramsValues)
{
    test::TTempFolder root;
    const std::string path = root / "Kivo.conf";
    TWindowState first;
    first.Set("fmMaterialsDBSearch", "Placement", "old");
    first.Set("fmMaterialsDBSearch", "Columns", "old");
    first.Save(path);

    TWindowState a, b;
    ASSERT_TRUE(a.Load(path));
    ASSERT_TRUE(b.Load(path));
    a.Set("fmMaterialsDBSearch", "Placement", "from A");
    a.Set("fmTranslate", "Splitter", "from A");
    a.Save(path);
    b.Set("fmMaterialsDBSearch", "Columns", "from B");
    b.Save(path);

    TWindowState after;
    ASSERT_TRUE(after.Load(path));
    EXPECT_EQ(after.Get("fmMaterialsDBSearch", "Placement"), "from A");
    EXPECT_EQ(after.Get("fmTranslate", "Splitter"), "from A");
    EXPECT_EQ(after.Get("fmMaterialsDBSearch", "Columns"), "from B");
    EXPECT_EQ(b.Get("fmTranslate", "Splitter"), "from A"); // the saver holds what it wrote
    // A value set in both: the later save's.
    a.Set("fmMaterialsDBSearch", "Columns", "from A");
    a.Save(path);
    ASSERT_TRUE(after.Load(path));
    EXPECT_EQ(after.Get("fmMaterialsDBSearch", "Columns"), "from A");
}

} // namespace
} // namespace kivo
