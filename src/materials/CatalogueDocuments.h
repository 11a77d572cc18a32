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
class TMaterialList;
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

// A catalogue picture to fetch: its address as stored and its cache name.
struct TCataloguePicture {
    std::string Address;
    std::string CacheName;
    std::string EntryId;  // the catalogue entry that lists it
};
// The first picture of a catalogue entry that passes the language filter; none when
// the entry has none.
const TOMatdb_webinfo* FirstPicture(const TBasicMaterialDB& entry, std::string_view languageCode);
// Every picture of every catalogue ("btk") entry of the loaded files, in file and entry
// order, that passes the language filter; an address listed by several entries comes
// once per entry. With entryIds, only the entries of those identifiers (ignoring case).
std::vector<TCataloguePicture> CollectCataloguePictures(const TMaterialList& library, std::string_view languageCode,
                                                        const std::vector<std::string>& entryIds = {});

} // namespace kivo
