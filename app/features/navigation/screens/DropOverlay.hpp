#pragma once

#include <QWidget>

namespace app {

/// Covers the content area while files are dragged over it: a light tint of the primary
/// colour and, in the middle, a white panel with the download icon and "Drop images to
/// compress". It lets mouse and drag events through to the area below.
class DropOverlay : public QWidget {
    Q_OBJECT
public:
    explicit DropOverlay(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace app
