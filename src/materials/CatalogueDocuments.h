#pragma once
// The documents of catalogue entries ("webinfo" records): their kind (picture, PDF
// document, other) and file extension from the MIME type, the language filter that
// decides which documents a user sees, and the name under which a picture is kept in
// the picture cache.
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

class TBasicMaterialDB;
class TOMatdb_webinfo;

inline constexpr int kDocumentOther = 0;
inline constexpr int kDocumentPdf = 1;
inline constexpr int kDocumentPicture = 2;

struct TDocumentKind {
    int Kind = kDocumentOther;
    std::string Extension; // with its dot; may be empty
};
// Kind and extension from the MIME type (trimmed, ignoring case); for other types the
// extension is the address's end from its last "." when no "\" or ":" follows it.
TDocumentKind DocumentKind(std::string_view mime, std::string_view address);
TDocumentKind DocumentKind(const TOMatdb_webinfo& document);
// True when the document's language is the given code (ignoring case) or empty.
bool PassesLanguageFilter(const TOMatdb_webinfo& document, std::string_view languageCode);
// The cache name of a picture: MD5 of the address as stored (mode 1) + extension.
std::string ImageCacheName(const TOMatdb_webinfo& document);

// One document of an entry as the windows list it.
struct TCatalogueDocument {
    const TOMatdb_webinfo* Document = nullptr;
    TDocumentKind Kind;
    std::string Title, Href, Text;
    double Size = 0; // bytes
};
// The documents of an entry that pass the language filter, in order.
std::vector<TCatalogueDocument> CatalogueDocuments(const TBasicMaterialDB& entry, std::string_view languageCode);

} // namespace kivo
