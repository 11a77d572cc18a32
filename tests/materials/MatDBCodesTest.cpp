// Country and language codes as the reader decides them, and the replay of the
// materialsdb fuzz target's regression corpus under the same round-trip property.
#include "MatDBRoundTrip.h"
#include "materials/MaterialEntries.h"
#include "materials/MaterialsDB.h"
#include "materials/MatDBText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace kivo {
namespace {

namespace fs = std::filesystem;

TEST(MatDBCodes, CodeText)
{
    const struct {
        std::string in, out;
    } cases[] = {
        {"CH", "CH"},
        {"\x15\x15\x15" "DE", "DE"},  // control characters are not part of a code
        {"\x15\x15", ""},             // only control characters: no code at all
        {" CH ", "CH"},               // blanks and line breaks around it neither
        {"\t\r\nfr", "fr"},
        {"C H", "C"},                 // two characters at most, no trailing blank
        {"DEU", "DE"},
        {"\xC3\xA9" "x" "y", "\xC3\xA9x"}, // characters, not bytes
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CodeText(c.in), c.out) << c.in;
}

// Every record with a country or language attribute: a code the writer cannot write
// as read (control characters, surrounding blanks) is read as what the writer writes,
// so normalising, writing and reading again neither merges nor loses records.
TEST(MatDBCodes, WrittenCodesReadBackAndNothingMerges)
{
    const std::string doc = "<materials company=\"C\" ver=\"1\" crd=\"2\" verXML=\"2\">"
                            "<material id=\"A\" type=\"simple\"><information>"
                            "<names><name lang=\"\x15\x15\">general</name><name>plain</name>"
                            "<name lang=\" de\" country=\"\x01" "CH\">Swiss German</name></names>"
                            "<countries><country name=\"\x15\x15\"/><country/><country name=\" CH\"/></countries>"
                            "<explanations><explanation lang=\"\x02" "fr\">x</explanation></explanations>"
                            "<webinfos><webinfo country=\"\x03\x03\" lang=\"\x03it\">w</webinfo></webinfos>"
                            "</information><layers><layer id=\"L\">"
                            "<thermal country=\"CH\" lambda_value=\"0.04\"/>"
                            "<thermal country=\"\x15\x15\x15" "DE\" lambda_value=\"0.041\"/>"
                            "<thermal country=\"\x15\x15\" lambda_value=\"0.043\"/>"
                            "<thermal lambda_value=\"0.042\"/>"
                            "<acoustic country=\" \" n125=\"0.1\"/><acoustic n125=\"0.2\"/>"
                            "</layer></layers></material>"
                            "<material id=\"B\" type=\"btk\"><information/><variations><variation id=\"V\">"
                            "<vacoustic country=\"\x15" "CH\" lang=\"fr\" RwCalc=\"40\"/>"
                            "<vacoustic country=\"CH\" lang=\"\x15\x15\" RwCalc=\"41\"/>"
                            "<vacoustic country=\"CH\" RwCalc=\"42\"/>"
                            "</variation></variations></material></materials>";
    EXPECT_EQ(fuzz::DocumentRoundTripFault(doc), "");

    TMaterialsDB db;
    ASSERT_EQ(db.LoadFromText(doc, "t"), mdbOk) << db.LastError();
    db.Normalize();
    const auto& s = dynamic_cast<const TSimpleMaterialDB&>(db.Entry(0));
    EXPECT_EQ(s.Layer(0)->GetValue("DE", "", false, "thermal.lambda_value"), TPropValue(0.041));
    EXPECT_EQ(s.Layer(0)->GetValue("CH", "", false, "thermal.lambda_value"), TPropValue(0.04));
    // The record whose country was control characters only is a second general one:
    // normalisation keeps the first of them, as for any two records of one country.
    EXPECT_EQ(s.Layer(0)->GetValue("", "", false, "thermal.lambda_value"), TPropValue(0.043));
    EXPECT_EQ(s.Layer(0)->GetValue("", "", false, "acoustic.n125"), TPropValue(0.1));
    EXPECT_EQ(db.Entry(0).GetValue("CH", "de", false, "information.Name.text"), TPropValue(std::string("Swiss German")));
    EXPECT_EQ(db.Entry(0).GetValue("", "", false, "information.Name.text"), TPropValue(std::string("general")));
    EXPECT_EQ(db.Entry(0).GetValue("CH", "", false, "information.Country.name"), TPropValue(std::string("CH")));
    EXPECT_EQ(db.Entry(0).GetValue("", "it", false, "information.Webinfo.text"), TPropValue(std::string("w")));
    const auto& b = dynamic_cast<const TBTKMaterialDB&>(db.Entry(1));
    EXPECT_EQ(b.Variation(0)->GetValue("CH", "fr", false, "acoustic.RwCalc"), TPropValue(40.0));
    EXPECT_EQ(b.Variation(0)->GetValue("CH", "", false, "acoustic.RwCalc"), TPropValue(41.0));
}

// Inputs that once broke the fuzz target's property (tests/fixtures/fuzz/materialsdb,
// each with the target's leading form byte) keep holding it.
TEST(MatDBCodes, FuzzRegressionCorpus)
{
    const fs::path folder = fs::path(KIVO_FIXTURES) / "fuzz" / "materialsdb";
    int replayed = 0;
    for (const auto& f : fs::directory_iterator(folder)) {
        std::ifstream in(f.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        EXPECT_EQ(fuzz::MatDBInputFault(bytes.str()), "") << f.path().filename();
        ++replayed;
    }
    EXPECT_GT(replayed, 0);
}

} // namespace
} // namespace kivo
