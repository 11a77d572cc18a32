#pragma once
// The two climate file formats at the byte level.
//
// ".CLM": an INI text, one section per climate. The files of the older program are
// Windows-1252 ("Référence", the reference separator byte 0xA6); files written with
// other tools may be UTF-8. Reading takes a file that is valid UTF-8 as UTF-8 and
// any other as Windows-1252; writing uses Windows-1252 whenever every character fits
// (the classic form) and UTF-8 otherwise, so no name is ever lost.
//
// ".MET": binary, little-endian. A 128-byte header ("MET", the version "001", the
// length of the string block as a 32-bit integer, an encrypted flag byte, 117 unused
// bytes), then the body: a string block (lines; line n is string n) followed by
// records of 1179 bytes (short strings for Id, name and abbreviation, string numbers
// for the texts, 80-bit extended numbers for position and data). An encrypted body
// is the AES stream of DecryptStream under the climate-file key below.
#include "climates/Meteo.h"
#include "helpers/IniFile.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

// ---- .CLM ----

// The INI section and key of the file version (2 for the current form, 1 when absent).
inline constexpr const char* kClmVersionSection = "*version*";
inline constexpr const char* kClmVersionKey = "version";

// Texts of both formats in UTF-8: bytes that are valid UTF-8 as they are, any
// other as Windows-1252. Never throws.
std::string ClimateBytesToText(std::string_view bytes);
// True when every character of the UTF-8 text has a Windows-1252 byte.
bool FitsWindows1252(std::string_view text);
// The bytes to write for a UTF-8 text: Windows-1252 when every character fits, else UTF-8.
std::string ClimateTextToBytes(std::string_view text);
// The INI content of a ".CLM" file (empty when the file does not exist), without a
// file name: write it with WriteClmFile. Throws EFileError when the file cannot be read.
TMemIniFileEx ReadClmFile(const std::string& path);
// Backups of a rewritten or retired ".CLM" file: path + ".old", then ".2.old" up to
// this generation, so that several changes in a row (two deletions) keep every copy.
inline constexpr int kClimateBackupGenerations = 10;
// Writes the INI content to the path atomically; with keepBackup the old file is kept
// in the backup rotation first (path + ".old" and its generations). Throws EFileError.
void WriteClmFile(const TMemIniFileEx& ini, const std::string& path, bool keepBackup);
// Retires a climate file to path + ".old" through the backup rotation: older copies move
// up a generation, none is deleted to make room. Throws EFileError.
void RetireClimateFile(const std::string& path);

// ---- .MET ----

// The text from which the key of encrypted climate files is made: exactly 46 ASCII
// characters, fixed for every ".MET" file this program reads or writes. Changing it
// makes every encrypted climate file shipped so far unreadable.
inline constexpr std::string_view kClimateKeyText = "Kivo climate files: monthly normals, layout 1.";
static_assert(kClimateKeyText.size() == 46, "the climate key text has 46 characters");
// The AES key text: the 16 raw bytes of the MD5 digest of kClimateKeyText.
std::string ClimateFileKey();

// Header and record sizes of the binary climate file.
inline constexpr std::size_t kMetHeaderSize = 128;
inline constexpr std::size_t kMetRecordSize = 1179;

// What a ".MET" file holds.
struct TMetContent {
    bool Encrypted = false;
    // The climates in file order (no owner, no file index; Editable = not encrypted).
    std::vector<std::unique_ptr<TMeteo>> Climates;
};
// Reads a ".MET" file. False for a missing file, a short header, a wrong signature
// or version, or a string block longer than the body. Throws EAesError / EStreamError
// when an encrypted body does not decrypt, EFileError when the file cannot be read.
bool ReadMetFile(const std::string& path, TMetContent& content);
// The same over the bytes of a file (false for bytes that are not a climate file).
bool ReadMetBytes(std::string_view bytes, TMetContent& content);
// The bytes of a ".MET" file holding the climates (texts longer than their record
// fields are cut at a character boundary; line breaks in texts become blanks).
std::string MetFileBytes(const std::vector<const TMeteo*>& climates, bool encrypted);
// Writes MetFileBytes to the path atomically. Throws EFileError.
void WriteMetFile(const std::string& path, const std::vector<const TMeteo*>& climates, bool encrypted);

} // namespace kivo
