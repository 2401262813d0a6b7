#pragma once

#include "update/UpdateError.h"

#include <QString>

// Every way a single download can fail, each with its kind and its text. The texts are what the
// user reads (and what the tests look for): the transfer, the response head, the sink and the
// local copy name the failure here instead of writing sentences of their own.
namespace DownloadErrors {

// Preparing
UpdateError cannotCreate(const QString& targetPath);
UpdateError curlUnavailable();
UpdateError noMemoryToPrepare();
UpdateError cancelled();

// Local copies
UpdateError localMissing();
UpdateError localUnreadable();
UpdateError localChanged();

// The connection
UpdateError noAnswer();
UpdateError tooSlow(qint64 windowMs, qint64 minBytesPerSecond);
UpdateError refused();
UpdateError cannotConnect();
UpdateError hostNotFound();
UpdateError tls(const QString& curlText);
UpdateError outOfMemory();
// shown: already fit to be shown (curl's own texts pass through UpdateError::serverText first).
UpdateError communication(const QString& shown);

// The response head
UpdateError notHttp();
UpdateError headerTooLarge(qsizetype limit);
UpdateError badHeader();
UpdateError badHeader(const QString& curlText);
UpdateError redirectWithoutTarget(int status);
UpdateError unsafeRedirect(const QString& target);
UpdateError tooManyRedirects();
UpdateError httpError(int status, const QString& reason);
UpdateError compressed(const QString& encoding);
UpdateError badLength(const QString& value);
UpdateError badLength();
UpdateError conflictingLengths(const QString& first, const QString& other);
UpdateError unsupportedCoding(const QString& codings);
UpdateError lengthAndChunked();
UpdateError unknownLength();

// The body
UpdateError cutInHead();
UpdateError cutChunked(qint64 received);
UpdateError cut(qint64 length, qint64 received);
UpdateError tooLarge(qint64 limit);
UpdateError beyondAnnounced(qint64 length);
UpdateError beyondIntegritySize(qint64 size);
UpdateError integritySize(qint64 listed, qint64 received);
UpdateError integrityHash();
UpdateError disk(bool outOfSpace, const QString& path);

} // namespace DownloadErrors
