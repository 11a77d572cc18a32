#pragma once
// The dictionary file "dico.kbm": the dictionary table with its column and index
// definitions in a comma-separated text, Windows-1252 on disk, UTF-8 in memory.
// The byte layout is described at the reader (DictionaryFile.cpp).
#include "helpers/Files.h"
#include "translation/Dictionary.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kivo {

// The file name of the dictionary in the program folder.
inline constexpr const char* kDictionaryFileName = "dico.kbm";

// The dictionary file could not be read completely. what() is "dico not loaded";
// Reason() and Line() tell why and where (line 0 when no line is to blame).
class EDictionaryError : public std::runtime_error {
public:
    EDictionaryError(std::string reason, int line);
    const std::string& Reason() const { return Why; }
    int Line() const { return LineNo; }

private:
    std::string Why;
    int LineNo;
};

// The table held by the file's bytes. Throws EDictionaryError when they do not
// form a complete dictionary (no table definition, no `ident` column, a broken
// quote, a record with the wrong number of fields, a bad boolean or date).
TDictionary ReadDictionary(std::string_view bytes);
// The file's bytes for the table: every record, in table order.
std::string WriteDictionary(const TDictionary& dictionary);

// Reads the file; EFileError when it cannot be opened, EDictionaryError as above.
TDictionary LoadDictionary(const std::string& path);
// Rewrites the file safely: the old file is kept as path + ".old" and the new one
// is written to a temporary file and renamed into place. Throws EFileError.
void SaveDictionaryFile(const TDictionary& dictionary, const std::string& path);
// The program's saving rule: writes only in developer mode and only when the file
// is not read-only; every failure is swallowed. True when the file was written.
bool SaveDictionaryIfAllowed(const TDictionary& dictionary, const std::string& path, bool developerMode) noexcept;

// The dictionary file as this program read or last saved it: its stamp and each record's
// values by key (lower case), to see what another program (a second Kivo in developer
// mode, kivo-cli dict import) changed in it since.
struct TDictionaryFileBase {
    TFileStamp Stamp;
    std::unordered_map<std::string, std::vector<std::string>> Records;
};
// The base of a dictionary just read from, or saved to, the file at the path.
TDictionaryFileBase DictionaryFileBase(const TDictionary& dictionary, const std::string& path);
// Saves as SaveDictionaryFile, holding the file's lock. When the file is not the base's
// (another program saved it), its records are taken in by key first: a record added or
// changed only there comes in, one deleted only there goes, and a record changed on both
// sides keeps the file's version. Answers the keys whose change here was not saved; the
// base becomes the saved file's. Throws EFileError.
std::vector<std::string> SaveDictionaryMerging(TDictionary& dictionary, TDictionaryFileBase& base, const std::string& path);

// A UTF-8 text as the file stores it inside its quotes, in Windows-1252 bytes:
// "%" -> "%%", CR -> "%c", LF -> "%n", NUL -> "%0", and a character that
// Windows-1252 cannot hold -> "%u" + its code point in hex + ";". Bytes that are
// not UTF-8 are taken as Latin-1 characters.
std::string EncodeFileText(std::string_view text);
// The reverse, to UTF-8; a "%" not starting one of these escapes stays a "%". Never throws.
std::string DecodeFileText(std::string_view stored);

} // namespace kivo
