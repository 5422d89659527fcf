/*
 * The Settings page. The constructor builds five cards in a centred column, then subscribes to
 * settingsProvider and renders once with its current value. Controls only write to the provider
 * (quality, preset, output folder, analytics); render is the single path that moves stored values
 * back into the widgets, with signals blocked so that doing so writes nothing back. The build
 * methods must run before render, because it uses the widgets they keep in members. Folder picking
 * runs as a coroutine, and About is pushed onto the enclosing Navigator.
 */
#include "features/settings/screens/SettingsScreen.hpp"

#include "core/async/Tasks.hpp"
#include "core/services/ServiceSettings.hpp"
#include "features/settings/providers/SettingsProviders.hpp"
#include "features/settings/screens/AboutScreen.hpp"
#include "features/settings/screens/FolderPathLabel.hpp"
#include "features/settings/screens/LinkRow.hpp"
#include "features/settings/screens/PresetCard.hpp"
#include "features/settings/screens/PrivacyPolicyTexts.hpp"
#include "features/settings/screens/SettingsTexts.hpp"
#include "shared/widgets/ToggleSwitch.hpp"
#include "shared/platform/PlatformProviders.hpp"
#include "shared/theme/AppTheme.hpp"
#include "shared/theme/Icons.hpp"
#include "shared/widgets/Card.hpp"
#include "shared/widgets/FullPage.hpp"
#include "shared/widgets/Navigator.hpp"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QVBoxLayout>

namespace app {
namespace {

constexpr int kColumnWidth = 600;

// The object name is optional: labels built without one keep no name to be found by.
QLabel* styledLabel(const QString& text, TextStyle style, QWidget* parent, const char* name = nullptr) {
    auto* label = new QLabel(text, parent);
    if (name) {
        label->setObjectName(name);
    }
    AppTheme::setTextStyle(label, style);
    return label;
}

}  // namespace

SettingsScreen::SettingsScreen(ProviderContainer& container, QWidget* parent) : QWidget(parent), m_container(container) {
    setObjectName("settingsScreen");
    setProperty("variant", "page");
    setAttribute(Qt::WA_StyledBackground);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* header = new QFrame(this);
    header->setObjectName("settingsHeader");
    header->setProperty("variant", "headerBar");
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(32, 18, 32, 18);
    headerRow->addWidget(styledLabel(QStringLiteral("Settings"), TextStyle::displayLarge, header, "settingsTitle"));
    outer->addWidget(header);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName("settingsScroll");
    scroll->setWidgetResizable(true);
    // The column follows the page's width, so the page only ever scrolls down.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setProperty("variant", "page");
    auto* page = new QWidget(scroll);
    page->setProperty("variant", "page");
    page->setAttribute(Qt::WA_StyledBackground);
    auto* centring = new QHBoxLayout(page);
    centring->setContentsMargins(32, 28, 32, 40);
    auto* columnWidget = new QWidget(page);
    columnWidget->setMaximumWidth(kColumnWidth);
    auto* column = new QVBoxLayout(columnWidget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // A stretch of 1 on each side of the column, weighted 100, leaves almost all width to the
    // column until it reaches 600, then shares the rest equally so it stays centred.
    centring->addStretch(1);
    centring->addWidget(columnWidget, 100);
    centring->addStretch(1);

    // Each card is built while the array is initialised, in list order, before any of them is
    // added to the column; building also fills the members render reads.
    const struct {
        const char* title;
        const char* subtitle;
        QWidget* control;
    } sections[] = {
        {"Compression Quality", "Higher quality = larger file size", buildQualityCard(columnWidget)},
        {"Compression Preset", "Choose based on your use case", buildPresetCards(columnWidget)},
        {"Output Folder", "Where compressed images will be saved", buildOutputFolderCard(columnWidget)},
        {"Privacy & Data", "Manage telemetry and crash reporting", buildPrivacyCard(columnWidget)},
        {"About", "App information and support", buildAboutCard(columnWidget)},
    };
    bool first = true;
    for (const auto& section : sections) {
        // Every section after the first is set 28 below the previous one.
        if (!first) {
            column->addSpacing(28);
        }
        first = false;
        column->addWidget(styledLabel(QString::fromUtf8(section.title), TextStyle::titleLarge, columnWidget));
        column->addSpacing(2);
        column->addWidget(styledLabel(QString::fromUtf8(section.subtitle), TextStyle::bodyMedium, columnWidget));
        column->addSpacing(12);
        column->addWidget(section.control);
    }
    column->addStretch(1);
    scroll->setWidget(page);
    outer->addWidget(scroll, 1);

    // Listening before the first render means the widgets start with the stored settings and then
    // follow every later change.
    container.listen(settingsProvider, this, [this](const AppSettings& settings) { render(settings); });
    render(container.read(settingsProvider));
}

QWidget* SettingsScreen::buildQualityCard(QWidget* parent) {
    auto* card = new Card(parent);
    card->setObjectName("qualityCard");
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(10);
    auto* top = new QHBoxLayout;
    top->addWidget(styledLabel(QStringLiteral("Quality Level"), TextStyle::titleMedium, card));
    top->addStretch(1);
    m_qualityBadge = new QLabel(card);
    m_qualityBadge->setObjectName("qualityBadge");
    m_qualityBadge->setProperty("variant", "chip");
    top->addWidget(m_qualityBadge);
    column->addLayout(top);

    m_slider = new QSlider(Qt::Horizontal, card);
    m_slider->setObjectName("qualitySlider");
    m_slider->setProperty("variant", "quality");
    // The slider works in positions 0 to kSliderPositions - 1; settingstexts maps each position to
    // a quality and back.
    m_slider->setRange(0, settingstexts::kSliderPositions - 1);
    m_slider->setSingleStep(1);
    // A page step of 1 makes a click on the groove move one position, like an arrow key.
    m_slider->setPageStep(1);
    m_slider->setTickPosition(QSlider::TicksBelow);
    m_slider->setTickInterval(1);
    m_slider->setCursor(Qt::PointingHandCursor);
    column->addWidget(m_slider);

    // The value label floats above the handle while the slider is held.
    m_valueLabel = new QLabel(card);
    m_valueLabel->setObjectName("qualityValueLabel");
    m_valueLabel->setProperty("variant", "valueTip");
    m_valueLabel->setAlignment(Qt::AlignCenter);
    m_valueLabel->hide();

    auto* ends = new QHBoxLayout;
    ends->addWidget(styledLabel(QStringLiteral("Smaller file"), TextStyle::labelMedium, card));
    ends->addStretch(1);
    ends->addWidget(styledLabel(QStringLiteral("Better quality"), TextStyle::labelMedium, card));
    column->addLayout(ends);

    // Every change of position, during a drag too, stores the quality at once; the provider then
    // calls render back.
    connect(m_slider, &QSlider::valueChanged, this, [this](int position) {
        m_container.get(settingsProvider).setQuality(settingstexts::qualityForSliderPosition(position));
    });
    connect(m_slider, &QSlider::sliderPressed, this, [this] {
        m_valueLabel->show();
        // Raising puts the label above the card's other children, which it floats over.
        m_valueLabel->raise();
        updateValueLabel();
    });
    connect(m_slider, &QSlider::sliderMoved, this, [this] { updateValueLabel(); });
    connect(m_slider, &QSlider::sliderReleased, m_valueLabel, &QWidget::hide);
    return card;
}

// Shows m_storedQuality, the value render last stored, not the raw slider position; render calls
// this again while the label is visible, so after each stored change the text matches the
// provider.
void SettingsScreen::updateValueLabel() {
    m_valueLabel->setText(settingstexts::qualityBadge(m_storedQuality));
    m_valueLabel->adjustSize();
    // A style option is filled from the slider by hand so the style reports where the handle is
    // drawn at its current position. The handle's centre is mapped into the label's parent and the
    // label centred on it, 2 above the slider: a centre at x 120 and a label 40 wide put the label
    // at x 100.
    QStyleOptionSlider option;
    option.initFrom(m_slider);
    option.orientation = Qt::Horizontal;
    option.minimum = m_slider->minimum();
    option.maximum = m_slider->maximum();
    option.sliderPosition = m_slider->sliderPosition();
    option.sliderValue = m_slider->value();
    option.tickPosition = m_slider->tickPosition();
    const QRect handle =
        m_slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, m_slider);
    const QPoint centre = m_slider->mapTo(m_valueLabel->parentWidget(), handle.center());
    m_valueLabel->move(centre.x() - m_valueLabel->width() / 2, m_slider->y() - m_valueLabel->height() - 2);
}

QWidget* SettingsScreen::buildPresetCards(QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName("presetCards");
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    for (const settingstexts::PresetCardText& text : settingstexts::presetCards()) {
        auto* card = new PresetCard(text.title, text.description, box);
        // The object name carries the preset's name; render compares against it to mark the
        // selected card.
        card->setObjectName(QStringLiteral("presetCard_") + presetName(text.preset));
        // The preset is copied per card so each lambda keeps its own.
        const CompressionPreset preset = text.preset;
        connect(card, &PresetCard::clicked, this, [this, preset] { m_container.get(settingsProvider).setPreset(preset); });
        column->addWidget(card);
        m_presetCards << card;
    }
    return box;
}

QWidget* SettingsScreen::buildOutputFolderCard(QWidget* parent) {
    auto* card = new Card(parent);
    card->setObjectName("outputFolderCard");
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(10);
    column->addWidget(styledLabel(QStringLiteral("Current Folder"), TextStyle::titleMedium, card));
    auto* pathBox = new QFrame(card);
    pathBox->setProperty("variant", "pathBox");
    auto* pathRow = new QHBoxLayout(pathBox);
    pathRow->setContentsMargins(12, 10, 12, 10);
    pathRow->setSpacing(10);
    pathRow->addWidget(Icons::label(QStringLiteral("folder"), IconStyle::filled, 20, QColor::fromRgba(AppTheme::kPrimary), pathBox),
                       0, Qt::AlignTop);
    // Folder paths wrap onto at most two lines; a longer path ends in an ellipsis.
    m_folderPath = new FolderPathLabel(2, pathBox);
    m_folderPath->setObjectName("outputFolderPath");
    // Paths are shown in the system's fixed-width font at 12 pixels.
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    m_folderPath->setFont(mono);
    pathRow->addWidget(m_folderPath, 1);
    column->addWidget(pathBox);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto* choose = new QPushButton(QStringLiteral("Choose Folder"), card);
    choose->setObjectName("chooseFolderButton");
    choose->setProperty("variant", "filled");
    choose->setIcon(Icons::icon(QStringLiteral("folder_open"), IconStyle::filled, 18, Qt::white));
    choose->setCursor(Qt::PointingHandCursor);
    buttons->addWidget(choose, 1);
    m_reset = new QPushButton(QStringLiteral("Reset"), card);
    m_reset->setObjectName("resetFolderButton");
    m_reset->setProperty("variant", "outlined");
    m_reset->setCursor(Qt::PointingHandCursor);
    buttons->addWidget(m_reset);
    column->addLayout(buttons);

    connect(choose, &QPushButton::clicked, this, &SettingsScreen::pickOutputFolder);
    // Reset stores an empty folder; render then chooses the shown text and whether Reset stays
    // visible from the stored value.
    connect(m_reset, &QPushButton::clicked, this, [this] { m_container.get(settingsProvider).setOutputFolder(QString()); });
    return card;
}

QWidget* SettingsScreen::buildPrivacyCard(QWidget* parent) {
    auto* card = new Card(parent);
    card->setObjectName("privacyCard");
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(20, 18, 20, 18);
    row->setSpacing(16);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(styledLabel(QStringLiteral("Share Anonymous Analytics"), TextStyle::titleMedium, card));
    // The card text is chosen once, when the card is built, from the current service settings.
    auto* text = styledLabel(privacytexts::analyticsCardText(DataSharing::fromSettings(ServiceSettings::current())),
                             TextStyle::bodyMedium, card, "analyticsText");
    text->setWordWrap(true);
    texts->addWidget(text);
    row->addLayout(texts, 1);
    m_analytics = new ToggleSwitch(150, card);
    m_analytics->setObjectName("analyticsSwitch");
    row->addWidget(m_analytics, 0, Qt::AlignVCenter);
    connect(m_analytics, &ToggleSwitch::toggled, this,
            [this](bool on) { m_container.get(settingsProvider).setAnalyticsEnabled(on); });
    return card;
}

QWidget* SettingsScreen::buildAboutCard(QWidget* parent) {
    auto* card = new Card(parent);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(6, 6, 6, 6);
    auto* row = new LinkRow(QStringLiteral("info"), QStringLiteral("About Sablefin"),
                            QStringLiteral("Version, privacy policy, and support"), card);
    row->setObjectName("aboutCard");
    row->setProperty("variant", "linkRowPlain");
    layout->addWidget(row);
    connect(row, &LinkRow::clicked, this, &SettingsScreen::openAbout);
    return card;
}

void SettingsScreen::render(const AppSettings& settings) {
    // Blocking the slider's and switch's signals stops the values set below from firing
    // valueChanged and toggled, which would write them straight back to the provider.
    const QSignalBlocker sliderBlocker(m_slider);
    const QSignalBlocker switchBlocker(m_analytics);
    m_storedQuality = settings.quality();
    m_qualityBadge->setText(settingstexts::qualityBadge(settings.quality()));
    // While the user drags, the slider already stands where the stored value is.
    if (!m_slider->isSliderDown()) {
        m_slider->setValue(settingstexts::sliderPositionForQuality(settings.quality()));
    }
    if (m_valueLabel->isVisible()) {
        updateValueLabel();
    }
    for (PresetCard* card : m_presetCards) {
        // A card is selected only when its name matches the stored preset, so at most one card is
        // marked.
        card->setSelected(card->objectName() == QStringLiteral("presetCard_") + presetName(settings.preset()));
    }
    m_folderPath->setText(settingstexts::outputFolderText(settings.outputFolder()));
    m_reset->setVisible(settingstexts::showsResetButton(settings.outputFolder()));
    m_analytics->setChecked(settings.analyticsEnabled());
}

void SettingsScreen::pickOutputFolder() {
    // The picker, a guarded pointer to the screen and the container go in as coroutine arguments
    // rather than lambda captures, because the lambda object is gone once the call returns while
    // the coroutine may still be waiting on the dialog. The shared pointer keeps the picker alive
    // until it finishes.
    std::shared_ptr<embedding::FilePicker> picker = m_container.get(filePickerProvider).shared();
    QPointer<SettingsScreen> self(this);
    ProviderContainer* container = &m_container;
    // A picker error is not caught here: it reaches the handler of uncaught errors.
    launch([](std::shared_ptr<embedding::FilePicker> held, QPointer<SettingsScreen> screen,
              ProviderContainer* settings) -> QCoro::Task<void> {
        const std::optional<QString> folder = co_await held->pickFolder(screen);
        // An empty result, when no folder is chosen, leaves the stored folder as it was.
        if (folder) {
            settings->get(settingsProvider).setOutputFolder(*folder);
        }
    }(picker, self, container));
}

void SettingsScreen::openAbout() {
    // Without a Navigator above this screen nothing is pushed; the About page shares this screen's
    // container.
    if (Navigator* navigator = Navigator::of(this)) {
        navigator->push(new FullPage(QStringLiteral("About Sablefin"), new AboutScreen(m_container)));
    }
}

}  // namespace app
