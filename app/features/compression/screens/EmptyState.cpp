/*
 * Builds the empty-queue view: a framed drop zone, a spacer and a row of three statistic tiles,
 * centred vertically between two equal stretches. render shows or hides the tiles and changes the
 * spacer's height from the optional statistics. The constructor only builds widgets, so the tile
 * texts stay empty until the first render with statistics.
 */
#include "features/compression/screens/EmptyState.hpp"

#include "shared/theme/AppTheme.hpp"
#include "shared/theme/Icons.hpp"
#include "shared/widgets/DropZone.hpp"
#include "shared/widgets/TutorialKeys.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace app {
namespace {

// Builds one outlined tile of icon, value and caption and adds it to the row with equal stretch.
// It returns the value label so render can set its text later. The value label takes the given
// object name, and the tile takes that name plus "Tile".
QLabel* addTile(QHBoxLayout* row, QWidget* parent, const QString& icon, const QString& label, const QString& name) {
    auto* tile = new QFrame(parent);
    tile->setObjectName(name + QStringLiteral("Tile"));
    tile->setProperty("variant", QStringLiteral("outlinedBox"));
    auto* column = new QVBoxLayout(tile);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(4);
    column->addWidget(Icons::label(icon, IconStyle::outlined, 22, QColor::fromRgba(AppTheme::kPrimary), tile), 0,
                      Qt::AlignHCenter);
    auto* value = new QLabel(tile);
    value->setObjectName(name);
    value->setAlignment(Qt::AlignCenter);
    value->setProperty("variant", QStringLiteral("tileValue"));
    column->addWidget(value);
    auto* caption = new QLabel(label, tile);
    caption->setAlignment(Qt::AlignCenter);
    AppTheme::setTextStyle(caption, TextStyle::labelMedium);
    column->addWidget(caption);
    row->addWidget(tile, 1);
    return value;
}

}  // namespace

EmptyState::EmptyState(embedding::DropTarget& dropTarget, TutorialKeys& keys,
                       std::function<void(const QStringList&)> onDropped, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("emptyState"));
    m_frame = new QWidget(this);
    m_frame->setObjectName(QStringLiteral("dropZoneFrame"));
    auto* frameLayout = new QVBoxLayout(m_frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    // Both callbacks are moved into the drop zone; this widget keeps no copy of them.
    m_dropZone = new DropZone(dropTarget, {.onFilesDropped = std::move(onDropped), .onTap = std::move(onTap)}, m_frame);
    frameLayout->addWidget(m_dropZone);
    // The key is attached to the frame, not to the drop zone, so the coach mark points at the
    // frame.
    keys.dropZoneKey.attach(m_frame);

    m_gap = new QWidget(this);
    m_gap->setFixedHeight(24);
    m_tiles = new QWidget(this);
    m_tiles->setObjectName(QStringLiteral("historyTiles"));
    auto* row = new QHBoxLayout(m_tiles);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_compressed = addTile(row, m_tiles, QStringLiteral("image"), QStringLiteral("Compressed"),
                           QStringLiteral("statCompressed"));
    m_saved = addTile(row, m_tiles, QStringLiteral("savings"), QStringLiteral("Saved"), QStringLiteral("statSaved"));
    m_average = addTile(row, m_tiles, QStringLiteral("trending_down"), QStringLiteral("Avg. Reduction"),
                        QStringLiteral("statAverage"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Equal stretches above and below keep the group centred vertically, whatever its height.
    column->addStretch(1);
    column->addWidget(m_frame);
    column->addWidget(m_gap);
    column->addSpacing(0);
    column->addWidget(m_tiles);
    column->addStretch(1);
}

void EmptyState::render(const std::optional<mainScreen::EmptyStateStats>& stats) {
    m_tiles->setVisible(stats.has_value());
    // With tiles the gap separates them from the drop zone too.
    m_gap->setFixedHeight(stats ? 16 : 24);
    // Without statistics, the hidden tile labels keep whatever text they had before.
    if (stats) {
        m_compressed->setText(stats->compressed);
        m_saved->setText(stats->saved);
        m_average->setText(stats->averageReduction);
    }
}

}  // namespace app
