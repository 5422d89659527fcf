/*
 * Builds the Folder Settings dialog around a FolderSettingsDraft. Each control's signal edits the
 * draft, and render then redraws every control from it, so the draft alone decides what is shown.
 * Saving copies the draft's record into m_saved and accepts the dialog. edit opens the dialog,
 * waits for it to finish and returns that record or nothing. The output folder comes from the
 * shared file picker, inside a coroutine that checks the dialog still exists when the pick
 * returns.
 */
#include "features/watcher/screens/FolderSettingsDialog.hpp"

#include "core/async/Tasks.hpp"
#include "shared/widgets/ElidedLabel.hpp"
#include "features/watcher/screens/FolderFormatChip.hpp"
#include "shared/widgets/ToggleSwitch.hpp"
#include "features/watcher/screens/WatchFolderTexts.hpp"
#include "shared/theme/AppTheme.hpp"
#include "shared/theme/Icons.hpp"

#include <embedding/plugins/FilePicker.hpp>

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

namespace app {
namespace {

// Fixed content width; the dialog is later sized to this plus 48 px for its left and right margins
// of 24 px each.
constexpr int kColumnWidth = 400;

// Turns a press-and-release inside a plain widget into a call, as a button would.
class ClickFilter : public QObject {
public:
    // Parented to the target, so the filter is deleted together with the widget it watches.
    ClickFilter(QWidget* target, std::function<void()> onClick) : QObject(target), m_onClick(std::move(onClick)) {
        target->installEventFilter(this);
    }

protected:
    // Only a left-button release that ends inside the widget counts, and that release is consumed;
    // every other event passes through untouched.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton &&
                static_cast<QWidget*>(watched)->rect().contains(mouse->position().toPoint())) {
                m_onClick();
                return true;
            }
        }
        return false;
    }

private:
    std::function<void()> m_onClick;
};

QLabel* sectionLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    AppTheme::setTextStyle(label, TextStyle::titleMedium);
    return label;
}

}  // namespace

FolderSettingsDialog::FolderSettingsDialog(const WatchedFolder& folder, std::shared_ptr<embedding::FilePicker> picker,
                                           QWidget* parent)
    : QDialog(parent), m_draft(folder), m_picker(std::move(picker)) {
    setObjectName(QStringLiteral("folderSettingsDialog"));
    setWindowTitle(QStringLiteral("Folder Settings"));
    setModal(true);

    // The column scrolls only vertically, because its width is fixed and the horizontal scroll bar
    // is turned off.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* column = new QWidget(scroll);
    column->setFixedWidth(kColumnWidth);
    scroll->setWidget(column);
    // The dialog's own background shows through.
    scroll->viewport()->setAutoFillBackground(false);
    column->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto* intro = new QLabel(QStringLiteral("Override settings for this specific folder. Files dragging directly into "
                                            "this folder will follow these rules instead of the global app settings."),
                             column);
    intro->setObjectName(QStringLiteral("folderSettingsIntro"));
    intro->setWordWrap(true);
    AppTheme::setTextStyle(intro, TextStyle::bodyMedium);
    layout->addWidget(intro);
    layout->addSpacing(12);

    layout->addWidget(sectionLabel(QStringLiteral("Output Destination"), column));
    m_outputBox = new QFrame(column);
    m_outputBox->setObjectName(QStringLiteral("outputDestinationBox"));
    m_outputBox->setProperty("variant", "field");
    m_outputBox->setAttribute(Qt::WA_StyledBackground);
    m_outputBox->setCursor(Qt::PointingHandCursor);
    m_outputBox->setMinimumHeight(44);
    m_outputIcon = Icons::label(QStringLiteral("folder"), IconStyle::outlined, 20,
                                QColor::fromRgba(AppTheme::kMuted), m_outputBox);
    m_outputText = new ElidedLabel(QString(), m_outputBox);
    m_outputText->setObjectName(QStringLiteral("outputDestinationText"));
    m_outputClear = new QToolButton(m_outputBox);
    m_outputClear->setObjectName(QStringLiteral("outputDestinationClear"));
    m_outputClear->setProperty("variant", "icon");
    m_outputClear->setToolTip(QStringLiteral("Use Global Output Folder"));
    m_outputClear->setIcon(Icons::icon(QStringLiteral("close"), IconStyle::filled, 16,
                                       QColor::fromRgba(AppTheme::kMuted)));
    auto* outputRow = new QHBoxLayout(m_outputBox);
    outputRow->setContentsMargins(12, 6, 6, 6);
    outputRow->setSpacing(10);
    outputRow->addWidget(m_outputIcon);
    outputRow->addWidget(m_outputText, 1);
    outputRow->addWidget(m_outputClear);
    layout->addWidget(m_outputBox);
    layout->addSpacing(12);

    layout->addWidget(sectionLabel(QStringLiteral("Compression Level"), column));
    m_presetMenu = new QComboBox(column);
    m_presetMenu->setObjectName(QStringLiteral("presetMenu"));
    m_presetMenu->setProperty("variant", "field");
    // Data -1 means no preset override; every other item carries its preset as an int, which
    // render and the activated handler convert back.
    m_presetMenu->addItem(QStringLiteral("Use Global Settings"), -1);
    for (CompressionPreset preset : {CompressionPreset::web, CompressionPreset::balanced, CompressionPreset::max}) {
        m_presetMenu->addItem(WatchFolderTexts::presetLabel(preset), static_cast<int>(preset));
    }
    layout->addWidget(m_presetMenu);
    layout->addSpacing(12);

    auto* convertRow = new QHBoxLayout;
    auto* convertTexts = new QVBoxLayout;
    convertTexts->setSpacing(2);
    convertTexts->addWidget(sectionLabel(QStringLiteral("Override Format Conversion"), column));
    auto* convertHint = new QLabel(QStringLiteral("Convert images to specific formats"), column);
    AppTheme::setTextStyle(convertHint, TextStyle::bodyMedium);
    convertTexts->addWidget(convertHint);
    m_convertSwitch = new ToggleSwitch(column);
    m_convertSwitch->setObjectName(QStringLiteral("formatOverrideSwitch"));
    convertRow->addLayout(convertTexts, 1);
    convertRow->addWidget(m_convertSwitch, 0, Qt::AlignVCenter);
    layout->addLayout(convertRow);

    m_chipRow = new QWidget(column);
    m_chipRow->setObjectName(QStringLiteral("formatChips"));
    auto* chips = new QHBoxLayout(m_chipRow);
    chips->setContentsMargins(0, 6, 0, 0);
    chips->setSpacing(8);
    // Chips are created and pushed into m_chips in kFormatChoices order, and render relies on
    // m_chips[i] matching kFormatChoices[i].
    for (const FormatChoice& choice : kFormatChoices) {
        auto* chip = new FolderFormatChip(QString::fromLatin1(choice.label), m_chipRow);
        chip->setObjectName(QStringLiteral("formatChip_") + QString::fromLatin1(choice.format));
        const QString format = QString::fromLatin1(choice.format);
        // A chip click updates the draft, then render re-checks every chip and refreshes the hint
        // and the Save button from it.
        connect(chip, &FolderFormatChip::toggled, this, [this, format](bool selected) {
            m_draft.toggleFormat(format, selected);
            render(m_draft);
        });
        chips->addWidget(chip);
        m_chips.push_back(chip);
    }
    chips->addStretch(1);
    layout->addWidget(m_chipRow);
    m_formatHint = new QLabel(column);
    m_formatHint->setObjectName(QStringLiteral("formatHint"));
    m_formatHint->setProperty("variant", "error");
    m_formatHint->setWordWrap(true);
    layout->addWidget(m_formatHint);
    layout->addStretch(1);

    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("folderSettingsCancel"));
    m_cancel->setProperty("variant", "text");
    // With auto-default off, pressing Enter in the dialog presses neither Cancel nor Save.
    m_cancel->setAutoDefault(false);
    m_save = new QPushButton(QStringLiteral("Save Settings"), this);
    m_save->setObjectName(QStringLiteral("folderSettingsSave"));
    m_save->setProperty("variant", "filled");
    m_save->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);

    auto* title = new QLabel(QStringLiteral("Folder Settings"), this);
    title->setObjectName(QStringLiteral("folderSettingsTitle"));
    AppTheme::setTextStyle(title, TextStyle::titleLarge);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 20);
    outer->setSpacing(16);
    outer->addWidget(title);
    outer->addWidget(scroll, 1);
    outer->addLayout(buttons);

    // The filter is owned by m_outputBox. A click only starts the folder pick, and the chosen
    // folder reaches the draft later in pickOutputDirectory.
    new ClickFilter(m_outputBox, [this] { launch(pickOutputDirectory()); });
    // Clearing sets the override to none; render then hides this button because no override is
    // left to clear.
    connect(m_outputClear, &QToolButton::clicked, this, [this] {
        m_draft.outputDirectoryOverride = std::nullopt;
        render(m_draft);
    });
    // activated fires only for the user's choice, not for render's setCurrentIndex. Data -1
    // becomes no override, and any other value is cast back, so choosing the balanced item stores
    // CompressionPreset::balanced.
    connect(m_presetMenu, &QComboBox::activated, this, [this](int index) {
        const int value = m_presetMenu->itemData(index).toInt();
        m_draft.presetOverride =
            value < 0 ? std::nullopt : std::optional<CompressionPreset>(static_cast<CompressionPreset>(value));
        render(m_draft);
    });
    connect(m_convertSwitch, &ToggleSwitch::toggled, this, [this](bool on) {
        m_draft.autoConvertOverride = on;
        render(m_draft);
    });
    // Reject leaves m_saved empty, so edit returns nothing.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &FolderSettingsDialog::save);

    // Rendered before resizing so that sizeHint counts the chip row and the hint only when render
    // left them visible.
    render(m_draft);
    // Tall enough for the whole column with the chips and the hint; it scrolls on small screens.
    resize(kColumnWidth + 48, qMin(sizeHint().height() + 80, 640));
}

QCoro::Task<std::optional<WatchedFolder>> FolderSettingsDialog::edit(QWidget* parent, WatchedFolder folder,
                                                                     std::shared_ptr<embedding::FilePicker> picker) {
    // The QPointer becomes null if the dialog is destroyed during the wait, for example together
    // with its parent.
    QPointer<FolderSettingsDialog> dialog = new FolderSettingsDialog(folder, std::move(picker), parent);
    // Deleted here, not on close: a dialog deleted on close takes the queued wake-up of
    // this wait with it.
    dialog->open();
    // Resumes once the dialog finishes, whether by Save, Cancel or closing the window.
    co_await qCoro(dialog.data(), &QDialog::finished);
    // The dialog was destroyed while it was open, so there is no result to read.
    if (!dialog) {
        co_return std::nullopt;
    }
    // Only an accepted dialog yields a record; cancelling or closing gives none, even after the
    // draft was edited.
    const std::optional<WatchedFolder> saved = dialog->result() == QDialog::Accepted ? dialog->savedFolder() : std::nullopt;
    dialog->deleteLater();
    co_return saved;
}

// Blocks the menu and switch signals so that setting them from the draft does not run their
// handlers and re-enter render.
void FolderSettingsDialog::render(const FolderSettingsDraft& draft) {
    const QSignalBlocker blockMenu(m_presetMenu);
    const QSignalBlocker blockSwitch(m_convertSwitch);

    const bool hasOutput = draft.outputDirectoryOverride.has_value();
    m_outputText->setText(WatchFolderTexts::outputDestinationText(draft.outputDirectoryOverride));
    m_outputText->setToolTip(draft.outputDirectoryOverride.value_or(QString()));
    m_outputText->setProperty("variant", hasOutput ? "bodyLarge" : "muted");
    // Unpolishing and then polishing makes the style read the changed variant property again;
    // without this the old look would stay.
    m_outputText->style()->unpolish(m_outputText);
    m_outputText->style()->polish(m_outputText);
    m_outputClear->setVisible(hasOutput);

    // -1 matches the first item, so a draft with no preset override selects "Use Global Settings".
    const int presetValue = draft.presetOverride ? static_cast<int>(*draft.presetOverride) : -1;
    m_presetMenu->setCurrentIndex(m_presetMenu->findData(presetValue));

    m_convertSwitch->setChecked(draft.autoConvertOverride);
    // The chip row hides while conversion is off, but the chosen formats stay in the draft and are
    // still saved.
    m_chipRow->setVisible(draft.autoConvertOverride);
    // Each chip is blocked while it is checked, so its toggled handler does not call toggleFormat
    // for a value the draft already holds.
    for (std::size_t i = 0; i < m_chips.size(); ++i) {
        const QSignalBlocker blockChip(m_chips[i]);
        m_chips[i]->setChecked(draft.isSelected(QString::fromLatin1(kFormatChoices[i].format)));
    }
    // With conversion on and no format chosen, the hint shows and Save is disabled; choosing one
    // chip clears both.
    const std::optional<QString> hint = draft.saveHint();
    m_formatHint->setText(hint.value_or(QString()));
    m_formatHint->setVisible(hint.has_value());
    m_save->setEnabled(draft.canSave());
}

QCoro::Task<void> FolderSettingsDialog::pickOutputDirectory() {
    // The dialog can be destroyed while the picker is open. alive detects this, and the local copy
    // of the picker keeps it alive after m_picker is gone.
    const QPointer<FolderSettingsDialog> alive(this);
    const std::shared_ptr<embedding::FilePicker> picker = m_picker;
    const std::optional<QString> chosen = co_await picker->pickFolder(this);
    // A cancelled pick returns none and leaves the current override as it was.
    if (!alive || !chosen) {
        co_return;
    }
    m_draft.outputDirectoryOverride = *chosen;
    render(m_draft);
}

void FolderSettingsDialog::save() {
    // Repeats the check that render uses to enable the Save button, so a draft that cannot be
    // saved is never accepted.
    if (!m_draft.canSave()) {
        return;
    }
    m_saved = m_draft.saved();
    // accept sets the result to Accepted and emits finished, which resumes the wait in edit.
    accept();
}

}  // namespace app
