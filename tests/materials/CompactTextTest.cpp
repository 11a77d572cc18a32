// The eight-byte record texts and the one-block material names.
#include "materials/Material.h"
#include "materials/RecordText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kivo {
namespace {

TEST(RecordText, KeepsEveryLengthAndReplacesItself)
{
    // Seven characters fit in place, eight need a block; NUL and high bytes are kept.
    const std::vector<std::string> cases{"", "C", "CH", std::string("a\0b", 3), "1234567", "12345678",
                                         "Dämmplatte Nr. 1799", std::string(70000, 'x')};
    TRecordText t;
    for (const auto& s : cases) {
        t.Assign(s);
        EXPECT_EQ(t.View(), s);
        EXPECT_EQ(t.Empty(), s.empty());
    }
    for (const auto& s : cases) {
        // A text given a view of itself or of its own tail.
        t.Assign(s);
        t.Assign(t.View());
        EXPECT_EQ(t.View(), s);
        if (!s.empty()) {
            t.Assign(t.View().substr(1));
            EXPECT_EQ(t.View(), s.substr(1));
        }
    }
    t.Clear();
    EXPECT_TRUE(t.Empty());
}

TEST(MaterialNames, HoldCopyAndCompare)
{
    TMaterialNames none;
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.begin(), none.end());

    const TMaterialNames names(std::vector<std::string>{"Béton", "", "Concrete", std::string(300, 'n')});
    ASSERT_EQ(names.size(), 4U);
    EXPECT_EQ(names[0], "Béton");
    EXPECT_EQ(names[1], "");
    EXPECT_EQ(names[3].size(), 300U);
    EXPECT_EQ(names.Vector(), (std::vector<std::string>{"Béton", "", "Concrete", std::string(300, 'n')}));

    TMaterialNames copy = names;
    EXPECT_EQ(copy, names);
    copy = {"Béton", "", "Concrete"};
    EXPECT_FALSE(copy == names);
    const TMaterialNames& same = copy;
    copy = same; // assigning a list to itself keeps it
    EXPECT_EQ(copy.Vector(), (std::vector<std::string>{"Béton", "", "Concrete"}));

    TMaterial m;
    m.SetNames(names);
    EXPECT_EQ(m.Name(2), "Concrete");
    EXPECT_EQ(m.Name(4), "");
    EXPECT_EQ(m.Name(-1), "");
}

} // namespace
} // namespace kivo
