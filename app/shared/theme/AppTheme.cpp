/*
 * Builds and installs the application's light look. lightTheme fills a palette from the colour
 * constants, picks a 13 px font in textFamily and builds one style sheet. apply loads the two icon
 * fonts until both succeed, then installs palette, font and sheet application-wide. Widgets opt
 * into sheet rules through a "variant" property, plus selected, hovered, busy or invalid where
 * they need state. kTextStyles feeds both the sheet's QLabel rules and font(); setTextStyle sets
 * the property and the font together, then re-polishes so the new property is matched.
 */
#include "shared/theme/AppTheme.hpp"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QStyle>
#include <QWidget>

namespace app {

namespace {

// One row per TextStyle. name is the variant string, weight becomes the CSS font-weight,
// letterSpacing is used by font() only, and colour is ARGB with full alpha.
struct TextStyleValues {
    TextStyle style;
    const char* name;
    int pixelSize;
    QFont::Weight weight;
    double letterSpacing;
    QRgb colour;
};

// Row order matters only for the fallback in valuesOf, which returns the first row.
constexpr TextStyleValues kTextStyles[] = {
    {TextStyle::displayLarge, "displayLarge", 20, QFont::Bold, -0.3, 0xFF212121},
    {TextStyle::titleLarge, "titleLarge", 16, QFont::DemiBold, 0.0, 0xFF212121},
    {TextStyle::titleMedium, "titleMedium", 13, QFont::DemiBold, 0.0, 0xFF212121},
    {TextStyle::bodyLarge, "bodyLarge", 13, QFont::Medium, 0.0, 0xFF212121},
    {TextStyle::bodyMedium, "bodyMedium", 13, QFont::Normal, 0.0, 0xFF757575},
    {TextStyle::labelMedium, "labelMedium", 11, QFont::Medium, 0.3, 0xFF757575},
};

// Linear search; a TextStyle missing from the table gets displayLarge's values rather than
// failing.
const TextStyleValues& valuesOf(TextStyle style) {
    for (const auto& values : kTextStyles) {
        if (values.style == style) {
            return values;
        }
    }
    return kTextStyles[0];
}

// HexRgb drops alpha: 0xFF212121 gives "#212121".
QString hex(QRgb colour) {
    return QColor::fromRgba(colour).name(QColor::HexRgb);
}

// Opacity from 0 to 1 becomes a 0–255 alpha: 0.08 gives qRound(20.4) = 20, and 0.6 gives 153. The
// colour's own alpha is ignored.
QString rgba(QRgb colour, double opacity) {
    const QColor c = QColor::fromRgba(colour);
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(qRound(opacity * 255));
}

// In Qt 6, QFont::Weight values are CSS weights (Normal 400, Medium 500, DemiBold 600, Bold 700),
// so the cast yields the CSS number.
int cssWeight(QFont::Weight weight) {
    return static_cast<int>(weight);
}

// Rules are appended in order, and a later rule with the same selector overrides an earlier one
// for the properties both set. statValue and accentTitle are written twice, so their later sizes,
// 20 px and 18 px, are the ones that take effect. Moving a block can change which value wins.
QString buildStyleSheet() {
    QString sheet;
    // The base text colour for every widget; the variant rules below override it.
    sheet += QStringLiteral("QWidget { color: %1; }\n").arg(hex(AppTheme::kOnSurface));
    // Only widgets marked "page" get the page background from this rule.
    sheet += QStringLiteral("QWidget[variant=\"page\"] { background: %1; }\n").arg(hex(AppTheme::kPageBackground));
    for (const auto& values : kTextStyles) {
        // Example row: titleLarge gives QLabel[variant="titleLarge"] { font-size: 16px;
        // font-weight: 600; color: #212121; }.
        sheet += QStringLiteral("QLabel[variant=\"%1\"] { font-size: %2px; font-weight: %3; color: %4; }\n")
                     .arg(QLatin1String(values.name))
                     .arg(values.pixelSize)
                     .arg(cssWeight(values.weight))
                     .arg(hex(values.colour));
    }
    // Muted sets only the colour, so it combines with any size. The filled button block after it
    // hovers with the primary through lighter(108), presses with darker(110), and shows disabled
    // in the outline and muted colours.
    sheet += QStringLiteral("QLabel[variant=\"muted\"] { color: %1; }\n").arg(hex(AppTheme::kMuted));
    // Buttons.
    sheet += QStringLiteral(
                 "QPushButton[variant=\"filled\"] { background: %1; color: white; border: none; border-radius: 8px;"
                 " min-width: 140px; min-height: 44px; padding: 0 20px; font-size: 13px; font-weight: 600; }\n"
                 "QPushButton[variant=\"filled\"]:hover { background: %2; }\n"
                 "QPushButton[variant=\"filled\"]:pressed { background: %3; }\n"
                 "QPushButton[variant=\"filled\"]:disabled { background: %4; color: %5; }\n")
                 .arg(hex(AppTheme::kPrimary), QColor::fromRgba(AppTheme::kPrimary).lighter(108).name(),
                      QColor::fromRgba(AppTheme::kPrimary).darker(110).name(), hex(AppTheme::kOutline),
                      hex(AppTheme::kMuted));
    // Danger follows the filled button with kDanger and the same lighter(108) hover, but with
    // smaller minimums and no pressed or disabled rule.
    sheet += QStringLiteral(
                 "QPushButton[variant=\"danger\"] { background: %1; color: white; border: none; border-radius: 8px;"
                 " min-width: 100px; min-height: 38px; padding: 0 18px; font-size: 13px; font-weight: 600; }\n"
                 "QPushButton[variant=\"danger\"]:hover { background: %2; }\n")
                 .arg(hex(AppTheme::kDanger), QColor::fromRgba(AppTheme::kDanger).lighter(108).name());
    // The border is the outline colour at 60% (alpha 153), and the hover is the primary at 5%
    // (alpha 13).
    sheet += QStringLiteral(
                 "QPushButton[variant=\"outlined\"] { background: transparent; color: %1; border: 1px solid %2;"
                 " border-radius: 8px; min-width: 100px; min-height: 38px; padding: 0 16px; font-size: 13px;"
                 " font-weight: 500; }\n"
                 "QPushButton[variant=\"outlined\"]:hover { background: %3; }\n")
                 .arg(hex(AppTheme::kMuted), rgba(AppTheme::kOutline, 0.6), rgba(AppTheme::kPrimary, 0.05));
    // Text buttons have no border and take the primary colour, with an 8% primary hover (alpha
    // 20).
    sheet += QStringLiteral(
                 "QPushButton[variant=\"text\"] { background: transparent; color: %1; border: none; border-radius: 8px;"
                 " min-height: 36px; padding: 0 12px; font-size: 13px; font-weight: 600; }\n"
                 "QPushButton[variant=\"text\"]:hover { background: %2; }\n")
                 .arg(hex(AppTheme::kPrimary), rgba(AppTheme::kPrimary, 0.08));
    // One rule covers both button classes; an 18 px radius on the 36 px minimum makes the button
    // round at that size.
    sheet += QStringLiteral(
                 "QToolButton[variant=\"icon\"], QPushButton[variant=\"icon\"] { background: transparent; color: %1;"
                 " border: none; border-radius: 18px; min-width: 36px; min-height: 36px; }\n"
                 "QToolButton[variant=\"icon\"]:hover, QPushButton[variant=\"icon\"]:hover { background: %2; }\n")
                 .arg(hex(AppTheme::kMuted), rgba(AppTheme::kOnSurface, 0.06));
    // Cards: the shadow is a graphics effect of the Card widget.
    sheet += QStringLiteral("QFrame[variant=\"card\"] { background: %1; border: none; border-radius: 12px; }\n")
                 .arg(hex(AppTheme::kSurface));
    // History, Settings and About pages.
    sheet += QStringLiteral("QLabel[variant=\"statValue\"] { font-size: 24px; font-weight: 700; color: %1; }\n")
                 .arg(hex(AppTheme::kOnSurface));
    // heroTitle sets its colour along with its size, so it does not rely on the base QWidget
    // colour.
    sheet += QStringLiteral("QLabel[variant=\"heroTitle\"] { font-size: 28px; font-weight: 700; color: %1; }\n")
                 .arg(hex(AppTheme::kOnSurface));
    // This 13 px accentTitle is superseded for size and weight by the 18 px rule further down;
    // only the colour agrees.
    sheet += QStringLiteral("QLabel[variant=\"accentTitle\"] { font-size: 13px; font-weight: 600; color: %1; }\n")
                 .arg(hex(AppTheme::kPrimary));
    // The chip background is the primary at 12% (alpha 31), and its text is the full primary.
    sheet += QStringLiteral(
                 "QLabel[variant=\"chip\"] { background: %1; color: %2; border-radius: 11px; padding: 3px 12px;"
                 " font-size: 12px; font-weight: 600; }\n")
                 .arg(rgba(AppTheme::kPrimary, 0.12), hex(AppTheme::kPrimary));
    // valueTip is white text on the full primary.
    sheet += QStringLiteral(
                 "QLabel[variant=\"valueTip\"] { background: %1; color: white; border-radius: 6px; padding: 3px 8px;"
                 " font-size: 11px; font-weight: 600; }\n")
                 .arg(hex(AppTheme::kPrimary));
    // Only the bottom edge gets a border, which separates the header bar from what lies below it.
    sheet += QStringLiteral("QFrame[variant=\"headerBar\"] { background: %1; border: none; border-bottom: 1px solid %2; }\n")
                 .arg(hex(AppTheme::kSurface), hex(AppTheme::kOutline));
    // A divider is a frame filled with the outline colour; its thickness comes from the widget.
    sheet += QStringLiteral("QFrame[variant=\"divider\"] { background: %1; border: none; }\n").arg(hex(AppTheme::kOutline));
    // The 3 px radius rounds the dot; how round it looks depends on the widget's size.
    sheet += QStringLiteral("QFrame[variant=\"bulletDot\"] { background: %1; border: none; border-radius: 3px; }\n")
                 .arg(hex(AppTheme::kPrimary));
    // pathBox takes the page background instead of the surface, with an outline border.
    sheet += QStringLiteral("QFrame[variant=\"pathBox\"] { background: %1; border: 1px solid %2; border-radius: 8px; }\n")
                 .arg(hex(AppTheme::kPageBackground), hex(AppTheme::kOutline));
    // infoBox is the primary at 8% with no border; compare the bordered "info" rule further down.
    sheet += QStringLiteral("QFrame[variant=\"infoBox\"] { background: %1; border: none; border-radius: 10px; }\n")
                 .arg(rgba(AppTheme::kPrimary, 0.08));
    // The 52 px radius makes logoFrame fully round only when the frame is 104 px across.
    sheet += QStringLiteral("QFrame[variant=\"logoFrame\"] { background: %1; border: none; border-radius: 52px; }\n")
                 .arg(rgba(AppTheme::kPrimary, 0.08));
    // Property selectors are matched when a widget is polished, so code that flips selected must
    // re-polish the card, as setTextStyle does, before the second rule applies.
    sheet += QStringLiteral(
                 "QFrame[variant=\"presetCard\"] { background: %1; border: 1px solid %2; border-radius: 12px; }\n"
                 "QFrame[variant=\"presetCard\"][selected=\"true\"] { border: 2px solid %3; background: %4; }\n")
                 .arg(hex(AppTheme::kSurface), hex(AppTheme::kOutline), hex(AppTheme::kPrimary),
                      rgba(AppTheme::kPrimary, 0.04));
    // QString::arg replaces every %2, so both hovered rules share one colour. The hovered property
    // needs the same re-polish as selected.
    sheet += QStringLiteral(
                 "QFrame[variant=\"linkRow\"] { background: transparent; border: 1px solid %1; border-radius: 10px; }\n"
                 "QFrame[variant=\"linkRow\"][hovered=\"true\"] { background: %2; }\n"
                 "QFrame[variant=\"linkRowPlain\"] { background: transparent; border: none; border-radius: 10px; }\n"
                 "QFrame[variant=\"linkRowPlain\"][hovered=\"true\"] { background: %2; }\n")
                 .arg(hex(AppTheme::kOutline), rgba(AppTheme::kPrimary, 0.05));
    // Lists with this variant draw no background or border of their own.
    sheet += QStringLiteral("QListView[variant=\"plainList\"] { background: transparent; border: none; }\n");
    // The groove is the primary at 20%; the filled part and the handle are the full primary. The
    // handle is 14 px plus a 3 px white border on each side, 20 px across, so a 10 px radius makes
    // it round, and margin -7px lets it overhang the 6 px groove.
    sheet += QStringLiteral(
                 "QSlider[variant=\"quality\"]::groove:horizontal { height: 6px; background: %1; border-radius: 3px; }\n"
                 "QSlider[variant=\"quality\"]::sub-page:horizontal { background: %2; border-radius: 3px; }\n"
                 "QSlider[variant=\"quality\"]::handle:horizontal { background: %2; border: 3px solid white;"
                 " width: 14px; height: 14px; margin: -7px 0; border-radius: 10px; }\n")
                 .arg(rgba(AppTheme::kPrimary, 0.2), hex(AppTheme::kPrimary));
    // The Compress screen: outlined boxes, dividers, the warning strip, tags and values.
    sheet += QStringLiteral("QFrame[variant=\"outlinedBox\"] { background: %1; border: 1px solid %2; border-radius: 12px; }\n"
                            "QFrame[variant=\"divider\"] { background: %2; border: none; }\n"
                            "QListView[variant=\"plainList\"] { background: transparent; border: none; }\n")
                 .arg(hex(AppTheme::kSurface), hex(AppTheme::kOutline));
    // %1 serves as both the text and the border colour of outlinedSuccess. mutedText turns
    // outline-coloured when disabled.
    sheet += QStringLiteral(
                 "QPushButton[variant=\"outlinedSuccess\"] { background: transparent; color: %1; border: 1px solid %1;"
                 " border-radius: 8px; min-height: 34px; padding: 0 14px; font-size: 13px; font-weight: 600; }\n"
                 "QPushButton[variant=\"outlinedSuccess\"]:hover { background: %2; }\n"
                 "QPushButton[variant=\"mutedText\"] { background: transparent; color: %3; border: none; border-radius: 8px;"
                 " min-height: 34px; padding: 0 12px; font-size: 13px; font-weight: 600; }\n"
                 "QPushButton[variant=\"mutedText\"]:hover { background: %4; }\n"
                 "QPushButton[variant=\"mutedText\"]:disabled { color: %5; }\n")
                 .arg(hex(AppTheme::kSuccess), rgba(AppTheme::kSuccess, 0.08), hex(AppTheme::kMuted),
                      rgba(AppTheme::kOnSurface, 0.06), hex(AppTheme::kOutline));
    // The tag background is a fixed literal passed through arg. %6 appears in three rules and is
    // replaced in each of them.
    sheet += QStringLiteral(
                 "QPushButton[variant=\"outlined\"]:disabled { color: %1; border-color: %2; }\n"
                 "QLabel[variant=\"tag\"] { background: %3; color: %4; border-radius: 10px; padding: 3px 10px;"
                 " font-size: 11px; font-weight: 500; }\n"
                 "QLabel[variant=\"accentTitle\"] { color: %5; font-size: 18px; font-weight: 600; }\n"
                 "QLabel[variant=\"dropTitle\"] { color: %6; font-size: 18px; font-weight: 600; }\n"
                 "QLabel[variant=\"statValue\"] { color: %6; font-size: 20px; font-weight: 700; }\n"
                 "QLabel[variant=\"statValueSuccess\"] { color: %7; font-size: 20px; font-weight: 700; }\n"
                 "QLabel[variant=\"tileValue\"] { color: %6; font-size: 18px; font-weight: 700; }\n")
                 .arg(hex(AppTheme::kOutline), rgba(AppTheme::kOutline, 0.6), QStringLiteral("#F1F3F5"), hex(AppTheme::kMuted),
                      hex(AppTheme::kPrimary), hex(AppTheme::kOnSurface), hex(AppTheme::kSuccess));
    // The warning colours are literals here, not theme constants. The progress bar rule matches by
    // the object name progressBar, not by variant.
    sheet += QStringLiteral(
                 "QFrame[variant=\"warningStrip\"] { background: #FFF3E0; border: 1px solid #FFCC80; border-radius: 8px; }\n"
                 "QLabel[variant=\"warningText\"] { color: #E65100; font-size: 12px; background: transparent; border: none; }\n"
                 "QProgressBar#progressBar { background: %1; border: none; border-radius: 2px; }\n"
                 "QProgressBar#progressBar::chunk { background: %2; border-radius: 2px; }\n")
                 .arg(rgba(AppTheme::kPrimary, 0.15), hex(AppTheme::kPrimary));
    // The scroll area, its viewport and the content widget inside that become transparent, so the
    // dialog's background shows through.
    sheet += QStringLiteral("QDialog QScrollArea, QDialog QScrollArea > QWidget > QWidget { background: transparent; }\n");
    // The first-run coach marks.
    sheet += QStringLiteral(
        "QLabel[variant=\"coachHeading\"] { color: white; font-size: 24px; font-weight: 700; background: transparent; }\n"
        "QLabel[variant=\"coachText\"] { color: white; font-size: 16px; background: transparent; }\n"
        "QPushButton[variant=\"coachSkip\"] { color: white; background: transparent; border: 1px solid rgba(255, 255, 255, 160);"
        " border-radius: 8px; padding: 6px 16px; font-size: 14px; font-weight: 700; }\n"
        "QPushButton[variant=\"coachSkip\"]:hover { background: rgba(255, 255, 255, 40); }\n");
    // Dialogs.
    sheet += QStringLiteral("QDialog { background: %1; }\n").arg(hex(AppTheme::kSurface));
    // Form fields ("field" on the input, or on a frame that acts as one), their messages,
    // information boxes and thin progress bars.
    sheet += QStringLiteral(
                 "QLineEdit[variant=\"field\"], QPlainTextEdit[variant=\"field\"], QComboBox[variant=\"field\"],"
                 " QFrame[variant=\"field\"] { background: %1; border: 1px solid %2; border-radius: 8px;"
                 " font-size: 13px; }\n"
                 "QLineEdit[variant=\"field\"], QComboBox[variant=\"field\"] { min-height: 38px; padding: 0 12px; }\n"
                 "QPlainTextEdit[variant=\"field\"] { padding: 6px 8px; }\n"
                 "QLineEdit[variant=\"field\"]:focus, QPlainTextEdit[variant=\"field\"]:focus,"
                 " QComboBox[variant=\"field\"]:focus { border: 2px solid %3; }\n"
                 "QLineEdit[invalid=\"true\"], QPlainTextEdit[invalid=\"true\"] { border: 1px solid %4; }\n"
                 "QComboBox[variant=\"field\"]::drop-down { subcontrol-origin: padding; subcontrol-position: center right;"
                 " width: 32px; border: none; }\n"
                 "QComboBox[variant=\"field\"]::down-arrow { image: url(:/assets/expand_more.svg); width: 16px;"
                 " height: 16px; }\n"
                 "QComboBox[variant=\"field\"] QAbstractItemView { background: %1; border: 1px solid %2;"
                 " selection-background-color: %6; selection-color: %5; outline: none; }\n"
                 "QFrame[variant=\"field\"]:hover { border-color: %3; }\n"
                 "QLabel[variant=\"error\"] { color: %4; font-size: 12px; }\n")
                 .arg(hex(AppTheme::kSurface), hex(AppTheme::kOutline), hex(AppTheme::kPrimary), hex(AppTheme::kError),
                      hex(AppTheme::kOnSurface), rgba(AppTheme::kPrimary, 0.12));
    // Info boxes use a fill at 8% and a border at 25% of the primary, with text in the primary put
    // through darker(135).
    sheet += QStringLiteral(
                 "QFrame[variant=\"info\"] { background: %1; border: 1px solid %2; border-radius: 10px; }\n"
                 "QLabel[variant=\"info\"] { color: %3; font-size: 13px; background: transparent; border: none; }\n")
                 .arg(rgba(AppTheme::kPrimary, 0.08), rgba(AppTheme::kPrimary, 0.25),
                      QColor::fromRgba(AppTheme::kPrimary).darker(135).name());
    // A filled button busy with its action keeps its colour, so its white spinner shows.
    sheet += QStringLiteral("QPushButton[variant=\"filled\"][busy=\"true\"]:disabled { background: %1; }\n")
                 .arg(QColor::fromRgba(AppTheme::kPrimary).lighter(115).name());
    // Thin bars have a track in the outline colour and a chunk in the primary, both with a 2 px
    // radius.
    sheet += QStringLiteral(
                 "QProgressBar[variant=\"thin\"] { background: %1; border: none; border-radius: 2px; }\n"
                 "QProgressBar[variant=\"thin\"]::chunk { background: %2; border-radius: 2px; }\n")
                 .arg(hex(AppTheme::kOutline), hex(AppTheme::kPrimary));
    // The sheet is a single string; apply installs it on the application as a whole.
    return sheet;
}

// Set only by apply. It stays false after a failed load, so the next apply tries both fonts again.
bool g_iconFontsLoaded = false;

}  // namespace

QString AppTheme::textFamily() {
    // Worked out once per process, on the first call, so fonts added later do not change the
    // answer. Inter is preferred, then Roboto, then the system's general font.
    static const QString family = [] {
        const QStringList families = QFontDatabase::families();
        for (const char* preferred : {"Inter", "Roboto"}) {
            if (families.contains(QLatin1String(preferred))) {
                return QString::fromLatin1(preferred);
            }
        }
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }();
    return family;
}

// All three colour groups get the same roles. The disabled group's text colours are set to muted
// after the loop, so the loop does not overwrite them.
Theme AppTheme::lightTheme() {
    Theme theme;
    QPalette& p = theme.palette;
    const QColor primary = QColor::fromRgba(kPrimary);
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, QColor::fromRgba(kPageBackground));
        p.setColor(group, QPalette::WindowText, QColor::fromRgba(kOnSurface));
        p.setColor(group, QPalette::Base, QColor::fromRgba(kSurface));
        p.setColor(group, QPalette::AlternateBase, QColor::fromRgba(kPageBackground));
        p.setColor(group, QPalette::Text, QColor::fromRgba(kOnSurface));
        p.setColor(group, QPalette::Button, QColor::fromRgba(kSurface));
        p.setColor(group, QPalette::ButtonText, QColor::fromRgba(kOnSurface));
        p.setColor(group, QPalette::Highlight, primary);
        p.setColor(group, QPalette::HighlightedText, QColor::fromRgba(kOnPrimary));
        p.setColor(group, QPalette::Link, primary);
        p.setColor(group, QPalette::PlaceholderText, QColor::fromRgba(kMuted));
        // Tooltips invert the page colours: a dark background with surface-coloured text.
        p.setColor(group, QPalette::ToolTipBase, QColor::fromRgba(kOnSurface));
        p.setColor(group, QPalette::ToolTipText, QColor::fromRgba(kSurface));
        p.setColor(group, QPalette::Mid, QColor::fromRgba(kOutline));
    }
    p.setColor(QPalette::Disabled, QPalette::Text, QColor::fromRgba(kMuted));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor::fromRgba(kMuted));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor::fromRgba(kMuted));
    // 13 px matches the bodyLarge and bodyMedium rows of kTextStyles.
    theme.font = QFont(textFamily());
    theme.font.setPixelSize(13);
    theme.styleSheet = buildStyleSheet();
    return theme;
}

void AppTheme::apply(QApplication& application, const Theme& theme) {
    if (!g_iconFontsLoaded) {
        // addApplicationFont gives -1 on failure; both loads must succeed for the flag to be set.
        const int filled = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/MaterialIcons.woff2"));
        const int outlined = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/MaterialIconsOutlined.woff2"));
        g_iconFontsLoaded = filled >= 0 && outlined >= 0;
        if (!g_iconFontsLoaded) {
            qWarning("The icon fonts could not be loaded");
        }
    }
    // Palette and font apply to every widget; where the sheet also sets a colour, the sheet wins.
    QApplication::setPalette(theme.palette);
    QApplication::setFont(theme.font);
    application.setStyleSheet(theme.styleSheet);
}

// False until an apply has loaded both fonts.
bool AppTheme::iconFontsLoaded() {
    return g_iconFontsLoaded;
}

// Built from kTextStyles on each call. Letter spacing is set only when non-zero, so displayLarge
// gets -0.3 px and labelMedium 0.3 px of absolute spacing.
QFont AppTheme::font(TextStyle style) {
    const TextStyleValues& values = valuesOf(style);
    QFont font(textFamily());
    font.setPixelSize(values.pixelSize);
    font.setWeight(values.weight);
    if (values.letterSpacing != 0.0) {
        font.setLetterSpacing(QFont::AbsoluteSpacing, values.letterSpacing);
    }
    return font;
}

// The returned pointer refers to a literal in kTextStyles and stays valid.
const char* AppTheme::variantName(TextStyle style) {
    return valuesOf(style).name;
}

// widget must not be null. Unpolish followed by polish makes the style match the new variant
// against the sheet again; without it the old rules would stay.
void AppTheme::setTextStyle(QWidget* widget, TextStyle style) {
    widget->setProperty("variant", QString::fromLatin1(variantName(style)));
    widget->setFont(font(style));
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

// With a parent, the parent owns the label; without one, the caller must delete it. name, when
// given, becomes the object name, which #name selectors can match.
QLabel* AppTheme::styledLabel(const QString& text, TextStyle style, QWidget* parent, const char* name) {
    auto* label = new QLabel(text, parent);
    if (name) {
        label->setObjectName(QString::fromLatin1(name));
    }
    setTextStyle(label, style);
    return label;
}

}  // namespace app
