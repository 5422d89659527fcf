/*
 * Shows one statistic as a card: a tinted icon tile at the left, and beside it the fixed label
 * above a value label that setValue replaces and value reads back.
 */
#include "features/history/screens/HistoryStatCard.hpp"

#include "shared/theme/AppTheme.hpp"
#include "shared/widgets/TintedIconTile.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace app {

HistoryStatCard::HistoryStatCard(const QColor& accent, const QString& icon, const QString& label, QWidget* parent)
    : Card(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 18, 20, 18);
    row->setSpacing(16);
    row->addWidget(new TintedIconTile(icon, accent, 48, 26, this));

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new QLabel(label, this);
    name->setObjectName("statLabel");
    AppTheme::setTextStyle(name, TextStyle::bodyMedium);
    m_value = new QLabel(this);
    m_value->setObjectName("statValue");
    // The "variant" property lets the style sheet give the value its larger type.
    m_value->setProperty("variant", "statValue");
    texts->addWidget(name);
    texts->addWidget(m_value);
    // Stretch 1 lets the texts take every pixel the tile leaves.
    row->addLayout(texts, 1);
}

void HistoryStatCard::setValue(const QString& value) {
    m_value->setText(value);
}

QString HistoryStatCard::value() const {
    return m_value->text();
}

}  // namespace app
