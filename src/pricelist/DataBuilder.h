#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

#include "pricelist/NewsPage.h"

class NameReader;

// Turns an edition of the price list into Tansy's data: a Data folder with the news page
// (build), or the tree an update downloads from a static web server (publish).
class DataBuilder {
public:
    struct Options {
        QStringList priceLists;
        QString genericInfo;   // empty: none
        QString previous;      // empty: none; an earlier Data folder or published data directory
        QDate edition;         // invalid: taken from the first list's file name
        QByteArray signingKey; // publish: the publisher's Ed25519 private key (PEM); empty: unsigned
    };
    struct Summary {
        QDate edition;
        int records = 0;
        int groups = 0;
        int expired = 0;
        std::optional<NewsPage::Changes> changes;
    };
    struct Built {
        QStringList databaseLines; // plain, line 0 the column titles
        QStringList documentLines;
        QByteArray topic;
        Summary summary;
    };

    // Reads, checks and maps everything in memory. Throws PriceListError.
    static Built prepare(const Options& options, const NameReader& reader);

    // outDir gets Data\data1.txt, data1o.txt, data1n.txt, data1h.txt, data2.txt, Edition.txt and
    // HTML\Topic.html, all at once or not at all. Throws PriceListError (FileError inside).
    static Summary build(const Options& options, const NameReader& reader, const QString& outDir);
    // root gets bookdata/tansy/: for each data directory of ServerTree data1.txt (plain, as the
    // update downloads it), data2.txt, topic.html and integrity.txt, and update.cgi, the document
    // list (empty: there are no documents), and with a signing key integrity.txt.sig beside each list.
    // Replaced at once or not at all. Throws PriceListError.
    static Summary publish(const Options& options, const NameReader& reader, const QString& root);

    // The database files of a Data folder, in the order the update writes them.
    static void writeDatabase(const QStringList& databaseLines, const QString& dataDir);
};
