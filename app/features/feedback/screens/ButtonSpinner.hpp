#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace app {

/// A small turning arc drawn over the centre of its parent (a button) while shown.
class ButtonSpinner : public QWidget {
    Q_OBJECT
public:
    ButtonSpinner(const QColor& colour, int diameter, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void centre();

    QColor m_colour;
    QVariantAnimation* m_turn;
    int m_angle = 0;
};

}  // namespace app
