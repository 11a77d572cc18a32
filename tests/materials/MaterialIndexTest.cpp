// The library's index of materials by identifier: keys compared without ASCII case, the
// first material entered under a key staying, through growth and clearing.
#include "helpers/Text.h"
#include "materials/MaterialIndex.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

using namespace kivo;
using namespace std::string_literals;

std::string_view IdOf(const TMaterial& m) { return m.Identifier; }

TEST(MaterialIndex, HashFoldsExactlyTheCasesSameTextFolds)
{
    // Around the word size, at the letters' edges ('@' before 'A', '[' after 'Z', and their
    // lower-case neighbours '`' and '{'), and with bytes above ASCII, which stay as they are.
    const std::vector<std::string> texts{
        "",          "a",        "A",        "@",         "`",        "[",        "{",
        "z",         "Z",        "abcdefg",  "ABCDEFG",   "abcdefgh", "ABCDEFGH", "abcdefghi",
        "ABCDEFGHI", "\xC9tage", "\xE9tage", "\xC3\x89T", "\xC3\x89t", "D90BE5EA-F430-3F70-BCC8-9ED7AA026898.CH",
        "d90be5ea-f430-3f70-bcc8-9ed7aa026898.ch",  "d90be5ea-f430-3f70-bcc8-9ed7aa026898.ch\0x"s};
    for (const auto& a : texts)
        for (const auto& b : texts)
            EXPECT_EQ(CaselessKeyHash(a) == CaselessKeyHash(b), SameText(a, b)) << a << " / " << b;
}

TEST(MaterialIndex, FirstEnteredStaysThroughGrowthAndClearing)
{
    std::deque<TMaterial> materials; // addresses stay
    auto make = [&](std::string id) {
        materials.emplace_back().Identifier = std::move(id);
        return &materials.back();
    };
    TMaterialIndex<IdOf> index;
    EXPECT_EQ(index.Find("anything"), nullptr); // empty, never sized
    std::vector<TMaterial*> first;
    for (int i = 0; i < 1000; ++i) // grows from nothing across several sizes
        first.push_back(make("M" + std::to_string(i)));
    for (TMaterial* m : first)
        index.Insert(m);
    for (int i = 0; i < 1000; i += 7)
        index.Insert(make("m" + std::to_string(i))); // the same key in other case: not entered
    EXPECT_EQ(index.Size(), 1000u);
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ(index.Find("m" + std::to_string(i)), first[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(index.Find("M1000"), nullptr);
    EXPECT_EQ(index.Find(""), nullptr);

    index.Clear();
    EXPECT_EQ(index.Size(), 0u);
    EXPECT_EQ(index.Find("M1"), nullptr);
    index.Reserve(10);
    index.Insert(first[1]);
    EXPECT_EQ(index.Find("m1"), first[1]);
    EXPECT_EQ(index.Find("M2"), nullptr);
}

} // namespace
