#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVersionNumber>

#include <expected>
#include <optional>

namespace app {

/// One release in the update feed.
struct AppcastItem {
    QString title;
    QString description;
    QUrl link;
    QUrl downloadUrl;
    /// The version text as the feed writes it, and its parsed form.
    QString version;
    QVersionNumber versionNumber;
};

struct Appcast {
    QList<AppcastItem> items;

    /// The item with the highest version; none for a feed without items.
    std::optional<AppcastItem> newestItem() const;
};

/// A dotted version of numbers only ("1", "2.10.3"), normalised so that 1.2 equals
/// 1.2.0; none for anything else.
std::optional<QVersionNumber> parseAppVersion(const QString& text);

/// Reads an RSS appcast. An item's version is its short version string, else its
/// version, each read from the item itself or from its enclosure. A document that is not
/// RSS, or an item without a readable version, gives an error text.
std::expected<Appcast, QString> parseAppcast(const QByteArray& document);

}  // namespace app
