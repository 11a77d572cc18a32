// Life-cycle categories: the semicolon-separated table file and the lists and
// look-ups of the material window.
#include "materials/LcaCategories.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kivo {
namespace {

// Header in another order than the table's, an unknown column, a missing one (Lifespan).
const std::string kFile =
    "uqId;Name_Fr;Name_De;Name_En;Name_It;Unit;Ref;nre;gwp;ubp;extra;density;TVOC;Unit_TVOC;\r\n"
    "958BA083-03C8-4336-BFC5-0DB5B6BC1B43;\xC9tanch\xE9it\xE9 50%%;Abdichtung;Sealing;Tenuta;kg;1;0,87;0.266;371;x;900;;;\r\n"
    "{2DEEC4B0-D3FE-4124-A08A-0DD398A65220};b\xE9ton;Beton;;Calcestruzzo;m2;2;1.48;0.428;609;;1200;;;\n"
    "\n"
    "45766F6B-BC17-4725-B939-23AA76838736;Argile%u3BB;%;;Lehm;Clay%nline;Argilla;kg;3;1.56;0.18;353;;700;0.5;2;\r\n";

TEST(LcaCategories, ReadsTheFileForm)
{
    TLcaTable t;
    t.LoadFromText(kFile);
    ASSERT_EQ(t.Count(), 3);
    EXPECT_EQ(t.Text(0, "Name_Fr"), "Étanchéité 50%");
    EXPECT_EQ(t.Text(0, "name_fr"), "Étanchéité 50%"); // field names ignore case
    EXPECT_EQ(t.Number(0, "nre"), 0.87);               // a decimal comma is read too
    EXPECT_EQ(t.Number(0, "Ref"), 1);
    EXPECT_EQ(t.Text(0, "Lifespan"), "");              // not in the file: no value
    EXPECT_EQ(t.Text(0, "TVOC"), "");
    EXPECT_EQ(t.Text(1, "uqId"), "{2DEEC4B0-D3FE-4124-A08A-0DD398A65220}");
    EXPECT_EQ(t.Text(1, "Name_En"), "");
    EXPECT_EQ(t.Text(2, "Name_Fr"), "Argileλ;");
    EXPECT_EQ(t.Text(2, "Name_En"), "Clay\nline");
    EXPECT_EQ(t.Number(2, "Unit_TVOC"), 2);

    // What we write reads back the same.
    TLcaTable back;
    back.LoadFromText(t.SaveToText());
    ASSERT_EQ(back.Count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(back.Record(i), t.Record(i)) << i;
}

TEST(LcaCategories, UnreadableFiles)
{
    struct TCase {
        std::string text, message;
    } cases[] = {
        {"uqId;nre;\r\nA;1;2;\r\n", "categories.lca line 2: 3 fields where the header names 2"},
        {"uqId;nre;\r\nA;1;\r\nB;lots;\r\n", "categories.lca line 3: 'lots' is not a number for nre"},
        // Values no number type holds: never converted (that would be undefined behaviour).
        {"uqId;Ref;\r\nA;1e300;\r\n", "categories.lca line 2: '1e300' is out of the integer range for Ref"},
        {"uqId;Ref;\r\nA;-2147483649;\r\n", "categories.lca line 2: '-2147483649' is out of the integer range for Ref"},
        {"uqId;Ref;\r\nA;NAN;\r\n", "categories.lca line 2: 'NAN' is not a number for Ref"},
        {"uqId;nre;\r\nA;inf;\r\n", "categories.lca line 2: 'inf' is not a number for nre"},
        {"uqId;nre;\r\nA;1e999;\r\n", "categories.lca line 2: '1e999' is not a number for nre"},
    };
    for (const auto& c : cases) {
        TLcaTable t;
        try {
            t.LoadFromText(c.text);
            ADD_FAILURE() << "no exception for " << c.text;
        } catch (const ELcaFileError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    TLcaTable t;
    const auto folder = std::filesystem::temp_directory_path() / "kivo-lca-none";
    EXPECT_TRUE(LoadLcaCategories(t, folder.string()));
    EXPECT_EQ(t.Count(), 0);
}

TEST(LcaCategories, ListsAndLookUps)
{
    TLcaTable t;
    t.LoadFromText(kFile);
    std::vector<std::string> ids;
    std::vector<TLcaListItem> names;
    std::vector<TLcaListItem> values{{"kept|", 99}};
    BuildLcaLists(t, "fr", ids, names, &values, ',');
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids[0], "{958BA083-03C8-4336-BFC5-0DB5B6BC1B43}");
    EXPECT_EQ(ids[1], "{2DEEC4B0-D3FE-4124-A08A-0DD398A65220}");
    // Sorted without regard to case and accents: Argile, béton, Étanchéité.
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0].Text, "Argileλ;");
    EXPECT_EQ(names[1].Text, "béton");
    EXPECT_EQ(names[2].Text, "Étanchéité 50%");
    EXPECT_EQ(names[2].Index, 0);
    ASSERT_EQ(values.size(), 4u); // appended to what it held
    // nre, gwp, ubp, the disposal and manufacturing shares, TVOC and its unit, formaldehyde and its unit.
    EXPECT_EQ(values[1].Text, "0,87|0,266|371|" "|||" "|||" "||" "||");
    EXPECT_EQ(values[3].Text, "1,56|0,18|353|" "|||" "|||" "0,5|2|" "||");

    const std::string brick = "{958BA083-03C8-4336-BFC5-0DB5B6BC1B43}";
    EXPECT_EQ(LcaNameOf(ids, names, brick), "Étanchéité 50%");
    EXPECT_EQ(LcaNameOf(ids, names, "958BA083-03C8-4336-BFC5-0DB5B6BC1B43"), ""); // stored without braces
    EXPECT_EQ(LcaIdOfName(ids, names, "béton"), ids[1]);
    EXPECT_EQ(LcaIdOfName(ids, names, "nothing"), "");
    struct TCase {
        int selector;
        const char* expected;
    } cases[] = {{0, "Étanchéité 50%"}, {1, "0,266"}, {2, "0,87"}, {3, "371"}, {4, ""}, {-1, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(LcaValueOf(ids, names, values, brick, c.selector), c.expected) << c.selector;
    EXPECT_EQ(LcaValueOf(ids, names, values, "{00000000-0000-0000-0000-000000000000}", 1), "");

    // A category without a name in the language gives an empty line, still found by identifier.
    BuildLcaLists(t, "en", ids, names, nullptr);
    EXPECT_EQ(names[0].Text, "");
    EXPECT_EQ(LcaNameOf(ids, names, ids[1]), "");
    EXPECT_EQ(LcaValueOf(ids, names, values, ids[1], 3), "609");
}

TEST(LcaCategories, UnitThatFitsAMaterialLayer)
{
    struct TCase {
        const char* Unit;
        double Thickness;
        bool Fits;
    };
    const TCase cases[] = {
        {"kg", 0, true},    {"KG", 0.2, true},    {"m2", 0.0015, true}, {"m2", 0, false},
        {"m", 0, false},    {"m", 0.01, false},   {"m3", 0, false},     {"pce", 0.01, false},
        {"", 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LcaUnitFitsLayer(c.Unit, c.Thickness), c.Fits) << c.Unit << " " << c.Thickness;
}

} // namespace
} // namespace kivo
