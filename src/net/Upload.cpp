/*
 * Uploads a local file to, or deletes a file from, a remote folder with libcurl over sftp, ftps,
 * ftp or file addresses. Open is the shared gate: it refuses other schemes, and plain ftp unless
 * the target allows it, then creates an easy handle with credentials and common options.
 * SplitCredentials moves the user and password out of an address into the target, and
 * RedactAddress uses it to mask the password in messages.
 */
#include "net/Upload.h"

#include <curl/curl.h>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace kivo {

namespace {

std::string Scheme(const std::string& address)
{
    // The scheme is the lowercased text before the first "://"; with no separator it is empty,
    // which Open refuses.
    const auto colon = address.find("://");
    std::string s = colon == std::string::npos ? std::string() : address.substr(0, colon);
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Folder(const std::string& address)
{
    // Adds a trailing slash so a file name can be appended; an empty address stays empty.
    return address.empty() || address.back() == '/' ? address : address + "/";
}

using Curl = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

Curl Open(const TUploadTarget& target, std::string& refusal)
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const std::string scheme = Scheme(target.Address);
    if (scheme != "sftp" && scheme != "ftps" && scheme != "ftp" && scheme != "file") {
        refusal = "unsupported address " + RedactAddress(target.Address) + ": use sftp:// or ftps://";
        return Curl(nullptr, &curl_easy_cleanup);
    }
    if (scheme == "ftp" && !target.AllowPlainFtp) {
        refusal = "plain FTP sends the password in clear; use sftp:// or ftps://, or insist on plain FTP";
        return Curl(nullptr, &curl_easy_cleanup);
    }
    Curl curl(curl_easy_init(), &curl_easy_cleanup);
    if (!target.User.empty())
        curl_easy_setopt(curl.get(), CURLOPT_USERNAME, target.User.c_str());
    if (!target.Password.empty())
        curl_easy_setopt(curl.get(), CURLOPT_PASSWORD, target.Password.c_str());
    // Missing remote folders on the path are created.
    curl_easy_setopt(curl.get(), CURLOPT_FTP_CREATE_MISSING_DIRS, CURLFTP_CREATE_DIR);
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    return curl;
}

struct TProgressContext {
    const TUploadProgress* Progress;
};

// Only the upload byte counts are passed on; returning 0 lets the transfer go on whatever the
// callback does.
int OnProgress(void* p, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t ulnow)
{
    auto* c = static_cast<TProgressContext*>(p);
    if (c->Progress && *c->Progress)
        (*c->Progress)(static_cast<std::uint64_t>(ulnow), static_cast<std::uint64_t>(ultotal));
    return 0;
}

} // namespace

TUploadTarget SplitCredentials(const std::string& address)
{
    TUploadTarget t;
    t.Address = address;
    const auto start = address.find("://");
    if (start == std::string::npos)
        return t;
    const auto slash = address.find('/', start + 3);
    const auto at = address.rfind('@', slash == std::string::npos ? address.size() : slash);
    if (at == std::string::npos || at < start + 3)
        return t;
    const std::string userInfo = address.substr(start + 3, at - start - 3);
    const auto colon = userInfo.find(':');
    t.User = userInfo.substr(0, colon);
    if (colon != std::string::npos)
        t.Password = userInfo.substr(colon + 1);
    t.Address = address.substr(0, start + 3) + address.substr(at + 1);
    return t;
}

std::string RedactAddress(const std::string& address)
{
    TUploadTarget t = SplitCredentials(address);
    if (t.User.empty() && t.Password.empty())
        return address;
    const auto start = t.Address.find("://") + 3;
    return t.Address.substr(0, start) + t.User + (t.Password.empty() ? "" : ":***") + "@" + t.Address.substr(start);
}

bool IsPlainTransfer(const std::string& address)
{
    const std::string s = Scheme(address);
    return s == "ftp" || s == "http";
}

TUploadResult UploadFile(const TUploadTarget& target, const std::string& localFile, const TUploadProgress& progress)
{
    std::string refusal;
    Curl curl = Open(target, refusal);
    if (!curl)
        return {false, refusal};
    std::FILE* f = std::fopen(localFile.c_str(), "rb");
    if (!f)
        return {false, "cannot read " + localFile};
    std::error_code ec;
    const auto size = std::filesystem::file_size(localFile, ec);
    const std::string url = Folder(target.Address) + std::filesystem::path(localFile).filename().string();
    if (Scheme(target.Address) == "ftps" || Scheme(target.Address) == "ftp")
        curl_easy_setopt(curl.get(), CURLOPT_USE_SSL, target.AllowPlainFtp ? CURLUSESSL_NONE : CURLUSESSL_ALL);
    TProgressContext context{&progress};
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_READDATA, f);
    curl_easy_setopt(curl.get(), CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
    curl_easy_setopt(curl.get(), CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl.get(), CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(curl.get(), CURLOPT_XFERINFODATA, &context);
    const CURLcode rc = curl_easy_perform(curl.get());
    // Closed only after perform, since libcurl reads the file through READDATA until then.
    std::fclose(f);
    if (rc != CURLE_OK)
        return {false, std::string(curl_easy_strerror(rc))};
    return {true, "FTP Done"};
}

TUploadResult DeleteRemoteFile(const TUploadTarget& target, const std::string& name)
{
    std::string refusal;
    Curl curl = Open(target, refusal);
    if (!curl)
        return {false, refusal};
    const std::string scheme = Scheme(target.Address);
    if (scheme == "file") {
        std::error_code ec;
        std::string path = Folder(target.Address.substr(7)) + name;
        return std::filesystem::remove(path, ec) ? TUploadResult{true, "deleted"} : TUploadResult{false, "cannot delete " + path};
    }
    std::string command;
    if (scheme == "sftp") {
        // The rm command takes the address path after the host, or / when there is none, quoted so
        // names with spaces stay one argument.
        const auto start = target.Address.find('/', target.Address.find("://") + 3);
        command = "rm \"" + Folder(start == std::string::npos ? "/" : target.Address.substr(start)) + name + "\"";
    } else {
        // DELE names the file relative to the folder the URL opens.
        command = "DELE " + name;
        curl_easy_setopt(curl.get(), CURLOPT_USE_SSL, target.AllowPlainFtp ? CURLUSESSL_NONE : CURLUSESSL_ALL);
    }
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> quote(curl_slist_append(nullptr, command.c_str()),
                                                                      &curl_slist_free_all);
    const std::string url = Folder(target.Address);
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    // NOBODY makes the request run the quote command without transferring a file.
    curl_easy_setopt(curl.get(), CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_QUOTE, quote.get());
    const CURLcode rc = curl_easy_perform(curl.get());
    if (rc != CURLE_OK)
        return {false, std::string(curl_easy_strerror(rc))};
    return {true, "deleted"};
}

} // namespace kivo
