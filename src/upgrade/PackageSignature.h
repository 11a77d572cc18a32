#pragma once
// Detached Ed25519 signatures of upgrade packages.
//
// The publishing tool signs each package with the maker's private key, which never
// lives in the repository, and writes the signature beside it as "<package>.sig".
// Kivo and kivo-update verify it with the public keys they trust (the maker's key
// built into the program, plus keys a setting adds) before anything of the package is
// extracted or run.
//
// What is signed is what the package claims to be together with its bytes, one
// statement of "key value" lines, its first line naming the statement's form:
//   Kivo upgrade package 2
//   product Kivo
//   version 2.4.0            (major.minor.build)
//   name Kivo.2.4.0.20260301.120000.zip
//   sha512 <hex digest of the file>
// The signature file holds that statement followed by "signature <base64 of the 64-byte
// signature>". A package of any size is hashed in a stream and never held in memory.
// So a validly signed old package cannot pass for a newer one under another name or
// list entry: the version that decides "newer" is the signed one. Lines of keys this
// reader does not know are signed too and kept, so the form can grow. Signatures of the
// first form (a bare signature of the digest alone) are refused: they say no version.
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

// What a package says it is; the signature covers it.
struct TPackageClaim {
    std::string Product;
    int Major = -1, Minor = -1, Build = -1;
    std::string Name;    // the package's file name, no folder
    std::string Sha512;  // hex digest of the package's bytes
    // major × 10,000,000 + minor × 10,000 + build, as the upgrade list counts versions.
    long long VersionNumber() const;
    std::string VersionText() const;  // "2.4.0"
};

// The claim a package's file name makes: "<product>.<major>.<minor>.<build>[.<more>].zip"
// (the publishing tool's names); false when the name does not say it.
bool ClaimFromPackageName(const std::string& name, TPackageClaim& claim);

// The signature file of a package (the signed statement and its signature) with a PEM
// private key; claim gives product, version and name (its digest is computed here; an
// empty name takes the file's). Throws std::runtime_error when the key or the file cannot
// be read or the claim names no product or version.
std::string SignFile(const std::string& file, const std::string& privateKeyPem, TPackageClaim claim);
// The same, with the claim read from the file's name (see ClaimFromPackageName).
std::string SignFile(const std::string& file, const std::string& privateKeyPem);
// Signs file and writes file + ".sig".
void WriteSignatureFile(const std::string& file, const std::string& privateKeyPem, const TPackageClaim& claim);
void WriteSignatureFile(const std::string& file, const std::string& privateKeyPem);

enum class TSignatureState { Valid, Missing, Malformed, Invalid, NoKey, OldForm };
struct TSignatureCheck {
    TSignatureState State = TSignatureState::Missing;
    std::string Message;  // English, for logs and the command line
    TPackageClaim Claim;  // what the valid signature vouches for
    bool Valid() const { return State == TSignatureState::Valid; }
};

// Verifies file against signatureFile (default: file + ".sig") with any of the keys: the
// statement must be signed by one of them and its digest must be the file's.
TSignatureCheck VerifyFile(const std::string& file, const std::vector<std::string>& publicKeys,
                           const std::string& signatureFile = "");

// Whether a verified claim is the package the upgrade list offered (product, version and
// name); false with the reason in why.
bool ClaimMatches(const TPackageClaim& claim, const std::string& product, int major, int minor, int build,
                  const std::string& name, std::string& why);

// The package the updater is told to install, as one argument: "product/version/name";
// ParseExpectedPackage answers false for a text not of that form.
std::string ExpectedPackageText(const TPackageClaim& claim);
bool ParseExpectedPackage(const std::string& text, TPackageClaim& claim);

// The maker's public key built into the program (base64 of its raw bytes).
const std::string& BuiltInUpgradeKey();
// The built-in key followed by the keys of a setting text (keys separated by ",",
// ";" or white space; PEM texts are passed separately by file).
std::vector<std::string> TrustedUpgradeKeys(const std::string& extraKeysSetting = "");

} // namespace kivo
