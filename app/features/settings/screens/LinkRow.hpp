#pragma once

#include <QFrame>

namespace app {

/// A link of the About page: a tinted icon, the title above the subtitle, and a forward
/// arrow; the whole row is tinted under the pointer and reacts to a click.
class LinkRow final : public QFrame {
    Q_OBJECT

public:
    LinkRow(const QString& icon, const QString& title, const QString& subtitle, QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovered(bool hovered);
};

}  // namespace app
