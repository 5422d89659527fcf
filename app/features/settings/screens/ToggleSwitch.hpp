#pragma once

#include <QAbstractButton>

namespace app {

/// An on/off switch: a rounded track with a round thumb, checkable like a check box.
class ToggleSwitch final : public QAbstractButton {
    Q_OBJECT

public:
    explicit ToggleSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace app
