#include "upgrade/PackageSignature.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <fstream>
#include <memory>
#include <stdexcept>

namespace kivo {

namespace {

using PKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;
using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;

// The maker's public key (base64 of its 32 raw bytes), given to the build by the release
// configuration (-DKIVO_UPGRADE_PUBLIC_KEY=...); its private half never comes near the
// sources. A build without one trusts only the keys of the setting.
#ifndef KIVO_UPGRADE_PUBLIC_KEY
#define KIVO_UPGRADE_PUBLIC_KEY ""
#endif
const std::string kMakerKey = KIVO_UPGRADE_PUBLIC_KEY;

std::string Base64(const unsigned char* data, std::size_t size)
{
    std::string out(4 * ((size + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(size));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// Decoded bytes, or empty when the text is not base64 of exactly `expected` bytes.
std::string Unbase64(std::string text, std::size_t expected)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    if (text.empty() || text.size() % 4 != 0)
        return {};
    std::string out(text.size() / 4 * 3, '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0)
        return {};
    std::size_t pad = (text[text.size() - 1] == '=') + (text[text.size() - 2] == '=');
    out.resize(static_cast<std::size_t>(n) - pad);
    return out.size() == expected ? out : std::string();
}

// The signed text of a file, or empty when the file cannot be read.
std::string SignedText(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return {};
    MdCtx ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    EVP_DigestInit_ex(ctx.get(), EVP_sha512(), nullptr);
    std::string buffer(1 << 16, '\0');
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad())
        return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_DigestFinal_ex(ctx.get(), digest, &size);
    static const char* hex = "0123456789abcdef";
    std::string text = "Kivo upgrade package\nsha512 ";
    for (unsigned i = 0; i < size; ++i) {
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 15];
    }
    return text + "\n";
}

PKey PublicKey(const std::string& key)
{
    if (key.find("-----BEGIN") != std::string::npos) {
        Bio bio(BIO_new_mem_buf(key.data(), static_cast<int>(key.size())), &BIO_free);
        PKey k(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
        if (k && EVP_PKEY_get_id(k.get()) != EVP_PKEY_ED25519)
            return PKey(nullptr, &EVP_PKEY_free);
        return k;
    }
    std::string raw = Unbase64(key, 32);
    if (raw.empty())
        return PKey(nullptr, &EVP_PKEY_free);
    return PKey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                            reinterpret_cast<const unsigned char*>(raw.data()), raw.size()),
                &EVP_PKEY_free);
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.size() > 4096 ? std::string() : text;
}

} // namespace

TSigningKeys GenerateSigningKeys()
{
    EVP_PKEY* raw = nullptr;
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                    &EVP_PKEY_CTX_free);
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) <= 0 || EVP_PKEY_keygen(ctx.get(), &raw) <= 0)
        throw std::runtime_error("cannot generate an Ed25519 key");
    PKey key(raw, &EVP_PKEY_free);
    TSigningKeys keys;
    Bio priv(BIO_new(BIO_s_mem()), &BIO_free), pub(BIO_new(BIO_s_mem()), &BIO_free);
    PEM_write_bio_PrivateKey(priv.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    PEM_write_bio_PUBKEY(pub.get(), key.get());
    char* data = nullptr;
    long n = BIO_get_mem_data(priv.get(), &data);
    keys.PrivatePem.assign(data, static_cast<std::size_t>(n));
    n = BIO_get_mem_data(pub.get(), &data);
    keys.PublicPem.assign(data, static_cast<std::size_t>(n));
    unsigned char bytes[32];
    std::size_t size = sizeof bytes;
    EVP_PKEY_get_raw_public_key(key.get(), bytes, &size);
    keys.PublicBase64 = Base64(bytes, size);
    return keys;
}

std::string SignFile(const std::string& file, const std::string& privateKeyPem)
{
    Bio bio(BIO_new_mem_buf(privateKeyPem.data(), static_cast<int>(privateKeyPem.size())), &BIO_free);
    PKey key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        throw std::runtime_error("the signing key is not an Ed25519 private key in PEM form");
    std::string text = SignedText(file);
    if (text.empty())
        throw std::runtime_error("cannot read " + file);
    MdCtx ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    unsigned char signature[64];
    std::size_t size = sizeof signature;
    if (EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) <= 0 ||
        EVP_DigestSign(ctx.get(), signature, &size, reinterpret_cast<const unsigned char*>(text.data()), text.size()) <= 0)
        throw std::runtime_error("signing failed");
    return Base64(signature, size);
}

void WriteSignatureFile(const std::string& file, const std::string& privateKeyPem)
{
    std::string signature = SignFile(file, privateKeyPem);
    std::ofstream out(file + ".sig", std::ios::binary | std::ios::trunc);
    out << signature << "\n";
    if (!out.flush())
        throw std::runtime_error("cannot write " + file + ".sig");
}

TSignatureCheck VerifyFile(const std::string& file, const std::vector<std::string>& publicKeys,
                           const std::string& signatureFile)
{
    const std::string sigPath = signatureFile.empty() ? file + ".sig" : signatureFile;
    std::ifstream probe(sigPath);
    if (!probe)
        return {TSignatureState::Missing, "no signature: " + sigPath + " is missing; the package is refused"};
    std::string signature = Unbase64(ReadText(sigPath), 64);
    if (signature.empty())
        return {TSignatureState::Malformed, "the signature " + sigPath + " is not a signature; the package is refused"};
    std::string text = SignedText(file);
    if (text.empty())
        return {TSignatureState::Invalid, "cannot read " + file};
    bool anyKey = false;
    for (const std::string& k : publicKeys) {
        PKey key = PublicKey(k);
        if (!key)
            continue;
        anyKey = true;
        MdCtx ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) > 0 &&
            EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                             reinterpret_cast<const unsigned char*>(text.data()), text.size()) == 1)
            return {TSignatureState::Valid, "valid signature"};
    }
    if (!anyKey)
        return {TSignatureState::NoKey, "no usable public key to verify the package; the package is refused"};
    return {TSignatureState::Invalid,
            "the signature of " + file + " does not match the package or was not made by a trusted key; the package is refused"};
}

const std::string& BuiltInUpgradeKey()
{
    return kMakerKey;
}

std::vector<std::string> TrustedUpgradeKeys(const std::string& extraKeysSetting)
{
    std::vector<std::string> keys;
    if (!kMakerKey.empty())
        keys.push_back(kMakerKey);
    std::string current;
    for (char c : extraKeysSetting + ",") {
        if (c == ',' || c == ';' || c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (!current.empty())
                keys.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    return keys;
}

} // namespace kivo
