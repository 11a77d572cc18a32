#include "helpers/Errors.h"
#include "helpers/Text.h"
#include <gtest/gtest.h>
#include <functional>

using namespace kivo;

TEST(Text, TrimFamilies)
{
    const std::string s = "\t\r\n x \x01\n\t ";
    EXPECT_EQ(TrimBlanks(s), "\r\n x \x01\n");   // line breaks stay
    EXPECT_EQ(TrimLeftBlanks(s), "\r\n x \x01\n\t ");
    EXPECT_EQ(TrimRightBlanks(s), "\t\r\n x \x01\n");
    EXPECT_EQ(TrimWhite(s), "x \x01");            // other control characters stay
    EXPECT_EQ(TrimLeftWhite(s), "x \x01\n\t ");
    EXPECT_EQ(TrimRightWhite(s), "\t\r\n x \x01");
    EXPECT_EQ(Trim(s), "x");                       // everything up to code 32
    EXPECT_EQ(TrimLeft(s), "x \x01\n\t ");
    EXPECT_EQ(TrimRight(s), "\t\r\n x");
    EXPECT_EQ(Trim(" \xC3\xA9 "), "\xC3\xA9");     // UTF-8 bytes are above 32
}

TEST(Text, CaseHelpers)
{
    EXPECT_EQ(UpperCase("a\xC3\xA9 z_1"), "A\xC3\xA9 Z_1");
    EXPECT_EQ(LowerCase("ABC"), "abc");
    EXPECT_TRUE(SameText("Kivo.OPT", "kivo.opt"));
    EXPECT_FALSE(SameText("abc", "abcd"));
    EXPECT_LT(CompareText("a", "B"), 0);
    EXPECT_GT(CompareText("ab", "A"), 0);
    EXPECT_TRUE(StartsText("ab", "ABc"));
    EXPECT_FALSE(StartsText("abc", "ab"));
}

namespace {

struct TakeCase {
    std::string input, token, rest;
};

void CheckTakes(const std::function<std::string(std::string&)>& take, const std::vector<TakeCase>& cases)
{
    for (const auto& c : cases) {
        std::string s = c.input;
        EXPECT_EQ(take(s), c.token) << "input: " << c.input;
        EXPECT_EQ(s, c.rest) << "input: " << c.input;
    }
}

} // namespace

TEST(Text, TakeQuotedUntilIdentifier)
{
    CheckTakes(TakeQuoted, {{"\"ab\"cd", "ab", "cd"},
                            {"'a\"b' x", "a\"b", " x"},
                            {"\"open", "", "\"open"},
                            {"x\"a\"", "", "x\"a\""},
                            {"\"\"rest", "", "rest"}});
    CheckTakes([](std::string& s) { return TakeUntil(s, "=;"); },
               {{"a=b;c", "a", "b;c"}, {"x;y=z", "x", "y=z"}, {"=", "", ""}, {"", "", ""}});
    CheckTakes([](std::string& s) { return TakeUntil(s, "\t "); }, {{"abc", "abc", ""}});
    CheckTakes(TakeIdentifier, {{"company=x", "company", "x"},
                                {"ab", "ab", ""},
                                {"=x", "", "x"},
                                {"", "", ""},
                                {"_a1 b", "_a1", "b"},
                                {"1ab", "", "ab"},
                                {"a\xC3\xA9" "b", "a", "b"}, {"\xC3\xA9" "b", "", "b"}});
}

TEST(Text, TakeField)
{
    const struct {
        int n;
        const char* token;
        const char* rest;
    } cases[] = {
        {1, "a", "b;;c"}, {2, "b", ";c"}, {3, "", "c"}, {4, "c", ""}, {0, "", "a;b;;c"}, {-1, "", "a;b;;c"},
        {5, "", "a;b;;c"},   // no such field: nothing taken
    };
    for (const auto& c : cases) {
        std::string s = "a;b;;c";
        EXPECT_EQ(TakeField(s, ';', c.n), c.token) << c.n;
        EXPECT_EQ(s, c.rest) << c.n;
    }
    std::string whole = "abc";
    EXPECT_EQ(TakeField(whole, ';', 1), "abc");
    EXPECT_EQ(whole, "");
}

TEST(Text, TakeLineNormalisesBreaks)
{
    std::string s = "a\r\nb\nc\rd\n\re";
    std::string line;
    std::vector<std::string> lines;
    while (TakeLine(s, line)) {
        lines.push_back(line);
        if (lines.size() == 1) {
            EXPECT_EQ(s, "b\r\nc\r\nd\r\n\r\ne");   // the rest is in CR LF form
        }
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c", "d", "", "e"}));
    EXPECT_EQ(line, "");

    std::string one = "\n";
    EXPECT_TRUE(TakeLine(one, line));
    EXPECT_EQ(line, "");
    EXPECT_FALSE(TakeLine(one, line));
}

// The line reader gives the lines TakeLine gives, without copying the rest each time.
TEST(Text, LineReaderReadsAsTakeLine)
{
    for (const std::string text : {"a\r\nb\nc\rd\n\re", "\n", "", "x", "x\r\n", "\r\r\n\n\r", "a\n\nb\r\n\r\n",
                                   "a\rb\rc\nd\re\r\n", "\r", "a\r\rb\n\nc\r"}) {
        std::vector<std::string> taken, read;
        std::string rest = text, line;
        while (TakeLine(rest, line))
            taken.push_back(line);
        TLineReader reader(text);
        for (std::string_view l; reader.Next(l);)
            read.emplace_back(l);
        EXPECT_EQ(read, taken) << text;
    }
}

// Table columns count code points, not bytes: "é" is one character wide.
TEST(Text, PaddingCountsCodePoints)
{
    EXPECT_EQ(CodePointWidth("Décembre"), 8u);
    EXPECT_EQ(PadRight("Décembre", 10), "Décembre  ");
    EXPECT_EQ(PadLeft("Décembre", 10), "  Décembre");
    EXPECT_EQ(PadRight("Décembre", 3), "Décembre"); // wider: unchanged
    EXPECT_EQ(PadLeft("", 2), "  ");
}

TEST(Text, ListHelpers)
{
    const std::vector<std::string> items{"alpha", " BETA\t", "beta"};
    EXPECT_EQ(IndexOfText(" Beta ", items), 1);
    EXPECT_EQ(IndexOfText("gamma", items), -1);
    EXPECT_TRUE(ContainsAnyChar("a<b", "<>"));
    EXPECT_FALSE(ContainsAnyChar("ab", "<>"));
    EXPECT_FALSE(ContainsAnyChar("ab", ""));
    EXPECT_EQ(SplitText("a,,b,", ','), (std::vector<std::string>{"a", "", "b", ""}));
    EXPECT_EQ(SplitText("", ','), (std::vector<std::string>{""}));
    EXPECT_EQ(JoinText({"a", "", "b"}, ", "), "a, , b");
    EXPECT_EQ(IfThenValue(true, std::string("y"), std::string("n")), "y");
}

TEST(Text, EscapeChars)
{
    EXPECT_EQ(EscapeChars("a\"b'c,d;e&f\tg\x01\x7F\nh\r\x08\x0C\x0B", '&'),
              "a&x22b&x27c&x2Cd&x3Be&&f&tg&x01&x7F&nh&r&b&f&x0B");
    EXPECT_EQ(EscapeChars("a,b&", '&', ",&"), "a,b&");         // kept characters win
    EXPECT_EQ(EscapeChars("a=b", '&', "", "="), "a&x3Db");      // extra characters
    EXPECT_EQ(EscapeChars("W\xC3\xA4rme \xE2\x82\xAC", '\\'), "W\xC3\xA4rme \xE2\x82\xAC");
    EXPECT_EQ(EscapeChars("a\\b", '\\'), "a\\\\b");
}

TEST(Text, UnescapeChars)
{
    const struct {
        std::string in, out;
    } cases[] = {
        {"a\\\\b", "a\\b"}, {"\\x41", "A"}, {"\\x4a\\x4A", "JJ"}, {"\\q", "\\q"}, {"\\101", "A"},
        {"\\x4", "\\x4"}, {"\\x4g", "\\x4g"}, {"\\12", "\\12"}, {"\\8", "\\8"}, {"end\\", "end\\"},
        {"\\t\\n\\r\\b\\f", "\t\n\r\b\f"}, {"\\x00", std::string("\0", 1)},
        // codes from 128 up are characters, written as UTF-8
        {"\\xE9", "\xC3\xA9"}, {"\\351", "\xC3\xA9"}, {"\\u00e9", "\xC3\xA9"}, {"\\U20AC", "\xE2\x82\xAC"},
        {"\\u20A", "\\u20A"},
        {"\\uD83D\\uDE00", "\xF0\x9F\x98\x80"},   // a surrogate pair is one character
        {"\\uD83D", "?"}, {"\\uDE00x", "?x"}, {"\\uD83D\\u0041", "?A"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UnescapeChars(c.in, '\\'), c.out) << c.in;
    EXPECT_EQ(UnescapeChars("&&&x3B&n", '&'), "&;\n");
}

TEST(Text, EscapeRoundTrip)
{
    std::string all;
    for (int c = 0; c < 128; ++c)
        all += static_cast<char>(c);
    all += "W\xC3\xA4rme \xE2\x82\xAC \xF0\x9F\x98\x80";
    for (const char e : {'\\', '&'})
        EXPECT_EQ(UnescapeChars(EscapeChars(all, e, "", "=[]"), e), all) << e;
}

TEST(Text, UTF8Encode)
{
    EXPECT_EQ(UTF8Encode(u"A\u00e9\u20ac\U0001F600"), "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(UTF8Encode(u""), "");
    const std::vector<std::u16string> bad{{0xD800}, {u'a', 0xDC00, u'b'}, {0xD800, u'x'}, {0xDBFF, 0xD800}};
    for (const std::u16string& text : bad) {
        try {
            UTF8Encode(text);
            ADD_FAILURE() << "no error";
        } catch (const EEncodingError& e) {
            EXPECT_STREQ(e.what(), "Unexpected EOSequence");
        }
    }
}

TEST(Text, URLEncode)
{
    EXPECT_EQ(URLEncode("  a b\"*/:<>?\\`{|}~c\t\r\n"), "a b%22%2A%2F%3A%3C%3E%3F%5C%60%7B%7C%7D%7Ec");
    EXPECT_EQ(URLEncode("caf\xC3\xA9 a\x01\x7F"), "caf%C3%A9 a%01%7F");
    EXPECT_EQ(URLEncode("100%&x=1+2#"), "100%&x=1+2#");
}

// Texts from servers printed on a terminal: no escape sequence (ESC, the C1 CSI), no line
// break or tab splitting a record, no malformed UTF-8; letters of every script stay.
TEST(Text, TerminalText)
{
    const struct {
        std::string In, Out;
    } cases[] = {
        {"plain name", "plain name"},
        {"\x1b]0;owned\x07\x1b[2J", "?]0;owned??[2J"},
        {"two\nlines\r\tand a tab", "two?lines??and a tab"},
        {"C1 \xc2\x9b" "31m", "C1 ?31m"},
        {"DEL \x7f", "DEL ?"},
        {"Gen\xc3\xa8ve \xe6\x9d\xb1\xe4\xba\xac", "Gen\xc3\xa8ve \xe6\x9d\xb1\xe4\xba\xac"},
        {"Latin-1 \xe9t\xe9", "Latin-1 ?t?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TerminalText(c.In), c.Out) << c.In;
}

TEST(Text, CodePages)
{
    EXPECT_EQ(Latin1ToUtf8("\xE9\xFF\x80"), "\xC3\xA9\xC3\xBF\xC2\x80");
    EXPECT_EQ(Windows1252ToUtf8("\x80\x81\x9F\xE9"), "\xE2\x82\xAC\xC2\x81\xC5\xB8\xC3\xA9");
    // characters the code page lacks become '?'; bytes that are not UTF-8 pass unchanged
    EXPECT_EQ(Utf8ToLatin1("\xC3\xA9\xE2\x82\xAC\xFFx"), "\xE9?\xFFx");
    EXPECT_EQ(Utf8ToWindows1252("\xC3\xA9\xE2\x82\xAC\xC5\xB8\xC2\x81\xC2\x80\xC5\x82"), "\xE9\x80\x9F\x81??");
    std::string all;
    for (int c = 0; c < 256; ++c)
        all += static_cast<char>(c);
    EXPECT_EQ(Utf8ToLatin1(Latin1ToUtf8(all)), all);
    EXPECT_EQ(Utf8ToWindows1252(Windows1252ToUtf8(all)), all);
    EXPECT_TRUE(IsValidUtf8(Windows1252ToUtf8(all)));

    EXPECT_TRUE(IsValidUtf8("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"));
    for (const char* bad : {"\xC3", "\x80", "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "a\xE2\x82"})
        EXPECT_FALSE(IsValidUtf8(bad)) << bad;
}
