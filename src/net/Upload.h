#pragma once
// Copying packages to the maker's server for the publishing tool, through libcurl:
// SFTP ("sftp://host/folder/") or FTP over TLS ("ftps://host/folder/", or "ftp://" with
// TLS required). FTP without TLS sends the password in clear: it is refused unless the
// developer insists (AllowPlainFtp), and the window warns first.
//
// The password never stands in an address that is logged or saved: RedactAddress
// removes it, SplitCredentials takes it out of an address typed with it.
#include <cstdint>
#include <functional>
#include <string>

namespace kivo {

struct TUploadTarget {
    std::string Address;  // folder address, without user name or password
    std::string User;
    std::string Password;
    bool AllowPlainFtp = false;
};

struct TUploadResult {
    bool Ok = false;
    std::string Message;
};

using TUploadProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// "scheme://user:password@host/path" -> address without them, and the two.
TUploadTarget SplitCredentials(const std::string& address);
// The address with any password replaced by "***".
std::string RedactAddress(const std::string& address);
// True when the address would send the password in clear (plain FTP or HTTP).
bool IsPlainTransfer(const std::string& address);

TUploadResult UploadFile(const TUploadTarget& target, const std::string& localFile, const TUploadProgress& progress = {});
TUploadResult DeleteRemoteFile(const TUploadTarget& target, const std::string& name);

} // namespace kivo
