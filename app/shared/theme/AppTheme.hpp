#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QApplication;
class QLabel;
class QWidget;

namespace app {

/// The named type styles of the theme.
enum class TextStyle { displayLarge, titleLarge, titleMedium, bodyLarge, bodyMedium, labelMedium };

/// One theme object: palette, base font and the one style sheet of the application.
struct Theme {
    QPalette palette;
    QFont font;
    QString styleSheet;

    bool operator==(const Theme& other) const {
        return palette == other.palette && font == other.font && styleSheet == other.styleSheet;
    }
};

/// The application's only theme, used alike in light and dark mode. Screens pick variants
/// through a property, never through colours of their own:
///
///     button->setProperty("variant", "filled");     // "outlined", "text", "danger", "icon"
///     label->setProperty("variant", "titleLarge");  // any TextStyle by name; "muted" for grey
///     frame->setProperty("variant", "card");        // see shared/widgets/Card
class AppTheme {
public:
    AppTheme() = delete;

    static constexpr QRgb kPrimary = 0xFF2196F3;
    static constexpr QRgb kOnPrimary = 0xFFFFFFFF;
    static constexpr QRgb kSecondary = 0xFF03DAC6;
    static constexpr QRgb kError = 0xFFB00020;
    static constexpr QRgb kSurface = 0xFFFFFFFF;
    static constexpr QRgb kOnSurface = 0xFF212121;
    static constexpr QRgb kOutline = 0xFFE0E0E0;
    static constexpr QRgb kPageBackground = 0xFFFAFAFA;
    static constexpr QRgb kMuted = 0xFF757575;
    static constexpr QRgb kSuccess = 0xFF4CAF50;
    /// The red of destructive actions and failure snack bars.
    static constexpr QRgb kDanger = 0xFFE53935;

    /// The family of text: Inter when installed, else the platform's sans.
    static QString textFamily();
    static constexpr const char* kIconsFilled = "Material Icons";
    static constexpr const char* kIconsOutlined = "Material Icons Outlined";

    /// A new theme object on every call; two calls give equal objects.
    static Theme lightTheme();

    /// Loads the bundled icon fonts (once) and puts `theme` in force for the application.
    static void apply(QApplication& application, const Theme& theme = lightTheme());

    /// The font of a type style (size in pixels, weight, letter spacing).
    static QFont font(TextStyle style);
    /// The variant name of a style, as the style sheet knows it ("titleLarge").
    static const char* variantName(TextStyle style);
    /// Gives `widget` the style's font and variant.
    static void setTextStyle(QWidget* widget, TextStyle style);
    /// A label with `text` in the style; `name` becomes its object name when given.
    static QLabel* styledLabel(const QString& text, TextStyle style, QWidget* parent, const char* name = nullptr);

    /// Whether the icon fonts were found in the resources.
    static bool iconFontsLoaded();
};

}  // namespace app
