#pragma once

#include "store/AppFolder.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Ed25519 signatures of the update server's integrity list, made and checked by OpenSSL. The
// publisher keeps the private key; the program holds the public keys in the application folder's
// Keys folder (PEM files ending in .pub), installed read-only with the package. The signature lies
// beside the list as integrity.txt.sig: the signature in Base64 on one line, CR LF.
class EditionSignature {
public:
    static constexpr const char* kSignatureFileName = "integrity.txt.sig";
    static constexpr const char* kKeyFolder = "Keys";

    struct KeyPair {
        QByteArray privatePem; // PKCS #8
        QByteArray publicPem;  // SubjectPublicKeyInfo
    };

    // Throws AppError when OpenSSL cannot make a key.
    static KeyPair generate();
    // The signature file of `message`. Throws AppError when the key is no Ed25519
    // private key.
    static QByteArray sign(const QByteArray& privatePem, const QByteArray& message);
    // Whether one of the keys signed `message`.
    static bool verify(const QList<QByteArray>& publicPems, const QByteArray& message,
                       const QByteArray& signatureFile);
    // Whether the text is an Ed25519 public key.
    static bool isPublicKey(const QByteArray& pem);

    // The public keys of the folder's Keys folder, by file name. Throws FileError (Malformed) for a
    // file that is no Ed25519 public key: a damaged key must not turn the check off.
    static QList<QByteArray> publicKeys(const AppFolder& folder);
};
