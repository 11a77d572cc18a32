#include "materials/CatalogueDocuments.h"

#include "helpers/Digests.h"
#include "helpers/Text.h"
#include "materials/MaterialEntries.h"
#include "materials/MaterialList.h"
#include "materials/MaterialsDB.h"

#include <algorithm>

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

const TOMatdb_webinfo* FirstPicture(const TBasicMaterialDB& entry, std::string_view languageCode)
{
    for (int i = 0;; ++i) {
        const TOMatdb_webinfo* d = entry.WebInfo(i);
        if (d == nullptr)
            return nullptr;
        if (PassesLanguageFilter(*d, languageCode) && DocumentKind(*d).Kind == kDocumentPicture)
            return d;
    }
}

std::vector<TCataloguePicture> CollectCataloguePictures(const TMaterialList& library, std::string_view languageCode,
                                                        const std::vector<std::string>& entryIds)
{
    std::vector<TCataloguePicture> out;
    const auto wanted = [&entryIds](const std::string& id) {
        return entryIds.empty() ||
               std::any_of(entryIds.begin(), entryIds.end(), [&id](const std::string& w) { return SameText(w, id); });
    };
    for (int f = 0; f < library.LibraryCount(); ++f) {
        const TMaterialsDB* db = library.Library(f);
        if (db == nullptr)
            continue;
        for (int e = 0; e < db->Count(); ++e) {
            const auto* entry = dynamic_cast<const TBTKMaterialDB*>(&db->Entry(e));
            if (entry == nullptr || !wanted(std::string(entry->Id())))
                continue;
            for (int i = 0;; ++i) {
                const TOMatdb_webinfo* d = entry->WebInfo(i);
                if (d == nullptr)
                    break;
                if (PassesLanguageFilter(*d, languageCode) && DocumentKind(*d).Kind == kDocumentPicture)
                    out.push_back({std::string(d->GetText(webinfo_props::href)), ImageCacheName(*d), std::string(entry->Id())});
            }
        }
    }
    return out;
}

} // namespace kivo
