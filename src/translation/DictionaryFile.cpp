#include "translation/DictionaryFile.h"

#include "helpers/Errors.h"
#include "helpers/Files.h"
#include "helpers/Numbers.h"
#include "helpers/Text.h"
#include "translation/CommaText.h"

#include <algorithm>
#include <cstdio>

// Byte layout of "dico.kbm": the comma-separated text form of an in-memory table
// (the form the dictionary has always been kept in), read and written here.
// Lines end with CR LF; every byte is Windows-1252.
//
//   "@@FILE VERSION@@","251"
//   "@@TABLEDEF START@@"
//   "ident=String,255,""ident"","""",40,Data,"""""        one line per column:
//   "maj=DateTime,0,""maj"","""",18,Data,"""""            name=type,size,"label","mask",
//   ...                                                     width,kind,"default"
//   "@@INDEXDEF START@@"
//   "idxIdent=""ident"",idxIdent,CASE"                    one line per index
//   "@@INDEXDEF END@@"
//   "@@TABLEDEF END@@"
//   "ident","maj","CreateInfo","isRTF","txt0","txt1","txt2","txt3",     column labels
//   "Ok","25/03/2024 10:11:12",,"False","Ok","OK","OK","OK",            one line per record
//
// Every line is a record of comma-separated fields; a record line ends with one
// more comma (the record delimiter) before CR LF. A field is either empty (no
// value) or in double quotes with inner quotes doubled. Texts are escaped with
// "%" so that a record stays on one line: "%%" percent, "%c" CR, "%n" LF, "%0"
// NUL; our own addition "%u" + hex + ";" carries a character that Windows-1252
// cannot hold (λ, Δ, ≤ ...) instead of losing it. Booleans are "True"/"False";
// date-times "dd/mm/yyyy hh:nn:ss" (UTC). The reader is lenient where that costs
// nothing: the version line is optional, line breaks may be CR LF, LF or CR, a
// quoted field may hold raw line breaks, the record delimiter may be missing.

namespace kivo {

namespace {

constexpr const char* kVersionMagic = "@@FILE VERSION@@";
constexpr const char* kTableStart = "@@TABLEDEF START@@";
constexpr const char* kTableEnd = "@@TABLEDEF END@@";
constexpr const char* kIndexStart = "@@INDEXDEF START@@";
constexpr const char* kIndexEnd = "@@INDEXDEF END@@";

// ---- characters -------------------------------------------------------------

std::string CodePointToUtf8(char32_t cp)
{
    std::string out;
    AppendUtf8(out, cp);
    return out;
}

// The Windows-1252 byte of a character, or -1 when the code page cannot hold it
// (the character must survive the trip there and back).
int Windows1252Byte(char32_t cp, std::string_view utf8)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<int>(cp);  // ASCII and the Latin-1 upper half are the same in Windows-1252
    const std::string narrow = Utf8ToWindows1252(utf8);
    if (narrow.size() == 1 && Windows1252ToUtf8(narrow) == utf8)
        return static_cast<unsigned char>(narrow[0]);
    return -1;
}

void AppendHex(std::string& out, char32_t cp)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%X", static_cast<unsigned>(cp));
    out += buf;
}

void AppendDigits(std::string& out, int value, int count)
{
    char buf[8];
    for (int k = count - 1; k >= 0; --k, value /= 10)
        buf[k] = static_cast<char>('0' + value % 10);
    out.append(buf, static_cast<std::size_t>(count));
}

// Bytes that a text cannot carry as they are: escapes and non-ASCII characters.
bool NeedsWork(std::string_view s, bool fromFile)
{
    for (char c : s)
        if (c == '%' || static_cast<unsigned char>(c) >= 0x80 || (!fromFile && (c == '\r' || c == '\n' || c == '\0')))
            return true;
    return false;
}

// ---- values -------------------------------------------------------------------

bool ReadDigits(std::string_view s, std::size_t& i, int count, int& value)
{
    value = 0;
    for (int k = 0; k < count; ++k, ++i) {
        if (i >= s.size() || s[i] < '0' || s[i] > '9')
            return false;
        value = value * 10 + (s[i] - '0');
    }
    return true;
}

bool Expect(std::string_view s, std::size_t& i, char c)
{
    if (i >= s.size() || s[i] != c)
        return false;
    ++i;
    return true;
}

// "dd/mm/yyyy[ hh:nn[:ss]]" -> "yyyy-mm-dd hh:nn:ss"; false when malformed.
bool FileDateToMemory(std::string_view s, std::string& out)
{
    std::size_t i = 0;
    int d, m, y, hh = 0, nn = 0, ss = 0;
    if (!ReadDigits(s, i, 2, d) || !Expect(s, i, '/') || !ReadDigits(s, i, 2, m) || !Expect(s, i, '/') ||
        !ReadDigits(s, i, 4, y))
        return false;
    if (i < s.size()) {
        if (!Expect(s, i, ' ') || !ReadDigits(s, i, 2, hh) || !Expect(s, i, ':') || !ReadDigits(s, i, 2, nn))
            return false;
        if (i < s.size() && (!Expect(s, i, ':') || !ReadDigits(s, i, 2, ss)))
            return false;
    }
    if (i != s.size() || m < 1 || m > 12 || d < 1 || d > 31 || hh > 23 || nn > 59 || ss > 59)
        return false;
    out.clear();
    AppendDigits(out, y, 4), out += '-', AppendDigits(out, m, 2), out += '-', AppendDigits(out, d, 2);
    out += ' ';
    AppendDigits(out, hh, 2), out += ':', AppendDigits(out, nn, 2), out += ':', AppendDigits(out, ss, 2);
    return true;
}

// "yyyy-mm-dd hh:nn:ss" -> "dd/mm/yyyy hh:nn:ss"; empty for anything else, so
// that a stray value never makes the file unreadable.
std::string MemoryDateToFile(std::string_view s)
{
    std::size_t i = 0;
    int y, m, d, hh, nn, ss;
    if (!ReadDigits(s, i, 4, y) || !Expect(s, i, '-') || !ReadDigits(s, i, 2, m) || !Expect(s, i, '-') ||
        !ReadDigits(s, i, 2, d) || !Expect(s, i, ' ') || !ReadDigits(s, i, 2, hh) || !Expect(s, i, ':') ||
        !ReadDigits(s, i, 2, nn) || !Expect(s, i, ':') || !ReadDigits(s, i, 2, ss) || i != s.size())
        return {};
    std::string out;
    AppendDigits(out, d, 2), out += '/', AppendDigits(out, m, 2), out += '/', AppendDigits(out, y, 4);
    out += ' ';
    AppendDigits(out, hh, 2), out += ':', AppendDigits(out, nn, 2), out += ':', AppendDigits(out, ss, 2);
    return out;
}

// ---- reading ------------------------------------------------------------------

[[noreturn]] void Fail(const std::string& reason, int line)
{
    throw EDictionaryError(reason, line);
}

TFieldType FieldTypeOf(std::string_view typeName, bool& known)
{
    known = true;
    for (const char* t : {"String", "WideString", "FixedChar", "FixedWideChar", "Memo", "WideMemo", "FmtMemo",
                          "Guid"})
        if (SameText(typeName, t))
            return TFieldType::Text;
    if (SameText(typeName, "Boolean"))
        return TFieldType::Boolean;
    if (SameText(typeName, "DateTime") || SameText(typeName, "TimeStamp"))
        return TFieldType::DateTime;
    for (const char* t : {"SmallInt", "Integer", "Word", "LargeInt", "AutoInc", "Float", "Currency", "BCD",
                          "FMTBcd", "Date", "Time", "Bytes", "VarBytes", "Blob", "Graphic"})
        if (SameText(typeName, t))
            return TFieldType::Verbatim;
    known = false;
    return TFieldType::Verbatim;
}

TFieldDef ParseFieldDef(const std::string& raw, int lineNo)
{
    const std::string line = Windows1252ToUtf8(raw);
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos || eq == 0)
        Fail("column definition without a name: " + line, lineNo);
    TFieldDef def;
    def.Name = line.substr(0, eq);
    def.Definition = line.substr(eq + 1);
    def.TypeName = def.Definition.substr(0, def.Definition.find(','));
    bool known = false;
    def.Type = FieldTypeOf(def.TypeName, known);
    if (!known)
        Fail("unknown column type " + def.TypeName + " of " + def.Name, lineNo);
    return def;
}

// The record delimiter leaves one empty field after the last value.
void DropRecordDelimiter(std::vector<std::string>& fields, std::size_t expected)
{
    if (fields.size() > expected && fields.back().empty())
        fields.pop_back();
}

std::string ValueFromFile(const TFieldDef& def, const std::string& raw, int lineNo)
{
    switch (def.Type) {
    case TFieldType::Boolean:
        if (raw.empty() || SameText(raw, "True") || SameText(raw, "False"))
            return raw.empty() ? raw : (SameText(raw, "True") ? "True" : "False");
        Fail("column " + def.Name + " holds " + Windows1252ToUtf8(raw) + " instead of True or False", lineNo);
    case TFieldType::DateTime: {
        std::string out;
        if (raw.empty() || FileDateToMemory(raw, out))
            return out;
        Fail("column " + def.Name + " holds " + Windows1252ToUtf8(raw) + " instead of a date", lineNo);
    }
    default:
        return DecodeFileText(raw);
    }
}

class TDictionaryReader {
public:
    explicit TDictionaryReader(std::string_view bytes) : Reader(bytes) {}

    TDictionary Read()
    {
        std::vector<TFieldDef> fields;
        std::vector<std::string> indexDefs;
        ReadDefinitions(fields, indexDefs);
        TDictionary dictionary(std::move(fields));
        dictionary.IndexDefinitions() = std::move(indexDefs);
        if (dictionary.IdentField() < 0)
            Fail("the table has no ident column", Reader.Line());
        ReadRecords(dictionary);
        return dictionary;
    }

private:
    bool NextLine()
    {
        try {
            return Reader.Next(Fields);
        } catch (const ECommaTextError& e) {
            Fail(e.Reason(), e.Line());
        }
    }

    bool Is(const char* magic) const { return Fields.size() == 1 && Fields[0] == magic; }

    void ReadDefinitions(std::vector<TFieldDef>& fields, std::vector<std::string>& indexDefs)
    {
        if (!NextLine())
            Fail("the file is empty", 0);
        if (!Fields.empty() && Fields[0] == kVersionMagic && !NextLine())
            Fail("the table definition is missing", Reader.Line());
        if (!Is(kTableStart))
            Fail("the table definition is missing", Reader.Line());
        bool inIndex = false;
        for (;;) {
            if (!NextLine())
                Fail("the table definition is not closed", Reader.Line());
            if (Is(kTableEnd))
                break;
            if (Is(kIndexStart) || Is(kIndexEnd)) {
                inIndex = Is(kIndexStart);
                continue;
            }
            if (Fields.size() != 1)
                Fail("a definition line holds more than one field", Reader.Line());
            if (inIndex)
                indexDefs.push_back(Windows1252ToUtf8(Fields[0]));
            else
                fields.push_back(ParseFieldDef(Fields[0], Reader.Line()));
        }
        if (fields.empty())
            Fail("the table has no columns", Reader.Line());
    }

    void ReadRecords(TDictionary& dictionary)
    {
        const std::size_t n = dictionary.Fields().size();
        if (!NextLine())
            return;  // no column labels and no records: an empty dictionary
        DropRecordDelimiter(Fields, n);
        if (Fields.size() != n)
            Fail("the column labels do not match the columns", Reader.Line());
        while (NextLine()) {
            DropRecordDelimiter(Fields, n);
            if (Fields.size() != n)
                Fail("a record has " + IntToText(static_cast<long long>(Fields.size())) + " fields instead of " +
                         IntToText(static_cast<long long>(n)),
                     Reader.Line());
            TDictRecord& record = dictionary.Append();
            for (std::size_t i = 0; i < n; ++i)
                dictionary.SetValue(record, static_cast<int>(i),
                                    ValueFromFile(dictionary.Fields()[i], Fields[i], Reader.Line()));
        }
    }

    TCommaReader Reader;
    std::vector<std::string> Fields;
};

// ---- writing ------------------------------------------------------------------

std::string ValueToFile(const TFieldDef& def, const std::string& value)
{
    switch (def.Type) {
    case TFieldType::Boolean:
        return value.empty() ? value : (SameText(value, "True") ? "True" : "False");
    case TFieldType::DateTime:
        return MemoryDateToFile(value);
    default:
        return EncodeFileText(value);
    }
}

void WriteLine(std::string& out, std::string_view quotedFields)
{
    out += quotedFields;
    out += "\r\n";
}

} // namespace

EDictionaryError::EDictionaryError(std::string reason, int line)
    : std::runtime_error("dico not loaded"), Why(std::move(reason)), LineNo(line)
{
}

std::string EncodeFileText(std::string_view text)
{
    if (!NeedsWork(text, false))
        return std::string(text);
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        switch (c) {
        case '%': out += "%%"; ++i; continue;
        case '\r': out += "%c"; ++i; continue;
        case '\n': out += "%n"; ++i; continue;
        case '\0': out += "%0"; ++i; continue;
        default: break;
        }
        if (static_cast<unsigned char>(c) < 0x80) {
            out += c;
            ++i;
            continue;
        }
        // A byte that starts no UTF-8 sequence is taken as a Latin-1 character.
        char32_t cp = 0;
        NextCodePoint(text, i, cp);
        const std::string ch = CodePointToUtf8(cp);
        const int narrow = Windows1252Byte(cp, ch);
        if (narrow >= 0) {
            out += static_cast<char>(narrow);
        } else {
            out += "%u";
            AppendHex(out, cp);
            out += ';';
        }
    }
    return out;
}

namespace {

// "%u" + 1 to 6 hex digits + ";" at stored[i]: the code point, or false.
bool ReadCodePointEscape(std::string_view stored, std::size_t i, char32_t& cp, std::size_t& end)
{
    // The ";" can only be among the 7 characters after "%u" (at most 6 digits before it):
    // looking further would make a long field of "%u%u..." cost its length squared.
    const std::size_t from = std::min(i + 2, stored.size());
    const std::size_t semi = stored.substr(from, 7).find(';');
    const std::size_t len = semi == std::string_view::npos ? 0 : semi;
    if (len < 1 || len > 6)
        return false;
    cp = 0;
    for (char h : stored.substr(i + 2, len)) {
        const int v = h >= '0' && h <= '9' ? h - '0'
                    : h >= 'A' && h <= 'F' ? h - 'A' + 10
                    : h >= 'a' && h <= 'f' ? h - 'a' + 10
                                           : -1;
        if (v < 0)
            return false;
        cp = cp * 16 + static_cast<char32_t>(v);
    }
    end = from + semi;
    return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
}

void AppendFromCodePage(std::string& out, std::string_view run)
{
    for (char c : run)
        if (static_cast<unsigned char>(c) >= 0x80) {
            out += Windows1252ToUtf8(run);
            return;
        }
    out += run;
}

} // namespace

std::string DecodeFileText(std::string_view stored)
{
    if (!NeedsWork(stored, true))
        return std::string(stored);
    std::string out;
    out.reserve(stored.size() + stored.size() / 8);
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const std::size_t pct = std::min(stored.find('%', i), stored.size());
        AppendFromCodePage(out, stored.substr(i, pct - i));
        i = pct;
        if (i >= stored.size())
            break;
        const char e = i + 1 < stored.size() ? stored[i + 1] : ' ';
        char32_t cp = 0;
        std::size_t end = 0;
        if (e == '%' || e == 'c' || e == 'n' || e == '0') {
            out.push_back(e == '%' ? '%' : e == 'c' ? '\r' : e == 'n' ? '\n' : '\0');
            ++i;
        } else if (e == 'u' && ReadCodePointEscape(stored, i, cp, end)) {
            out += CodePointToUtf8(cp);
            i = end;
        } else {
            out.push_back('%');  // not an escape: a hand-written percent sign
        }
    }
    return out;
}

TDictionary ReadDictionary(std::string_view bytes)
{
    return TDictionaryReader(bytes).Read();
}

std::string WriteDictionary(const TDictionary& dictionary)
{
    const auto& fields = dictionary.Fields();
    std::string out;
    WriteLine(out, QuoteField(kVersionMagic) + "," + QuoteField("251"));
    WriteLine(out, QuoteField(kTableStart));
    for (const auto& f : fields)
        WriteLine(out, QuoteField(Utf8ToWindows1252(f.Name + "=" + f.Definition)));
    WriteLine(out, QuoteField(kIndexStart));
    for (const auto& ix : dictionary.IndexDefinitions())
        WriteLine(out, QuoteField(Utf8ToWindows1252(ix)));
    WriteLine(out, QuoteField(kIndexEnd));
    WriteLine(out, QuoteField(kTableEnd));
    std::string line;
    for (const auto& f : fields)
        line += QuoteField(Utf8ToWindows1252(f.Name)) + ",";
    WriteLine(out, line);
    for (std::size_t r = 0; r < dictionary.RecordCount(); ++r) {
        const TDictRecord& record = dictionary.Record(r);
        line.clear();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const std::string v = ValueToFile(fields[i], record.Value(static_cast<int>(i)));
            if (!v.empty())
                line += QuoteField(v);
            line += ',';
        }
        WriteLine(out, line);
    }
    return out;
}

TDictionary LoadDictionary(const std::string& path)
{
    return ReadDictionary(ReadFileBytes(path));
}

void SaveDictionaryFile(const TDictionary& dictionary, const std::string& path)
{
    SaveWithBackup(path, WriteDictionary(dictionary), ".old", 1);
}

bool SaveDictionaryIfAllowed(const TDictionary& dictionary, const std::string& path, bool developerMode) noexcept
{
    if (!developerMode)
        return false;
    try {
        if (FileExists(path) && !IsWritable(path, false))
            return false;  // a read-only dictionary is the maintainer's way of freezing it
        SaveDictionaryFile(dictionary, path);
        return true;
    } catch (...) {
        return false;  // saving is a convenience for translators; it never stops the program
    }
}

} // namespace kivo

namespace kivo {
namespace {

std::vector<std::string> RecordValues(const TDictionary& dictionary, const TDictRecord& record)
{
    std::vector<std::string> values;
    for (std::size_t i = 0; i < dictionary.Fields().size(); ++i)
        values.push_back(record.Value(static_cast<int>(i)));
    return values;
}

std::string KeyOf(const TDictionary& dictionary, const TDictRecord& record)
{
    return LowerCase(record.Value(dictionary.IdentField()));
}

bool SameColumns(const TDictionary& a, const TDictionary& b)
{
    if (a.Fields().size() != b.Fields().size())
        return false;
    for (std::size_t i = 0; i < a.Fields().size(); ++i)
        if (!SameText(a.Fields()[i].Name, b.Fields()[i].Name))
            return false;
    return true;
}

// Takes the file's records into the dictionary (see SaveDictionaryMerging); answers the
// keys whose change here gives way to the file's.
std::vector<std::string> MergeFileRecords(TDictionary& dictionary, const TDictionary& file, const TDictionaryFileBase& base)
{
    std::vector<std::string> notSaved;
    const auto setAll = [&dictionary](TDictRecord& record, const std::vector<std::string>& values) {
        for (std::size_t i = 0; i < values.size(); ++i)
            dictionary.SetValue(record, static_cast<int>(i), values[i]);
    };
    std::unordered_map<std::string, bool> inFile;
    for (std::size_t r = 0; r < file.RecordCount(); ++r) {
        const TDictRecord& theirs = file.Record(r);
        const std::string key = KeyOf(file, theirs);
        inFile[key] = true;
        const std::vector<std::string> theirValues = RecordValues(file, theirs);
        const auto known = base.Records.find(key);
        TDictRecord* ours = dictionary.Find(key);
        if (ours == nullptr) {
            // Deleted here: stays deleted unless the other program changed it meanwhile.
            if (known == base.Records.end() || known->second != theirValues) {
                if (known != base.Records.end())
                    notSaved.push_back(theirs.Value(file.IdentField()));
                setAll(dictionary.Append(), theirValues);
            }
            continue;
        }
        const std::vector<std::string> ourValues = RecordValues(dictionary, *ours);
        if (ourValues == theirValues || (known != base.Records.end() && known->second == theirValues))
            continue; // the same, or changed here only
        if (known == base.Records.end() || known->second != ourValues)
            notSaved.push_back(ours->Value(dictionary.IdentField())); // changed on both sides
        setAll(*ours, theirValues);
    }
    // Records the file no longer holds: deleted there, unless added or changed here.
    std::vector<const TDictRecord*> gone;
    for (std::size_t r = 0; r < dictionary.RecordCount(); ++r) {
        const TDictRecord& ours = dictionary.Record(r);
        const std::string key = KeyOf(dictionary, ours);
        const auto known = base.Records.find(key);
        if (!inFile.contains(key) && known != base.Records.end() && known->second == RecordValues(dictionary, ours))
            gone.push_back(&ours);
    }
    for (const TDictRecord* record : gone)
        dictionary.Delete(*record);
    return notSaved;
}

} // namespace

TDictionaryFileBase DictionaryFileBase(const TDictionary& dictionary, const std::string& path)
{
    TDictionaryFileBase base;
    base.Stamp = FileStampOf(path);
    for (std::size_t r = 0; r < dictionary.RecordCount(); ++r)
        base.Records[KeyOf(dictionary, dictionary.Record(r))] = RecordValues(dictionary, dictionary.Record(r));
    return base;
}

std::vector<std::string> SaveDictionaryMerging(TDictionary& dictionary, TDictionaryFileBase& base, const std::string& path)
{
    const TFileLock lock(path);
    std::vector<std::string> notSaved;
    if (FileStampOf(path) != base.Stamp && FileExists(path)) {
        try {
            const TDictionary file = LoadDictionary(path);
            if (SameColumns(file, dictionary) && dictionary.IdentField() >= 0)
                notSaved = MergeFileRecords(dictionary, file, base);
        } catch (const EDictionaryError&) {
            // Not a dictionary any more: it is overwritten, and kept as the backup.
        }
    }
    SaveDictionaryFile(dictionary, path);
    base = DictionaryFileBase(dictionary, path);
    return notSaved;
}

} // namespace kivo
