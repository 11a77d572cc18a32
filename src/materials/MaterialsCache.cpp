// The library cache "@@materials.cache": the catalogues of the issuers as they were
// last loaded, in the tagged value stream, so that a start without changes parses no
// XML. Layout:
//   0   4  "MACA"
//   4   4  "0002" (format version as text)
//   8  33  cache key: one length byte, then 32 characters (zero-padded)
//   41  4  32-bit integer 2, little-endian
//   45  -  stream: number of lines; per line the path, a Boolean telling whether a
//          file object follows, and if so its library class, its writable flag and
//          its cache form.
// The key is the MD5 (text mode 1) of ":" + file name in lower case + ":" + MD5 of the
// file for every catalogue in note order, so any changed byte makes the cache unusable.
//
// Hashing tens of megabytes at every start would cost as much as a good part of reading
// the cache, so the digests are kept next to it in "@@materials.stamps", each with the
// stamp of its file (size, modification and change times, inode, device): a file whose
// stamp is unchanged keeps its digest, any other is hashed again (the way version-control
// indexes avoid rehashing). A file changed in the same instant as its stamp was taken
// would look unchanged, so files written less than a few seconds before are not stamped.
#include "materials/MaterialList.h"

#include "helpers/Digests.h"
#include "helpers/Errors.h"
#include "helpers/Files.h"
#include "helpers/InOrder.h"
#include "helpers/Numbers.h"
#include "helpers/Text.h"
#include "materials/MatDBStream.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <unordered_map>

#include <sys/stat.h>

namespace kivo {

namespace {

constexpr std::string_view kMagic = "MACA";
constexpr std::string_view kVersion = "0002";
constexpr std::size_t kKeyOffset = 8;
constexpr std::size_t kKeyChars = 32;
constexpr std::size_t kMarkerOffset = kKeyOffset + 1 + kKeyChars; // 41
constexpr std::size_t kStreamOffset = kMarkerOffset + 4;          // 45
constexpr std::uint32_t kMarker = 2;

void RemoveQuietly(const std::string& path)
{
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

std::uint32_t ReadLE32(std::string_view bytes, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return v;
}

// The header of a cache file for the key; empty when the header does not fit it.
bool HeaderMatches(std::string_view bytes, const std::string& key)
{
    if (bytes.size() < kStreamOffset || bytes.substr(0, 4) != kMagic)
        return false;
    long long version = 0;
    if (!TryTextToInt(bytes.substr(4, 4), version) || version != 2)
        return false;
    const std::size_t length = static_cast<unsigned char>(bytes[kKeyOffset]);
    if (length > kKeyChars || bytes.substr(kKeyOffset + 1, length) != key)
        return false;
    return ReadLE32(bytes, kMarkerOffset) == kMarker;
}

// What identifies one state of a file without reading it.
struct TFileStamp {
    unsigned long long Size = 0, Inode = 0, Device = 0;
    long long ModifiedNs = 0, ChangedNs = 0;
    bool operator==(const TFileStamp&) const = default;
};

bool StampOf(const std::string& path, TFileStamp& stamp)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    stamp.Size = static_cast<unsigned long long>(st.st_size);
    stamp.Inode = static_cast<unsigned long long>(st.st_ino);
    stamp.Device = static_cast<unsigned long long>(st.st_dev);
    stamp.ModifiedNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    stamp.ChangedNs = static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
    return true;
}

struct TStampedDigest {
    TFileStamp Stamp;
    std::string Digest;
};

constexpr std::string_view kStampsHeader = "KIVO-STAMPS 1";

// The stamp file: a header line, then per file "digest size mtime ctime inode device path".
// Lines that do not read are ignored (their files are hashed again).
std::unordered_map<std::string, TStampedDigest> ReadStamps(const std::string& path)
{
    std::unordered_map<std::string, TStampedDigest> stamps;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    if (!std::getline(in, line) || line != kStampsHeader)
        return stamps;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        TStampedDigest d;
        TFileStamp& s = d.Stamp;
        if (!(fields >> d.Digest >> s.Size >> s.ModifiedNs >> s.ChangedNs >> s.Inode >> s.Device) || d.Digest.size() != 32
            || fields.get() != ' ')
            continue;
        std::string file;
        std::getline(fields, file);
        if (!file.empty())
            stamps[file] = std::move(d);
    }
    return stamps;
}

std::string StampsText(const std::vector<std::pair<std::string, TStampedDigest>>& stamps)
{
    std::string text(kStampsHeader);
    text += '\n';
    for (const auto& [file, d] : stamps) {
        const TFileStamp& s = d.Stamp;
        text += d.Digest + ' ' + std::to_string(s.Size) + ' ' + std::to_string(s.ModifiedNs) + ' ' +
                std::to_string(s.ChangedNs) + ' ' + std::to_string(s.Inode) + ' ' + std::to_string(s.Device) + ' ' +
                file + '\n';
    }
    return text;
}

// A stamp taken this close to a write of its file could miss a second write within the
// file system's time resolution. (A later write that sets the modification time back
// still changes the change time, which the stamp holds too.)
bool SettledLongEnough(const TFileStamp& s)
{
    constexpr long long kSettleNs = 3'000'000'000LL;
    const long long now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    return now - s.ModifiedNs > kSettleNs;
}

} // namespace

std::string TMaterialList::StampsPath() const
{
    return fCacheFolder.empty() ? std::string() : fCacheFolder + std::string(kStampsName);
}

std::string TMaterialList::CacheKey(const std::vector<TNote>& notes, std::size_t count) const
{
    const std::string stampsPath = StampsPath();
    const auto known = ReadStamps(stampsPath);
    std::vector<std::pair<std::string, TStampedDigest>> now;
    bool changed = false;
    std::string text;
    for (std::size_t i = 0; i < count && i < notes.size(); ++i) {
        const std::string& path = notes[i].Path;
        TStampedDigest d;
        if (StampOf(path, d.Stamp)) {
            const auto it = known.find(path);
            if (it != known.end() && it->second.Stamp == d.Stamp) {
                d.Digest = it->second.Digest;
            } else {
                d.Digest = MD5File(path, 1);
                changed = true;
            }
            if (SettledLongEnough(d.Stamp))
                now.emplace_back(path, d);
            else
                changed = true;
        } else if (FileExists(path)) {
            d.Digest = MD5File(path, 1);
        }
        text += ":" + LowerCase(ExtractFileName(path)) + ":" + d.Digest;
    }
    changed = changed || now.size() != known.size();
    if (changed && !fReadOnlyFiles) {
        try {
            if (DirectoryExists(fCacheFolder) || ForceDirectories(fCacheFolder))
                WriteFileAtomic(stampsPath, StampsText(now));
        } catch (const std::exception& e) {
            Log(std::string("  digest stamps not written: ") + e.what());
            RemoveQuietly(stampsPath);
        }
    }
    return MD5Text(text, 1);
}

bool TMaterialList::ReadCache(const std::string& key, const std::vector<TNote>& notes, std::size_t count)
{
    const std::string path = CachePath();
    if (!FileExists(path))
        return false;
    try {
        const TMappedFile file(path);
        const std::string_view bytes = file.Bytes();
        if (!HeaderMatches(bytes, key))
            throw EStreamError("library cache of another state");
        Progress(Manual("Loading", "Chargement") + ": " + Dict("fmMaterials_caption", "Materiaux") + " " +
                 Dict("FromCache", "depuis le cache") + ".");
        ReserveIndexes(bytes.size() / kCacheBytesPerMaterial, bytes.size() / kCacheBytesPerEntry);
        const std::string_view stream = bytes.substr(kStreamOffset);
        TValueReader r(stream);
        const int lines = r.ReadInteger();
        // One line per catalogue: a larger count is not a cache this program wrote.
        if (lines < 0 || static_cast<std::size_t>(lines) > count)
            throw EStreamError("library cache: bad line count");
        const auto n = static_cast<std::size_t>(lines);
        // The files' parts are read and their materials built side by side; the files
        // enter the library in the cache's order. Where a part ends is known only once the
        // part before has been passed over, so each worker first passes over its part
        // (quick) and hands its end on as the next part's start, then reads it.
        std::vector<std::promise<std::size_t>> starts(n);
        std::vector<std::future<std::size_t>> startOf;
        startOf.reserve(n);
        for (auto& p : starts)
            startOf.push_back(p.get_future());
        if (n > 0)
            starts[0].set_value(r.Position());
        struct TPart {
            std::string Path;
            std::unique_ptr<TMaterialsDB> Db;
            std::vector<std::vector<std::unique_ptr<TMaterial>>> Materials; // per entry, by index
        };
        ProduceInOrder(
            n,
            [&](std::size_t i) {
                TPart part;
                int cls = 0;
                bool hasFile = false;
                std::string_view own;
                try {
                    const std::size_t at = startOf[i].get();
                    TValueReader line(stream.substr(at));
                    part.Path = line.ReadString();
                    // A cache written for catalogues in another folder names files that are
                    // not these ones, even when their names and contents agree.
                    const auto last = notes.begin() + static_cast<std::ptrdiff_t>(count);
                    const auto note =
                        std::find_if(notes.begin(), last, [&](const TNote& nt) { return nt.Path == part.Path; });
                    if (note == last)
                        throw EStreamError("library cache: unknown file " + part.Path);
                    hasFile = line.ReadBoolean();
                    if (hasFile) {
                        cls = line.ReadInteger();
                        const bool writable = line.ReadBoolean();
                        // A file's class and writable flag follow from its issuer and the mode
                        // of this start: a cache that says otherwise was written in another
                        // mode (or is not ours), and must not make a shipped catalogue writable.
                        if (cls != CatalogueClass(note->IssuerId) || writable != fDeveloperMode)
                            throw EStreamError("library cache: file written in another mode");
                        const std::size_t begin = line.Position();
                        TMaterialsDB::SkipCache(line);
                        own = stream.substr(at + begin, line.Position() - begin);
                    }
                    if (i + 1 < n)
                        starts[i + 1].set_value(at + line.Position());
                } catch (...) {
                    if (i + 1 < n)
                        starts[i + 1].set_exception(std::current_exception());
                    throw;
                }
                if (!hasFile)
                    return part;
                part.Db = std::make_unique<TMaterialsDB>(this, fDeveloperMode, cls);
                TValueReader entries(own);
                part.Db->ReadCache(entries);
                if (!entries.AtEnd())
                    throw EStreamError("library cache: a file's part is longer than its entries");
                part.Materials.resize(static_cast<std::size_t>(part.Db->Count()));
                for (int k = 0; k < part.Db->Count(); ++k)
                    if (const auto* simple = dynamic_cast<const TSimpleMaterialDB*>(&part.Db->Entry(k)))
                        part.Materials[static_cast<std::size_t>(k)] = ComputeMaterials(*simple);
                return part;
            },
            [&](std::size_t, TPart part) {
                if (part.Db != nullptr)
                    Log("  load materialsDB cache file.");
                for (auto k = part.Materials.size(); k-- > 0;) // from the last entry to the first
                    for (auto& m : part.Materials[k])
                        AddMaterial(std::move(m));
                Register(std::move(part.Path), std::move(part.Db));
            });
        return true;
    } catch (const std::exception& e) {
        // Nothing but the cache has been registered yet: start again from nothing.
        Log(std::string("  materials cache not used: ") + e.what());
        Clear();
        RemoveQuietly(path);
        return false;
    }
}

void TMaterialList::WriteCache(const std::string& key) const
{
    const std::string path = CachePath();
    try {
        if (!DirectoryExists(fCacheFolder) && !ForceDirectories(fCacheFolder))
            return;
        RemoveQuietly(path);
        std::string bytes(kMagic);
        bytes += kVersion;
        bytes += static_cast<char>(std::min(key.size(), kKeyChars));
        std::string padded = key.substr(0, kKeyChars);
        padded.resize(kKeyChars, '\0');
        bytes += padded;
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>((kMarker >> (8 * i)) & 0xFF);
        TValueWriter w(bytes);
        w.WriteInteger(LibraryCount());
        for (const auto& line : fLibraries) {
            w.WriteString(line.Path);
            w.WriteBoolean(line.Db != nullptr);
            if (line.Db == nullptr)
                continue;
            w.WriteInteger(line.Db->LibraryClass());
            w.WriteBoolean(line.Db->Writable());
            line.Db->WriteCache(w);
        }
        WriteFileAtomic(path, bytes);
    } catch (const std::exception& e) {
        Log(std::string("  materials cache not written: ") + e.what());
        RemoveQuietly(path);
    }
}

} // namespace kivo
