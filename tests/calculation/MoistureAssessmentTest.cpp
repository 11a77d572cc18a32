// The moisture assessment besides the interstitial balance: the interior humidity of a
// humidity class, the surface condensation and mould check, and the interface table.
// Hand values are worked out from the formulas of EN ISO 13788 (saturation pressure with
// 17.269/237.3 over water, 21.875/265.5 over ice).
#include "calculation/CalcOptions.h"
#include "calculation/InterfaceTable.h"
#include "calculation/SurfaceCondensation.h"
#include "calculation/SurfaceResistance.h"
#include "calculation/VapourPressure.h"
#include "climates/Meteo.h"
#include "climates/MeteoList.h"
#include "helpers/IniFile.h"
#include "support/TempFolder.h"

#include "../materials/ConstructionFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <memory>
#include <string>

using namespace kivo;
using kivo::testing::TMaterialTable;

namespace {

// Exterior air 80 % in every month; months 1..5 at -5, 0, 10, 20 and 25 degrees C.
std::unique_ptr<TMeteo> ClassClimate()
{
    auto c = std::make_unique<TMeteo>();
    c->Id = "K";
    c->Name = "Kalt";
    c->Country = "CH";
    const double te[13] = {0, -5, 0, 10, 20, 25, 16, 18, 17, 14, 9, 4, 0};
    for (size_t m = 1; m <= 12; ++m) {
        c->Data.HumTeMth[m] = te[m];
        c->Data.HumRelHum[m] = 0.8;
    }
    return c;
}

TMonthlyConditions Constant(double ti, double te, double hri)
{
    TMonthlyConditions c;
    for (size_t m = 1; m <= 12; ++m) {
        c.Ti[m] = ti;
        c.Te[m] = te;
        c.HRi[m] = hri;
        c.HRe[m] = 0.8;
    }
    return c;
}

} // namespace

TEST(HumidityClass, MoistureExcessAndInteriorHumidityByHand)
{
    EXPECT_DOUBLE_EQ(HumidityClassExcess(3, -5), 810);
    EXPECT_DOUBLE_EQ(HumidityClassExcess(3, 0), 810);
    EXPECT_DOUBLE_EQ(HumidityClassExcess(3, 10), 405);
    EXPECT_DOUBLE_EQ(HumidityClassExcess(3, 20), 0);
    EXPECT_DOUBLE_EQ(HumidityClassExcess(3, 30), 0);
    EXPECT_DOUBLE_EQ(HumidityClassExcess(1, -10), 270);
    EXPECT_DOUBLE_EQ(HumidityClassExcess(5, 5), 1350 * 0.75);

    const auto climate = ClassClimate();
    TCalcOptions o;
    SetDefaults(o, climate.get());
    o.HriType = htClass; // class 3 and factor 1.10 by default, 20 degrees C inside
    ASSERT_EQ(o.HriClass, 3);
    ASSERT_DOUBLE_EQ(o.HriSafety, 1.10);
    // pi = 0.8 psat(te) + 1.1 * 810 (1 - te/20) over psat(20) = 2336.95 Pa.
    const struct {
        int month;
        double te, pi, hri;
    } cases[] = {
        {1, -5, 1211.9447850813, 0.5186008223986},
        {2, 0, 1379.4, 0.5902562420520},
        {3, 10, 1427.3478919170, 0.6107735267390},
        {4, 20, 1869.5609150419, 0.8},
        {5, 25, 2532.7360592495, 1.0}, // warmer outside than in: saturated, capped at 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.month);
        EXPECT_DOUBLE_EQ(ExteriorTemperature(o, c.month, true), c.te);
        EXPECT_NEAR(ClassInteriorVapourPressure(0.8 * SaturationPressure(c.te), c.te, 3, 1.1), c.pi, 1e-6);
        EXPECT_NEAR(InteriorHumidity(o, c.month), c.hri, 1e-9);
        EXPECT_NEAR(MonthlyConditions(o).HRi[static_cast<size_t>(c.month)], c.hri, 1e-9);
    }
    // Against ground the rooms still take the outdoor air, not the saturated ground.
    o.envag = 1;
    EXPECT_NEAR(InteriorHumidity(o, 1), 0.5186008223986, 1e-9);
}

TEST(HumidityClass, StorageKeepsOlderFilesAndRejectsFaults)
{
    test::TTempFolder folder;
    TMeteoList climates(folder.Path(), FrenchDefaults(), folder.Path());
    climates.AddClimate(ClassClimate());
    const TMeteo* climate = climates.FindById("K");
    TCalcOptions o;
    SetDefaults(o, climate);
    o.HriType = htClass;
    o.HriClass = 4;
    o.HriSafety = 1.2;
    TMemIniFileEx ini("");
    TIniOptionsStore store(ini);
    WriteOptions(o, store);
    EXPECT_EQ(ini.ReadString(kCalcOptionsSection, "HriType", ""), "3");
    EXPECT_EQ(ini.ReadString(kCalcOptionsSection, "HriClass", ""), "4");
    EXPECT_EQ(ini.ReadString(kCalcOptionsSection, "HriSafetyFactor", ""), "1.2");
    TCalcOptions r;
    ReadOptions(r, store, climates, climate);
    EXPECT_EQ(r.HriType, htClass);
    EXPECT_EQ(r.HriClass, 4);
    EXPECT_EQ(r.HriSafety, 1.2);

    // An option file of before the classes has none of the keys: automatic, class 3, 1.10.
    TMemIniFileEx old("");
    old.WriteString(kCalcOptionsSection, "HriType", "0");
    TIniOptionsStore oldStore(old);
    ReadOptions(r, oldStore, climates, climate);
    EXPECT_EQ(r.HriType, htAutomatic);
    EXPECT_EQ(r.HriClass, 3);
    EXPECT_DOUBLE_EQ(r.HriSafety, 1.10);

    for (const auto& [type, cls, factor] : {std::tuple{"4", "0", "0"}, {"-1", "6", "-1.1"}, {"x", "x", "x"}}) {
        ini.WriteString(kCalcOptionsSection, "HriType", type);
        ini.WriteString(kCalcOptionsSection, "HriClass", cls);
        ini.WriteString(kCalcOptionsSection, "HriSafetyFactor", factor);
        ReadOptions(r, store, climates, climate);
        EXPECT_EQ(r.HriType, htAutomatic) << type;
        EXPECT_EQ(r.HriClass, 3) << cls;
        EXPECT_DOUBLE_EQ(r.HriSafety, 1.10) << factor;
    }
}

TEST(HumidityClass, RuleTexts)
{
    const TTextLookup fr = FrenchDefaults();
    TCalcOptions o;
    EXPECT_EQ(InteriorHumidityRuleName(o), "automatic");
    o.HriType = htConstant;
    o.HriConst = 0.55;
    EXPECT_EQ(InteriorHumidityRuleName(o), "constant");
    EXPECT_EQ(InteriorHumidityRuleText(o, fr, ','), "humidité intérieure constante 55 %");
    o.HriType = htClass;
    EXPECT_EQ(InteriorHumidityRuleName(o), "class");
    EXPECT_EQ(InteriorHumidityRuleText(o, fr, ','), "classe d'humidité 3 (EN ISO 13788), facteur de sécurité 1,1");
    EXPECT_EQ(ConditionsUsedText(o, 0.25, 0.04, fr),
              "classe d'humidité 3 (EN ISO 13788), facteur de sécurité 1.1; Rsi 0.25, Rse 0.04 m²K/W");
    EXPECT_EQ(HumidityClassText(2, fr), "2 - bureaux, logements à occupation normale");
    EXPECT_EQ(HumidityClassText(9, fr), "5 - bâtiments spéciaux");
}

TEST(SurfaceCondensation, MonthlyRequirementsByHand)
{
    // 20 degrees C and 50 % inside, 0 outside: pi = 1168.5 Pa; mould below 12.62 degrees C
    // (1460.6 Pa), condensation below the dew point 9.27 degrees C.
    TMonthlyConditions c = Constant(20, 0, 0.5);
    c.Te[7] = 22; // no heating: not assessed
    c.Te[1] = -5; // the coldest month needs the highest factor
    const TSurfaceStudy s = SurfaceRequirements(c);
    const TSurfaceMonth& feb = s.Months[2];
    ASSERT_TRUE(feb.Assessed);
    EXPECT_NEAR(feb.Pi, 1168.4755, 1e-3);
    EXPECT_NEAR(feb.ThetaSiMinMould, 12.6246083026, 1e-8);
    EXPECT_NEAR(feb.FRsiMinMould, 0.6312304151, 1e-8);
    EXPECT_NEAR(feb.ThetaSiMinCondensation, 9.2690331857, 1e-8);
    EXPECT_NEAR(feb.FRsiMinCondensation, 0.4634516593, 1e-8);
    EXPECT_NEAR(SaturationPressure(SaturationTemperature(400)), 400, 1e-9); // over ice too
    EXPECT_FALSE(s.Months[7].Assessed);
    EXPECT_GT(s.Months[1].FRsiMinMould, feb.FRsiMinMould);
}

TEST(SurfaceCondensation, ConstructionFactorAndVerdict)
{
    EXPECT_DOUBLE_EQ(TemperatureFactor(0.30), 0.925);
    TMaterialTable mats;
    mats.Add("INS", 0.04);
    mats.Add("WOO", 0.13);
    // 0.1217333 m of insulation: R 3.04333, with Rsi 0.25 and Rse 0.04 U = 0.30.
    TMatSections wall = mats.Parse("001[1;0:0.12173333333333333@INS;]");
    TMatSections stud = mats.Parse("001[1;0:0.12173333333333333@WOO;]");
    const TMonthlyConditions c = [] {
        TMonthlyConditions k = Constant(20, 0, 0.5);
        k.Te[1] = -5;
        k.HRi[1] = 0.7; // a humid January: mould below 17.86 degrees C, fRsi 0.914 needed
        return k;
    }();
    std::vector<TGlaserSection> g(2);
    RunGlaser(wall[0], envagExterior, envtypeWall, normIso, c, g[0]);
    RunGlaser(stud[0], envagExterior, envtypeWall, normIso, c, g[1]);
    ASSERT_NEAR(g[0].U, 0.30, 1e-12);

    TSurfaceStudy one = SurfaceRequirements(c);
    JudgeSurface(one, {g[0]}, {1.0});
    EXPECT_NEAR(one.FRsi, 0.925, 1e-12);
    EXPECT_EQ(one.CriticalMonth, 1);
    EXPECT_NEAR(one.FRsiMax, one.Months[1].FRsiMinMould, 1e-15);
    EXPECT_FALSE(one.MouldRisk);
    EXPECT_TRUE(one.RiskMonths.empty());

    // Studs over a quarter of the area: the area-weighted U gives the factor; too low.
    TSurfaceStudy both = SurfaceRequirements(c);
    JudgeSurface(both, g, {3.0, 1.0});
    const double u = (3 * 0.30 + g[1].U) / 4;
    EXPECT_NEAR(both.U, u, 1e-12);
    EXPECT_NEAR(both.FRsi, 1 - 0.25 * u, 1e-12);
    EXPECT_NEAR(both.SectionFRsi[1], 1 - 0.25 * g[1].U, 1e-12);
    ASSERT_LT(both.FRsi, both.FRsiMax);
    EXPECT_TRUE(both.MouldRisk);
    EXPECT_EQ(both.RiskMonths, std::vector<int>{1});
}

TEST(InterfaceTable, BoundariesFollowTheGlaserLine)
{
    TMaterialTable mats;
    mats.Add("GYP", 0.25).SetNames({"plâtre"});
    TMaterial& wool = mats.Add("INS", 0.04);
    wool.SetNames({"laine de verre"});
    wool.MuMin = wool.MuMax = 1;
    TMaterial& board = mats.Add("WFB", 0.05);
    board.SetNames({"fibre de bois"});
    board.MuMin = board.MuMax = 5;
    TMatSections s = mats.Parse("001[1;0:0.0125@GYP;0.16@INS;0.06@WFB;]");
    TMonthlyConditions c = Constant(20, -2, 0.6);
    TGlaserSection g;
    RunGlaser(s[0], envagExterior, envtypeWall, normIso, c, g);
    ASSERT_NE(g.StartMonth, 0);

    const int m = 1;
    const auto rows = InterfaceTable(g, m, FrenchDefaults());
    ASSERT_EQ(rows.size(), 6u); // air, surface, 2 boundaries, surface, air
    EXPECT_EQ(rows[0].Kind, TInterfaceKind::InteriorAir);
    EXPECT_DOUBLE_EQ(rows[0].T, 20);
    EXPECT_DOUBLE_EQ(rows[1].T, g.Months[m].ThetaSi);
    EXPECT_DOUBLE_EQ(rows[1].P, g.Months[m].Pi);
    EXPECT_EQ(rows[2].Caption, "1 | 2 (plâtre | laine de verre)");
    EXPECT_EQ(rows[3].Caption, "2 | 3 (laine de verre | fibre de bois)");
    EXPECT_NEAR(rows[3].X, 0.1725, 1e-12);
    EXPECT_DOUBLE_EQ(rows[4].T, g.Months[m].ThetaSe);
    EXPECT_DOUBLE_EQ(rows[4].P, g.Months[m].Pe);
    EXPECT_DOUBLE_EQ(rows[5].T, -2);
    // The water at boundary 2 | 3 is the layer's interface water; the line touches saturation there.
    EXPECT_DOUBLE_EQ(rows[3].Gc, g.Layers[1].GcInterface[m]);
    EXPECT_DOUBLE_EQ(rows[3].Ma, g.Layers[1].MaInterface[m]);
    EXPECT_GT(rows[3].Ma, 0);
    EXPECT_NEAR(rows[3].P, rows[3].Psat, 1e-9);
    for (const auto& r : rows)
        EXPECT_LE(r.P, r.Psat + 1e-9) << r.Caption;
    EXPECT_TRUE(InterfaceTable(g, 13, FrenchDefaults()).empty());

    const auto zones = CondensationZones(g, FrenchDefaults());
    ASSERT_EQ(zones.size(), 1u);
    EXPECT_EQ(zones[0].Caption, "Interface 2 | 3 (laine de verre | fibre de bois)");
    double most = 0;
    for (size_t k = 1; k <= 12; ++k)
        most = std::max(most, g.Layers[1].MaInterface[k]);
    EXPECT_DOUBLE_EQ(zones[0].MaxWater, most);
    const auto text = CondensationZoneText(
        zones[0], FrenchDefaults(), [](int mo) { return "mois " + std::to_string(mo); },
        [](double v, int) { return std::to_string(static_cast<long long>(std::lround(v))); });
    EXPECT_EQ(text, "Interface 2 | 3 (laine de verre | fibre de bois) : " + std::to_string(std::lround(most * 1000)) +
                        " g/m² en mois " + std::to_string(zones[0].Month));
}

TEST(LayerSd, AsTheCondensationRunTakesIt)
{
    TMaterialTable mats;
    TMaterial& board = mats.Add("GYP", 0.25);
    board.MuMin = 4;
    board.MuMax = 12;
    TMaterial& foil = mats.Add("FOIL", 0.2, 0, 0.9, 0.0002);
    foil.MuMin = foil.MuMax = 1e6;
    const TMaterial& air = mats.Add("AIR", 0.025, kAirGroup);
    EXPECT_DOUBLE_EQ(LayerSd(board, 0.0125), 0.1);            // mean mu 8
    EXPECT_DOUBLE_EQ(LayerSd(foil, 0.0002), 20);              // mu limited to 100000
    EXPECT_DOUBLE_EQ(LayerSd(air, 0.05), kAirSpaceSd);        // any air space
    EXPECT_DOUBLE_EQ(SdOfMu(4, 12, 0.0125), 0.1);
    EXPECT_NEAR(MuFromSd(2, 0.0002), 10000, 1e-9);           // a membrane given by its sd
    EXPECT_EQ(MuFromSd(2, 0), 0);
    // The sd the condensation run sums is the sd of the layers.
    TMatSections s = mats.Parse("001[1;0:0.0125@GYP;0.0002@FOIL;]");
    TGlaserSection g;
    RunGlaser(s[0], envagExterior, envtypeWall, normIso, Constant(20, 0, 0.5), g);
    EXPECT_NEAR(g.SubLayers.back().Xs, LayerSd(board, 0.0125) + LayerSd(foil, 0.0002), 1e-12);
}
