#include "net/ProxyParams.h"

#include "helpers/Files.h"
#include "helpers/Numbers.h"
#include "helpers/Text.h"

#include <pugixml.hpp>

#include <cstdlib>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace kivo {

namespace {

// The secret store's item for the proxy password.
constexpr const char* kSecretItem = "proxy password";
// Attributes marking where the password lives; the prefix tags the scrambled form so
// RevealPassword can reject any other text.
constexpr const char* kStoreAttribute = "passwordStore";
constexpr const char* kStoreSecretService = "secret-service";
constexpr const char* kObfuscatedAttribute = "passwordObfuscated";
constexpr const char* kObfuscatedPrefix = "k1:";
// The scrambling pad. This only keeps a password from being read at a glance.
constexpr std::string_view kPad = "Kivo proxy settings";

// Written as an XML comment only when the password goes into the file scrambled.
constexpr const char* kObfuscationNote =
    " The proxy password below is obfuscated, NOT encrypted: anyone who can read this file can "
    "recover it. Kivo keeps this file readable by its owner only. ";

// Only an absolute path counts; an unset, empty or relative variable answers an empty text, which
// callers treat as unset.
std::string EnvironmentFolder(const char* name)
{
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? IncludeTrailingPathDelimiter(value) : std::string();
}

// A missing attribute succeeds and leaves value untouched. Any integer reads as nonzero-is-true,
// so "2" gives true; otherwise only the words true and false, compared with SameText, are
// accepted.
bool ReadBoolean(const pugi::xml_attribute& a, bool& value)
{
    if (!a)
        return true;
    const std::string text = Trim(a.value());
    long long n = 0;
    if (TryTextToInt(text, n))
        value = n != 0;
    else if (SameText(text, "true") || SameText(text, "false"))
        value = SameText(text, "true");
    else
        return false;
    return true;
}

// Makes the file exist with mode 0600 before anything sensitive is written into it,
// so the rename of the new content keeps that mode.
void MakeOwnerOnly(const std::string& path)
{
    // An existing file only has its mode narrowed; O_EXCL makes the create fail rather than open a
    // file that appeared after the check. Failures are ignored.
    if (FileExists(path)) {
        ::chmod(path.c_str(), S_IRUSR | S_IWUSR);
        return;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd >= 0)
        ::close(fd);
}

// Reads one settings file; false (and defaults) when it is not a valid one.
bool ReadProxyFile(const std::string& path, TProxyParams& params, TSecretStore* store, bool& clearPassword)
{
    params = TProxyParams{};
    clearPassword = false;
    const std::string text = ReadFileBytes(path);
    if (!StartsText("<?xml", text))
        return false;
    pugi::xml_document doc;
    if (!doc.load_buffer(text.data(), text.size()))
        return false;
    const pugi::xml_node root = doc.document_element();
    if (std::string_view(root.name()) != "ProxyParams")
        return false;
    // Fields are built in a local and copied only at the end, so every early false leaves params
    // at the defaults set above.
    TProxyParams p;
    p.Server = root.attribute("server").value();
    p.Username = root.attribute("username").value();
    if (const pugi::xml_attribute port = root.attribute("port")) {
        long long n = 0;
        // A port that is not an integer or lies outside 0..65535 rejects the whole file rather
        // than being clamped.
        if (!TryTextToInt(Trim(port.value()), n) || n < 0 || n > 65535)
            return false;
        p.Port = static_cast<int>(n);
    }
    if (!ReadBoolean(root.attribute("BasicAuthentication"), p.BasicAuthentication))
        return false;
    // Precedence: the store marker, then the scrambled attribute, then the clear attribute of
    // older files. With the marker but no store the password is empty.
    if (SameText(root.attribute(kStoreAttribute).value(), kStoreSecretService)) {
        p.Password = store ? store->Lookup(kSecretItem).value_or("") : "";
    } else if (const pugi::xml_attribute obfuscated = root.attribute(kObfuscatedAttribute)) {
        p.Password = RevealPassword(obfuscated.value());
    } else {
        p.Password = root.attribute("password").value();
        // Only a non-empty clear password asks the caller to rewrite the file.
        clearPassword = !p.Password.empty();
    }
    params = p;
    return true;
}

} // namespace

std::string ObfuscatePassword(const std::string& password)
{
    static const char* hex = "0123456789abcdef";
    std::string text = kObfuscatedPrefix;
    for (std::size_t i = 0; i < password.size(); ++i) {
        // Each byte is XORed with a pad byte cycled by position and with the low byte of i*31,
        // then written as two lowercase hex digits; a 3-byte password becomes "k1:" followed by 6
        // digits.
        const auto b = static_cast<unsigned char>(static_cast<unsigned char>(password[i]) ^
                                                  static_cast<unsigned char>(kPad[i % kPad.size()]) ^ ((i * 31) & 0xFF));
        text += hex[b >> 4];
        text += hex[b & 0xF];
    }
    return text;
}

std::string RevealPassword(const std::string& obfuscated)
{
    if (obfuscated.rfind(kObfuscatedPrefix, 0) != 0)
        return {};
    const std::string digits = obfuscated.substr(std::string_view(kObfuscatedPrefix).size());
    // An odd digit count or any character outside lowercase hex reads as empty, so stoi below only
    // sees valid pairs; uppercase hex is rejected too.
    if (digits.size() % 2 != 0 || digits.find_first_not_of("0123456789abcdef") != std::string::npos)
        return {};
    std::string password;
    for (std::size_t i = 0; i < digits.size() / 2; ++i) {
        const auto b = static_cast<unsigned char>(std::stoi(digits.substr(2 * i, 2), nullptr, 16));
        password += static_cast<char>(b ^ static_cast<unsigned char>(kPad[i % kPad.size()]) ^ ((i * 31) & 0xFF));
    }
    return password;
}

TProxyLocations DefaultProxyLocations()
{
    TProxyLocations l;
    l.UserFolder = EnvironmentFolder("KIVO_USER_DATA");
    // Falls back to the AppData special folder plus "Kivo/"; when that is empty too, the user
    // folder stays empty and is skipped by load and save.
    if (l.UserFolder.empty()) {
        const std::string appData = SpecialFolder(TSpecialFolder::AppData, false);
        if (!appData.empty())
            l.UserFolder = appData + "Kivo/";
    }
    l.MachineFolder = EnvironmentFolder("KIVO_SHARED_DATA");
    if (l.MachineFolder.empty())
        l.MachineFolder = "/var/lib/kivo/";
    l.ProgramFolder = ProgramFolder();
    return l;
}

bool LoadProxyParams(TProxyParams& params, const TProxyLocations& locations, TSecretStore* store)
{
    params = TProxyParams{};
    // Pointer identity tells the user folder apart below, even when two locations hold the same
    // text.
    for (const std::string* folder : {&locations.UserFolder, &locations.MachineFolder, &locations.ProgramFolder}) {
        if (folder->empty())
            continue;
        const std::string path = IncludeTrailingPathDelimiter(*folder) + kProxyFileName;
        if (!FileExists(path))
            continue;
        // Every download goes through the proxy: a machine-wide file counts only when no
        // other user can have planted it.
        if (folder != &locations.UserFolder && !OnlyUserOrRootCanChange(path))
            continue;
        try {
            bool clearPassword = false;
            // The first existing, accepted file decides; an invalid one ends the search with false
            // instead of falling through to the next folder.
            if (!ReadProxyFile(path, params, store, clearPassword))
                return false;
            // An older file of this user's with the password in clear is rewritten safely;
            // a machine-wide file is the administrator's and stays as it is.
            if (clearPassword && folder == &locations.UserFolder)
                SaveProxyParams(params, locations, store);
            return true;
        } catch (const std::exception&) {
            params = TProxyParams{};
            return false;
        }
    }
    return false;
}

bool LoadProxyParams(TProxyParams& params) { return LoadProxyParams(params, DefaultProxyLocations(), DesktopSecretStore()); }

void SaveProxyParams(const TProxyParams& params, const TProxyLocations& locations, TSecretStore* store)
{
    try {
        // With no user folder, or one that cannot be created, nothing is written.
        if (locations.UserFolder.empty() || !ForceDirectories(locations.UserFolder))
            return;
        pugi::xml_document doc;
        pugi::xml_node declaration = doc.append_child(pugi::node_declaration);
        declaration.append_attribute("version") = "1.0";
        declaration.append_attribute("encoding") = "UTF-8";
        // The store is tried only for a non-empty password and a present store; if it refuses, the
        // password is scrambled into the file instead.
        const bool storeIt = !params.Password.empty() && store && store->Store(kSecretItem, params.Password);
        const bool obfuscate = !params.Password.empty() && !storeIt;
        if (obfuscate)
            doc.append_child(pugi::node_comment).set_value(kObfuscationNote);
        // An empty password also removes any copy left in the store.
        if (params.Password.empty() && store)
            store->Clear(kSecretItem);
        pugi::xml_node root = doc.append_child("ProxyParams");
        root.append_attribute("server") = params.Server.c_str();
        root.append_attribute("port") = IntToText(params.Port).c_str();
        root.append_attribute("BasicAuthentication") = params.BasicAuthentication ? "true" : "false";
        root.append_attribute("username") = params.Username.c_str();
        if (storeIt)
            root.append_attribute(kStoreAttribute) = kStoreSecretService;
        if (obfuscate)
            root.append_attribute(kObfuscatedAttribute) = ObfuscatePassword(params.Password).c_str();
        std::ostringstream text;
        doc.save(text, "  ", pugi::format_default, pugi::encoding_utf8);
        const std::string path = IncludeTrailingPathDelimiter(locations.UserFolder) + kProxyFileName;
        MakeOwnerOnly(path);
        WriteFileAtomic(path, text.str());
    } catch (const std::exception&) {
        // Saving the proxy settings is best effort.
    }
}

void SaveProxyParams(const TProxyParams& params) { SaveProxyParams(params, DefaultProxyLocations(), DesktopSecretStore()); }

std::string ApplyProxyParams(THttpProxySettings& client, const TProxyParams& params)
{
    // An empty server resets every client proxy field, credentials included.
    if (params.Server.empty()) {
        client = THttpProxySettings{};
        return {};
    }
    client.BasicAuthentication = params.BasicAuthentication;
    client.Port = params.Port;
    client.Server = params.Server;
    client.Password = params.Password;
    client.Username = params.Username;
    // Server proxy.example.org with port 3128 answers "proxy.example.org:3128".
    return params.Server + ":" + IntToText(params.Port);
}

} // namespace kivo
