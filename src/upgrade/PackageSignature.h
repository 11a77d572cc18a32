#pragma once
// Detached Ed25519 signatures of upgrade packages.
//
// The publishing tool signs each package with the maker's private key, which never
// lives in the repository, and writes the signature beside it as "<package>.sig".
// Kivo and kivo-update verify it with the public keys they trust (the maker's key
// built into the program, plus keys a setting adds) before anything of the package is
// extracted or run.
//
// What is signed: the text "Kivo upgrade package\nsha512 <hex digest of the file>\n",
// so that a package of any size is hashed in a stream and never held in memory. The
// signature file holds the 64-byte signature in base64 on one line.
// A public key is written either as PEM ("-----BEGIN PUBLIC KEY-----") or as the base64
// of its 32 raw bytes; a private key as PEM (PKCS#8, as "openssl genpkey -algorithm
// ed25519" writes it).
#include <string>
#include <vector>

namespace kivo {

// A new key pair (PEM texts); for the publishing tool's first key and for tests.
struct TSigningKeys {
    std::string PrivatePem;
    std::string PublicPem;
    std::string PublicBase64;  // the 32 raw bytes of the public key
};
TSigningKeys GenerateSigningKeys();

// The signature of a file (base64 text) with a PEM private key; throws
// std::runtime_error when the key or the file cannot be read.
std::string SignFile(const std::string& file, const std::string& privateKeyPem);
// Signs file and writes file + ".sig".
void WriteSignatureFile(const std::string& file, const std::string& privateKeyPem);

enum class TSignatureState { Valid, Missing, Malformed, Invalid, NoKey };
struct TSignatureCheck {
    TSignatureState State = TSignatureState::Missing;
    std::string Message;  // English, for logs and the command line
    bool Valid() const { return State == TSignatureState::Valid; }
};

// Verifies file against signatureFile (default: file + ".sig") with any of the keys.
TSignatureCheck VerifyFile(const std::string& file, const std::vector<std::string>& publicKeys,
                           const std::string& signatureFile = "");

// The maker's public key built into the program (base64 of its raw bytes).
const std::string& BuiltInUpgradeKey();
// The built-in key followed by the keys of a setting text (keys separated by ",",
// ";" or white space; PEM texts are passed separately by file).
std::vector<std::string> TrustedUpgradeKeys(const std::string& extraKeysSetting = "");

} // namespace kivo
