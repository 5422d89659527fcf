#pragma once

#include <QAbstractButton>

namespace app {

/// A selectable filter chip for one target format. Selected: blue semi-bold label, a
/// check mark, a light blue fill and a blue border; not selected: grey label, light grey
/// border. `toggled(bool)` carries the new selection.
class FolderFormatChip : public QAbstractButton {
    Q_OBJECT
public:
    FolderFormatChip(const QString& label, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont() const;
};

}  // namespace app
