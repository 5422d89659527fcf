/*
 * Lays out one feature tile: a 40-unit icon tile held at the top, and beside it a column of the
 * title over a word-wrapped text that takes all the remaining width.
 */
#include "features/settings/screens/FeatureTile.hpp"

#include "shared/theme/AppTheme.hpp"
#include "shared/widgets/TintedIconTile.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace app {

FeatureTile::FeatureTile(const QString& icon, const QString& title, const QString& text, QWidget* parent)
    : QWidget(parent) {
    // The wrapped text grows taller as the tile narrows, so the tile reports that its height
    // depends on its width; layouts that ask for it can then give each tile the height its text
    // needs.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // Top alignment keeps the icon level with the title when the text wraps onto several lines.
    row->addWidget(new TintedIconTile(icon, QColor::fromRgba(AppTheme::kPrimary), 40, 22, this), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleLabel = new QLabel(title, this);
    titleLabel->setObjectName("featureTitle");
    AppTheme::setTextStyle(titleLabel, TextStyle::titleMedium);
    auto* textLabel = new QLabel(text, this);
    textLabel->setObjectName("featureText");
    textLabel->setWordWrap(true);
    AppTheme::setTextStyle(textLabel, TextStyle::bodyMedium);
    texts->addWidget(titleLabel);
    texts->addWidget(textLabel);
    row->addLayout(texts, 1);
}

}  // namespace app
