/*
 * Makes and checks the Ed25519 signatures of the integrity list through OpenSSL, and loads the
 * public keys from the Keys folder. Every OpenSSL object is held by Owned, a unique_ptr whose Free
 * deleter calls the matching free function, so each throw or early return releases what was made.
 * sign() returns a ready-to-write signature file: Base64 of the 64 bytes, then CR LF. verify()
 * reads that form back and accepts it when any one key checks out. publicKeys() gives verify() its
 * key list.
 */
#include "store/EditionSignature.h"

#include "store/AppError.h"
#include "store/FileError.h"

#include <QDir>
#include <QFile>
#include <memory>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace {

// Ed25519 signatures are always 64 bytes; verify() rejects a decoded file of any other length
// before trying a key.
constexpr size_t kSignatureBytes = 64;

struct Free {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
    void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
    void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
    void operator()(BIO* p) const { BIO_free(p); }
};
// Each deleter overload matches one OpenSSL type, so one Free serves every Owned<T>.
template <class T> using Owned = std::unique_ptr<T, Free>;

// A read-only memory BIO over the array's own buffer, so bytes must outlive the returned BIO.
Owned<BIO> readBio(const QByteArray& bytes) {
    return Owned<BIO>(BIO_new_mem_buf(bytes.constData(), static_cast<int>(bytes.size())));
}

// Copies the text written into a memory BIO out before the BIO is freed.
QByteArray bioText(BIO* bio) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, static_cast<qsizetype>(size));
}

// Null both for text that does not parse as a PEM public key and for a key of another algorithm,
// such as RSA.
Owned<EVP_PKEY> publicKey(const QByteArray& pem) {
    Owned<BIO> bio = readBio(pem);
    if (!bio)
        return nullptr;
    Owned<EVP_PKEY> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        return nullptr;
    return key;
}

} // namespace

EditionSignature::KeyPair EditionSignature::generate() {
    // The private key is written below with no cipher, so the PEM is unencrypted.
    Owned<EVP_PKEY> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    if (!key)
        throw AppError(QStringLiteral("Ed25519 key generation failed"));
    Owned<BIO> priv(BIO_new(BIO_s_mem()));
    Owned<BIO> pub(BIO_new(BIO_s_mem()));
    if (!priv || !pub ||
        PEM_write_bio_PrivateKey(priv.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
        PEM_write_bio_PUBKEY(pub.get(), key.get()) != 1)
        throw AppError(QStringLiteral("writing the Ed25519 key failed"));
    return {bioText(priv.get()), bioText(pub.get())};
}

QByteArray EditionSignature::sign(const QByteArray& privatePem, const QByteArray& message) {
    Owned<BIO> bio = readBio(privatePem);
    Owned<EVP_PKEY> key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        throw AppError(QStringLiteral("not an Ed25519 private key"));
    // Ed25519 signs the message in one pass, so the init takes no digest and a single
    // EVP_DigestSign call signs the whole message.
    Owned<EVP_MD_CTX> ctx(EVP_MD_CTX_new());
    unsigned char signature[kSignatureBytes];
    size_t size = sizeof signature;
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), signature, &size,
                       reinterpret_cast<const unsigned char*>(message.constData()),
                       static_cast<size_t>(message.size())) != 1)
        throw AppError(QStringLiteral("Ed25519 signing failed"));
    // Base64 of 64 bytes is 88 characters, so the file is one 90-byte line with its CR LF.
    return QByteArray(reinterpret_cast<const char*>(signature), static_cast<qsizetype>(size)).toBase64() +
           "\r\n";
}

bool EditionSignature::verify(const QList<QByteArray>& publicPems, const QByteArray& message,
                              const QByteArray& signatureFile) {
    // trimmed() drops the CR LF; any character outside Base64 fails the decode instead of being
    // skipped.
    const auto decoded =
        QByteArray::fromBase64Encoding(signatureFile.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != static_cast<qsizetype>(kSignatureBytes))
        return false;
    // Keys are tried in list order and the first that verifies wins; an unusable key is skipped,
    // and an empty list gives false.
    for (const QByteArray& pem : publicPems) {
        Owned<EVP_PKEY> key = publicKey(pem);
        Owned<EVP_MD_CTX> ctx(EVP_MD_CTX_new());
        if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
            continue;
        if (EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(decoded.decoded.constData()),
                             kSignatureBytes, reinterpret_cast<const unsigned char*>(message.constData()),
                             static_cast<size_t>(message.size())) == 1)
            return true;
    }
    return false;
}

bool EditionSignature::isPublicKey(const QByteArray& pem) {
    return publicKey(pem) != nullptr;
}

QList<QByteArray> EditionSignature::publicKeys(const AppFolder& folder) {
    QList<QByteArray> keys;
    const QDir dir(folder.path(QLatin1String(kKeyFolder)));
    // Only files ending in .pub are read, sorted by name so the list order is stable.
    for (const QString& name : dir.entryList({QStringLiteral("*.pub")}, QDir::Files, QDir::Name)) {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw FileError(FileError::Kind::Unreadable, path, file.errorString());
        // At most 64 KiB is read; a longer file is cut there and then most likely fails the key
        // check below.
        const QByteArray pem = file.read(64 * 1024);
        // One bad file stops the whole load rather than being skipped.
        if (!isPublicKey(pem))
            throw FileError(FileError::Kind::Malformed, path, QStringLiteral("not an Ed25519 public key"));
        keys.append(pem);
    }
    return keys;
}
