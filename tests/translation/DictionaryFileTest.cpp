#include "translation/DictionaryFile.h"

#include "helpers/Errors.h"
#include "helpers/Files.h"
#include "helpers/Text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace kivo;
using namespace std::string_literals;

namespace {

constexpr std::time_t kFixedNow = 1711361472;  // 25/03/2024 10:11:12 UTC

TDictionary OneRecord(const std::string& ident, const std::string& text)
{
    TDictionary d;
    d.SetClock([] { return kFixedNow; });
    TDictRecord& r = d.Append();
    d.SetValue(r, d.IdentField(), ident);
    d.Touch(r);
    d.SetBool(r, d.RtfField(), false);
    d.SetText(r, "txt0", text);
    return d;
}

std::string Header(const std::string& columns = "\"ident=String,255,\"\"ident\"\",\"\"\"\",40,Data,\"\"\"\"\"\r\n")
{
    return "\"@@TABLEDEF START@@\"\r\n" + columns + "\"@@TABLEDEF END@@\"\r\n";
}

} // namespace

// The exact bytes of a small dictionary: the layout other tools and translators see.
TEST(DictionaryFile, WritesTheDocumentedLayout)
{
    const std::string bytes = WriteDictionary(OneRecord("Ok", "Très \"bien\", 5 %\r\nsuite"));
    const std::string expected =
        "\"@@FILE VERSION@@\",\"251\"\r\n"
        "\"@@TABLEDEF START@@\"\r\n"
        "\"ident=String,255,\"\"ident\"\",\"\"\"\",40,Data,\"\"\"\"\"\r\n"
        "\"maj=DateTime,0,\"\"maj\"\",\"\"\"\",18,Data,\"\"\"\"\"\r\n"
        "\"CreateInfo=String,255,\"\"CreateInfo\"\",\"\"\"\",40,Data,\"\"\"\"\"\r\n"
        "\"isRTF=Boolean,0,\"\"isRTF\"\",\"\"\"\",5,Data,\"\"\"\"\"\r\n"
        "\"txt0=Memo,0,\"\"txt0\"\",\"\"\"\",10,Data,\"\"\"\"\"\r\n"
        "\"txt1=Memo,0,\"\"txt1\"\",\"\"\"\",10,Data,\"\"\"\"\"\r\n"
        "\"txt2=Memo,0,\"\"txt2\"\",\"\"\"\",10,Data,\"\"\"\"\"\r\n"
        "\"txt3=Memo,0,\"\"txt3\"\",\"\"\"\",10,Data,\"\"\"\"\"\r\n"
        "\"@@INDEXDEF START@@\"\r\n"
        "\"idxIdent=\"\"ident\"\",idxIdent,CASE\"\r\n"
        "\"@@INDEXDEF END@@\"\r\n"
        "\"@@TABLEDEF END@@\"\r\n"
        "\"ident\",\"maj\",\"CreateInfo\",\"isRTF\",\"txt0\",\"txt1\",\"txt2\",\"txt3\",\r\n"
        "\"Ok\",\"25/03/2024 10:11:12\",,\"False\",\"Tr\xE8s \"\"bien\"\", 5 %%%c%nsuite\",,,,\r\n";
    EXPECT_EQ(bytes, expected);
}

// Any text survives a write and a read: line breaks, quotes, commas, percent signs
// and things that look like escapes, RTF, NUL, and characters inside and outside
// Windows-1252.
TEST(DictionaryFile, RoundTripsAwkwardTexts)
{
    const std::vector<std::string> texts = {
        "",
        "plain",
        "line1\r\nline2\nline3\rline4\n",
        "He said \"hi\", then \"\" left,",
        "100 % sure, %% %c %n %0 %u3BB; %u; %uZZ; %",
        "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}\r\n\\f0\\fs20 U = 0,25 W/(m\\'b2\\'b7K) 100%\\par\r\n}",
        "Façade, Wärmedämmung, isolamento – coefficiente “U” ‘x’ … 5 € · ² ½ ñ Œ",
        "λ = 0.035 W/(m·K), Δθ ≤ 5 K, ≥ 2 µm vs μm, 😀",
        "nul\0inside"s,
        " \tleading and trailing blanks\t ",
        ",", "\"", "%", "\r\n",
    };
    TDictionary d;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        TDictRecord& r = d.Append();
        d.SetValue(r, d.IdentField(), "key" + std::to_string(i) + texts[i]);
        d.SetText(r, "CreateInfo", texts[i]);
        d.SetText(r, "txt" + std::to_string(i % 4), texts[i]);
    }
    const TDictionary back = ReadDictionary(WriteDictionary(d));
    ASSERT_EQ(back.RecordCount(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        const TDictRecord& r = back.Record(i);
        EXPECT_EQ(r.Value(back.IdentField()), "key" + std::to_string(i) + texts[i]);
        EXPECT_EQ(back.Text(r, "CreateInfo"), texts[i]);
        EXPECT_EQ(back.Text(r, "txt" + std::to_string(i % 4)), texts[i]);
    }
}

// Windows-1252 holds French, German and Italian letters, € and typographic quotes
// in one byte each; a character it cannot hold (λ, Δ, ≤, an emoji) is not turned
// into "?" but kept as "%u" + code point + ";", so the file stays one byte per
// character and nothing a translator types is lost.
TEST(DictionaryFile, CharactersOutsideWindows1252AreEscaped)
{
    struct Case {
        std::string text, stored;
    } cases[] = {
        {"é", "\xE9"}, {"€", "\x80"}, {"“ok”", "\x93ok\x94"}, {"Œ", "\x8C"},
        {"λ", "%u3BB;"}, {"Δθ ≤", "%u394;%u3B8; %u2264;"}, {"😀", "%u1F600;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string bytes = WriteDictionary(OneRecord("k", c.text));
        EXPECT_NE(bytes.find(",\"" + c.stored + "\","), std::string::npos);
        EXPECT_EQ(ReadDictionary(bytes).Text(ReadDictionary(bytes).Record(0), "txt0"), c.text);
    }
    // Invalid UTF-8 in memory is taken as Latin-1, so the file is still well formed.
    EXPECT_EQ(DecodeFileText(EncodeFileText("a\xE9z")), "aéz");
}

// A code point escape is "%u", one to six hex digits and ";" - nothing longer is one.
// A crafted field of 2 MB of "%u" (no ";" anywhere) reads in one pass; a search for the
// ";" to the end of the field at every "%u" took about 10^12 steps.
TEST(DictionaryFile, CodePointEscapesAreShort)
{
    const struct {
        std::string stored, text;
    } cases[] = {
        {"%u10FFFF;", "\xF4\x8F\xBF\xBF"}, {"%u1234567;", "%u1234567;"}, {"%u;", "%u;"},
        {"%u41", "%u41"},                     {"%u41;;", "A;"},               {"%uD800;", "%uD800;"},
        {"%u%u41;", "%uA"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeFileText(c.stored), c.text) << c.stored;
    std::string field;
    for (int i = 0; i < (1 << 20); ++i)
        field += "%u";
    EXPECT_EQ(DecodeFileText(field + "%u42;"), field + "B");
}

TEST(DictionaryFile, ReadsLenientlyWhereNothingIsLost)
{
    // No version line, LF line ends, no record delimiter, a raw line break inside
    // quotes, an unquoted value, a hand-written "%" that starts no escape.
    const std::string bytes = "\"@@TABLEDEF START@@\"\n"
                              "\"ident=String,255,\"\"ident\"\",\"\"\"\",40,Data,\"\"\"\"\"\n"
                              "\"txt0=Memo,0,\"\"txt0\"\",\"\"\"\",10,Data,\"\"\"\"\"\n"
                              "\"@@TABLEDEF END@@\"\n"
                              "\"ident\",\"txt0\"\n"
                              "\n"
                              "Ok,\"deux\nlignes\"\n"
                              "\"Pct\",\"50% de 10%\",\n";
    const TDictionary d = ReadDictionary(bytes);
    ASSERT_EQ(d.RecordCount(), 2u);
    EXPECT_EQ(d.Text(d.Record(0), "txt0"), "deux\nlignes");
    EXPECT_EQ(d.Text(d.Record(1), "txt0"), "50% de 10%");
    EXPECT_EQ(d.TextFieldIndex(1), -1);
    EXPECT_EQ(d.RtfField(), -1);
}

// The columns come from the file: extra columns and their definitions survive a
// round trip, and the date-time column is converted both ways.
TEST(DictionaryFile, KeepsTheFilesOwnColumns)
{
    const std::string bytes =
        Header("\"ident=String,100,\"\"Key\"\",\"\"\"\",20,Data,\"\"\"\"\"\r\n"
               "\"maj=DateTime,0,\"\"maj\"\",\"\"\"\",18,Data,\"\"\"\"\"\r\n"
               "\"hits=Integer,0,\"\"Hits\"\",\"\"\"\",8,REQ,Data,\"\"\"\"\"\r\n"
               "\"txt0=Memo,0,\"\"txt0\"\",\"\"\"\",10,Data,\"\"\"\"\"\r\n") +
        "\"Key\",\"maj\",\"Hits\",\"txt0\",\r\n"
        "\"a\",\"01/02/2023 04:05:06\",\"42\",\"A\",\r\n"
        "\"b\",\"31/12/1999\",,,\r\n";
    const TDictionary d = ReadDictionary(bytes);
    EXPECT_EQ(d.Fields()[2].Definition, "Integer,0,\"Hits\",\"\",8,REQ,Data,\"\"");
    EXPECT_EQ(d.Record(0).Value(d.MajField()), "2023-02-01 04:05:06");
    EXPECT_EQ(d.Record(1).Value(d.MajField()), "1999-12-31 00:00:00");
    const std::string again = WriteDictionary(d);
    EXPECT_NE(again.find("\"hits=Integer,0,\"\"Hits\"\",\"\"\"\",8,REQ,Data,\"\"\"\"\"\r\n"), std::string::npos);
    EXPECT_NE(again.find("\"a\",\"01/02/2023 04:05:06\",\"42\",\"A\",\r\n"), std::string::npos);
    EXPECT_NE(again.find("\"b\",\"31/12/1999 00:00:00\",,,\r\n"), std::string::npos);
}

// A file that cannot be read completely stops the program with "dico not loaded";
// the reason tells the maintainer what to mend.
TEST(DictionaryFile, RejectsBrokenFiles)
{
    const std::string columns = "\"ident=String,255,\"\"ident\"\",\"\"\"\",40,Data,\"\"\"\"\"\r\n"
                                "\"isRTF=Boolean,0,\"\"isRTF\"\",\"\"\"\",5,Data,\"\"\"\"\"\r\n"
                                "\"maj=DateTime,0,\"\"maj\"\",\"\"\"\",18,Data,\"\"\"\"\"\r\n";
    const std::string labels = "\"ident\",\"isRTF\",\"maj\",\r\n";
    struct Case {
        std::string bytes, reason;
        int line;
    } cases[] = {
        {"", "the file is empty", 0},
        {"\"@@FILE VERSION@@\",\"251\"\r\n", "the table definition is missing", 1},
        {"\"ident\",\"txt0\"\r\n\"a\",\"b\"\r\n", "the table definition is missing", 1},
        {"\"@@TABLEDEF START@@\"\r\n" + columns, "the table definition is not closed", 4},
        {Header("\"ident=Widget,1\"\r\n"), "unknown column type Widget of ident", 2},
        {Header("\"txt0=Memo,0\"\r\n"), "the table has no ident column", 3},
        {Header(""), "the table has no columns", 2},
        {Header(columns) + "\"ident\",\"isRTF\"\r\n", "the column labels do not match the columns", 6},
        {Header(columns) + labels + "\"a\",\"True\",,\"extra\",\r\n", "a record has 4 fields instead of 3", 7},
        {Header(columns) + labels + "\"a\",\"Yes\",,\r\n", "column isRTF holds Yes instead of True or False", 7},
        {Header(columns) + labels + "\"a\",,\"2024-03-25\",\r\n", "column maj holds 2024-03-25 instead of a date", 7},
        {Header(columns) + labels + "\"a\",,\"31/13/2024\",\r\n", "column maj holds 31/13/2024 instead of a date", 7},
        {Header(columns) + labels + "\"a,,,\r\n", "a quoted text is not closed", 7},
        {Header(columns) + labels + "\"a\"x,,,\r\n", "text after a closing quote", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        try {
            ReadDictionary(c.bytes);
            ADD_FAILURE() << "no error";
        } catch (const EDictionaryError& e) {
            EXPECT_STREQ(e.what(), "dico not loaded");
            EXPECT_EQ(e.Reason(), c.reason);
            EXPECT_EQ(e.Line(), c.line);
        }
    }
}

class DictionarySaving : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/kivo-dico-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        Folder = pattern;
        Path = Folder + "/dico.kbm";
        std::ofstream(Path, std::ios::binary) << WriteDictionary(OneRecord("old", "ancien"));
    }
    void TearDown() override { std::filesystem::remove_all(Folder); }

    std::string Folder, Path;
};

// Saving is for translators in developer mode: elsewhere, or on a read-only file,
// nothing is written and nothing is thrown; when it writes, the old file is kept.
TEST_F(DictionarySaving, WritesOnlyInDeveloperModeAndNeverThrows)
{
    const TDictionary next = OneRecord("new", "nouveau");

    EXPECT_FALSE(SaveDictionaryIfAllowed(next, Path, false));
    EXPECT_EQ(LoadDictionary(Path).Record(0).Value(0), "old");

    std::filesystem::permissions(Path, std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
    EXPECT_FALSE(SaveDictionaryIfAllowed(next, Path, true));
    EXPECT_EQ(LoadDictionary(Path).Record(0).Value(0), "old");
    std::filesystem::permissions(Path, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);

    EXPECT_TRUE(SaveDictionaryIfAllowed(next, Path, true));
    EXPECT_EQ(LoadDictionary(Path).Record(0).Value(0), "new");
    EXPECT_EQ(LoadDictionary(Path + ".old").Record(0).Value(0), "old");

    EXPECT_FALSE(SaveDictionaryIfAllowed(next, Folder + "/no/such/folder/dico.kbm", true));
}

// Two programs in developer mode with the same dictionary, the second saving after the
// first: keys added, changed or deleted by only one of them are so in the file; a key
// changed by both keeps the text saved first and is named as not saved.
TEST_F(DictionarySaving, ASaveTakesInWhatAnotherProgramSavedMeanwhile)
{
    TDictionary start = OneRecord("both", "commun");
    for (const char* key : {"here", "there", "goneHere", "goneThere"}) {
        TDictRecord& r = start.Append();
        start.SetValue(r, start.IdentField(), key);
        start.SetText(r, "txt0", "avant");
    }
    std::ofstream(Path, std::ios::binary | std::ios::trunc) << WriteDictionary(start);
    const auto text = [](const TDictionary& d, const char* key) {
        const TDictRecord* r = d.Find(key);
        return r != nullptr ? d.Text(*r, "txt0") : std::string("(none)");
    };
    const auto change = [](TDictionary& d, const char* key, const char* value) { d.SetText(*d.Find(key), "txt0", value); };

    TDictionary first = LoadDictionary(Path), second = LoadDictionary(Path);
    TDictionaryFileBase firstBase = DictionaryFileBase(first, Path), secondBase = DictionaryFileBase(second, Path);
    change(first, "there", "du premier");
    change(first, "both", "du premier");
    first.Delete(*first.Find("goneThere"));
    TDictRecord& added = first.Append();
    first.SetValue(added, first.IdentField(), "addedThere");
    EXPECT_TRUE(SaveDictionaryMerging(first, firstBase, Path).empty());

    change(second, "here", "du second");
    change(second, "both", "du second");
    second.Delete(*second.Find("goneHere"));
    EXPECT_EQ(SaveDictionaryMerging(second, secondBase, Path), std::vector<std::string>{"both"});

    const TDictionary saved = LoadDictionary(Path);
    for (const TDictionary* look : {static_cast<const TDictionary*>(&second), &saved}) { // in memory as in the file
        EXPECT_EQ(text(*look, "both"), "du premier");
        EXPECT_EQ(text(*look, "here"), "du second");
        EXPECT_EQ(text(*look, "there"), "du premier");
        EXPECT_EQ(text(*look, "goneHere"), "(none)");
        EXPECT_EQ(text(*look, "goneThere"), "(none)");
        EXPECT_NE(look->Find("addedThere"), nullptr);
    }
}

TEST_F(DictionarySaving, MissingFileFailsWithAFileError)
{
    EXPECT_THROW(LoadDictionary(Folder + "/none.kbm"), EFileError);
}

// The key index follows renamed keys (the dictionary editor renames them) and
// always answers the oldest of records whose keys differ only in case.
TEST(DictionaryTable, IndexFollowsKeyChangesAndTableOrder)
{
    TDictionary d;
    TDictRecord& a = d.Append();
    d.SetValue(a, d.IdentField(), "Wall");
    TDictRecord& b = d.Append();
    d.SetValue(b, d.IdentField(), "wall");
    EXPECT_EQ(d.Find("WALL"), &a);
    d.SetValue(a, d.IdentField(), "Roof");
    EXPECT_EQ(d.Find("wall"), &b);
    EXPECT_EQ(d.Find("rOOF"), &a);
    d.SetValue(a, d.IdentField(), "Wall");
    EXPECT_EQ(d.Find("wall"), &a);
    d.Delete(a);
    EXPECT_EQ(d.Find("wall"), &b);
    EXPECT_EQ(d.Find("roof"), nullptr);
    EXPECT_EQ(d.RecordCount(), 1u);
}
