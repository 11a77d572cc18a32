// The batch JSON writer against the library's dump(2): the same bytes for the same document,
// strings with every kind of escape and of UTF-8, numbers at the edges of their forms.
#include "cli/JsonWriter.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <string>

namespace {

using json = nlohmann::ordered_json;

// Writes a document through the writer, value by value.
void Mirror(kivo::TJsonWriter& w, const json& v)
{
    switch (v.type()) {
    case json::value_t::object:
        w.BeginObject();
        for (const auto& [key, member] : v.items()) {
            w.Key(key);
            Mirror(w, member);
        }
        w.EndObject();
        break;
    case json::value_t::array:
        w.BeginArray();
        for (const auto& element : v)
            Mirror(w, element);
        w.EndArray();
        break;
    case json::value_t::string: w.String(v.get_ref<const std::string&>()); break;
    case json::value_t::boolean: w.Bool(v.get<bool>()); break;
    case json::value_t::number_integer: w.Integer(v.get<long long>()); break;
    case json::value_t::number_unsigned: w.Unsigned(v.get<unsigned long long>()); break;
    case json::value_t::number_float: w.Number(v.get<double>()); break;
    default: w.Null(); break;
    }
}

// The writer's text of a document; indent as for the element of an array at that depth.
std::string Written(const json& v, unsigned indent = 0)
{
    std::string out;
    kivo::TJsonWriter w(out, indent);
    Mirror(w, v);
    return out;
}

} // namespace

TEST(JsonWriter, SameTextAsTheLibrary)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const json doc = {
        {"numbers", {0.0, -0.0, 1.0, 100.0, 0.1, 0.1 + 0.2, 1e-4, 1e-5, 1.5e-7, 1e15, 1e16, 1e17, 123456789012345678.0,
                     1e300, -2.5e-300, 5e-324, 1.7976931348623157e308, 0.2960687303603525, 1.0 / 3, nan,
                     std::numeric_limits<double>::infinity()}},
        {"integers", {0, -1, 42, std::numeric_limits<long long>::min(), std::numeric_limits<unsigned long long>::max()}},
        {"empty object", json::object()},
        {"empty array", json::array()},
        {"nested", {{"a", {{"b", {json::array(), {1, {{"c", nullptr}}}}}}}, {"t", true}, {"f", false}}},
    };
    EXPECT_EQ(Written(doc), doc.dump(2));
    EXPECT_EQ(Written(json::array()), "[]");
    EXPECT_EQ(Written(json::object()), "{}");
    EXPECT_EQ(Written(3.0), "3.0");
    // As an element of the batch array: every line two spaces further in.
    std::string shifted = "  " + doc.dump(2);
    for (size_t at = shifted.find('\n'); at != std::string::npos; at = shifted.find('\n', at + 1))
        shifted.insert(at + 1, "  ");
    EXPECT_EQ("  " + Written(doc, 2), shifted);
}

TEST(JsonWriter, StringsEscapedAsTheLibraryDoes)
{
    const char* const cases[] = {
        "",
        "plain ASCII ~ with /slashes/ and 'quotes'",
        "quote \" backslash \\ both \\\"",
        "\b\f\n\r\t",
        "\x01\x1f\x7f",
        "Éclisse [a]; Pfosten: 6 cm; Wärmedämmung",
        "three bytes: \xe2\x82\xac, four: \xf0\x9f\x8f\xa0, last plane: \xf4\x8f\xbf\xbf",
        "mixed \xc3\xa9\t\"\xe2\x82\xac\"\n end",
    };
    for (const char* text : cases) {
        const std::string s = text;
        EXPECT_EQ(Written(json(s)), json(s).dump()) << s;
        const json member = {{s, s}};
        EXPECT_EQ(Written(member), member.dump(2)) << s;
    }
    std::string nul("a\0b", 3);
    EXPECT_EQ(Written(json(nul)), "\"a\\u0000b\"");
}

// Bytes that are not UTF-8 are refused with the library's own error (type_error 316, the
// byte named), whatever surrounds them.
TEST(JsonWriter, NotUtf8IsRefusedAsTheLibraryRefusesIt)
{
    const char* const cases[] = {"Latin-1 \xe9t\xe9", "cut \xe2\x82", "overlong \xc0\xaf", "surrogate \xed\xa0\x80",
                                 "beyond \xf4\x90\x80\x80", "stray \x80", "\xff"};
    for (const char* text : cases) {
        std::string expected;
        try {
            (void)json(std::string(text)).dump();
        } catch (const json::type_error& e) {
            expected = e.what();
        }
        ASSERT_FALSE(expected.empty()) << text;
        std::string out;
        kivo::TJsonWriter w(out);
        try {
            w.String(text);
            ADD_FAILURE() << "accepted " << text;
        } catch (const json::type_error& e) {
            EXPECT_EQ(e.what(), expected);
        }
    }
}

// A part laid out once (the options summary of a batch) and repeated in every object.
TEST(JsonWriter, RawValueLaidOutOnce)
{
    const json options = {{"climate", {{"id", 7}, {"name", "Genève"}}}, {"summary", "a"}, {"list", {1.5, 2}}};
    std::string once;
    kivo::TJsonWriter(once, 4).Value(options);
    std::string viaRaw, viaValue;
    for (std::string* out : {&viaRaw, &viaValue}) {
        kivo::TJsonWriter w(*out, 2);
        w.BeginObject();
        w.Member("u", 0.25);
        if (out == &viaRaw)
            w.Key("options").Raw(once);
        else
            w.Member("options", options);
        w.EndObject();
    }
    EXPECT_EQ(viaRaw, viaValue);
    const json whole = json::array({{{"u", 0.25}, {"options", options}}});
    EXPECT_EQ("[\n  " + viaRaw + "\n]", whole.dump(2));
}
