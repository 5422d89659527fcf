#pragma once

#include "features/compression/models/ImageItem.hpp"

#include <QFont>
#include <QList>
#include <QRect>
#include <QString>

namespace app {

/// One result chip of a row: the percentage on the tinted part, then the white pill with
/// size, file icon, format and (for dropped transparency) the warning icon.
struct ResultChipLayout {
    QRect chip;
    QRect percent;
    QRect pill;
    QRect size;
    QRect fileIcon;
    QRect format;
    /// Empty when the result has no alpha warning.
    QRect warning;
    QString percentText;
    QString sizeText;
    QString formatText;
    bool increased = false;
};

/// Where everything of one queue row goes, from the row's rectangle. Painting, clicks and
/// tooltips all read it, so what is drawn is what reacts.
struct QueueRowLayout {
    QRect frame;
    QRect preview;
    /// Empty for a pending entry (no badge).
    QRect badge;
    QRect name;
    QRect subtitle;
    QList<ResultChipLayout> chips;
    /// The single saved chip of a completed entry without format results.
    QRect savedChip;
    QRect folderBar;
    /// Empty while a run works.
    QRect remove;

    /// The gap below each row.
    static constexpr int kRowGap = 8;
    static constexpr int kPreviewSize = 40;
    static constexpr int kMaxNameWidth = 400;

    static QFont nameFont();
    static QFont subtitleFont();
    static QFont chipFont();
    static QFont chipBoldFont();

    /// The layout of `item` in a row `rect` (its height from heightFor).
    static QueueRowLayout compute(const QRect& rect, const ImageItem& item, bool compressing);
    /// The row's height, gap included, for a list `width` wide.
    static int heightFor(int width, const ImageItem& item, bool compressing);
};

}  // namespace app
