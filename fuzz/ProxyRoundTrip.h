#pragma once
// The property of the proxy settings file "proxy.dat", shared by the fuzz target and
// the test that replays its regression corpus: any bytes either read as settings or
// are refused, never crash; settings that read are written again and read back the
// same, whatever the password (kept in a store or obfuscated into the file).
#include "net/ProxyParams.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

namespace kivo::fuzz {

class TMemorySecretStore : public TSecretStore {
public:
    explicit TMemorySecretStore(bool accepts) : accepts_(accepts) {}
    bool Store(const std::string& item, const std::string& password) override
    {
        if (accepts_)
            items_[item] = password;
        return accepts_;
    }
    std::optional<std::string> Lookup(const std::string& item) override
    {
        const auto it = items_.find(item);
        return it == items_.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    void Clear(const std::string& item) override { items_.erase(item); }

private:
    bool accepts_;
    std::map<std::string, std::string> items_;
};

inline std::string Describe(const TProxyParams& p)
{
    return p.Server + "|" + std::to_string(p.Port) + "|" + (p.BasicAuthentication ? "1" : "0") + "|" + p.Username +
           "|" + p.Password;
}

// The first input byte chooses whether a secret store takes the password (bit 0);
// the rest is the file.
inline std::string ProxyFault(std::string_view input)
{
    namespace fs = std::filesystem;
    if (input.empty())
        return {};
    static const fs::path root = [] {
        const fs::path p = fs::temp_directory_path() / ("kivo-proxy-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(p / "read");
        fs::create_directories(p / "write");
        return p;
    }();
    static const bool removedAtExit = [] {
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(root, ignored);
        });
        return true;
    }();
    (void)removedAtExit;
    const bool storeAccepts = (static_cast<unsigned char>(input[0]) & 1U) != 0;
    const std::string_view file = input.substr(1);
    TProxyLocations read{(root / "read").string() + "/", "", ""};
    TProxyLocations write{(root / "write").string() + "/", "", ""};
    fs::remove(root / "write" / kProxyFileName);
    {
        std::ofstream out(root / "read" / kProxyFileName, std::ios::binary | std::ios::trunc);
        out.write(file.data(), static_cast<std::streamsize>(file.size()));
    }
    TMemorySecretStore store(storeAccepts);
    TProxyParams params;
    if (!LoadProxyParams(params, read, &store))
        return Describe(params) == Describe(TProxyParams{}) ? std::string() : "a refused file left settings behind";
    if (params.Port < 0 || params.Port > 65535)
        return "a port outside 0..65535 was accepted";
    SaveProxyParams(params, write, &store);
    TProxyParams back;
    if (!LoadProxyParams(back, write, &store))
        return "the written settings do not read: " + Describe(params);
    if (Describe(back) != Describe(params))
        return "the written settings read back otherwise: " + Describe(params) + " -> " + Describe(back);
    return {};
}

} // namespace kivo::fuzz
