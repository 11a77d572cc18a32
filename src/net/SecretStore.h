#pragma once
// A place to keep a password out of the program's files: the desktop's secret
// service (GNOME Keyring, KWallet and the like, through libsecret) when the build has
// it and a desktop session is running. Headless runs never wait for one.
#include <memory>
#include <optional>
#include <string>

namespace kivo {

class TSecretStore {
public:
    virtual ~TSecretStore() = default;
    // Keeps the password under the item name; false when the store refused it.
    virtual bool Store(const std::string& item, const std::string& password) = 0;
    // The password kept under the item name; nothing when none is or the store fails.
    virtual std::optional<std::string> Lookup(const std::string& item) = 0;
    // Forgets the item; failures are ignored.
    virtual void Clear(const std::string& item) = 0;
};

// The desktop's secret service, or null when the build has no libsecret, no desktop
// session is running (no session bus, or neither DISPLAY nor WAYLAND_DISPLAY), or
// KIVO_NO_SECRET_SERVICE is set. Created once per process; the process owns it.
TSecretStore* DesktopSecretStore();

} // namespace kivo
