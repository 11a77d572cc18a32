#pragma once
// Where upgrade lists and packages come from. The upgrade sequence asks one small
// interface to copy an address into a local file; the desktop program gives it the
// HTTP client, the tests and `kivo-cli upgrade --list PATH` a local folder.
#include "net/ProxyParams.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace kivo {

// The outcome of one fetch. Status as HTTP gives it (200 ok, 404 not found, ...);
// a negative status is a transport failure (minus the system error number) and
// StatusText then holds its message.
struct TFetchResult {
    int Status = 0;
    std::string StatusText;
    bool Ok() const { return Status == 200; }
};

// Progress of a fetch: bytes done and expected (0 when unknown). Answer false to cancel
// (the fetch then ends with a negative status and "cancelled").
using TFetchProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

class IUpgradeSource {
public:
    virtual ~IUpgradeSource() = default;
    // Copies the address into targetFile (created or replaced). On failure the target
    // file may be partial: the caller discards it.
    virtual TFetchResult Fetch(const std::string& address, const std::string& targetFile,
                               const TFetchProgress& progress) = 0;
};

// Local folders: a plain path or a "file://" address. A missing file answers 404,
// a read error minus its error number.
class TLocalUpgradeSource : public IUpgradeSource {
public:
    TFetchResult Fetch(const std::string& address, const std::string& targetFile,
                       const TFetchProgress& progress) override;
};

// Addresses of the network ("http://", "https://") through the HTTP client, with the
// user's proxy and verified TLS; local folders and "file://" addresses as above.
// Packages are limited to 1 GiB and a list to 4 MiB.
class TNetworkUpgradeSource : public IUpgradeSource {
public:
    // The proxy of the requests; unset: the user's "proxy.dat" at each request.
    std::optional<TProxyParams> Proxy;
    TFetchResult Fetch(const std::string& address, const std::string& targetFile,
                       const TFetchProgress& progress) override;
};

// address + "/" when it does not end with one + name.
std::string JoinAddress(const std::string& address, const std::string& name);

} // namespace kivo
