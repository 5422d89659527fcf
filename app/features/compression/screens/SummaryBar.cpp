/*
 * Builds a bordered horizontal bar of three stat columns, separated by 1-pixel dividers. Each
 * column is an icon and caption centred above a value label. The constructor keeps the three value
 * labels, and render only replaces their texts with the already formatted strings of State.
 */
#include "features/compression/screens/SummaryBar.hpp"

#include "shared/theme/AppTheme.hpp"
#include "shared/theme/Icons.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace app {
namespace {

// Returns the value label so the caller can set its text later; the stretches on both sides centre
// the icon and caption.
QLabel* addStat(QHBoxLayout* row, QWidget* parent, const QString& icon, const QString& label, const QString& name,
                const char* valueVariant) {
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    auto* caption = new QHBoxLayout;
    caption->setSpacing(6);
    caption->addStretch(1);
    caption->addWidget(Icons::label(icon, IconStyle::outlined, 16, QColor::fromRgba(AppTheme::kMuted), parent));
    auto* text = new QLabel(label, parent);
    AppTheme::setTextStyle(text, TextStyle::labelMedium);
    caption->addWidget(text);
    caption->addStretch(1);
    auto* value = new QLabel(parent);
    // The object name and the "variant" property let the stylesheet, or a lookup by name, find and
    // style each value.
    value->setObjectName(name);
    value->setAlignment(Qt::AlignCenter);
    value->setProperty("variant", QString::fromLatin1(valueVariant));
    column->addLayout(caption);
    column->addWidget(value);
    // Stretch 1 on every column shares the bar's width equally among the three stats.
    row->addLayout(column, 1);
    return value;
}

void addRule(QHBoxLayout* row, QWidget* parent) {
    auto* rule = new QFrame(parent);
    rule->setProperty("variant", QStringLiteral("divider"));
    // The fixed 1-pixel width keeps the divider a thin line between the columns.
    rule->setFixedWidth(1);
    row->addWidget(rule);
}

}  // namespace

SummaryBar::SummaryBar(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("summaryBar"));
    setProperty("variant", QStringLiteral("outlinedBox"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    m_original = addStat(row, this, QStringLiteral("photo_size_select_actual"), QStringLiteral("Original Size"),
                         QStringLiteral("summaryOriginalValue"), "statValue");
    addRule(row, this);
    m_compressed = addStat(row, this, QStringLiteral("compress"), QStringLiteral("Compressed"),
                           QStringLiteral("summaryCompressedValue"), "statValue");
    addRule(row, this);
    m_saved = addStat(row, this, QStringLiteral("savings"), QStringLiteral("Saved"),
                      QStringLiteral("summarySavedValue"), "statValueSuccess");
}

void SummaryBar::render(const State& state) {
    m_original->setText(state.originalSize);
    m_compressed->setText(state.compressedSize);
    m_saved->setText(state.savedPercent);
}

}  // namespace app
