#include "upgrade/UpgradeSource.h"

#include "net/HttpClient.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <strings.h>

namespace kivo {

std::string JoinAddress(const std::string& address, const std::string& name)
{
    if (address.empty() || address.back() == '/')
        return address + name;
    return address + "/" + name;
}

TFetchResult TLocalUpgradeSource::Fetch(const std::string& address, const std::string& targetFile,
                                        const TFetchProgress& progress)
{
    std::string path = address.rfind("file://", 0) == 0 ? address.substr(7) : address;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return errno == ENOENT || errno == ENOTDIR ? TFetchResult{404, "Not Found"}
                                                   : TFetchResult{-errno, std::strerror(errno)};
    in.seekg(0, std::ios::end);
    const auto total = static_cast<std::uint64_t>(in.tellg());
    in.seekg(0);
    std::ofstream out(targetFile, std::ios::binary | std::ios::trunc);
    if (!out)
        return {-errno, targetFile + ": " + std::strerror(errno)};
    std::string buffer(1 << 16, '\0');
    std::uint64_t done = 0;
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto n = in.gcount();
        if (n <= 0)
            break;
        out.write(buffer.data(), n);
        done += static_cast<std::uint64_t>(n);
        if (progress && !progress(done, total))
            return {-ECANCELED, "cancelled"};
    }
    if (in.bad() || !out.flush())
        return {-EIO, std::strerror(EIO)};
    return {200, "OK"};
}

} // namespace kivo

namespace kivo {

TFetchResult TNetworkUpgradeSource::Fetch(const std::string& address, const std::string& targetFile,
                                          const TFetchProgress& progress)
{
    const auto starts = [&](const char* scheme) {
        return address.size() >= std::strlen(scheme) && strncasecmp(address.c_str(), scheme, std::strlen(scheme)) == 0;
    };
    if (!starts("http://") && !starts("https://"))
        return TLocalUpgradeSource().Fetch(address, targetFile, progress);
    THttpOptions options;
    const bool list = address.size() >= 4 && strcasecmp(address.c_str() + address.size() - 4, ".xml") == 0;
    options.MaxBytes = list ? (std::uint64_t{4} << 20) : (std::uint64_t{1} << 30);
    THttpClient client;
    client.Proxy = Proxy;
    const THttpResult r = client.Get(address, targetFile, options, progress);
    if (r.Ok())
        return {200, "OK"};
    if (r.Status == THttpStatus::HttpError)
        return {static_cast<int>(r.HttpCode), r.Error.empty() ? HttpStatusName(r.Status) : r.Error};
    // Minus the system's error number of the failure: the connection's own when there
    // was one (refused, unreachable, reset), else the one that names the kind of failure.
    int code = 0;
    switch (r.Status) {
    case THttpStatus::Cancelled: code = ECANCELED; break;
    case THttpStatus::Timeout: code = ETIMEDOUT; break;
    case THttpStatus::FileError: code = EIO; break;
    case THttpStatus::TooLarge: code = EFBIG; break;
    case THttpStatus::TooManyRedirects: code = ELOOP; break;
    case THttpStatus::TlsError: code = EPROTO; break;
    default: code = r.OsError > 0 ? static_cast<int>(r.OsError) : EHOSTUNREACH; break;
    }
    code = -code;
    return {code, r.Error.empty() ? HttpStatusName(r.Status) : r.Error};
}

} // namespace kivo
