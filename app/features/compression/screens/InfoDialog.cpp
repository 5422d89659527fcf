/*
 * Builds a fixed-width modal dialog from a Content value. The dialog has an optional icon beside
 * the title, an optional bold line, and the main text inside a frameless scroll area, plus one
 * default button wired to accept. The three static factories only fill a Content and pass it to
 * the constructor. They return a new dialog that the caller must open. Because the dialog deletes
 * itself on close, callers keep no ownership after that. The scroll area's height is measured once
 * at construction from the wrapped text, so changing the content later would need that measure
 * done again.
 */
#include "features/compression/screens/InfoDialog.hpp"

#include "shared/theme/AppTheme.hpp"
#include "shared/theme/Icons.hpp"


#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {
namespace {

// Fixed dialog width in pixels. The height measure at the end of the constructor subtracts the
// column margins from this same value, so the margins and this width must change together.
constexpr int kWidth = 480;
// Cap on the scroll area's height. Text taller than this scrolls instead of making the dialog
// taller.
constexpr int kMaxTextHeight = 360;

}  // namespace

InfoDialog::InfoDialog(const Content& content, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("infoDialog"));
    setWindowTitle(content.title);
    setModal(true);
    // The dialog frees itself when it closes, so the raw pointer a factory returns must not be
    // kept and used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedWidth(kWidth);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    // With an empty icon name the title sits alone in its row. Either way, the title's stretch
    // factor of 1 makes it take the rest of the width.
    if (!content.titleIcon.isEmpty()) {
        titleRow->addWidget(Icons::label(content.titleIcon, IconStyle::filled, 24, content.titleIconColour, this));
    }
    auto* title = new QLabel(content.title, this);
    title->setObjectName(QStringLiteral("dialogTitle"));
    AppTheme::setTextStyle(title, TextStyle::titleLarge);
    titleRow->addWidget(title, 1);

    // Created without a parent; setWidget on the scroll area below takes ownership of it.
    auto* body = new QWidget;
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(12);
    if (!content.boldLine.isEmpty()) {
        auto* bold = new QLabel(content.boldLine, body);
        bold->setObjectName(QStringLiteral("dialogBoldLine"));
        bold->setWordWrap(true);
        AppTheme::setTextStyle(bold, TextStyle::titleMedium);
        bodyColumn->addWidget(bold);
    }
    auto* text = new QLabel(content.text, body);
    text->setObjectName(QStringLiteral("dialogText"));
    // Plain text format, so details such as paths containing angle brackets are shown literally
    // and never read as rich text.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    AppTheme::setTextStyle(text, TextStyle::bodyMedium);
    // Only the error dialog sets this, so its details can be marked and copied with mouse or
    // keyboard.
    if (content.selectableText) {
        text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        text->setCursor(Qt::IBeamCursor);
    }
    bodyColumn->addWidget(text);
    // The trailing stretch keeps the labels at the top when the scroll area ends up taller than
    // its content.
    bodyColumn->addStretch(1);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("dialogScroll"));
    scroll->setWidget(body);
    // With a resizable widget the body follows the viewport's width, so the labels wrap at the
    // visible width and only vertical scrolling can happen.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMaximumHeight(kMaxTextHeight);

    auto* button = new QPushButton(content.button, this);
    button->setObjectName(QStringLiteral("dialogButton"));
    button->setProperty("variant", QStringLiteral("text"));
    // Default button, so Enter closes the dialog through accept.
    button->setDefault(true);
    connect(button, &QPushButton::clicked, this, &QDialog::accept);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    actions->addWidget(button);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 16, 14);
    column->setSpacing(16);
    column->addLayout(titleRow);
    column->addWidget(scroll, 1);
    column->addLayout(actions);

    // The area is as tall as its text (wrapped at the dialog's width) up to a limit; only
    // longer texts scroll.
    const int textWidth = kWidth - column->contentsMargins().left() - column->contentsMargins().right();
    // Example: margins of 24 left and 16 right give a text width of 440. A body needing 200 pixels
    // at that width gets a 200-pixel area, while one needing 900 is held at 360 and scrolls.
    scroll->setMinimumHeight(std::min(kMaxTextHeight, bodyColumn->totalHeightForWidth(textWidth)));
}

InfoDialog* InfoDialog::jpegToPng(QWidget* parent) {
    return new InfoDialog(
        {.title = QStringLiteral("Why does the file size increase?"),
         .titleIcon = QStringLiteral("info"),
         .titleIconColour = QColor::fromRgba(AppTheme::kPrimary),
         .boldLine = QStringLiteral("Converting a JPEG photo to a PNG actually makes the file much larger, rather than "
                                    "smaller."),
         .text = QStringLiteral(
             "\u2022 JPEG is a \"lossy\" format. It intentionally throws away data to keep file sizes very small.\n\n"
             "\u2022 PNG is a \"lossless\" format. It must store every single pixel perfectly without losing any "
             "detail.\n\n"
             "When you convert a compressed JPEG back into a lossless PNG, the engine is forced to perfectly "
             "reconstruct and save millions of pixels, resulting in file sizes that can be 5 to 10 times larger than "
             "the original."),
         .button = QStringLiteral("Got it")},
        parent);
}

// The entry's name becomes the bold line and the raw details become the selectable text. No icon
// is shown because titleIcon stays empty.
InfoDialog* InfoDialog::compressionError(const QString& name, const QString& details, QWidget* parent) {
    return new InfoDialog({.title = QStringLiteral("Compression Failed"),
                           .boldLine = name,
                           .text = details,
                           .selectableText = true,
                           .button = QStringLiteral("Close")},
                          parent);
}

InfoDialog* InfoDialog::alphaWarning(QWidget* parent) {
    return new InfoDialog(
        {.title = QStringLiteral("Transparency Dropped"),
         .titleIcon = QStringLiteral("warning"),
         .titleIconColour = QColor(0xFF, 0x98, 0x00),
         .boldLine = QStringLiteral("The original image contained a transparent background (alpha channel), but JPEG "
                                    "does not support transparency."),
         .text = QStringLiteral("During compression, the transparent areas were automatically filled with a solid "
                                "background color (usually white) to properly save the image as a standard JPEG "
                                "file.\n\nIf you need to preserve transparency, please select PNG, WEBP, or AVIF as "
                                "your output format."),
         .button = QStringLiteral("Got it")},
        parent);
}

}  // namespace app
