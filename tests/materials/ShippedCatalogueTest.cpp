// The generic catalogue and the life-cycle categories as shipped in data/MCT: values a
// building physicist checks, the source named for every value, and life-cycle links
// that count the material in the unit its category is given in.
#include "helpers/Guid.h"
#include "helpers/Text.h"
#include "materials/LcaCategories.h"
#include "materials/Material.h"
#include "materials/MaterialEntries.h"
#include "materials/MaterialsDB.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace kivo {
namespace {

const std::string kMct = std::string(KIVO_FIXTURES) + "/../../data/MCT/";

struct TShipped {
    TMaterialsDB Db;
    TLcaTable Categories;
    std::map<std::string, TMaterial> ByAlias;
    std::map<std::string, std::string> Explanation; // alias -> English explanation
    std::map<std::string, int> CategoryOf;          // braced identifier -> record

    TShipped()
    {
        EXPECT_EQ(Db.LoadFromFile(kMct + "KivoGeneric.cel"), mdbOk) << Db.LastError();
        Categories.LoadFromFile(kMct + kLcaFileName);
        for (int i = 0; i < Categories.Count(); ++i)
            CategoryOf[AddBraces(UpperCase(Categories.Text(i, "uqId")), true)] = i;
        const std::vector<std::string> languages{"fr", "de", "en", "it"};
        for (int i = 0; i < Db.Count(); ++i) {
            auto* e = dynamic_cast<TSimpleMaterialDB*>(&Db.Entry(i));
            if (e == nullptr || e->LayerCount() != 1)
                continue;
            const TOMatdb_layer& layer = *e->Layer(0);
            const std::string alias(layer.GetText(TOMatdb_layer::pAliases));
            TMaterial m;
            FillMaterial(m, *e, layer, "", languages);
            ByAlias[alias] = m;
            for (const auto& lang : languages) {
                const TOMatdb_explanation* x = e->Explanation(lang);
                EXPECT_TRUE(x != nullptr && SameText(x->Language(), lang)) << alias << " has no explanation in " << lang;
            }
            if (const TOMatdb_explanation* x = e->Explanation("en"))
                Explanation[alias] = x->GetText(explanation_props::text);
        }
    }
    double Gwp(const TMaterial& m) const { return Categories.Number(CategoryOf.at(AddBraces(UpperCase(m.LcaRef), true)), "gwp"); }
};

const TShipped& Shipped()
{
    static const TShipped s;
    return s;
}

TEST(ShippedCatalogue, DesignValuesOfReviewedMaterials)
{
    struct TCase {
        const char* Alias;
        double Lambda;
        double MaxMassPerM2; // kg/m2 of the product as one layer (0: not checked)
    };
    const TCase cases[] = {
        {"GEN_GRAVEL_BALLAST", 0.70, 0},  // dry gravel, not moist ground
        {"GEN_EXPANDED_CLAY", 0.16, 0},   // design value, not a product's declared value
        {"GEN_DIMPLED_SHEET", 0.50, 1.0}, // a dimpled sheet of about 0.6 kg/m2, not 8 mm of solid HDPE
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Alias);
        ASSERT_TRUE(Shipped().ByAlias.contains(c.Alias));
        const TMaterial& m = Shipped().ByAlias.at(c.Alias);
        EXPECT_DOUBLE_EQ(m.Lambda, c.Lambda);
        if (c.MaxMassPerM2 > 0) {
            EXPECT_GT(m.Thickness, 0);
            EXPECT_LT(m.Density * m.Thickness, c.MaxMassPerM2);
        }
    }
    // Its vapour resistance is that of the sheet (sd about 60 m), not of 8 mm of HDPE.
    const TMaterial& sheet = Shipped().ByAlias.at("GEN_DIMPLED_SHEET");
    EXPECT_NEAR(sheet.MuMax * sheet.Thickness, 60, 10);
}

TEST(ShippedCatalogue, EveryValueNamesItsSource)
{
    // Every material names the source of λ, ρ, c and μ (and of its fixed thickness).
    for (const auto& [alias, text] : Shipped().Explanation) {
        SCOPED_TRACE(alias);
        for (const char* symbol : {"λ", "ρ", "c", "μ"})
            EXPECT_NE(text.find(symbol), std::string::npos);
        EXPECT_EQ(text.find("thickness") != std::string::npos, Shipped().ByAlias.at(alias).Thickness > 0);
    }
    EXPECT_EQ(Shipped().Explanation.size(), Shipped().ByAlias.size());
    // Values that a standard does not give are said to be typical; mixed sources are named.
    const std::pair<const char*, const char*> labels[] = {
        {"GEN_PVC_MEMBRANE", "μ, thickness: typical product value"},
        {"GEN_FPO_MEMBRANE", "λ, ρ, c, μ, thickness: typical product value"},
        {"GEN_RUBBLE_STONE", "λ, ρ, c, μ: typical product value"},
        {"GEN_MORTAR_CEMENT", "λ, ρ, c: EN ISO 10456:2007, Table 3; μ: DIN 4108-4:2020"},
        {"GEN_EXPANDED_CLAY", "λ, ρ, c: DIN 4108-4:2020; μ: typical"},
        {"GEN_CONCRETE_2200", "λ, ρ, c, μ: EN ISO 10456:2007, Table 3"},
    };
    for (const auto& [alias, label] : labels)
        EXPECT_NE(Shipped().Explanation.at(alias).find(label), std::string::npos) << alias << ": " << Shipped().Explanation.at(alias);
}

TEST(ShippedCatalogue, LifeCycleLinksCountTheMaterialInTheirUnit)
{
    int linked = 0;
    for (const auto& [alias, m] : Shipped().ByAlias) {
        if (!m.HasLcaRef())
            continue;
        ++linked;
        const auto it = Shipped().CategoryOf.find(AddBraces(UpperCase(m.LcaRef), true));
        ASSERT_NE(it, Shipped().CategoryOf.end()) << alias;
        EXPECT_TRUE(LcaUnitFitsLayer(Shipped().Categories.Text(it->second, "Unit"), m.Thickness))
            << alias << " is linked to a category per " << Shipped().Categories.Text(it->second, "Unit");
    }
    EXPECT_GT(linked, 150);
    // Reinforced concrete carries its steel: about a quarter more CO2 per kg for 1 %.
    const double plain = Shipped().Gwp(Shipped().ByAlias.at("GEN_CONCRETE_2200"));
    const double rc1 = Shipped().Gwp(Shipped().ByAlias.at("GEN_CONCRETE_RC1"));
    const double rc2 = Shipped().Gwp(Shipped().ByAlias.at("GEN_CONCRETE_RC2"));
    EXPECT_GT(rc1, 1.15 * plain);
    EXPECT_GT(rc2, rc1 * 1.1);
    // A floor covering per kg: the per-m2 value of its category over the category's mass per m2.
    const TMaterial& linoleum = Shipped().ByAlias.at("GEN_LINOLEUM");
    EXPECT_NEAR(Shipped().Gwp(linoleum), 6.36 / 2.9, 0.01);
}

} // namespace
} // namespace kivo
