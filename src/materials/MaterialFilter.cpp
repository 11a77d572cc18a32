#include "materials/MaterialFilter.h"

#include "helpers/Numbers.h"
#include "helpers/Text.h"
#include "materials/MaterialEntries.h"
#include "materials/MaterialList.h"

#include <algorithm>
#include <cstdio>

namespace kivo {
namespace {

// x with two decimals and "," between groups of three digits; with `width`, the integer
// part zero-padded to that many digits so that texts sort as numbers.
std::string Grouped(double x, int width = 0)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%0*.*f", width > 0 ? width + 3 : 0, 2, RoundDecimals(2, x));
    std::string s = buf;
    const std::size_t dot = s.find('.');
    const std::size_t end = dot == std::string::npos ? s.size() : dot;
    const std::size_t start = !s.empty() && s[0] == '-' ? 1 : 0;
    for (std::size_t k = end; k > start + 3; k -= 3)
        s.insert(k - 3, ",");
    return s;
}

TMaterialRow RowOf(const TMaterial& m, int language)
{
    TMaterialRow r;
    r.Material = &m;
    r.Name = m.Name(language);
    r.Lower = LowerCase(r.Name);
    r.SortKey = r.Lower;
    if (m.Thickness > 0) {
        r.Name += " (" + Grouped(m.Thickness * 1000) + " mm)";
        r.SortKey += " (" + Grouped(m.Thickness * 1000, 6) + " mm)";
    }
    r.Lower = LowerCase(r.Name);
    if (m.Entry != nullptr)
        r.Reference = m.Entry->Source();
    r.Year = m.SellingYear();
    r.HasLca = m.HasLcaRef();
    return r;
}

void SortRows(std::vector<TMaterialRow>& rows) { SortMaterialRows(rows, mcName, true); }

// -1, 0, 1 for a < b, a == b, a > b.
template <class T>
int Compare(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

std::string MaterialDisplayName(const TMaterial& material, int language) { return RowOf(material, language).Name; }

std::vector<TMaterialRow> MaterialRows(const TMaterialList& list, int language)
{
    std::vector<TMaterialRow> rows;
    rows.reserve(static_cast<std::size_t>(list.MaterialCount()));
    for (int i = 0; i < list.MaterialCount(); ++i)
        rows.push_back(RowOf(list.Material(i), language));
    SortRows(rows);
    return rows;
}

std::vector<TMaterialRow> MaterialRows(const std::vector<const TMaterial*>& materials, int language)
{
    std::vector<TMaterialRow> rows;
    rows.reserve(materials.size());
    for (const TMaterial* m : materials)
        if (m != nullptr)
            rows.push_back(RowOf(*m, language));
    SortRows(rows);
    return rows;
}

int GroupDisplayOrder(int group)
{
    // Render, masonry, concrete, stone, wood, insulation, mortar, covering, composite,
    // plastics, films, water-proof, vapour-proof, metal, glass, soil, air, others.
    static constexpr int order[18] = {17, 11, 12, 2, 4, 5, 1, 13, 6, 9, 3, 8, 10, 0, 7, 14, 15, 16};
    return group >= 0 && group < 18 ? order[group] : 99;
}

void SortMaterialRows(std::vector<TMaterialRow>& rows, int column, bool ascending)
{
    auto key = [column](const TMaterialRow& a, const TMaterialRow& b) {
        const TMaterial& x = *a.Material;
        const TMaterial& y = *b.Material;
        switch (column) {
        case mcLambda: return Compare(x.Lambda, y.Lambda);
        case mcMuMin: return Compare(x.MuMin, y.MuMin);
        case mcYear: return Compare(a.Year, b.Year);
        case mcReference: return CompareText(a.Reference, b.Reference);
        case mcCountry: return CompareText(x.Country, y.Country);
        case mcLca: return Compare(a.HasLca, b.HasLca);
        case mcPattern: {
            const int c = Compare(GroupDisplayOrder(x.Group), GroupDisplayOrder(y.Group));
            return c != 0 ? c : Compare(static_cast<int>(x.BrushStyle), static_cast<int>(y.BrushStyle));
        }
        default: return 0;
        }
    };
    std::stable_sort(rows.begin(), rows.end(), [&](const TMaterialRow& a, const TMaterialRow& b) {
        int c = key(a, b);
        if (c == 0)
            c = Compare(a.SortKey, b.SortKey);
        return ascending ? c < 0 : c > 0;
    });
}

bool PassesFilter(const TMaterialRow& row, const TMaterialFilter& filter)
{
    const TMaterial& m = *row.Material;
    if (filter.Group >= 0 && m.Group != filter.Group)
        return false;
    if (!filter.Country.empty() && !m.Country.empty() && !SameText(m.Country, filter.Country))
        return false;
    if (!filter.Reference.empty() && !SameText(row.Reference, filter.Reference))
        return false;
    if (filter.MuAbove > 0 && !(m.MuMin > filter.MuAbove))
        return false;
    if (filter.LambdaBelow > 0 && filter.LambdaBelow < 10000 && !(m.Lambda < filter.LambdaBelow))
        return false;
    if (filter.YearFrom > 0 || filter.YearTo > 0) {
        const int year = row.Year;
        if (year < 1900 || (filter.YearFrom > 0 && year < filter.YearFrom) || (filter.YearTo > 0 && year > filter.YearTo))
            return false; // a material without date has no year to compare
    }
    if (filter.Lca != 0 && row.HasLca != (filter.Lca == 1))
        return false;
    return filter.Name.empty() || row.Lower.find(filter.Name) != std::string::npos;
}

std::vector<int> FilterMaterialRows(const std::vector<TMaterialRow>& rows, const TMaterialFilter& filter)
{
    TMaterialFilter f = filter;
    f.Name = LowerCase(Trim(filter.Name));
    std::vector<int> passing;
    passing.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (PassesFilter(rows[i], f))
            passing.push_back(static_cast<int>(i));
    return passing;
}

} // namespace kivo
