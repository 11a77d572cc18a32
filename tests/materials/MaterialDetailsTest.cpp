// The material details page and the rules of the material editing commands.
#include "materials/MaterialDetails.h"
#include "materials/MaterialEditing.h"
#include "materials/MaterialEntries.h"

#include <gtest/gtest.h>

namespace kivo {
namespace {

const std::vector<std::string> kCodes{"fr", "de", "en", "it"};

// A homogeneous entry with a general and a Swiss thermal record, a document, a picture
// and a label.
std::unique_ptr<TSimpleMaterialDB> Entry()
{
    auto e = std::make_unique<TSimpleMaterialDB>();
    e->InitNew("Laine <de> bois", "Custom");
    TOMatdb_information& info = e->Information();
    info.AddCountry("CH", 40179, 0); // 2010-01-01
    TOMatDBBase& doc = info.Webinfos().AddNew();
    doc.SetText(webinfo_props::title, "Fiche & données");
    doc.SetText(webinfo_props::href, "example.org/fiche.pdf");
    doc.SetText(webinfo_props::mime, "application/pdf");
    doc.SetFloat(webinfo_props::size, 204800);
    doc.SetText(webinfo_props::text, "Version 2");
    TOMatDBBase& picture = info.Webinfos().AddNew();
    picture.SetText(webinfo_props::href, "https://example.org/photo.jpg");
    picture.SetText(webinfo_props::mime, "image/jpeg");
    TOMatdb_layer& layer = *e->Layer(0);
    TOMatDBBase& general = layer.Records(TLayerRecord::Thermal).AddNew();
    general.SetFloat(thermal_props::lambda_value, 0.04);
    general.SetFloat(thermal_props::mu_min, 2);
    TOMatDBBase& swiss = layer.Records(TLayerRecord::Thermal).AddNew();
    swiss.SetCountry("CH");
    swiss.SetFloat(thermal_props::lambda_value, 0.038);
    TOMatDBBase& lcia = layer.Records(TLayerRecord::Lcia).AddNew();
    lcia.SetText(lcia_props::KBOB_eq, "{B9689582-8BDE-4FE1-849D-BBBED840E410}");
    lcia.SetFloat(lcia_props::CO2_Eq, 0.5);
    return e;
}

TEST(MaterialDetails, PageListsPresentValuesOfTheCountryDocumentsAndIds)
{
    const auto e = Entry();
    TMaterial m;
    FillMaterial(m, *e, *e->Layer(0), "CH", kCodes);
    TMaterialDetailsTexts texts;
    texts.DecimalSeparator = ',';
    texts.Dict = [](std::string_view key, std::string_view french) {
        return std::string(key.starts_with("BTK_") ? key : french); // the labels by their keys
    };
    texts.LcaName = [](std::string_view id) { return id == "{B9689582-8BDE-4FE1-849D-BBBED840E410}" ? "Fibres de bois" : ""; };
    const std::string html = MaterialDetailsHtml(m, "Laine <de> bois", texts);
    for (const char* part : {
             "Laine &lt;de&gt; bois",                                  // title escaped
             "<a href=\"http://example.org/fiche.pdf\">Fiche &amp; données</a>&nbsp;200&nbsp;kb<br>Version 2",
             "<img src=\"1\"",                                         // the PDF kind's picture
             "CH depuis 2010-01-01",                                   // country and sale date
             "<td>BTK_lambda_value</td><td>:</td><td>0,038</td>",      // the Swiss value, user's separator
             "<td>BTK_mu_min</td><td>:</td><td>2</td>",                // not in the Swiss record: the general one
             "<td>BTK_KBOB_eq</td><td>:</td><td>Fibres de bois</td>",  // the category by name
             "<td>BTK_mat_CO2_Eq</td><td>:</td><td>0,5</td>",          // producer value, the material's own key
             "Material-Id: " , "Layer-Id: "})
        EXPECT_NE(html.find(part), std::string::npos) << part;
    EXPECT_EQ(html.find("photo.jpg"), std::string::npos);     // pictures are not listed
    EXPECT_EQ(html.find("BTK_mu_max"), std::string::npos);    // absent values are not listed
    EXPECT_EQ(html.find("BTK_Geometry"), std::string::npos);  // nor groups without values
    EXPECT_NE(html.find("Material-Id: " + std::string(e->Id())), std::string::npos);
    EXPECT_EQ(LinkAddress("ftp://x"), "ftp://x");
}

TEST(MaterialEditing, SaveNeedsANameAGroupAndPositiveValuesOutsideDeveloperMode)
{
    TSimpleMaterialDesc ok = NewMaterialDesc(5, 4);
    EXPECT_EQ(ok.Emissivity, 0.9);
    EXPECT_EQ(ok.Source, "Custom");
    ok.Names[2] = "Wood fibre";
    ok.Lambda = 0.04;
    ok.MuMin = 1;
    ok.MuMax = 2;
    struct TCase {
        const char* What;
        std::function<void(TSimpleMaterialDesc&)> Change;
        bool Normal, Developer;
    };
    const TCase cases[] = {
        {"complete", [](TSimpleMaterialDesc&) {}, true, true},
        {"names blank", [](TSimpleMaterialDesc& d) { d.Names = {" ", "", "", ""}; }, false, false},
        {"λ 0", [](TSimpleMaterialDesc& d) { d.Lambda = 0; }, false, true},
        {"μ max 0", [](TSimpleMaterialDesc& d) { d.MuMax = 0; }, false, true},
        {"group 18", [](TSimpleMaterialDesc& d) { d.Group = 18; }, false, false},
    };
    for (const TCase& c : cases) {
        TSimpleMaterialDesc d = ok;
        c.Change(d);
        EXPECT_EQ(CanSaveMaterial(d, false), c.Normal) << c.What;
        EXPECT_EQ(CanSaveMaterial(d, true), c.Developer) << c.What;
    }
}

TEST(MaterialEditing, DuplicateCopiesValuesButNotNames)
{
    const auto e = Entry();
    TMaterial m;
    FillMaterial(m, *e, *e->Layer(0), "", kCodes);
    m.Thickness = 0.012;
    const TSimpleMaterialDesc d = DuplicateMaterialDesc(m, 4);
    EXPECT_EQ(d.Names, std::vector<std::string>(4));
    EXPECT_EQ(d.Lambda, 0.04);
    EXPECT_EQ(d.MuMin, 2);
    EXPECT_DOUBLE_EQ(d.ThicknessMm, 12);
    EXPECT_EQ(d.LcaRef, m.LcaRef);
    EXPECT_EQ(d.Material, nullptr);
}

} // namespace
} // namespace kivo
