// The secret store over libsecret (compiled only when the build finds libsecret-1).
// Items are kept under the schema "org.kivo.Password" with the attributes
// application = "kivo" and item = the item name.
#include "net/SecretStore.h"

#include <libsecret/secret.h>

namespace kivo {

namespace {

// Built once on first use; the entry with a null name ends the attribute list. Every call below
// passes both attributes, so items are found by application and item name.
const SecretSchema* Schema()
{
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "org.kivo.Password";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = {"application", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"item", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[2] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &schema;
}

class TLibsecretStore : public TSecretStore {
public:
    bool Store(const std::string& item, const std::string& password) override
    {
        GError* error = nullptr;
        const std::string label = "Kivo: " + item;
        // Saved to the default collection with a label naming the item; the variadic attribute
        // list must end with nullptr.
        const gboolean ok = secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                       password.c_str(), nullptr, &error, "application", "kivo",
                                                       "item", item.c_str(), nullptr);
        // The error is freed but not reported; success is judged only by the returned flag.
        if (error)
            g_error_free(error);
        return ok != FALSE;
    }

    std::optional<std::string> Lookup(const std::string& item) override
    {
        GError* error = nullptr;
        gchar* password = secret_password_lookup_sync(Schema(), nullptr, &error, "application", "kivo", "item",
                                                      item.c_str(), nullptr);
        if (error)
            g_error_free(error);
        // A missing item and a failed lookup both answer nothing.
        if (!password)
            return std::nullopt;
        std::string value = password;
        // The value is copied into a std::string before libsecret's buffer is released with
        // secret_password_free.
        secret_password_free(password);
        return value;
    }

    void Clear(const std::string& item) override
    {
        GError* error = nullptr;
        // Any failure, including an absent item, is dropped.
        secret_password_clear_sync(Schema(), nullptr, &error, "application", "kivo", "item", item.c_str(), nullptr);
        if (error)
            g_error_free(error);
    }
};

} // namespace

std::unique_ptr<TSecretStore> NewLibsecretStore() { return std::make_unique<TLibsecretStore>(); }

} // namespace kivo
