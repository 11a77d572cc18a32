#pragma once
// Life-cycle impact categories: the fixed table shipped as "categories.lca" in the
// materials folder. A material names its category by the category's identifier
// ("KBOB_eq" of its "lcia" record); the material window lists the categories by
// name in the current language and shows their total impacts. A construction's totals
// per m2 of element are summed in LcaTotals.h.
//
// File form: a semicolon-separated table. The first line holds the field names,
// then one line per record; every field and every record line ends with ";". There
// is no quote character: "%" escapes what a field cannot hold as it is ("%%", "%c"
// CR, "%n" LF, "%0" NUL, "%u" + hex code point + ";", which also carries a ";").
// Bytes are Windows-1252, numbers invariant ("." decimal separator; "," is read as
// one too), an empty field is no value. Columns are matched to the table's own
// fields by name; unknown columns are ignored, missing ones stay empty.
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kivo {

// The file name of the category table in the materials folder.
inline constexpr const char* kLcaFileName = "categories.lca";

// The file cannot be read as a category table: what() is "categories.lca line N: reason".
class ELcaFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class TLcaFieldType { Text, Integer, Float };
// One field of the table: name, type, and the size of a text field in characters.
struct TLcaField {
    const char* Name;
    TLcaFieldType Type;
    int Size;
};
// The fields in table order: uqId, Ref, Unit, Category, Name_Fr, Name_En, Name_De,
// Name_It, Lifespan, density, desc_fr .. desc_it, manufacturing_nre/gwp/ubp,
// elim_nre/gwp/ubp, nre, gwp, ubp, Categ_fr .. Categ_it, Unit_TVOC, TVOC,
// Unit_Formaldehid, Formaldehid.
const std::vector<TLcaField>& LcaFields();
// Index of a field by name (ignoring case), -1 when none.
int LcaFieldIndex(std::string_view name);

// A value of the table: none, integer, float or text.
using TLcaValue = std::variant<std::monostate, long long, double, std::string>;
using TLcaRecord = std::vector<TLcaValue>; // one value per field, in field order

class TLcaTable {
public:
    // Number of categories.
    int Count() const { return static_cast<int>(fRecords.size()); }
    // The record at index i (unchecked), one value per field in field order.
    const TLcaRecord& Record(int i) const { return fRecords[static_cast<std::size_t>(i)]; }
    // Removes every record.
    void Clear() { fRecords.clear(); }
    // Appends a record (shorter ones are filled with no value).
    void Append(TLcaRecord record);

    // The text of a field (numbers invariant, none empty); empty for an unknown field.
    std::string Text(int record, std::string_view field) const;
    // The number of a field; 0 for none, a text or an unknown field.
    double Number(int record, std::string_view field) const;

    // Replaces the records with those of the file form. Throws ELcaFileError for a
    // record with more fields than the header, or a number field that is not a number.
    void LoadFromText(std::string_view bytes);
    // Reads the file; EFileError when it cannot be read, ELcaFileError as above.
    void LoadFromFile(const std::string& path);
    // The file form of the records (every field of the table, in order).
    std::string SaveToText() const;

private:
    std::vector<TLcaRecord> fRecords;
};

// Loads "categories.lca" of the materials folder into the table when the file exists
// (the table is emptied first); answers true. Throws as LoadFromFile for a file that
// exists but cannot be read.
bool LoadLcaCategories(TLcaTable& table, const std::string& materialsFolder);

// A line of a category list with the category's position in the identifier list.
struct TLcaListItem {
    std::string Text;
    int Index = -1;
};

// Builds the category lists for a language code ("fr", "de", "en", "it"): the
// identifier list (emptied first; "uqId" in braces when it has 36 characters), the
// name list (emptied first; field "Name_" + code, blanks trimmed; sorted by name
// without regard to case or accents) and, when given, the value list, to which one
// line per category is appended: nre, gwp, ubp, elim_nre, elim_gwp, elim_ubp,
// manufacturing_nre/gwp/ubp, TVOC, Unit_TVOC, Formaldehid, Unit_Formaldehid, each
// followed by "|" (floats in the short general form with the decimal separator).
void BuildLcaLists(const TLcaTable& table, std::string_view languageCode, std::vector<std::string>& ids,
                   std::vector<TLcaListItem>& names, std::vector<TLcaListItem>* values, char decimalSeparator = '.');

// The category name of a material's "KBOB_eq" text (compared exactly with the braced
// identifiers); empty when it is not in the list.
std::string LcaNameOf(const std::vector<std::string>& ids, const std::vector<TLcaListItem>& names,
                      std::string_view kbobEq);
// The identifier of a category chosen by name; empty for an unknown name.
std::string LcaIdOfName(const std::vector<std::string>& ids, const std::vector<TLcaListItem>& names,
                        std::string_view name);
// A category value for a material's "KBOB_eq": selector 0 the name, 1 gwp, 2 nre,
// 3 ubp (the texts of the value list); empty for another selector or an unknown identifier.
std::string LcaValueOf(const std::vector<std::string>& ids, const std::vector<TLcaListItem>& names,
                       const std::vector<TLcaListItem>& values, std::string_view kbobEq, int selector);

// Whether a category counted per `unit` fits a material layer (measured by its volume
// and mass): per kg always; per m2 only for a product of a fixed thickness (fixedThickness
// in m above 0), whose sheets the category counts; per m, m3, piece or no unit never.
bool LcaUnitFitsLayer(std::string_view unit, double fixedThickness);

} // namespace kivo
