#include "materials/CatalogueDocuments.h"

#include "helpers/Digests.h"
#include "helpers/Text.h"
#include "materials/MaterialEntries.h"

#include <array>
#include <utility>

namespace kivo {

TDocumentKind DocumentKind(std::string_view mime, std::string_view address)
{
    static const std::array<std::pair<std::string_view, std::pair<std::string_view, int>>, 7> table{{
        {"image/gif", {"gif", kDocumentPicture}},
        {"image/jfif", {"jpg", kDocumentPicture}},
        {"image/jpe", {"jpg", kDocumentPicture}},
        {"image/jpeg", {"jpg", kDocumentPicture}},
        {"image/jpg", {"jpg", kDocumentPicture}},
        {"image/png", {"png", kDocumentPicture}},
        {"application/pdf", {"pdf", kDocumentPdf}},
    }};
    const std::string type = Trim(mime);
    for (const auto& [name, kind] : table)
        if (SameText(type, name))
            return {kind.second, "." + std::string(kind.first)};
    const std::string href = Trim(address);
    const auto dot = href.rfind('.');
    if (dot == std::string::npos || href.find_first_of("\\:", dot) != std::string::npos)
        return {kDocumentOther, {}};
    return {kDocumentOther, href.substr(dot)};
}

TDocumentKind DocumentKind(const TOMatdb_webinfo& d)
{
    return DocumentKind(d.GetText(webinfo_props::mime), d.GetText(webinfo_props::href));
}

bool PassesLanguageFilter(const TOMatdb_webinfo& d, std::string_view languageCode)
{
    const std::string lang = Trim(d.GetText(webinfo_props::lang));
    return lang.empty() || SameText(lang, languageCode);
}

std::string ImageCacheName(const TOMatdb_webinfo& d)
{
    return MD5Text(d.GetText(webinfo_props::href), 1) + DocumentKind(d).Extension;
}

std::vector<TCatalogueDocument> CatalogueDocuments(const TBasicMaterialDB& entry, std::string_view languageCode)
{
    std::vector<TCatalogueDocument> out;
    for (int i = 0;; ++i) {
        const TOMatdb_webinfo* d = entry.WebInfo(i);
        if (d == nullptr)
            break;
        if (!PassesLanguageFilter(*d, languageCode))
            continue;
        TCatalogueDocument doc;
        doc.Document = d;
        doc.Kind = DocumentKind(*d);
        doc.Title = d->GetText(webinfo_props::title);
        doc.Href = d->GetText(webinfo_props::href);
        doc.Text = d->GetText(webinfo_props::text);
        doc.Size = d->GetFloat(webinfo_props::size);
        out.push_back(std::move(doc));
    }
    return out;
}

} // namespace kivo
