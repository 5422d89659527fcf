/*
 * Builds the privacy page once, in the constructor: a Card in a scroll page holding the heading,
 * the date line, the blocks from privacytexts::policy and a closing info box. Section blocks
 * become a title over a body; bullet blocks become an indented dot beside a rich-text line.
 * Nothing is rebuilt afterwards, so the page shows the sharing it was given at construction.
 */
#include "features/settings/screens/PrivacyPolicyScreen.hpp"

#include "shared/theme/AppTheme.hpp"
#include "shared/theme/Icons.hpp"
#include "shared/widgets/Card.hpp"
#include "shared/widgets/ScrollPage.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {
namespace {

constexpr int kCardWidth = 800;

// Plain text format means no policy or contact text is ever read as markup; every paragraph wraps
// and can be selected with the mouse.
QLabel* paragraph(const QString& text, TextStyle style, QWidget* parent) {
    auto* label = AppTheme::styledLabel(text, style, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QWidget* section(const PrivacyBlock& block, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName("privacySection");
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* title = paragraph(block.title, TextStyle::titleLarge, box);
    title->setObjectName("privacySectionTitle");
    column->addWidget(title);
    auto* body = paragraph(block.body, TextStyle::bodyMedium, box);
    body->setObjectName("privacySectionBody");
    column->addWidget(body);
    return box;
}

QWidget* bullet(const PrivacyBlock& block, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName("privacyBullet");
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(16, 0, 0, 0);
    row->setSpacing(10);
    auto* marker = new QFrame(box);
    marker->setProperty("variant", "bulletDot");
    marker->setFixedSize(6, 6);
    // The dot sits on the first line's middle.
    auto* markerColumn = new QVBoxLayout;
    markerColumn->setContentsMargins(0, 0, 0, 0);
    markerColumn->addSpacing(7);
    markerColumn->addWidget(marker);
    // The stretch keeps the dot at the top of the row however many lines the bullet text wraps
    // onto.
    markerColumn->addStretch(1);
    row->addLayout(markerColumn);
    // Title semi-bold, then the text; both come from this program, escaped all the same.
    auto* text = new QLabel(QStringLiteral("<b>%1:</b> %2").arg(block.title.toHtmlEscaped(), block.body.toHtmlEscaped()), box);
    text->setObjectName("privacyBulletText");
    // Rich text is set explicitly so the bold title is always rendered rather than left to Qt's
    // detection.
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    AppTheme::setTextStyle(text, TextStyle::bodyMedium);
    row->addWidget(text, 1);
    return box;
}

}  // namespace

PrivacyPolicyScreen::PrivacyPolicyScreen(const AboutInfo& about, const DataSharing& sharing, QWidget* parent)
    : QWidget(parent) {
    setObjectName("privacyPolicyScreen");
    setProperty("variant", "page");
    setAttribute(Qt::WA_StyledBackground);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new Card(this);
    card->setObjectName("privacyCard");
    outer->addWidget(makeScrollPage(QStringLiteral("privacyScroll"), card, kCardWidth, this, Qt::AlignTop));

    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(36, 32, 36, 32);
    column->setSpacing(0);
    auto* heading = paragraph(QStringLiteral("Privacy Policy"), TextStyle::displayLarge, card);
    heading->setObjectName("privacyHeading");
    column->addWidget(heading);
    column->addSpacing(4);
    auto* updated = paragraph(QString::fromLatin1(privacytexts::kLastUpdated), TextStyle::labelMedium, card);
    updated->setObjectName("privacyLastUpdated");
    column->addWidget(updated);
    column->addSpacing(24);

    // Sections and bullets come in the order policy returns them; the layout only decides spacing
    // from each block's kind and position.
    const QList<PrivacyBlock> blocks = privacytexts::policy(sharing, about);
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const PrivacyBlock& block = blocks[i];
        if (block.kind == PrivacyBlock::Kind::section) {
            // The first block gets no gap because the date line already has 24 below it. Later
            // sections get 20 and each bullet 8, so a section with two bullets stacks as 20,
            // section, 8, bullet, 8, bullet.
            if (i > 0) {
                column->addSpacing(20);
            }
            column->addWidget(section(block, card));
        } else {
            column->addSpacing(8);
            column->addWidget(bullet(block, card));
        }
    }

    // The closing box stands 28 below the last block, with the shield icon beside its text.
    column->addSpacing(28);
    auto* closing = new QFrame(card);
    closing->setObjectName("privacyClosing");
    closing->setProperty("variant", "infoBox");
    auto* closingRow = new QHBoxLayout(closing);
    closingRow->setContentsMargins(16, 14, 16, 14);
    closingRow->setSpacing(12);
    closingRow->addWidget(Icons::label(QStringLiteral("shield"), IconStyle::filled, 24, QColor::fromRgba(AppTheme::kPrimary), closing));
    auto* closingText = paragraph(QString::fromLatin1(privacytexts::kClosingText), TextStyle::bodyLarge, closing);
    closingText->setObjectName("privacyClosingText");
    closingRow->addWidget(closingText, 1);
    column->addWidget(closing);

}

}  // namespace app
