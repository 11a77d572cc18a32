/*
 * Builds the HTML details page of a material shown in a text browser. MaterialDetailsHtml writes a
 * title bar first. When the material has a database entry, it adds the non-picture documents, the
 * countries with their sale dates and the labels. When it has a layer, it adds one table per
 * property group, and it ends with the material and layer identifiers. Every piece of text from
 * the record or the dictionary passes through HtmlEscape. ValueText gives empty text for absent
 * values, so empty rows and empty groups are dropped.
 */
#include "materials/MaterialDetails.h"

#include "helpers/Numbers.h"
#include "helpers/Text.h"
#include "materials/CatalogueDocuments.h"
#include "materials/Material.h"
#include "materials/MaterialEntries.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace kivo {
namespace {

// The text of a present value; empty for an absent one (empty text, zero, false).
std::string ValueText(const std::optional<TPropValue>& value, const TMaterialDetailsTexts& texts)
{
    if (!value)
        return {};
    const TPropValue& v = *value;
    if (const auto* s = std::get_if<std::string>(&v))
        return Trim(*s);
    if (const auto* b = std::get_if<bool>(&v))
        return *b ? texts.Dict("yes", "oui") : std::string();
    // Any other alternative is taken as a double, or as a long long widened to double.
    const double x = std::holds_alternative<double>(v) ? std::get<double>(v) : static_cast<double>(std::get<long long>(v));
    // A stored 0 is treated as absent and never listed; NaN and infinities are dropped too.
    if (x == 0 || !std::isfinite(x))
        return {};
    return FloatToGeneral(RoundToSignificant(6, x), texts.DecimalSeparator); // 0.416666666666667 shows 0.416667
}

// One property block of the page: the layer record list to read, the dictionary key of its heading
// and the French default heading.
struct TGroup {
    TLayerRecord Kind;
    const char* Key;
    const char* Default;
};

} // namespace

std::string PropertyKey(TLayerRecord kind, std::string_view prop)
{
    // The catalogue constructions' keys of these names carry values per square metre; a
    // material's are per cubic metre or per kilogram and have keys of their own.
    const bool own = (kind == TLayerRecord::Physical && prop == "density") ||
                     (kind == TLayerRecord::Lcia && (prop == "UBP" || prop == "GreyEnergy" || prop == "CO2_Eq"));
    // Example: (Physical, "density") gives "BTK_mat_density", while (Thermal, "density") gives
    // "BTK_density".
    return (own ? "BTK_mat_" : "BTK_") + std::string(prop);
}

std::string HtmlEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Only these four characters change; every other byte, single quotes included, is copied
        // unchanged.
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string LinkAddress(std::string_view href)
{
    const std::string h = Trim(href);
    if (h.empty() || h.find("://") != std::string::npos)
        return h;
    return "http://" + h;
}

std::string MaterialDetailsHtml(const TMaterial& material, std::string_view title, const TMaterialDetailsTexts& texts)
{
    // Looks a key up with its French fallback and escapes the result, for headings and connecting
    // words.
    const auto dict = [&](const char* key, const char* french) { return HtmlEscape(texts.Dict(key, french)); };
    std::string html = "<html><body>";
    html += "<table width=\"100%\" cellpadding=\"4\" bgcolor=\"#3a6ea5\"><tr><td><font color=\"#ffffff\" size=\"+1\"><b>" +
            HtmlEscape(title) + "</b></font></td></tr></table>";
    // Entry may be null; then documents, countries and labels are skipped, and the footer uses the
    // material's own identifier.
    const TBasicMaterialDB* entry = material.Entry;
    if (entry != nullptr) {
        const TOMatdb_information& info = entry->Information();
        // Documents other than pictures.
        std::string rows;
        for (const TCatalogueDocument& d : CatalogueDocuments(*entry, texts.LanguageCode)) {
            if (d.Kind.Kind == kDocumentPicture)
                continue;
            const std::string address = LinkAddress(d.Href);
            // The icon source is the bare kind number, which the caller maps to a picture.
            rows += "<tr><td valign=\"top\"><img src=\"" + std::to_string(d.Kind.Kind) + "\" width=\"16\" height=\"16\"></td><td>";
            // A document without a title shows its raw href as the link text.
            rows += "<a href=\"" + HtmlEscape(address) + "\">" + HtmlEscape(d.Title.empty() ? d.Href : d.Title) + "</a>";
            // The size appears only when it rounds to at least 1 kb.
            if (const long long kb = std::llround(d.Size / 1024); kb > 0)
                rows += "&nbsp;" + std::to_string(kb) + "&nbsp;kb";
            if (!Trim(d.Text).empty())
                rows += "<br>" + HtmlEscape(d.Text);
            rows += "</td></tr>";
        }
        if (!rows.empty())
            html += "<table cellspacing=\"2\">" + rows + "</table>";
        // Countries with their sale dates.
        std::string countries;
        // One line per country; an unnamed country shows a dash, and each sale date shows only
        // when it is above 0.
        for (int i = 0; i < info.Countries().Count(); ++i) {
            const TOMatDBBase& c = info.Countries()[i];
            std::string line = HtmlEscape(Trim(c.GetText(country_props::name)));
            if (line.empty())
                line = "&mdash;";
            if (const double from = c.GetFloat(country_props::sellingfrom); from > 0)
                line += " " + dict("startfrom", "depuis") + " " + DayNumberText(from);
            if (const double until = c.GetFloat(country_props::sellinguntil); until > 0)
                line += " " + dict("until", "jusqu'à") + " " + DayNumberText(until);
            // Lines are joined with breaks, with none before the first.
            countries += (countries.empty() ? "" : "<br>") + line;
        }
        if (!countries.empty())
            html += "<p><b>" + dict("fld_Country", "pays") + "</b><br>" + countries + "</p>";
        std::string labels;
        std::string name, text;
        // Label fills name and text for index i; the loop ends when it returns false.
        for (int i = 0; info.Label(i, name, text); ++i)
            labels += "<br>" + HtmlEscape(StartsText("_", name) ? name.substr(1) : name) + ": " + HtmlEscape(text);
        if (!labels.empty())
            html += "<p><b>" + dict("BTK_Labels", "Labels") + "</b>" + labels + "</p>";
    }
    if (material.Layer != nullptr) {
        // The table order is the block order on the page. Lcia appears twice: the same records
        // feed the KBOB-equivalent block and the producer block, which the KBOB_eq filter below
        // separates.
        static const TGroup groups[] = {
            {TLayerRecord::Geometry, "BTK_Geometry", "Géometrie"},
            {TLayerRecord::Thermal, "BTK_Thermal", "Thermique"},
            {TLayerRecord::Physical, "BTK_Physical", "Physique"},
            {TLayerRecord::Security, "BTK_Security", "Sécurité"},
            {TLayerRecord::Acoustic, "BTK_Acoustic", "Acoustique"},
            {TLayerRecord::Other, "BTK_Other", "Autres"},
            {TLayerRecord::Lcia, "BTK_LCIA_KBOB", "LCIA équivalent KBOB"},
            {TLayerRecord::Lcia, "BTK_LCIA_Prod", "LCIA producteur"},
            {TLayerRecord::Emission, "BTK_Emission", "Emissions"},
        };
        for (const TGroup& g : groups) {
            const TArrayOfOMatDB& records = material.Layer->Records(g.Kind);
            if (records.Empty())
                continue;
            const std::string key = g.Key;
            const TRecordClass& cls = records.ItemClass();
            std::string lines;
            const auto& props = cls.Props();
            for (int p = 0; p < static_cast<int>(props.size()); ++p) {
                // The country property is skipped because the value look-up already selects by
                // country.
                if (p == cls.CountryProp())
                    continue;
                // The life-cycle record splits in two blocks: the equivalent category, the producer's own values.
                const bool kbob = SameText(props[static_cast<std::size_t>(p)].name, "KBOB_eq");
                // The KBOB block lets only KBOB_eq through; the producer block lets every property
                // but KBOB_eq through.
                if (g.Kind == TLayerRecord::Lcia && kbob != (key == "BTK_LCIA_KBOB"))
                    continue;
                // The value for the material's country, the general one where the country gives none.
                std::string value = ValueText(
                    material.Layer->GetValue(material.Country, {}, true, cls.Tag() + "." + props[static_cast<std::size_t>(p)].name),
                    texts);
                // The country-less look-up runs only when a country is set and gave nothing; with
                // no country, the first look-up already was the general one.
                if (value.empty() && !material.Country.empty())
                    value = ValueText(material.Layer->GetValue({}, {}, true, cls.Tag() + "." + props[static_cast<std::size_t>(p)].name), texts);
                if (value.empty())
                    continue;
                if (kbob) {
                    // When LcaName is set and knows the identifier, the category name replaces it;
                    // otherwise the raw identifier is shown.
                    const std::string category = texts.LcaName ? texts.LcaName(value) : std::string();
                    if (!category.empty())
                        value = category;
                }
                const std::string& prop = props[static_cast<std::size_t>(p)].name;
                // The property name itself is the dictionary fallback for its label.
                lines += "<tr><td>" + HtmlEscape(texts.Dict(PropertyKey(g.Kind, prop), prop)) + "</td><td>:</td><td>" +
                         HtmlEscape(value) + "</td></tr>";
            }
            // A group whose properties all came out empty gets no heading or table.
            if (!lines.empty())
                html += "<p><b>" + HtmlEscape(texts.Dict(g.Key, g.Default)) + "</b></p><table cellspacing=\"1\">" + lines +
                        "</table>";
        }
    }
    // The layer identifier is empty when there is no layer.
    html += "<p><font color=\"#606060\">Material-Id: " + HtmlEscape(entry != nullptr ? entry->Id() : material.Identifier) +
            "<br>Layer-Id: " + HtmlEscape(material.Layer != nullptr ? material.Layer->Id() : std::string()) +
            "</font></p></body></html>";
    return html;
}

} // namespace kivo
