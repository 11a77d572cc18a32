#include "net/SecretStore.h"

#include <cstdlib>

namespace kivo {

#ifdef KIVO_HAVE_LIBSECRET
// SecretStoreLibsecret.cpp.
std::unique_ptr<TSecretStore> NewLibsecretStore();
#endif

namespace {

bool Set(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

// A desktop session, where a secret service answers or asks the user to unlock it.
bool DesktopSessionRunning()
{
    return Set("DBUS_SESSION_BUS_ADDRESS") && (Set("DISPLAY") || Set("WAYLAND_DISPLAY"));
}

} // namespace

TSecretStore* DesktopSecretStore()
{
    static const std::unique_ptr<TSecretStore> store = []() -> std::unique_ptr<TSecretStore> {
#ifdef KIVO_HAVE_LIBSECRET
        if (!Set("KIVO_NO_SECRET_SERVICE") && DesktopSessionRunning())
            return NewLibsecretStore();
#else
        (void)DesktopSessionRunning;
#endif
        return nullptr;
    }();
    return store.get();
}

} // namespace kivo
