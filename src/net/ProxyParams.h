#pragma once
// The web proxy that every download of Kivo goes through (upgrades, materials
// databases, catalogue pictures), kept in a small XML file "proxy.dat":
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <ProxyParams server="proxy.example.org" port="3128" BasicAuthentication="true"
//                username="alice" passwordStore="secret-service"/>
//
// The password never stands in the file in clear. It goes to the desktop's secret
// service when one is running (passwordStore="secret-service"); otherwise it is kept
// in the file in an obfuscated form (passwordObfuscated="..."), which is NOT
// encryption -- anyone who can read the file can recover it -- and the file is then
// readable by its owner alone (mode 0600), which the file also says in a comment.
// Files of the older program, with the password in clear in "password", are still
// read, and the user's own file is then rewritten in the safe form.
#include "net/SecretStore.h"

#include <string>

namespace kivo {

// One set of proxy settings. An empty server means no proxy.
struct TProxyParams {
    bool BasicAuthentication = false;
    int Port = 80;
    std::string Server;
    std::string Username;
    std::string Password;
};

// The proxy part of the HTTP client's settings.
struct THttpProxySettings {
    bool BasicAuthentication = false;
    int Port = 0;
    std::string Server;  // empty: no proxy
    std::string Username;
    std::string Password;
};

// The file name of the proxy settings.
inline constexpr const char* kProxyFileName = "proxy.dat";

// The folders searched for "proxy.dat", each with a trailing "/" (an empty one is skipped).
struct TProxyLocations {
    std::string UserFolder;     // the user's Kivo folder; also where settings are written
    std::string MachineFolder;  // the machine-wide Kivo folder
    std::string ProgramFolder;  // the program folder
};
// This user's and machine's folders: $XDG_DATA_HOME/Kivo/ (KIVO_USER_DATA when set),
// /var/lib/kivo/ (KIVO_SHARED_DATA when set), and the program folder.
TProxyLocations DefaultProxyLocations();

// Reads the first "proxy.dat" found (user, machine, program folder). True when it
// was a valid settings file; otherwise the settings are the defaults. The password
// comes from the secret store (none: empty) or the obfuscated attribute; a clear
// password of an older file in the user folder makes the file be rewritten safely.
bool LoadProxyParams(TProxyParams& params, const TProxyLocations& locations, TSecretStore* store);
// The same over DefaultProxyLocations() and DesktopSecretStore().
bool LoadProxyParams(TProxyParams& params);
// Writes the settings to the user folder's "proxy.dat" (mode 0600); the password goes
// to the store when it takes it, else obfuscated into the file. Errors are ignored.
void SaveProxyParams(const TProxyParams& params, const TProxyLocations& locations, TSecretStore* store);
void SaveProxyParams(const TProxyParams& params);
// Sets the client's proxy from the settings and answers "server:port"; with an empty
// server clears the client's proxy and answers an empty text.
std::string ApplyProxyParams(THttpProxySettings& client, const TProxyParams& params);

// The reversible scrambling of a password in the file (not encryption), and back;
// a text that is not an obfuscated password reads as empty.
std::string ObfuscatePassword(const std::string& password);
std::string RevealPassword(const std::string& obfuscated);

} // namespace kivo
