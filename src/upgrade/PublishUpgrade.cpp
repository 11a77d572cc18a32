#include "upgrade/PublishUpgrade.h"

#include "upgrade/PackageSignature.h"
#include "upgrade/UpgradeCheck.h"
#include "upgrade/UpgradesXML.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace kivo {

std::string TPublishFile::EntryName() const
{
    std::string folder = DestinationRPath;
    std::replace(folder.begin(), folder.end(), '\\', '/');
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + (DestinationFilename.empty() ? fs::path(LocalFilePath).filename().string() : DestinationFilename);
}

std::string UpgradePackageName(const std::string& product, int major, int minor, int build, std::time_t newest)
{
    const std::string t = FormatUpgradeDate(newest);
    return product + "." + std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(build) + "." +
           t.substr(0, 8) + "." + t.substr(8, 6) + ".zip";
}

TPublishResult PublishUpgrade(const TPublishRequest& request, const std::function<void(const std::string&)>& log,
                              const TNotifyCompressNewFile& onEntry)
{
    auto say = [&](const std::string& s) {
        if (log)
            log(s);
    };
    say("start process");
    std::vector<TPublishFile> files = request.Files;
    std::sort(files.begin(), files.end(),
              [](const TPublishFile& a, const TPublishFile& b) { return a.LocalFilePath < b.LocalFilePath; });
    TZipFile zip;
    zip.OnCompressNewFile = [&](TZipFile& z, const TZipFileEntry& e) {
        say("compress: " + e.Name);
        if (onEntry)
            onEntry(z, e);
    };
    TPublishResult result;
    for (const TPublishFile& f : files) {
        struct stat st;
        if (::stat(f.LocalFilePath.c_str(), &st) == 0)
            result.Newest = std::max(result.Newest, st.st_mtime);
        const int i = zip.AddFile(f.LocalFilePath);
        if (i < 0)
            throw std::runtime_error("cannot read " + f.LocalFilePath);
        zip.SetEntryName(i, f.EntryName());
    }
    if (result.Newest == 0)
        result.Newest = std::time(nullptr);
    fs::create_directories(request.Folder);
    const std::string name =
        UpgradePackageName(request.ProductName, request.Major, request.Minor, request.Build, result.Newest);
    result.PackagePath = (fs::path(request.Folder) / name).string();
    zip.SaveArchive(result.PackagePath);
    TPackageClaim claim;
    claim.Product = request.ProductName;
    claim.Major = request.Major;
    claim.Minor = request.Minor;
    claim.Build = request.Build;
    claim.Name = name;
    WriteSignatureFile(result.PackagePath, request.PrivateKeyPem, claim);
    result.ListPath = (fs::path(request.Folder) / UpgradeListName(request.ProductName)).string();
    say("updating " + result.ListPath);
    TUpgradesXML list(result.ListPath);
    list.AddUpgrade(result.PackagePath, request.Major, request.Notes, request.Beta, result.Newest, request.MinBuild,
                    request.Build, request.Minor);
    if (!list.SaveToFile(result.ListPath))
        throw std::runtime_error("cannot write " + result.ListPath);
    say("process terminated");
    return result;
}

} // namespace kivo
