#include "climates/ClimateFiles.h"

#include "helpers/Digests.h"
#include "helpers/Errors.h"
#include "helpers/Files.h"
#include "helpers/Numbers.h"
#include "helpers/Text.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <sstream>

namespace kivo {

// ---- texts ----

std::string ClimateBytesToText(std::string_view bytes)
{
    return IsValidUtf8(bytes) ? std::string(bytes) : Windows1252ToUtf8(bytes);
}

bool FitsWindows1252(std::string_view text)
{
    return IsValidUtf8(text) && Windows1252ToUtf8(Utf8ToWindows1252(text)) == text;
}

std::string ClimateTextToBytes(std::string_view text)
{
    return FitsWindows1252(text) ? Utf8ToWindows1252(text) : std::string(text);
}

// ---- .CLM ----

TMemIniFileEx ReadClmFile(const std::string& path)
{
    TMemIniFileEx ini("");
    if (FileExists(path))
        ini.SetText(ClimateBytesToText(ReadFileBytes(path)));
    return ini;
}

void WriteClmFile(const TMemIniFileEx& ini, const std::string& path, bool keepBackup)
{
    const std::string bytes = ClimateTextToBytes(ini.GetText());
    if (keepBackup)
        SaveWithBackup(path, bytes, ".old", kClimateBackupGenerations);
    else
        WriteFileAtomic(path, bytes);
}

void RetireClimateFile(const std::string& path)
{
    std::string backup;
    SetAside(path, ".old", 0, backup, kClimateBackupGenerations);
}

// ---- .MET ----

std::string ClimateFileKey() { return MD5Text(kClimateKeyText, 0); }

namespace {

// Record layout: offsets of the fields in a 1179-byte record.
constexpr std::size_t kIdAt = 0, kIdSize = 36;
constexpr std::size_t kNameAt = 37, kNameSize = 80;
constexpr std::size_t kAbvAt = 118, kAbvSize = 6;
constexpr std::size_t kStringNumbersAt = 125;  // reference, humidity ref., country, canton, region, situation
constexpr std::size_t kPositionAt = 149;       // latitude, longitude, altitude
constexpr std::size_t kTeMinAt = 179, kTeAvrAt = 189;
constexpr std::size_t kMonthlyAt = 199;        // Te, GH, GS, GE, GN, GW: 12 values each
constexpr std::size_t kHumTeMinAt = 919, kHumTeMin2At = 929, kHumTeMthAt = 939, kHumRelHumAt = 1059;
static_assert(kHumRelHumAt + 120 == kMetRecordSize);

std::int32_t ReadInt32(const unsigned char* p)
{
    return static_cast<std::int32_t>(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                                     std::uint32_t(p[3]) << 24);
}

void WriteInt32(std::string& out, std::size_t at, std::int32_t v)
{
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<char>((u >> (8 * i)) & 0xFF);
}

std::string ReadShortString(const unsigned char* p, std::size_t capacity)
{
    const std::size_t length = std::min<std::size_t>(p[0], capacity);
    return ClimateBytesToText(std::string_view(reinterpret_cast<const char*>(p + 1), length));
}

void ReadMonthly(const unsigned char* p, TMonthlyValues& out)
{
    for (std::size_t m = 1; m <= 12; ++m)
        out[m] = DecodeExtended(p + 10 * (m - 1));
}

// Lines of the string block; a final line break does not start another line.
std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = text.size();
        lines.emplace_back(text.substr(pos, end - pos));
        pos = end + (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

std::unique_ptr<TMeteo> ReadRecord(const unsigned char* r, const std::vector<std::string>& strings, bool encrypted)
{
    auto text = [&](std::size_t slot) {
        const std::int32_t n = ReadInt32(r + kStringNumbersAt + 4 * slot);
        return n >= 0 && static_cast<std::size_t>(n) < strings.size() ? strings[static_cast<std::size_t>(n)] : std::string();
    };
    auto climate = std::make_unique<TMeteo>();
    climate->Id = ReadShortString(r + kIdAt, kIdSize);
    climate->Name = ReadShortString(r + kNameAt, kNameSize);
    climate->Abbreviation = ReadShortString(r + kAbvAt, kAbvSize);
    climate->Editable = !encrypted;
    climate->Reference = ReferenceFromText(text(0));
    climate->HumidityReference = ReferenceFromText(text(1));
    climate->Country = text(2);
    climate->Canton = text(3);
    climate->ClimateRegion = text(4);
    climate->Situation = text(5);
    climate->Latitude = DecodeExtended(r + kPositionAt);
    climate->Longitude = DecodeExtended(r + kPositionAt + 10);
    climate->Altitude = DecodeExtended(r + kPositionAt + 20);
    TMeteoData& d = climate->Data;
    d.TeMin = DecodeExtended(r + kTeMinAt);
    d.TeAvr = DecodeExtended(r + kTeAvrAt);
    TMonthlyValues* monthly[6] = {&d.TeMth, &d.GH, &d.GS, &d.GE, &d.GN, &d.GW};
    for (std::size_t i = 0; i < 6; ++i)
        ReadMonthly(r + kMonthlyAt + 120 * i, *monthly[i]);
    d.HumTeMin = DecodeExtended(r + kHumTeMinAt);
    d.HumTeMin2 = DecodeExtended(r + kHumTeMin2At);
    ReadMonthly(r + kHumTeMthAt, d.HumTeMth);
    ReadMonthly(r + kHumRelHumAt, d.HumRelHum);
    return climate;
}

// Encodes the texts of one file consistently: Windows-1252 unless a text needs UTF-8.
class TMetWriter {
public:
    explicit TMetWriter(bool utf8) : Utf8(utf8) {}

    // The file bytes of a text cut to at most `capacity` bytes without splitting a character.
    std::string Bytes(std::string_view text, std::size_t capacity) const
    {
        std::string bytes = Utf8 ? std::string(text) : Utf8ToWindows1252(text);
        if (bytes.size() > capacity) {
            std::size_t cut = capacity;
            while (Utf8 && cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80)
                --cut;
            bytes.resize(cut);
        }
        return bytes;
    }

    // The string number of a text (-1, outside the block, for an empty text).
    std::int32_t StringNumber(const std::string& text)
    {
        std::string line = text;
        std::replace(line.begin(), line.end(), '\r', ' ');
        std::replace(line.begin(), line.end(), '\n', ' ');
        if (line.empty())
            return -1;
        const auto [it, inserted] = Numbers.emplace(line, static_cast<std::int32_t>(Numbers.size()));
        if (inserted)
            Block += Bytes(line, std::string::npos) + "\r\n";
        return it->second;
    }

    void ShortString(std::string& record, std::size_t at, std::string_view text, std::size_t capacity) const
    {
        const std::string bytes = Bytes(text, capacity);
        record[at] = static_cast<char>(bytes.size());
        std::copy(bytes.begin(), bytes.end(), record.begin() + static_cast<std::ptrdiff_t>(at + 1));
    }

    std::string Block;

private:
    bool Utf8;
    std::map<std::string, std::int32_t> Numbers;
};

void WriteExtended(std::string& record, std::size_t at, double x)
{
    EncodeExtended(x, reinterpret_cast<std::uint8_t*>(record.data() + at));
}

std::string RecordBytes(const TMeteo& c, TMetWriter& writer)
{
    std::string r(kMetRecordSize, '\0');
    writer.ShortString(r, kIdAt, c.Id, kIdSize);
    writer.ShortString(r, kNameAt, c.Name, kNameSize);
    writer.ShortString(r, kAbvAt, c.Abbreviation, kAbvSize);
    const std::string texts[6] = {ReferenceToText(c.Reference), ReferenceToText(c.HumidityReference), c.Country,
                                  c.Canton, c.ClimateRegion, c.Situation};
    for (std::size_t i = 0; i < 6; ++i)
        WriteInt32(r, kStringNumbersAt + 4 * i, writer.StringNumber(texts[i]));
    WriteExtended(r, kPositionAt, c.Latitude);
    WriteExtended(r, kPositionAt + 10, c.Longitude);
    WriteExtended(r, kPositionAt + 20, c.Altitude);
    const TMeteoData& d = c.Data;
    WriteExtended(r, kTeMinAt, d.TeMin);
    WriteExtended(r, kTeAvrAt, d.TeAvr);
    const TMonthlyValues* monthly[6] = {&d.TeMth, &d.GH, &d.GS, &d.GE, &d.GN, &d.GW};
    for (std::size_t i = 0; i < 6; ++i)
        for (std::size_t m = 1; m <= 12; ++m)
            WriteExtended(r, kMonthlyAt + 120 * i + 10 * (m - 1), (*monthly[i])[m]);
    WriteExtended(r, kHumTeMinAt, d.HumTeMin);
    WriteExtended(r, kHumTeMin2At, d.HumTeMin2);
    for (std::size_t m = 1; m <= 12; ++m) {
        WriteExtended(r, kHumTeMthAt + 10 * (m - 1), d.HumTeMth[m]);
        WriteExtended(r, kHumRelHumAt + 10 * (m - 1), d.HumRelHum[m]);
    }
    return r;
}

bool NeedsUtf8(const std::vector<const TMeteo*>& climates)
{
    for (const TMeteo* c : climates) {
        const std::string texts[] = {c->Id, c->Name, c->Abbreviation, ReferenceToText(c->Reference),
                                     ReferenceToText(c->HumidityReference), c->Country, c->Canton,
                                     c->ClimateRegion, c->Situation};
        for (const std::string& t : texts)
            if (!FitsWindows1252(t))
                return true;
    }
    return false;
}

} // namespace

bool ReadMetFile(const std::string& path, TMetContent& content)
{
    content = TMetContent{};
    return FileExists(path) && ReadMetBytes(ReadFileBytes(path), content);
}

bool ReadMetBytes(std::string_view bytes, TMetContent& content)
{
    content = TMetContent{};
    if (bytes.size() < kMetHeaderSize || bytes.compare(0, 3, "MET") != 0)
        return false;
    long long version = 0;
    if (!TryTextToInt(bytes.substr(3, 3), version) || version != 1)
        return false;
    const auto* header = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::int32_t blockLength = ReadInt32(header + 6);
    content.Encrypted = header[10] != 0;

    std::string body(bytes.substr(kMetHeaderSize));
    if (content.Encrypted) {
        std::istringstream source(body);
        std::ostringstream plain;
        DecryptStream(source, plain, ClimateFileKey());
        body = plain.str();
    }
    if (blockLength < 0 || static_cast<std::size_t>(blockLength) > body.size())
        return false;
    const std::vector<std::string> strings =
        SplitLines(ClimateBytesToText(std::string_view(body).substr(0, static_cast<std::size_t>(blockLength))));
    const auto* data = reinterpret_cast<const unsigned char*>(body.data());
    for (std::size_t at = static_cast<std::size_t>(blockLength); body.size() - at >= kMetRecordSize; at += kMetRecordSize)
        content.Climates.push_back(ReadRecord(data + at, strings, content.Encrypted));
    return true;
}

std::string MetFileBytes(const std::vector<const TMeteo*>& climates, bool encrypted)
{
    TMetWriter writer(NeedsUtf8(climates));
    std::string records;
    for (const TMeteo* c : climates)
        records += RecordBytes(*c, writer);
    const std::string body = writer.Block + records;

    std::string file(kMetHeaderSize, '\0');
    file.replace(0, 6, "MET001");
    WriteInt32(file, 6, static_cast<std::int32_t>(writer.Block.size()));
    file[10] = encrypted ? 1 : 0;
    if (!encrypted)
        return file + body;
    std::ostringstream cipher;
    EncryptStream(body, cipher, ClimateFileKey());
    return file + cipher.str();
}

void WriteMetFile(const std::string& path, const std::vector<const TMeteo*>& climates, bool encrypted)
{
    WriteFileAtomic(path, MetFileBytes(climates, encrypted));
}

} // namespace kivo
