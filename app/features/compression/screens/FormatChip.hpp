#pragma once

#include <QAbstractButton>

class QVariantAnimation;

namespace app {

/// One format chip of the format bar: white with a grey label, or filled with the accent
/// colour and a check mark before its white bold label; the change animates.
class FormatChip final : public QAbstractButton {
    Q_OBJECT
public:
    explicit FormatChip(const QString& label, QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    /// How far the look has gone toward selected: 0.0 to 1.0.
    double selection() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_selected = false;
    QVariantAnimation* m_animation = nullptr;
};

}  // namespace app
