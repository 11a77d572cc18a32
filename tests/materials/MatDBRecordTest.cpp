// The declared-property records: attribute reading and writing rules, the look-up
// with country and language fall-back, normalisation, and the generic machinery
// on a record class that declares every property kind.
#include "helpers/Errors.h"
#include "materials/MatDBRecords.h"
#include "materials/MatDBStream.h"
#include "materials/MaterialEntries.h"

#include <gtest/gtest.h>

#include <string>

namespace kivo {
namespace {

pugi::xml_node ParseElement(pugi::xml_document& doc, const std::string& xml)
{
    EXPECT_TRUE(doc.load_string(xml.c_str())) << xml;
    return doc.document_element();
}

std::string Written(const TOMatDBBase& r)
{
    return r.ElementText();
}

TEST(MatDBRecord, AttributeReadingRules)
{
    struct TCase {
        const char* xml;
        const char* path;
        std::string expected;
    };
    const TCase cases[] = {
        {R"(<material readonly="1"><information/></material>)", "readonly", "1"},
        {R"(<material readonly=" 1 "><information/></material>)", "readonly", "1"},
        {R"(<material readonly="true"><information/></material>)", "readonly", "0"}, // only the integer 1 is true
        {R"(<material readonly="2"><information/></material>)", "readonly", "0"},
        {R"(<material><information/></material>)", "readonly", "0"},
        {R"(<material><information color="12x"/></material>)", "information.color", "0"},
        {R"(<material><information COLOR="255"/></material>)", "information.color", "255"}, // names ignore case
        {R"(<material><information color="99999999999"/></material>)", "information.color", "0"},
        {R"(<material ID="a" id="b"><information/></material>)", "id", "a"}, // the first of repeated names
    };
    for (const auto& c : cases) {
        pugi::xml_document doc;
        TSimpleMaterialDB e;
        e.LoadFromXML(ParseElement(doc, c.xml), 2);
        const auto v = e.GetValue("", "", true, c.path);
        ASSERT_TRUE(v.has_value()) << c.xml;
        EXPECT_EQ(PropValueText(*v), c.expected) << c.xml;
    }
}

TEST(MatDBRecord, FloatsEnumerationsAndShortStrings)
{
    pugi::xml_document doc;
    TOMatdb_thermal t;
    t.ReadAttributes(ParseElement(doc, R"(<thermal country="CHE" lambda_value="0,5" mu_min=" 12.5 " mu_max="1e400"/>)"));
    EXPECT_EQ(t.Country(), "CH"); // a code holds two characters
    EXPECT_EQ(t.GetFloat(thermal_props::lambda_value), 0.0); // "," is not the decimal separator
    EXPECT_EQ(t.GetFloat(thermal_props::mu_min), 12.5);
    EXPECT_EQ(t.GetFloat(thermal_props::mu_max), 0.0); // out of range reads as unreadable

    TOMatdb_construction c;
    c.ReadAttributes(ParseElement(doc, R"(<construction DesignUsage=" consDesignForFloor "/>)"));
    EXPECT_EQ(c.DesignUsage(), consDesignForFloor);
    c.ReadAttributes(ParseElement(doc, R"(<construction DesignUsage="consDesignForCeiling"/>)"));
    EXPECT_EQ(c.DesignUsage(), consDesignForWall); // unknown names give the first value
}

TEST(MatDBRecord, WritingOmitsEmptyValues)
{
    TOMatdb_thermal empty;
    EXPECT_EQ(Written(empty), "<thermal/>");
    pugi::xml_document doc;
    TOMatdb_thermal back;
    back.ReadAttributes(ParseElement(doc, Written(empty)));
    EXPECT_EQ(Written(back), Written(empty));

    TOMatdb_thermal t;
    t.SetFloat(thermal_props::lambda_value, 0.1);
    t.SetFloat(thermal_props::mu_min, 1e-7);
    t.SetFloat(thermal_props::mu_max, -0.0);
    EXPECT_EQ(t.AttributeText(), R"(lambda_value="0.1" mu_min="1E-7")");

    // Enumerations are always written; Booleans only when true.
    TOMatdb_construction c;
    EXPECT_EQ(c.AttributeText(), R"(DesignUsage="consDesignForWall")");
    TOMatdb_vthermal v;
    v.SetBool(vthermal_props::MetalCaldding, true);
    EXPECT_EQ(v.AttributeText(), R"(MetalCaldding="1")");
}

TEST(MatDBRecord, TextsLoseOnlyWhatXmlCannotCarry)
{
    TOMatdb_name n;
    n.SetText(name_props::text, std::string("a\0b\x01" "c\td", 7));
    n.SetText(name_props::lang, "fr");
    EXPECT_EQ(Written(n), "<name lang=\"fr\">abc\td</name>");
    n.SetText(name_props::country, "\x01");
    EXPECT_EQ(Written(n), "<name lang=\"fr\">abc\td</name>");
}

// Names (fr, CH), (de, CH), (en, none): the look-up's steps in turn.
TEST(MatDBRecord, LookUpFallsBackByCountryThenLanguageThenFirst)
{
    TSimpleMaterialDB e;
    auto& info = e.Information();
    const char* names[][3] = {{"fr", "CH", "Brique"}, {"de", "CH", "Backstein"}, {"en", "", "Brick"}};
    for (const auto& n : names) {
        TOMatDBBase& r = info.Names().AddNew();
        r.SetText(name_props::lang, n[0]);
        r.SetText(name_props::country, n[1]);
        r.SetText(name_props::text, n[2]);
    }
    struct TCase {
        const char* country;
        const char* lang;
        bool fallBack;
        const char* expected; // nullptr: null
    };
    const TCase cases[] = {
        {"CH", "de", false, "Backstein"}, // exact match
        {"ch", "DE", false, "Backstein"}, // ignoring case
        {"DE", "de", true, "Backstein"},  // no country match, first language match
        {"DE", "de", false, nullptr},     // without fall-back: null
        {"CH", "it", true, "Brique"},     // first country match
        {"", "en", false, "Brick"},       // empty country matches only empty
        {"AT", "it", true, "Brique"},     // nothing matches: the first record
        {"*", "en", false, "Brick"},      // any country
        {"*", "*", false, "Brique"},
    };
    for (const auto& c : cases) {
        const auto v = e.GetValue(c.country, c.lang, c.fallBack, "information.Name.text");
        if (c.expected == nullptr) {
            EXPECT_FALSE(v.has_value()) << c.country << "/" << c.lang;
        } else {
            ASSERT_TRUE(v.has_value()) << c.country << "/" << c.lang;
            EXPECT_EQ(PropValueText(*v), c.expected) << c.country << "/" << c.lang;
        }
    }
    EXPECT_EQ(e.GetDisplayName("DE", "de"), "Backstein");
}

TEST(MatDBRecord, LookUpPathsAndEmptyLists)
{
    TSimpleMaterialDB e;
    e.SetId("X1");
    TOMatdb_layer& layer = e.AddLayer();
    // Empty list with fall-back: the empty value of the property's kind.
    EXPECT_EQ(layer.GetValue("CH", "", true, "thermal.lambda_value"), TPropValue(0.0));
    EXPECT_EQ(layer.GetValue("CH", "", true, "security.FireClass"), TPropValue(std::string()));
    EXPECT_FALSE(layer.GetValue("CH", "", false, "thermal.lambda_value").has_value());
    EXPECT_FALSE(layer.GetValue("CH", "", true, "thermal.no_such_value").has_value());
    EXPECT_FALSE(layer.GetValue("CH", "", true, "colour.lambda_value").has_value());
    EXPECT_EQ(e.GetValue("", "", false, "id"), TPropValue(std::string("X1")));
    EXPECT_EQ(e.GetValue("", "", false, " information . group"), TPropValue(std::string()));
    EXPECT_FALSE(e.GetValue("", "", false, "layers.id").has_value());

    TBTKMaterialDB b;
    TOMatDBBase& vt = b.AddVariation().Records(TVariationRecord::Thermal).AddNew();
    vt.SetFloat(vthermal_props::U_value_with, 0.2);
    EXPECT_EQ(b.Variation(0)->GetValue("FR", "", true, "thermal.U_value_with"), TPropValue(0.2));
    EXPECT_EQ(b.Variation(0)->GetValue("FR", "", true, "thermal.MetalCaldding"), TPropValue(false));

    TConstructionMaterialDB c;
    EXPECT_EQ(c.Construction().GetValue("", "", false, "DesignUsage"), TPropValue(std::string("consDesignForWall")));
}

TEST(MatDBRecord, NormalizeKeepsFirstOfDuplicatesAndPutsGeneralFirst)
{
    pugi::xml_document doc;
    TOMatdb_layer layer;
    layer.LoadFromXML(ParseElement(doc, R"(<layer>
        <thermal country="CH" lambda_value="1"/>
        <thermal country="ch" lambda_value="2"/>
        <thermal country="DE" lambda_value="3"/>
      </layer>)"),
                      2);
    layer.Records(TLayerRecord::Thermal).AddNew().SetFloat(thermal_props::lambda_value, 4); // general, last
    layer.Normalize();
    const TArrayOfOMatDB& t = layer.Records(TLayerRecord::Thermal);
    ASSERT_EQ(t.Count(), 3);
    EXPECT_EQ(t[0].GetFloat(thermal_props::lambda_value), 4); // the general record swapped to the front
    EXPECT_EQ(t[1].GetFloat(thermal_props::lambda_value), 3);
    EXPECT_EQ(t[2].GetFloat(thermal_props::lambda_value), 1); // CH kept, ch destroyed
}

TEST(MatDBRecord, ReadingPutsKeylessRecordsFirstInDocumentOrder)
{
    pugi::xml_document doc;
    TOMatdb_layer layer;
    layer.LoadFromXML(ParseElement(doc, R"(<layer>
        <other country="CH" ProductCode="1"/>
        <other ProductCode="2"/>
        <other country="FR" ProductCode="3"/>
        <other country=" " ProductCode="4"/>
      </layer>)"),
                      2);
    const TArrayOfOMatDB& o = layer.Records(TLayerRecord::Other);
    std::string order;
    for (const auto& r : o)
        order += r->GetText(other_props::ProductCode);
    EXPECT_EQ(order, "2413");
}

TEST(MatDBRecord, CollectCountriesWithoutRepeats)
{
    TSimpleMaterialDB e;
    e.Information().AddCountry("FR", 0, 0);
    TOMatdb_layer& l = e.AddLayer();
    l.Records(TLayerRecord::Thermal).AddNew().SetCountry("ch");
    l.Records(TLayerRecord::Geometry).AddNew().SetCountry("CH");
    l.Records(TLayerRecord::Geometry).AddNew();
    std::vector<std::string> countries;
    e.CollectCountries(countries);
    EXPECT_EQ(countries, (std::vector<std::string>{"FR", "CH", ""}));
}

// A record class that declares every property kind, the two that no format record
// uses among them, to show the generic reader, writer and stream form serve it.
class TOMatdb_sample : public TOMatDBSubInfo {
public:
    enum : int { pInt, pBool, pEnum, pFloat, pDate, pCode, pText, pWide, pBig };
    TOMatdb_sample(TOMatDBBase* owner = nullptr) : TOMatDBSubInfo(ClassInfo(), owner) {}
    static const TRecordClass& ClassInfo()
    {
        static const TRecordClass info(
            "TOMatdb_sample", {}, nullptr,
            {{"i", TPropKind::Integer}, {"b", TPropKind::Boolean},
             {"e", TPropKind::Enumeration, &ConsDesignUsageType()}, {"f", TPropKind::Float},
             {"d", TPropKind::Date}, {"country", TPropKind::ShortString}, {"t", TPropKind::Text},
             {"w", TPropKind::WideText}, {"big", TPropKind::Int64}},
            {}, [](TOMatDBBase* o) -> std::unique_ptr<TOMatDBBase> { return std::make_unique<TOMatdb_sample>(o); },
            {}, "country");
        return info;
    }
};

TEST(MatDBRecord, EveryPropertyKindRoundTripsThroughXmlAndStream)
{
    TOMatdb_sample s;
    s.SetInt(TOMatdb_sample::pInt, -42);
    s.SetBool(TOMatdb_sample::pBool, true);
    s.SetInt(TOMatdb_sample::pEnum, consDesignForFloor);
    s.SetFloat(TOMatdb_sample::pFloat, 1.0 / 3.0);
    s.SetFloat(TOMatdb_sample::pDate, 44927.5);
    s.SetText(TOMatdb_sample::pCode, "LI");
    s.SetText(TOMatdb_sample::pText, "\"<&>'");
    s.SetText(TOMatdb_sample::pWide, "\xE2\x82\xAC 5");
    s.SetInt(TOMatdb_sample::pBig, 1LL << 40);
    const std::string xml = s.ElementText();

    pugi::xml_document doc;
    TOMatdb_sample fromXml;
    fromXml.LoadFromXML(ParseElement(doc, xml), 2);
    EXPECT_EQ(fromXml.ElementText(), xml);
    EXPECT_EQ(fromXml.GetFloat(TOMatdb_sample::pFloat), 0.333333333333333); // 15 significant digits in files

    std::string bytes;
    TValueWriter w(bytes);
    s.WriteToStream(w);
    TValueReader r(bytes);
    TOMatdb_sample fromStream;
    fromStream.ReadFromStream(r);
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(fromStream.ElementText(), xml);
    EXPECT_EQ(fromStream.GetFloat(TOMatdb_sample::pFloat), 1.0 / 3.0); // the stream keeps every bit
    EXPECT_EQ(fromStream.GetInt(TOMatdb_sample::pBig), 1LL << 40);
}

TEST(MatDBRecord, ResetPropertyAndClear)
{
    TOMatdb_layer l;
    l.SetId("L");
    l.SetInt(TOMatdb_layer::pDisplayOrder, 4);
    l.ResetProperty("DISPLAYORDER");
    l.ResetProperty("nothing");
    EXPECT_EQ(l.AttributeText(), R"(id="L")");
    l.Records(TLayerRecord::Lcia).AddNew();
    l.Clear();
    EXPECT_EQ(l.ElementText(), "<layer/>");
}

TEST(MatDBRecord, ListsKeepOrderOwnershipAndHolder)
{
    TOMatdb_information info;
    TArrayOfOMatDB& names = info.Names();
    TArrayOfOMatDB& countries = info.Countries();
    EXPECT_EQ(&names.ItemClass(), &TOMatdb_name::ClassInfo());
    EXPECT_EQ(&countries.ItemClass(), &TOMatdb_country::ClassInfo());
    // Grown one by one across several array sizes; every record is held by the list's record.
    for (int i = 0; i < 37; ++i)
        names.AddNew().SetText(name_props::text, "n" + std::to_string(i));
    ASSERT_EQ(names.Count(), 37);
    for (int i = 0; i < 37; ++i) {
        EXPECT_EQ(names[i].GetText(name_props::text), "n" + std::to_string(i));
        EXPECT_EQ(static_cast<TOMatDBSubInfo&>(names[i]).Owner(), &info);
    }
    EXPECT_TRUE(countries.Empty()); // a neighbour list is untouched

    names.Delete(0);
    names.Delete(99); // out of range: nothing
    std::unique_ptr<TOMatDBBase> taken = names.Extract(35);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->GetText(name_props::text), "n36");
    EXPECT_EQ(static_cast<TOMatDBSubInfo&>(*taken).Owner(), nullptr);
    EXPECT_EQ(names.Extract(-1), nullptr);
    ASSERT_EQ(names.Count(), 35);
    EXPECT_EQ(names[0].GetText(name_props::text), "n1");
    EXPECT_EQ(names[34].GetText(name_props::text), "n35");
    EXPECT_EQ(names.IndexOf(&names[7]), 7);
    EXPECT_EQ(names.IndexOf(taken.get()), -1);

    // A record handed to another list belongs to that list's record.
    TOMatdb_information other;
    TOMatDBBase& moved = other.Names().Add(std::move(taken));
    EXPECT_EQ(static_cast<TOMatDBSubInfo&>(moved).Owner(), &other);
    other.Names().Reserve(100);
    EXPECT_EQ(other.Names().Count(), 1);
    EXPECT_EQ(other.Names()[0].GetText(name_props::text), "n36");

    names.Clear();
    EXPECT_TRUE(names.Empty());
    EXPECT_EQ(names.begin(), names.end());
    names.AddNew();
    EXPECT_EQ(names.Count(), 1);
}

} // namespace
} // namespace kivo
