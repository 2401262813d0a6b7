/*
 * Carries a selection file of "/key/" lines from an old database edition to a new one. Both
 * databases are indexed by preparation key and by the code column. A key the new edition still
 * holds is kept. A vanished key is replaced by the selection entries of new records that share the
 * code of the old key's records. A key with no such records is kept and reported. Along the way it
 * collects brands whose approval info newly gains an expiry, and message() turns the result into
 * text for the user.
 */
#include "store/TickMigration.h"

#include "store/AnsiCodec.h"
#include "store/EditionSummary.h"
#include "store/TextLines.h"

#include <QHash>
#include <QSet>

namespace {

// Preparation keys of a database by key, and the records of each code.
struct KeyIndex {
    QHash<QString, QVector<qsizetype>> byKey;
    QHash<QString, QVector<qsizetype>> byCode;
};

KeyIndex indexOf(const RecordSet& database) {
    KeyIndex index;
    index.byKey.reserve(database.records.size());
    index.byCode.reserve(database.records.size());
    // The loop starts at 1, so record 0 of each database never enters either index.
    for (qsizetype i = 1; i < database.records.size(); ++i) {
        const Record& r = database.records[i];
        index.byKey[r.preparationKey()].append(i);
        const QString code = r.text(TickMigration::kCodeColumn);
        if (!code.isEmpty())
            index.byCode[code].append(i);
    }
    return index;
}

// The key between the outer slashes of a selection line, or a null string for another line.
QString keyOf(const QString& line) {
    if (line.size() < 2 || !line.startsWith(QLatin1Char('/')) || !line.endsWith(QLatin1Char('/')))
        return QString();
    return line.mid(1, line.size() - 2);
}

QString brandOf(const QString& key) {
    const qsizetype slash = key.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? key : key.mid(slash + 1);
}

// A long list is cut, saying how many were left out.
QString bulleted(const QStringList& items) {
    // With 20 items, 15 are listed, each on its own line after CR LF, followed by a note counting
    // the other 5.
    constexpr int kShown = 15;
    QString text;
    for (qsizetype i = 0; i < items.size() && i < kShown; ++i)
        text += QStringLiteral("\r\n・") + items[i];
    if (items.size() > kShown)
        text += QStringLiteral("\r\n（ほか %1 品目）").arg(items.size() - kShown);
    return text;
}

} // namespace

TickMigration::Result TickMigration::migrate(const QByteArray& selection, const RecordSet& oldDatabase,
                                             const RecordSet& newDatabase) {
    const KeyIndex before = indexOf(oldDatabase);
    const KeyIndex after = indexOf(newDatabase);

    Result result;
    QStringList lines;
    QSet<QString> written;
    QSet<QString> expiryTold;
    // A new record is noted only when its approval info has an expiry and either no old record has
    // its code or the first old record with that code had none; equal texts are noted once.
    const auto noteExpiry = [&](qsizetype newIndex) {
        const Record& r = newDatabase.records[newIndex];
        const QString expiry = EditionSummary::expiryOf(r.approvalInfo());
        if (expiry.isEmpty())
            return;
        const auto old = before.byCode.constFind(r.text(kCodeColumn));
        if (old != before.byCode.cend() && !old->isEmpty() &&
            !EditionSummary::expiryOf(oldDatabase.records[old->first()].approvalInfo()).isEmpty())
            return;
        const QString shown = r.brandName().toString() + QStringLiteral("（") + expiry + QStringLiteral("）");
        if (!expiryTold.contains(shown)) {
            expiryTold.insert(shown);
            result.expiring.append(shown);
        }
    };

    TextLines::forEach(selection, [&](QByteArrayView raw) {
        const QString line = AnsiCodec::decodePreserving(QByteArray(raw.data(), raw.size()));
        const QString key = keyOf(line);
        if (key.isNull()) {
            lines.append(line);
            written.insert(line);
            return;
        }
        // A key the new edition still holds is kept as it is, but its records may still have
        // gained an expiry.
        const auto same = after.byKey.constFind(key);
        if (same != after.byKey.cend()) {
            lines.append(line);
            written.insert(line);
            for (qsizetype i : *same)
                noteExpiry(i);
            return;
        }
        // Every preparation the old key named: a key shared by several ticked them all.
        QStringList targets;
        QVector<qsizetype> targetRecords;
        // For each old record with the key, every new record sharing its code adds its selection
        // entry once; targets and targetRecords stay in step.
        for (qsizetype i : before.byKey.value(key)) {
            for (qsizetype j : after.byCode.value(oldDatabase.records[i].text(kCodeColumn))) {
                const QString target = newDatabase.records[j].selectionEntry();
                if (!targets.contains(target)) {
                    targets.append(target);
                    targetRecords.append(j);
                }
            }
        }
        if (targets.isEmpty()) {
            lines.append(line);
            written.insert(line);
            // Only what this edition dropped is news; a line no edition knew stays quietly.
            if (before.byKey.contains(key))
                result.left.append(key);
            return;
        }
        // moved counts replaced selection lines, not written entries: a line that maps to two new
        // preparations adds 1.
        ++result.moved;
        for (const QString& target : std::as_const(targets)) {
            // A target that is already in the output is skipped, so two old keys moving to one new
            // key leave a single line.
            if (written.contains(target))
                continue;
            lines.append(target);
            written.insert(target);
        }
        for (qsizetype j : std::as_const(targetRecords))
            noteExpiry(j);
    });

    // When changed() is false the input bytes are returned untouched, with no re-encoding;
    // otherwise every line, including the last, ends with CR LF.
    if (!result.changed()) {
        result.bytes = selection;
        return result;
    }
    QString text;
    for (const QString& line : std::as_const(lines))
        text += line + QLatin1String("\r\n");
    result.bytes = AnsiCodec::encodePreserving(text);
    return result;
}

QString TickMigration::message(const Result& result) {
    // When something is to be told, the message has up to three paragraphs, moved, left and
    // expiring in that order, separated by a blank line.
    if (result.quiet())
        return QString();
    QStringList parts;
    if (result.moved > 0)
        parts.append(
            QStringLiteral("名前の変わった品目の備蓄 %1 件を、新しい名前に移しました。").arg(result.moved));
    if (!result.left.isEmpty()) {
        QStringList names;
        // Only the part of each key after its last slash is shown.
        for (const QString& key : result.left)
            names.append(brandOf(key));
        parts.append(
            QStringLiteral("次の備蓄品目は新しい薬価基準にありません（備蓄の登録はそのまま残しています）。") +
            bulleted(names));
    }
    if (!result.expiring.isEmpty())
        parts.append(QStringLiteral("次の備蓄品目に経過措置による使用期限が付きました。") +
                     bulleted(result.expiring));
    return parts.join(QStringLiteral("\r\n\r\n"));
}
