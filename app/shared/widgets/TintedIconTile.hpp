#pragma once

#include <QColor>
#include <QWidget>

namespace app {

/// A rounded square tinted with an accent colour, holding an icon in that colour (the
/// statistics cards, the About page's features and links).
class TintedIconTile final : public QWidget {
    Q_OBJECT

public:
    TintedIconTile(const QString& icon, const QColor& accent, int size, int iconSize, QWidget* parent = nullptr);

    QString iconName() const { return m_icon; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_icon;
    QColor m_accent;
    int m_iconSize;
};

}  // namespace app
