/*
 * Turns an RSS update feed into a list of releases and picks the newest. parseAppcast reads the
 * root and the first channel, and hands each plain item element to readItem. readItem gathers the
 * text fields, the download address and up to four version candidates, chooses one and parses it
 * with parseAppVersion. If any item fails, the whole parse fails with an error text, so a feed is
 * read either completely or not at all.
 */
#include "core/services/Appcast.hpp"

#include <QXmlStreamReader>

#include <algorithm>

namespace app {
namespace {

constexpr QStringView kSparkleNamespace = u"http://www.andymatuschak.org/xml-namespaces/sparkle";

bool isSparkle(QStringView namespaceUri) {
    return namespaceUri == kSparkleNamespace;
}

struct ItemVersions {
    QString shortVersion;
    QString version;
};

// Reads the children of one item, with the reader just inside it. It returns once
// readNextStartElement reaches the item's end tag, so the caller's loop continues with the next
// sibling.
std::expected<AppcastItem, QString> readItem(QXmlStreamReader& xml) {
    AppcastItem item;
    ItemVersions own;
    ItemVersions enclosure;
    while (xml.readNextStartElement()) {
        const QStringView name = xml.name();
        if (xml.namespaceUri().isEmpty() && name == u"title") {
            // IncludeChildElements keeps markup nested in a title or description from raising a
            // reader error.
            item.title = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        } else if (xml.namespaceUri().isEmpty() && name == u"description") {
            item.description = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        } else if (xml.namespaceUri().isEmpty() && name == u"link") {
            item.link = QUrl(xml.readElementText().trimmed());
        } else if (xml.namespaceUri().isEmpty() && name == u"enclosure") {
            for (const QXmlStreamAttribute& attribute : xml.attributes()) {
                if (attribute.namespaceUri().isEmpty() && attribute.name() == u"url") {
                    item.downloadUrl = QUrl(attribute.value().toString().trimmed());
                } else if (isSparkle(attribute.namespaceUri()) && attribute.name() == u"shortVersionString") {
                    enclosure.shortVersion = attribute.value().toString().trimmed();
                } else if (isSparkle(attribute.namespaceUri()) && attribute.name() == u"version") {
                    enclosure.version = attribute.value().toString().trimmed();
                }
            }
            // Only the attributes matter; skipping consumes the element so the next
            // readNextStartElement moves on to a sibling.
            xml.skipCurrentElement();
        } else if (isSparkle(xml.namespaceUri()) && name == u"shortVersionString") {
            own.shortVersion = xml.readElementText().trimmed();
        } else if (isSparkle(xml.namespaceUri()) && name == u"version") {
            own.version = xml.readElementText().trimmed();
        } else {
            xml.skipCurrentElement();
        }
    }
    // readNextStartElement also stops on a reader error, so leaving the loop does not prove the
    // item was well formed.
    if (xml.hasError()) {
        return std::unexpected(xml.errorString());
    }
    // Priority is item short version, enclosure short version, item version, enclosure version. An
    // item with version "120" and an enclosure short version "1.2" gets "1.2".
    for (const QString* candidate : {&own.shortVersion, &enclosure.shortVersion, &own.version, &enclosure.version}) {
        if (!candidate->isEmpty()) {
            item.version = *candidate;
            break;
        }
    }
    const std::optional<QVersionNumber> number = parseAppVersion(item.version);
    if (!number) {
        return std::unexpected(item.version.isEmpty()
                                   ? QStringLiteral("An item of the feed has no version")
                                   : QStringLiteral("An item of the feed has an unreadable version: %1").arg(item.version));
    }
    item.versionNumber = *number;
    return item;
}

}  // namespace

std::optional<AppcastItem> Appcast::newestItem() const {
    // std::max_element keeps the first of equal maxima, so with the normalised 1.2 and 1.2.0 the
    // one listed earlier in the feed wins.
    const auto newest = std::max_element(items.begin(), items.end(), [](const AppcastItem& a, const AppcastItem& b) {
        return a.versionNumber < b.versionNumber;
    });
    if (newest == items.end()) {
        return std::nullopt;
    }
    return *newest;
}

std::optional<QVersionNumber> parseAppVersion(const QString& text) {
    // Text such as "1.2b" or "v1" is refused here, before parsing.
    if (text.isEmpty() || !std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit() || c == u'.'; })) {
        return std::nullopt;
    }
    qsizetype suffix = 0;
    const QVersionNumber number = QVersionNumber::fromString(text, &suffix);
    // Only digits and dots remain, so a stray dot shows up as leftover text: "1." parses as 1 with
    // suffix index 1 of size 2 and is refused, and "." gives a null number.
    if (number.isNull() || suffix != text.size()) {
        return std::nullopt;
    }
    return number.normalized();
}

std::expected<Appcast, QString> parseAppcast(const QByteArray& document) {
    QXmlStreamReader xml(document);
    if (!xml.readNextStartElement() || xml.name() != u"rss") {
        return std::unexpected(xml.hasError() ? xml.errorString() : QStringLiteral("The feed is not an RSS document"));
    }
    Appcast appcast;
    bool sawChannel = false;
    while (xml.readNextStartElement()) {
        // Only the first channel is read; later channels and any other children of the root are
        // skipped.
        if (xml.name() != u"channel" || sawChannel) {
            xml.skipCurrentElement();
            continue;
        }
        sawChannel = true;
        while (xml.readNextStartElement()) {
            if (xml.name() == u"item" && xml.namespaceUri().isEmpty()) {
                auto item = readItem(xml);
                if (!item) {
                    return std::unexpected(item.error());
                }
                appcast.items.append(std::move(*item));
            } else {
                xml.skipCurrentElement();
            }
        }
    }
    // Read to the end so that a broken tail is caught as well.
    while (!xml.atEnd()) {
        xml.readNext();
    }
    if (xml.hasError()) {
        return std::unexpected(xml.errorString());
    }
    // This check comes after the error test, so a malformed document reports the reader's error
    // text instead.
    if (!sawChannel) {
        return std::unexpected(QStringLiteral("The feed has no channel"));
    }
    return appcast;
}

}  // namespace app
