#include "archive/Zip.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kivo {

namespace {

constexpr std::size_t kChunk = 32768;

std::string Normalized(std::string name)
{
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

void SplitName(TZipFileEntry& e)
{
    std::string n = e.Name;
    if (!n.empty() && n.back() == '/')
        n.pop_back();
    auto slash = n.rfind('/');
    e.Folder = slash == std::string::npos ? std::string() : n.substr(0, slash + 1);
    e.FileName = slash == std::string::npos ? n : n.substr(slash + 1);
}

std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A path that stays inside root (both canonical).
bool Inside(const fs::path& root, const fs::path& p)
{
    auto r = root.begin(), q = p.begin();
    for (; r != root.end(); ++r, ++q)
        if (q == p.end() || *r != *q)
            return false;
    return true;
}

struct TArchiveHandle {
    zip_t* Z = nullptr;
    ~TArchiveHandle()
    {
        if (Z)
            zip_discard(Z);
    }
};

// A file added to an archive: read at save time, with the entry's events.
struct TSourceContext {
    TZipFile* Archive = nullptr;
    const TZipFileEntry* Entry = nullptr;
    std::FILE* File = nullptr;
    std::uint64_t Read = 0;
    zip_error_t Error;
};

zip_int64_t SourceCallback(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd)
{
    auto* c = static_cast<TSourceContext*>(userdata);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        c->File = std::fopen(c->Entry->SourcePath.c_str(), "rb");
        if (!c->File) {
            zip_error_set(&c->Error, ZIP_ER_OPEN, errno);
            return -1;
        }
        c->Read = 0;
        if (c->Archive->OnCompressNewFile)
            c->Archive->OnCompressNewFile(*c->Archive, *c->Entry);
        return 0;
    case ZIP_SOURCE_READ: {
        std::size_t n = std::fread(data, 1, std::min<zip_uint64_t>(len, kChunk), c->File);
        if (n == 0 && std::ferror(c->File)) {
            zip_error_set(&c->Error, ZIP_ER_READ, errno);
            return -1;
        }
        c->Read += n;
        if (n > 0 && c->Archive->OnCompressing)
            c->Archive->OnCompressing(*c->Archive, *c->Entry, c->Read);
        return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
        if (c->File)
            std::fclose(c->File);
        c->File = nullptr;
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->valid = ZIP_STAT_MTIME;
        st->mtime = c->Entry->ModTime;
        return sizeof(*st);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&c->Error, data, len);
    case ZIP_SOURCE_FREE:
        if (c->File)
            std::fclose(c->File);
        zip_error_fini(&c->Error);
        delete c;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        zip_error_set(&c->Error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

std::string ZipErrorText(int code)
{
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    std::string text = zip_error_strerror(&e);
    zip_error_fini(&e);
    return text;
}

void SetModTime(const std::string& path, std::time_t t)
{
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = t;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

} // namespace

bool IsSafeEntryName(const std::string& raw)
{
    std::string name = Normalized(raw);
    if (name.empty() || name.front() == '/' || name.find('\0') != std::string::npos)
        return false;
    std::size_t start = 0;
    bool first = true;
    while (start <= name.size()) {
        auto end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        std::string part = name.substr(start, end - start);
        if (part == "..")
            return false;
        if (first && part.find(':') != std::string::npos)  // a drive ("C:")
            return false;
        first = false;
        start = end + 1;
    }
    return true;
}

TZipFile::~TZipFile() = default;

void TZipFile::Clear()
{
    Entries.clear();
    ArchiveName.clear();
    Comment.clear();
    StorePaths = false;
    ExtractWithPaths = true;
    OverwriteExisting = false;
}

const TZipFileEntry& TZipFile::Entry(int index) const
{
    if (index < 0 || index >= Count())
        throw EZipFile("List index out of bounds (" + std::to_string(index) + ")");
    return Entries[static_cast<std::size_t>(index)];
}

void TZipFile::OpenArchive(const std::string& fileName)
{
    Clear();
    int code = 0;
    TArchiveHandle a;
    a.Z = zip_open(fileName.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!a.Z)
        throw EZipFile("corrupted file: " + fileName + ": " + ZipErrorText(code));
    zip_int64_t n = zip_get_num_entries(a.Z, 0);
    if (n < 0 || static_cast<std::uint64_t>(n) > Limits.MaxEntries)
        throw EZipFile("too many entries in " + fileName + " (" + std::to_string(n) + ")");
    std::vector<TZipFileEntry> entries;
    entries.reserve(static_cast<std::size_t>(n));
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        if (zip_stat_index(a.Z, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS, &st) != 0)
            throw EZipFile("corrupted file: error while reading Central directory");
        TZipFileEntry e;
        e.Name = Normalized(st.name ? st.name : "");
        e.IsDirectory = !e.Name.empty() && e.Name.back() == '/';
        SplitName(e);
        e.Size = st.size;
        e.CompressedSize = st.comp_size;
        e.Crc32 = st.crc;
        e.ModTime = st.mtime;
        e.Method = st.comp_method;
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(a.Z, static_cast<zip_uint64_t>(i), 0, &opsys, &attributes) == 0 &&
            opsys == ZIP_OPSYS_UNIX) {
            mode_t mode = attributes >> 16;
            e.IsLink = S_ISLNK(mode);
            if (S_ISDIR(mode))
                e.IsDirectory = true;
        }
        zip_uint32_t clen = 0;
        if (const char* c = zip_file_get_comment(a.Z, static_cast<zip_uint64_t>(i), &clen, ZIP_FL_ENC_GUESS))
            e.Comment.assign(c, clen);
        entries.push_back(std::move(e));
    }
    int clen = 0;
    if (const char* c = zip_get_archive_comment(a.Z, &clen, ZIP_FL_ENC_GUESS))
        Comment.assign(c, static_cast<std::size_t>(clen));
    Entries = std::move(entries);
    ArchiveName = fileName;
}

int TZipFile::AddFile(const std::string& path)
{
    if (!ArchiveName.empty())
        throw EZipFile("You can not add file to a zip with this version");
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    auto status = fs::status(p, ec);
    if (ec)
        return -1;
    TZipFileEntry e;
    e.IsDirectory = fs::is_directory(status);
    if (!e.IsDirectory) {
        std::FILE* f = std::fopen(p.c_str(), "rb");
        if (!f)
            return -1;
        std::fclose(f);
        e.Size = fs::file_size(p, ec);
    }
    struct stat st;
    if (::stat(p.c_str(), &st) == 0)
        e.ModTime = st.st_mtime;
    e.SourcePath = p.string();
    e.Name = p.filename().string() + (e.IsDirectory ? "/" : "");
    SplitName(e);
    e.Folder = p.parent_path().string() + "/";
    if (StorePaths)
        e.Name = p.relative_path().string() + (e.IsDirectory ? "/" : "");
    Entries.push_back(std::move(e));
    return Count() - 1;
}

void TZipFile::SetEntryName(int index, const std::string& name)
{
    Entry(index);
    TZipFileEntry& e = Entries[static_cast<std::size_t>(index)];
    e.Name = Normalized(name);
    if (e.IsDirectory && (e.Name.empty() || e.Name.back() != '/'))
        e.Name += '/';
    SplitName(e);
}

void TZipFile::SaveArchive(const std::string& fileName)
{
    if (Entries.empty())
        throw EZipFile("No file to add in this zip");
    std::string temp = fileName + ".part";
    std::remove(temp.c_str());
    int code = 0;
    TArchiveHandle a;
    a.Z = zip_open(temp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!a.Z)
        throw EZipFile(fileName + ": " + ZipErrorText(code));
    for (const TZipFileEntry& e : Entries) {
        zip_int64_t index;
        if (e.IsDirectory) {
            std::string dir = e.Name;
            if (!dir.empty() && dir.back() == '/')
                dir.pop_back();
            index = zip_dir_add(a.Z, dir.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            auto* context = new TSourceContext{this, &e, nullptr, 0, {}};
            zip_error_init(&context->Error);
            zip_error_t error;
            zip_error_init(&error);
            zip_source_t* source = zip_source_function_create(SourceCallback, context, &error);
            if (!source) {
                zip_error_fini(&context->Error);
                delete context;
                throw ECompressionError("error in compression : " + std::string(zip_error_strerror(&error)));
            }
            index = zip_file_add(a.Z, e.Name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
            if (index < 0) {
                zip_source_free(source);
                throw EZipFile(e.Name + ": " + zip_strerror(a.Z));
            }
            zip_set_file_compression(a.Z, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9);
        }
        if (index < 0)
            throw EZipFile(e.Name + ": " + zip_strerror(a.Z));
        auto i = static_cast<zip_uint64_t>(index);
        struct stat st;
        mode_t mode = e.IsDirectory ? (S_IFDIR | 0755) : (S_IFREG | 0644);
        if (::stat(e.SourcePath.c_str(), &st) == 0)
            mode = st.st_mode;
        zip_file_set_external_attributes(a.Z, i, 0, ZIP_OPSYS_UNIX, static_cast<zip_uint32_t>(mode) << 16);
        zip_file_set_mtime(a.Z, i, e.ModTime, 0);
        if (!e.Comment.empty())
            zip_file_set_comment(a.Z, i, e.Comment.c_str(), static_cast<zip_uint16_t>(e.Comment.size()), ZIP_FL_ENC_UTF_8);
    }
    if (!Comment.empty())
        zip_set_archive_comment(a.Z, Comment.c_str(), static_cast<zip_uint16_t>(Comment.size()));
    if (zip_close(a.Z) != 0) {
        std::string text = zip_strerror(a.Z);
        std::remove(temp.c_str());
        throw ECompressionError("error in compression : " + text);
    }
    a.Z = nullptr;
    std::error_code ec;
    fs::rename(temp, fileName, ec);
    if (ec) {
        std::remove(temp.c_str());
        throw EZipFile(fileName + ": " + ec.message());
    }
    // Bound to the file: its entries are now those read back from it.
    TNotifyCompressNewFile keep1 = OnExtractingNewFile;
    bool paths = ExtractWithPaths, overwrite = OverwriteExisting, store = StorePaths;
    OpenArchive(fileName);
    OnExtractingNewFile = keep1;
    ExtractWithPaths = paths;
    OverwriteExisting = overwrite;
    StorePaths = store;
}

int TZipFile::FindEntry(const std::string& folder, const std::string& name) const
{
    std::string n = Lower(name), f = Lower(Normalized(folder));
    if (!f.empty() && f.back() != '/')
        f += '/';
    for (int i = 0; i < Count(); ++i) {
        const TZipFileEntry& e = Entries[static_cast<std::size_t>(i)];
        if (Lower(e.FileName) == n && (f.empty() || Lower(e.Folder) == f))
            return i;
    }
    return -1;
}

void TZipFile::CheckEntrySafe(const TZipFileEntry& e) const
{
    if (!IsSafeEntryName(e.Name))
        throw EZipFile("unsafe entry name refused: \"" + e.Name + "\" (absolute or leading outside the folder)");
    if (e.IsLink)
        throw EZipFile("symbolic link entry refused: \"" + e.Name + "\"");
    if (e.Size > Limits.MaxEntrySize)
        throw EZipFile("entry too large refused: \"" + e.Name + "\" (" + std::to_string(e.Size) + " bytes)");
}

void TZipFile::CheckSafe() const
{
    if (static_cast<std::uint64_t>(Entries.size()) > Limits.MaxEntries)
        throw EZipFile("too many entries (" + std::to_string(Entries.size()) + ")");
    std::uint64_t total = 0;
    for (const TZipFileEntry& e : Entries) {
        CheckEntrySafe(e);
        total += e.Size;
        if (total > Limits.MaxTotalSize)
            throw EZipFile("archive too large refused (more than " + std::to_string(Limits.MaxTotalSize) + " bytes)");
    }
}

void TZipFile::ExtractEntry(int index, const std::string& targetFolder)
{
    const TZipFileEntry& e = Entry(index);
    CheckEntrySafe(e);
    ExtractChecked(index, targetFolder, ExtractWithPaths);
}

void TZipFile::ExtractAll(const std::string& targetFolder)
{
    CheckSafe();
    for (int i = 0; i < Count(); ++i)
        ExtractChecked(i, targetFolder, true);
}

void TZipFile::ExtractChecked(int index, const std::string& targetFolder, bool withPaths)
{
    const TZipFileEntry& e = Entries[static_cast<std::size_t>(index)];
    if (e.Method != 0 && e.Method != 8) {
        if ((e.Method >= 1 && e.Method <= 7) || e.Method == 9 || e.Method == 10)
            throw EZipFile("ZIP file error: unable to decompress this algorythm (" + std::to_string(e.Method) + ")");
        throw EZipFile("ZIP file error: unknown compress algorythm");
    }
    std::error_code ec;
    fs::path root = fs::absolute(targetFolder.empty() ? fs::current_path() : fs::path(targetFolder), ec);
    fs::create_directories(root, ec);
    root = fs::canonical(root, ec);
    if (ec)
        throw EZipFile("Error while opening for write " + targetFolder + " : " + ec.message());
    fs::path relative = withPaths ? fs::path(e.Name) : fs::path(e.FileName);
    fs::path target = (root / relative).lexically_normal();
    fs::path parent = e.IsDirectory && withPaths ? target : target.parent_path();
    fs::create_directories(parent, ec);
    if (ec)
        throw EZipFile("Error while opening for write " + target.string() + " : " + ec.message());
    if (!Inside(root, fs::canonical(parent, ec)) || ec)
        throw EZipFile("entry leads outside the target folder, refused: \"" + e.Name + "\"");
    if (e.IsDirectory)
        return;

    int code = 0;
    TArchiveHandle a;
    a.Z = zip_open(ArchiveName.c_str(), ZIP_RDONLY, &code);
    if (!a.Z)
        throw EZipFile("Error while opening for read " + ArchiveName + " : " + ZipErrorText(code));
    zip_file_t* in = zip_fopen_index(a.Z, static_cast<zip_uint64_t>(index), 0);
    if (!in)
        throw EZipFile("Error while opening for read " + ArchiveName + " : " + zip_strerror(a.Z));
    std::string path = target.string();
    if (OverwriteExisting && fs::is_symlink(fs::symlink_status(target, ec)))
        fs::remove(target, ec);  // replace a link, never write through it
    int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (OverwriteExisting ? O_TRUNC : O_EXCL);
    if (OverwriteExisting)
        ::chmod(path.c_str(), 0644);
    int fd = ::open(path.c_str(), flags, 0600);
    if (fd < 0) {
        int err = errno;
        zip_fclose(in);
        throw EZipFile("Error while opening for write " + path + " : " + std::strerror(err));
    }
    auto fail = [&](const std::string& text, bool decompression) {
        ::close(fd);
        std::remove(path.c_str());
        if (decompression)
            throw EDecompressionError(text);
        throw EZipFile(text);
    };
    if (OnExtractingNewFile)
        OnExtractingNewFile(*this, e);
    std::vector<char> buffer(kChunk);
    std::uint64_t written = 0;
    for (;;) {
        zip_int64_t n = zip_fread(in, buffer.data(), buffer.size());
        if (n < 0) {
            zip_error_t* error = zip_file_get_error(in);
            bool crc = zip_error_code_zip(error) == ZIP_ER_CRC;
            std::string text = zip_file_strerror(in);
            zip_fclose(in);
            fail(crc ? "Data corrupted in " + e.Name : "error in decompression : " + text, true);
        }
        if (n == 0)
            break;
        written += static_cast<std::uint64_t>(n);
        if (written > e.Size) {  // more data than declared: a crafted entry
            zip_fclose(in);
            fail("decompression error in file " + e.Name + ": more data than its declared size", true);
        }
        const char* p = buffer.data();
        for (zip_int64_t left = n; left > 0;) {
            ssize_t w = ::write(fd, p, static_cast<std::size_t>(left));
            if (w < 0) {
                int err = errno;
                zip_fclose(in);
                fail("Error while writing " + path + " : " + std::strerror(err), false);
            }
            left -= w;
            p += w;
        }
        if (OnExtracting)
            OnExtracting(*this, e, written);
    }
    zip_fclose(in);
    if (written != e.Size)
        fail("decompression error in file " + e.Name, true);
    if (::close(fd) != 0) {
        std::remove(path.c_str());
        throw EZipFile("Error while writing " + path + " : " + std::strerror(errno));
    }
    // Permissions as stored (the executable bit of programs), never set-id bits.
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    mode_t mode = 0644;
    if (zip_file_get_external_attributes(a.Z, static_cast<zip_uint64_t>(index), 0, &opsys, &attributes) == 0 &&
        opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & 0777) != 0)
        mode = ((attributes >> 16) & 0755) | 0600;
    ::chmod(path.c_str(), mode);
    SetModTime(path, e.ModTime);
}

// ---- the component -------------------------------------------------------------

TKovrZip::TKovrZip() : Zip(std::make_unique<TZipFile>()) {}

TKovrZip::~TKovrZip()
{
    Wait();
}

void TKovrZip::NewArchive()
{
    Wait();
    Zip = std::make_unique<TZipFile>();
}

bool TKovrZip::Saving() const
{
    return Worker && Worker->Running();
}

void TKovrZip::Wait()
{
    if (Worker) {
        Worker->Join();
        Worker.reset();
    }
}

void TKovrZip::ExtractEntry(int index, const std::string& targetFolder)
{
    Zip->OverwriteExisting = OverwriteExisting;
    Zip->OnExtractingNewFile = OnExtractingNewFile;
    Zip->OnExtracting = OnExtracting;
    Zip->ExtractEntry(index, targetFolder);
}

void TKovrZip::ExtractAll(const std::string& targetFolder)
{
    Zip->OverwriteExisting = OverwriteExisting;
    Zip->OnExtractingNewFile = OnExtractingNewFile;
    Zip->OnExtracting = OnExtracting;
    Zip->ExtractAll(targetFolder);
}

void TKovrZip::SaveArchive(const std::string& fileName)
{
    Wait();
    if (!MultiThreaded) {
        auto keepNew = Zip->OnCompressNewFile;
        auto keepProgress = Zip->OnCompressing;
        Zip->OnCompressNewFile = OnCompressNewFile;
        Zip->OnCompressing = OnCompressing;
        try {
            Zip->SaveArchive(fileName);
        } catch (...) {
            Zip->OnCompressNewFile = keepNew;
            Zip->OnCompressing = keepProgress;
            throw;
        }
        Zip->OnCompressNewFile = keepNew;
        Zip->OnCompressing = keepProgress;
        if (OnSaveAsDone)
            OnSaveAsDone("");
        return;
    }
    Worker = std::make_unique<TThZipSaveAs>(*this, fileName);
}

TThZipSaveAs::TThZipSaveAs(TKovrZip& owner, std::string fileName)
{
    Thread = std::thread([this, &owner, fileName] {
        TZipFile& zip = owner.Archive();
        auto dispatch = [&owner](std::function<void()> call) {
            if (owner.Dispatch)
                owner.Dispatch(std::move(call));
            else
                call();
        };
        auto keepNew = zip.OnCompressNewFile;
        auto keepProgress = zip.OnCompressing;
        if (owner.OnCompressNewFile)
            zip.OnCompressNewFile = [&](TZipFile& z, const TZipFileEntry& e) {
                dispatch([&] { owner.OnCompressNewFile(z, e); });
            };
        if (owner.OnCompressing)
            zip.OnCompressing = [&](TZipFile& z, const TZipFileEntry& e, std::uint64_t bytes) {
                dispatch([&] { owner.OnCompressing(z, e, bytes); });
            };
        std::string error;
        try {
            zip.SaveArchive(fileName);
        } catch (const std::exception& ex) {
            error = ex.what();
        }
        zip.OnCompressNewFile = keepNew;
        zip.OnCompressing = keepProgress;
        if (owner.OnSaveAsDone)
            dispatch([&] { owner.OnSaveAsDone(error); });
        Done = true;
    });
}

TThZipSaveAs::~TThZipSaveAs()
{
    Join();
}

void TThZipSaveAs::Join()
{
    if (Thread.joinable())
        Thread.join();
}

} // namespace kivo
