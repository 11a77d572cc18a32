#include "materials/LcaCategories.h"

#include "helpers/Files.h"
#include "helpers/Guid.h"
#include "helpers/Numbers.h"
#include "helpers/Text.h"
#include "materials/MatDBText.h"
#include "translation/DictionaryFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace kivo {

namespace {

constexpr TLcaFieldType T = TLcaFieldType::Text;
constexpr TLcaFieldType I = TLcaFieldType::Integer;
constexpr TLcaFieldType F = TLcaFieldType::Float;

// ---- the file form ----

bool IsHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Length of the escape starting with the "%" at s[i] (1 when it starts none).
std::size_t EscapeLength(std::string_view s, std::size_t i)
{
    if (i + 1 >= s.size())
        return 1;
    const char e = s[i + 1];
    if (e == 'u') {
        std::size_t k = i + 2;
        while (k < s.size() && k - (i + 2) < 6 && IsHex(s[k]))
            ++k;
        if (k > i + 2 && k < s.size() && s[k] == ';')
            return k - i + 1;
        return 1;
    }
    return e == '%' || e == 'c' || e == 'n' || e == '0' || e == ';' ? 2 : 1;
}

// The fields of one line, still in their stored form, split at the ";" that are not
// part of an escape. The record delimiter at the end gives no field.
std::vector<std::string> SplitLine(std::string_view line)
{
    std::vector<std::string> fields;
    std::string field;
    for (std::size_t i = 0; i < line.size();) {
        if (line[i] == '%') {
            const std::size_t n = EscapeLength(line, i);
            // "%;" is read as the code point escape that carries a semicolon.
            field += n == 2 && line[i + 1] == ';' ? std::string("%u3B;") : std::string(line.substr(i, n));
            i += n;
        } else if (line[i] == ';') {
            fields.push_back(std::move(field));
            field.clear();
            ++i;
        } else {
            field += line[i++];
        }
    }
    if (!field.empty())
        fields.push_back(std::move(field));
    return fields;
}

std::string EncodeField(std::string_view text)
{
    std::string out;
    const std::vector<std::string> parts = SplitText(text, ';');
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += "%u3B;";
        out += EncodeFileText(parts[i]);
    }
    return out;
}

TLcaValue ReadValue(const TLcaField& field, const std::string& stored, int line)
{
    if (stored.empty())
        return std::monostate{};
    if (field.Type == T)
        return LeadingChars(DecodeFileText(stored), static_cast<std::size_t>(field.Size));
    std::string number = Trim(stored);
    std::replace(number.begin(), number.end(), ',', '.');
    double v = 0;
    if (!TryInvariantToFloat(number, v) || !std::isfinite(v))
        throw ELcaFileError(std::string(kLcaFileName) + " line " + std::to_string(line) + ": '" + stored +
                            "' is not a number for " + field.Name);
    if (field.Type == I) {
        // Checked before the conversion: a value outside the integer range has no integer.
        if (!(v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max()))
            throw ELcaFileError(std::string(kLcaFileName) + " line " + std::to_string(line) + ": '" + stored +
                                "' is out of the integer range for " + field.Name);
        return static_cast<long long>(v);
    }
    return v;
}

std::string ValueText(const TLcaValue& v, char decimalSeparator = '.')
{
    if (const auto* s = std::get_if<std::string>(&v))
        return *s;
    if (const auto* i = std::get_if<long long>(&v))
        return IntToText(*i);
    if (const auto* d = std::get_if<double>(&v))
        return FloatToGeneral(*d, decimalSeparator);
    return {};
}

// ---- sorting names as a reader expects: without regard to case or accents ----

// The letters of Latin-1 Supplement U+00C0..U+00FF without their accents.
constexpr const char* kLatin1Base[64] = {
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",
    "d", "n", "o", "o", "o", "o", "o", "",  "o", "u", "u", "u", "u", "y", "th", "ss",
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",
    "d", "n", "o", "o", "o", "o", "o", "",  "o", "u", "u", "u", "u", "y", "th", "y"};

std::string SortKey(std::string_view s)
{
    std::string key;
    std::size_t pos = 0;
    char32_t cp = 0;
    for (std::size_t start = 0; NextCodePoint(s, pos, cp); start = pos) {
        if (cp < 0x80)
            key += static_cast<char>(cp >= 'A' && cp <= 'Z' ? cp + 32 : cp);
        else if (cp >= 0xC0 && cp <= 0xFF)
            key += kLatin1Base[cp - 0xC0];
        else if (cp == 0x152 || cp == 0x153)
            key += "oe";
        else
            key += s.substr(start, pos - start); // other scripts after the Latin letters, by code point
    }
    return key;
}

} // namespace

const std::vector<TLcaField>& LcaFields()
{
    static const std::vector<TLcaField> fields{
        {"uqId", T, 38},         {"Ref", I, 0},          {"Unit", T, 10},        {"Category", I, 0},
        {"Name_Fr", T, 80},      {"Name_En", T, 80},     {"Name_De", T, 80},     {"Name_It", T, 80},
        {"Lifespan", F, 0},      {"density", F, 0},      {"desc_fr", T, 255},    {"desc_en", T, 255},
        {"desc_de", T, 255},     {"desc_it", T, 255},    {"manufacturing_nre", F, 0},
        {"manufacturing_gwp", F, 0}, {"manufacturing_ubp", F, 0}, {"elim_nre", F, 0}, {"elim_gwp", F, 0},
        {"elim_ubp", F, 0},      {"nre", F, 0},          {"gwp", F, 0},          {"ubp", F, 0},
        {"Categ_fr", T, 80},     {"Categ_en", T, 80},    {"Categ_de", T, 80},    {"Categ_it", T, 80},
        {"Unit_TVOC", I, 0},     {"TVOC", F, 0},         {"Unit_Formaldehid", I, 0}, {"Formaldehid", F, 0},
    };
    return fields;
}

int LcaFieldIndex(std::string_view name)
{
    const auto& fields = LcaFields();
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (SameText(fields[i].Name, Trim(name)))
            return static_cast<int>(i);
    return -1;
}

void TLcaTable::Append(TLcaRecord record)
{
    record.resize(LcaFields().size());
    fRecords.push_back(std::move(record));
}

std::string TLcaTable::Text(int record, std::string_view field) const
{
    const int f = LcaFieldIndex(field);
    return f < 0 ? std::string() : ValueText(Record(record)[static_cast<std::size_t>(f)]);
}

double TLcaTable::Number(int record, std::string_view field) const
{
    const int f = LcaFieldIndex(field);
    if (f < 0)
        return 0;
    const TLcaValue& v = Record(record)[static_cast<std::size_t>(f)];
    if (const auto* d = std::get_if<double>(&v))
        return *d;
    if (const auto* i = std::get_if<long long>(&v))
        return static_cast<double>(*i);
    return 0;
}

void TLcaTable::LoadFromText(std::string_view bytes)
{
    fRecords.clear();
    TLineReader lines(bytes);
    std::vector<int> columns; // table field of each file column, -1 for an unknown one
    int lineNo = 0;
    for (std::string_view line; lines.Next(line);) {
        ++lineNo;
        if (Trim(line).empty())
            continue;
        const std::vector<std::string> stored = SplitLine(line);
        if (columns.empty()) {
            for (const auto& name : stored)
                columns.push_back(LcaFieldIndex(DecodeFileText(name)));
            continue;
        }
        if (stored.size() > columns.size())
            throw ELcaFileError(std::string(kLcaFileName) + " line " + std::to_string(lineNo) + ": " +
                                std::to_string(stored.size()) + " fields where the header names " +
                                std::to_string(columns.size()));
        TLcaRecord record(LcaFields().size());
        for (std::size_t c = 0; c < stored.size(); ++c)
            if (columns[c] >= 0)
                record[static_cast<std::size_t>(columns[c])] =
                    ReadValue(LcaFields()[static_cast<std::size_t>(columns[c])], stored[c], lineNo);
        fRecords.push_back(std::move(record));
    }
}

void TLcaTable::LoadFromFile(const std::string& path)
{
    LoadFromText(ReadFileBytes(path));
}

std::string TLcaTable::SaveToText() const
{
    std::string out;
    for (const auto& f : LcaFields())
        out += std::string(f.Name) + ";";
    out += "\r\n";
    for (const auto& r : fRecords) {
        for (std::size_t i = 0; i < r.size(); ++i) {
            const TLcaValue& v = r[i];
            out += LcaFields()[i].Type == T ? EncodeField(ValueText(v))
                   : std::holds_alternative<double>(v) ? FloatToInvariant(std::get<double>(v))
                                                        : ValueText(v);
            out += ';';
        }
        out += "\r\n";
    }
    return out;
}

bool LoadLcaCategories(TLcaTable& table, const std::string& materialsFolder)
{
    const std::string path = IncludeTrailingPathDelimiter(materialsFolder) + kLcaFileName;
    if (FileExists(path))
        table.LoadFromFile(path);
    return true;
}

// ---- the lists of the material window ----

void BuildLcaLists(const TLcaTable& table, std::string_view languageCode, std::vector<std::string>& ids,
                   std::vector<TLcaListItem>& names, std::vector<TLcaListItem>* values, char decimalSeparator)
{
    ids.clear();
    names.clear();
    const std::string nameField = "Name_" + std::string(languageCode);
    static const char* kValueFields[] = {"nre", "gwp", "ubp", "elim_nre", "elim_gwp", "elim_ubp",
                                         "manufacturing_nre", "manufacturing_gwp", "manufacturing_ubp",
                                         "TVOC", "Unit_TVOC", "Formaldehid", "Unit_Formaldehid"};
    for (int i = 0; i < table.Count(); ++i) {
        ids.push_back(AddBraces(table.Text(i, "uqId"), true));
        names.push_back({TrimBlanks(table.Text(i, nameField)), i});
        if (values != nullptr) {
            std::string line;
            for (const char* f : kValueFields)
                line += ValueText(table.Record(i)[static_cast<std::size_t>(LcaFieldIndex(f))], decimalSeparator) + "|";
            values->push_back({line, i});
        }
    }
    std::stable_sort(names.begin(), names.end(), [](const TLcaListItem& a, const TLcaListItem& b) {
        const std::string ka = SortKey(a.Text), kb = SortKey(b.Text);
        return ka != kb ? ka < kb : CompareText(a.Text, b.Text) < 0;
    });
}

namespace {

int PositionOf(const std::vector<std::string>& ids, std::string_view kbobEq)
{
    const auto it = std::find(ids.begin(), ids.end(), kbobEq);
    return it == ids.end() ? -1 : static_cast<int>(it - ids.begin());
}

const TLcaListItem* ItemAt(const std::vector<TLcaListItem>& list, int position)
{
    for (const auto& item : list)
        if (item.Index == position)
            return &item;
    return nullptr;
}

} // namespace

std::string LcaNameOf(const std::vector<std::string>& ids, const std::vector<TLcaListItem>& names,
                      std::string_view kbobEq)
{
    const TLcaListItem* item = ItemAt(names, PositionOf(ids, kbobEq));
    return item != nullptr ? item->Text : std::string();
}

std::string LcaIdOfName(const std::vector<std::string>& ids, const std::vector<TLcaListItem>& names,
                        std::string_view name)
{
    for (const auto& item : names)
        if (item.Text == name && item.Index >= 0 && item.Index < static_cast<int>(ids.size()))
            return ids[static_cast<std::size_t>(item.Index)];
    return {};
}

std::string LcaValueOf(const std::vector<std::string>& ids, const std::vector<TLcaListItem>& names,
                       const std::vector<TLcaListItem>& values, std::string_view kbobEq, int selector)
{
    const int position = PositionOf(ids, kbobEq);
    if (position < 0)
        return {};
    if (selector == 0)
        return LcaNameOf(ids, names, kbobEq);
    static constexpr int kField[] = {0, 2, 1, 3}; // selector -> field of the value line
    if (selector < 1 || selector > 3)
        return {};
    const TLcaListItem* line = ItemAt(values, position);
    if (line == nullptr)
        return {};
    std::string rest = line->Text;
    return TakeField(rest, '|', kField[selector]);
}

bool LcaUnitFitsLayer(std::string_view unit, double fixedThickness)
{
    if (SameText(unit, "kg"))
        return true;
    return SameText(unit, "m2") && fixedThickness > 0;
}

} // namespace kivo
