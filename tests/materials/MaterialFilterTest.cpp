// The material search list: display names, sorting with fixed thicknesses, and filters.
#include "materials/MaterialFilter.h"

#include <gtest/gtest.h>

#include <deque>

namespace kivo {
namespace {

TMaterial Make(const std::string& name, int group, const std::string& country, double lambda, double mu,
               double thickness = 0)
{
    TMaterial m;
    m.Identifier = name;
    m.Names = {name, name + " (de)"};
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
            out.push_back(rows[static_cast<std::size_t>(i)].Material->Names[0]);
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

} // namespace
} // namespace kivo
