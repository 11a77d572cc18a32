#pragma once
// The publishing tool's work (developer mode): build an upgrade package from the
// program's files, sign it with the maker's private key, and record it in the upgrade
// list of the publishing folder.
#include "archive/Zip.h"

#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace kivo {

struct TPublishFile {
    std::string LocalFilePath;
    std::string DestinationRPath;     // folder inside the package, "" or "mct/"
    std::string DestinationFilename;  // name inside the package; empty: the file's own name
    std::string EntryName() const;
};

struct TPublishRequest {
    std::string Folder;  // publishing folder
    std::string ProductName = "Kivo";
    int Major = 0, Minor = 0, Build = 0;
    int MinBuild = 0;
    bool Beta = false;
    std::vector<std::string> Notes;  // one per language
    std::vector<TPublishFile> Files;
    std::string PrivateKeyPem;  // the signing key (read from the file the developer points to)
};

struct TPublishResult {
    std::string PackagePath;
    std::string ListPath;
    std::time_t Newest = 0;
};

// product "." major "." minor "." build "." newest time as "yyyymmdd.hhnnss" ".zip".
std::string UpgradePackageName(const std::string& product, int major, int minor, int build, std::time_t newest);

// Builds, signs and records the package; the list is saved only once the package and
// its signature are written. Throws std::runtime_error (or EZipFile) with the reason.
// Each entry goes to onEntry as it is compressed; log receives the steps.
TPublishResult PublishUpgrade(const TPublishRequest& request, const std::function<void(const std::string&)>& log,
                              const TNotifyCompressNewFile& onEntry = {});

} // namespace kivo
