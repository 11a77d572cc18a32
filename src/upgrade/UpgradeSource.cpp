#include "upgrade/UpgradeSource.h"

#include <cerrno>
#include <cstring>
#include <fstream>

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
