#pragma once

#include <QWidget>

class QLabel;

namespace app {

/// One sidebar entry: icon (22) and label on rounded ground; selected, hovered and plain
/// looks. A click reports `clicked(index)`, also when it is selected already.
class SidebarItem : public QWidget {
    Q_OBJECT
public:
    SidebarItem(int index, QString icon, QString label, QWidget* parent = nullptr);

    int index() const { return m_index; }
    QString label() const;
    bool isSelected() const { return m_selected; }
    bool isHovered() const { return m_hovered; }
    void setSelected(bool selected);

    /// The ground colour for the current look (transparent when plain).
    QColor groundColor() const;
    /// The icon's name, style ("filled"/"outlined") and colour as shown.
    QString iconStyle() const;
    QColor iconColor() const;
    QColor labelColor() const;

signals:
    void clicked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void restyle();

    int m_index;
    QString m_icon;
    QLabel* m_iconLabel;
    QLabel* m_label;
    bool m_selected = false;
    bool m_hovered = false;
    bool m_pressed = false;
};

}  // namespace app
