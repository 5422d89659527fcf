#pragma once

#include "shared/widgets/Card.hpp"

#include <QColor>

class QLabel;

namespace app {

/// One statistic above the history list: a tinted icon, the label, and the value in large
/// bold type.
class HistoryStatCard final : public Card {
    Q_OBJECT

public:
    HistoryStatCard(const QColor& accent, const QString& icon, const QString& label, QWidget* parent = nullptr);

    void setValue(const QString& value);
    QString value() const;

private:
    QLabel* m_value;
};

}  // namespace app
