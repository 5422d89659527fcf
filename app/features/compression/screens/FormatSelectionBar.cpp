/*
 * Builds the auto-convert panel: a title with a switch, a prompt, a row of format chips from
 * mainScreen::formatChips(), and a JPEG warning strip with an info button. The bar holds no
 * settings of its own. User input leaves as signals (the switch's toggle, a chip's value on click,
 * the info request), and render sets every part from the given state. Chips are kept as value and
 * widget pairs in creation order so they can be found by value.
 */
#include "features/compression/screens/FormatSelectionBar.hpp"

#include "features/compression/screens/CompressTimings.hpp"
#include "features/compression/screens/FormatChip.hpp"
#include "features/compression/screens/MainScreenLogic.hpp"
#include "shared/theme/AppTheme.hpp"
#include "shared/theme/Icons.hpp"
#include "shared/widgets/ToggleSwitch.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace app {

FormatSelectionBar::FormatSelectionBar(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("formatBar"));
    setProperty("variant", QStringLiteral("outlinedBox"));

    auto* title = new QLabel(QStringLiteral("Convert automatically"), this);
    title->setObjectName(QStringLiteral("autoConvertLabel"));
    AppTheme::setTextStyle(title, TextStyle::titleMedium);
    m_switch = new ToggleSwitch(compressTimings::kSwitchToggle, this);
    m_switch->setObjectName(QStringLiteral("autoConvertSwitch"));
    auto* switchRow = new QHBoxLayout;
    switchRow->addWidget(title);
    switchRow->addStretch(1);
    switchRow->addWidget(m_switch);

    m_selectLabel = new QLabel(QStringLiteral("Select output formats:"), this);
    m_selectLabel->setObjectName(QStringLiteral("selectFormatsLabel"));
    AppTheme::setTextStyle(m_selectLabel, TextStyle::bodyMedium);

    // Five short chips fit one line of the 800-pixel column; they wrap into a second
    // line only in a narrow window.
    m_chipRow = new QWidget(this);
    m_chipRow->setObjectName(QStringLiteral("formatChips"));
    auto* chips = new QHBoxLayout(m_chipRow);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(8);
    for (const auto& format : mainScreen::formatChips()) {
        auto* chip = new FormatChip(format.label, m_chipRow);
        chip->setObjectName(QStringLiteral("formatChip_") + format.label);
        chips->addWidget(chip);
        m_chips.emplace_back(format.value, chip);
        // The value is captured by copy for each chip, so each click emits its own format's value.
        // The chip's look is not changed here, only by the next render.
        connect(chip, &FormatChip::clicked, this, [this, value = format.value] { emit chipTapped(value); });
    }
    // The trailing stretch keeps the chips packed to the left at their own widths.
    chips->addStretch(1);

    m_warning = new QFrame(this);
    m_warning->setObjectName(QStringLiteral("jpegWarning"));
    m_warning->setProperty("variant", QStringLiteral("warningStrip"));
    auto* warningIcon = Icons::label(QStringLiteral("warning"), IconStyle::filled, 20, QColor(0xEF, 0x6C, 0x00),
                                     m_warning);
    auto* warningText = new QLabel(
        QStringLiteral("Converting JPEG photos to PNG will significantly increase file size instead of compressing "
                       "them."),
        m_warning);
    warningText->setObjectName(QStringLiteral("jpegWarningText"));
    warningText->setProperty("variant", QStringLiteral("warningText"));
    warningText->setWordWrap(true);
    auto* info = new QToolButton(m_warning);
    info->setObjectName(QStringLiteral("jpegWarningInfoButton"));
    info->setProperty("variant", QStringLiteral("icon"));
    info->setToolTip(QStringLiteral("Learn more"));
    info->setIcon(Icons::icon(QStringLiteral("info"), IconStyle::filled, 20, QColor(0xEF, 0x6C, 0x00)));
    info->setIconSize(QSize(20, 20));
    info->setCursor(Qt::PointingHandCursor);
    auto* warningRow = new QHBoxLayout(m_warning);
    warningRow->setContentsMargins(12, 6, 6, 6);
    warningRow->setSpacing(10);
    warningRow->addWidget(warningIcon);
    warningRow->addWidget(warningText, 1);
    warningRow->addWidget(info);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 14);
    column->setSpacing(10);
    column->addLayout(switchRow);
    column->addWidget(m_selectLabel);
    column->addWidget(m_chipRow);
    column->addWidget(m_warning);

    // Forwarded directly; a change that render makes to the switch is blocked there and never
    // reaches this signal.
    connect(m_switch, &ToggleSwitch::toggled, this, &FormatSelectionBar::autoConvertToggled);
    connect(info, &QToolButton::clicked, this, &FormatSelectionBar::learnMoreRequested);
}

// Searches in creation order and returns the first chip with this value, or nullptr for a value no
// chip has.
FormatChip* FormatSelectionBar::chip(const QString& value) const {
    for (const auto& [chipValue, chip] : m_chips) {
        if (chipValue == value) {
            return chip;
        }
    }
    return nullptr;
}

void FormatSelectionBar::render(const State& state) {
    // Blocks the switch's signals while render sets it, so mirroring the state does not emit
    // autoConvertToggled back out.
    const QSignalBlocker blocker(m_switch);
    m_switch->setChecked(state.autoStartCompression);
    // With auto-convert off, the prompt, chips and warning all hide, whatever the target formats
    // hold.
    m_selectLabel->setVisible(state.autoStartCompression);
    m_chipRow->setVisible(state.autoStartCompression);
    for (const auto& [value, chip] : m_chips) {
        // setSelected returns early for an unchanged chip, so rendering the same state again
        // starts no animation.
        chip->setSelected(state.targetFormats.contains(value));
    }
    m_warning->setVisible(state.autoStartCompression && state.showJpegWarning);
}

}  // namespace app
