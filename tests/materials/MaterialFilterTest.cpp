// The material search list: display names, sorting with fixed thicknesses, and filters.
#include "materials/MaterialFilter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>

namespace kivo {
namespace {

TMaterial Make(const std::string& name, int group, const std::string& country, double lambda, double mu,
               double thickness = 0)
{
    TMaterial m;
    m.Identifier = name;
    m.SetNames({name, name + " (de)"});
    m.Group = group;
    m.Country = country;
    m.Lambda = lambda;
    m.MuMin = mu;
    m.Thickness = thickness;
    return m;
}

TEST(MaterialFilter, NamesSortByThicknessAndFiltersCombine)
{
    std::deque<TMaterial> all{Make("Plaque 12,5", 3, "", 0.21, 8, 0.0125), Make("Plaque 12,5", 3, "", 0.21, 8, 0.1),
                              Make("Laine de Roche", 2, "CH", 0.036, 1), Make("Béton", 1, "FR", 2.3, 80),
                              Make("Laine de verre", 2, "", 0.035, 1)};
    std::vector<const TMaterial*> pointers;
    for (const TMaterial& m : all)
        pointers.push_back(&m);
    const std::vector<TMaterialRow> rows = MaterialRows(pointers, 0);
    std::vector<std::string> names;
    for (const auto& r : rows)
        names.push_back(r.Name);
    // 12.50 mm before 100.00 mm: the sort key pads the thickness.
    EXPECT_EQ(names, (std::vector<std::string>{"Béton", "Laine de Roche", "Laine de verre", "Plaque 12,5 (12.50 mm)",
                                               "Plaque 12,5 (100.00 mm)"}));
    EXPECT_NE(MaterialRows(pointers, 1).front().Name.find("(de)"), std::string::npos); // the language's names

    auto names_of = [&](const TMaterialFilter& f) {
        std::vector<std::string> out;
        for (int i : FilterMaterialRows(rows, f))
            out.emplace_back(rows[static_cast<std::size_t>(i)].Material->Names()[0]);
        return out;
    };
    TMaterialFilter f;
    f.Name = "  LAINE ";
    EXPECT_EQ(names_of(f), (std::vector<std::string>{"Laine de Roche", "Laine de verre"}));
    f.Country = "fr"; // materials without country always pass
    EXPECT_EQ(names_of(f), (std::vector<std::string>{"Laine de verre"}));
    f = {};
    f.LambdaBelow = 0.0355;
    EXPECT_EQ(names_of(f), (std::vector<std::string>{"Laine de verre"}));
    f.LambdaBelow = 10000; // 10000 and above do not filter
    EXPECT_EQ(names_of(f).size(), 5u);
    f = {};
    f.MuAbove = 8; // strictly greater
    EXPECT_EQ(names_of(f), (std::vector<std::string>{"Béton"}));
    f = {};
    f.Group = 3;
    f.Name = "100";
    EXPECT_EQ(FilterMaterialRows(rows, f).size(), 1u);
}


TEST(MaterialFilter, YearAndLifeCycleFiltersAndColumnSorting)
{
    using namespace std::chrono;
    std::deque<TMaterial> all{Make("b", 3, "FR", 0.9, 10), Make("a", 1, "ch", 0.035, 2), Make("c", 5, "DE", 12, 100),
                              Make("d", 17, "", 0.025, 1)};
    all[0].SellingFrom = sys_days{2005y / 1 / 1};
    all[1].SellingFrom = sys_days{2015y / 6 / 1};
    all[2].SellingFrom = sys_days{2021y / 3 / 1};
    all[3].SellingFrom = sys_days{1899y / 12 / 30}; // no date: fails any year filter
    all[1].LcaRef = "{B9689582-8BDE-4FE1-849D-BBBED840E410}";
    all[2].LcaRef = "B9689582-8BDE-4FE1-849D-BBBED840E411";
    all[3].LcaRef = "{00000000-0000-0000-0000-000000000000}"; // no category
    std::vector<const TMaterial*> pointers;
    for (const TMaterial& m : all)
        pointers.push_back(&m);
    std::vector<TMaterialRow> rows = MaterialRows(pointers, 0);
    auto names = [&](const std::vector<int>& positions) {
        std::string out;
        for (int i : positions)
            out += rows[static_cast<std::size_t>(i)].Material->Names()[0];
        return out;
    };
    struct TCase {
        int From, To, Lca;
        const char* Expected;
    };
    for (const TCase& c : {TCase{2010, 0, 0, "ac"}, TCase{0, 2015, 0, "ab"}, TCase{2010, 2020, 0, "a"},
                           TCase{0, 0, 1, "ac"}, TCase{0, 0, 2, "bd"}, TCase{2000, 0, 2, "b"}}) {
        TMaterialFilter f;
        f.YearFrom = c.From;
        f.YearTo = c.To;
        f.Lca = c.Lca;
        EXPECT_EQ(names(FilterMaterialRows(rows, f)), c.Expected) << c.From << "-" << c.To << " lca " << c.Lca;
    }

    struct TSort {
        int Column;
        bool Ascending;
        const char* Expected;
    };
    // λ 12 after 0.9 (numbers, not texts); country "ch" among the upper-case ones; the
    // life-cycle column puts materials without category first; the pattern column orders
    // concrete (b), insulation (c), water-proofing (a), air (d).
    for (const TSort& t : {TSort{mcName, false, "dcba"}, TSort{mcLambda, true, "dabc"}, TSort{mcMuMin, false, "cbad"},
                           TSort{mcYear, true, "dbac"}, TSort{mcCountry, true, "dacb"}, TSort{mcLca, true, "bdac"},
                           TSort{mcPattern, true, "bcad"}}) {
        SortMaterialRows(rows, t.Column, t.Ascending);
        std::vector<int> all_rows(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
            all_rows[i] = static_cast<int>(i);
        EXPECT_EQ(names(all_rows), t.Expected) << "column " << t.Column;
    }
}

} // namespace
} // namespace kivo
