#pragma once

#include <QColor>
#include <QIcon>
#include <QLabel>
#include <QString>

namespace app {

enum class IconStyle { filled, outlined };

/// Material icons by their ligature names ("home", "folder_special"), drawn from the
/// bundled icon fonts.
///
///     auto* icon = Icons::label("shield", IconStyle::outlined, 80, QColor(0xFF2196F3), parent);
///     button->setIcon(Icons::icon("arrow_back", IconStyle::filled, 20, Qt::black));
class Icons {
public:
    Icons() = delete;

    static QFont font(IconStyle style, int pixelSize);
    /// A label showing the icon; its text is the icon's name (what tests read).
    static QLabel* label(const QString& name, IconStyle style, int pixelSize, const QColor& color,
                         QWidget* parent = nullptr);
    /// Restyles a label made by label().
    static void restyle(QLabel* label, const QString& name, IconStyle style, const QColor& color);
    static QIcon icon(const QString& name, IconStyle style, int pixelSize, const QColor& color);
};

}  // namespace app
