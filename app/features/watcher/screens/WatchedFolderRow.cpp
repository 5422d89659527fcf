/*
 * One card row for a watched folder. The constructor builds the widgets and layouts once; render
 * refills them from a folder and keeps a copy of it in m_folder. The settings, switch and remove
 * controls only emit signals carrying that stored copy or its id, leaving every change to whoever
 * listens, and they emit nothing before the first render.
 */
#include "features/watcher/screens/WatchedFolderRow.hpp"

#include "shared/widgets/ElidedLabel.hpp"
#include "shared/widgets/ToggleSwitch.hpp"
#include "features/watcher/screens/WatchFolderTexts.hpp"
#include "shared/theme/AppTheme.hpp"
#include "shared/theme/Icons.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace app {
namespace {

constexpr QRgb kDisabledGrey = 0xFF9E9E9E;

// Builds the shared look of the row's icon buttons: a 22-pixel outlined icon in the given colour,
// the "icon" variant and a pointing cursor.
QToolButton* iconButton(const char* name, const QString& icon, QRgb colour, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setProperty("variant", "icon");
    button->setIcon(Icons::icon(icon, IconStyle::outlined, 22, QColor::fromRgba(colour)));
    button->setIconSize(QSize(22, 22));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

WatchedFolderRow::WatchedFolderRow(QWidget* parent)
    : QFrame(parent),
      m_icon(Icons::label(QStringLiteral("folder"), IconStyle::filled, 28, QColor::fromRgba(AppTheme::kPrimary), this)),
      m_path(new ElidedLabel(QString(), this)),
      m_summary(new QLabel(this)),
      m_progressRow(new QWidget(this)),
      m_progress(new QProgressBar(m_progressRow)),
      m_progressText(new QLabel(m_progressRow)),
      m_settings(iconButton("folderSettingsButton", QStringLiteral("tune"), AppTheme::kMuted, this)),
      m_switch(new ToggleSwitch(this)),
      m_remove(iconButton("folderRemoveButton", QStringLiteral("delete"), AppTheme::kDanger, this)) {
    setObjectName(QStringLiteral("watchedFolderRow"));
    setProperty("variant", "card");
    setAttribute(Qt::WA_StyledBackground);

    m_icon->setObjectName(QStringLiteral("folderIcon"));
    m_path->setObjectName(QStringLiteral("folderPath"));
    m_summary->setObjectName(QStringLiteral("folderSummary"));
    AppTheme::setTextStyle(m_summary, TextStyle::bodyMedium);
    m_progressRow->setObjectName(QStringLiteral("folderProgressRow"));
    m_progress->setObjectName(QStringLiteral("folderProgressBar"));
    m_progress->setProperty("variant", "thin");
    // The range matches WatchFolderTexts::progressPermille, which yields thousandths from 0 to
    // 1000.
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    m_progressText->setObjectName(QStringLiteral("folderProgressText"));
    AppTheme::setTextStyle(m_progressText, TextStyle::labelMedium);
    m_settings->setToolTip(QStringLiteral("Per-folder settings"));
    m_switch->setObjectName(QStringLiteral("folderEnabledSwitch"));
    m_remove->setToolTip(QStringLiteral("Remove folder"));

    auto* progressLayout = new QHBoxLayout(m_progressRow);
    progressLayout->setContentsMargins(0, 4, 0, 0);
    progressLayout->setSpacing(10);
    progressLayout->addWidget(m_progress, 1);
    progressLayout->addWidget(m_progressText);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_path);
    texts->addWidget(m_summary);
    texts->addWidget(m_progressRow);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 12, 12);
    layout->setSpacing(14);
    layout->addWidget(m_icon, 0, Qt::AlignVCenter);
    layout->addLayout(texts, 1);
    layout->addWidget(m_settings, 0, Qt::AlignVCenter);
    layout->addWidget(m_switch, 0, Qt::AlignVCenter);
    layout->addWidget(m_remove, 0, Qt::AlignVCenter);

    // Before the first render m_folder is empty, so a click then is ignored.
    connect(m_settings, &QToolButton::clicked, this, [this] {
        if (m_folder) {
            emit settingsRequested(*m_folder);
        }
    });
    // The holder inverts the flag itself; the switch's value is not passed on.
    connect(m_switch, &ToggleSwitch::toggled, this, [this] {
        if (m_folder) {
            emit toggleRequested(m_folder->id());
        }
    });
    connect(m_remove, &QToolButton::clicked, this, [this] {
        if (m_folder) {
            emit removeRequested(m_folder->id());
        }
    });
}

void WatchedFolderRow::render(const WatchedFolder& folder) {
    // The blocker keeps the final setChecked from emitting toggled, which would send
    // toggleRequested and make the holder invert the flag again.
    const QSignalBlocker blockSwitch(m_switch);
    m_folder = folder;
    const bool enabled = folder.isEnabled();
    Icons::restyle(m_icon, QStringLiteral("folder"), IconStyle::filled,
                   QColor::fromRgba(enabled ? AppTheme::kPrimary : kDisabledGrey));

    QFont pathFont = AppTheme::font(TextStyle::bodyLarge);
    // A disabled folder shows its path struck out and in the muted variant.
    pathFont.setStrikeOut(!enabled);
    m_path->setFont(pathFont);
    m_path->setProperty("variant", enabled ? "bodyLarge" : "muted");
    // Unpolishing and polishing again makes the style sheet pick up the changed variant property.
    m_path->style()->unpolish(m_path);
    m_path->style()->polish(m_path);
    m_path->setText(folder.path());
    m_path->setToolTip(folder.path());

    m_summary->setText(WatchFolderTexts::overrideSummary(folder));
    const bool showsProgress = WatchFolderTexts::showsProgress(folder);
    // While hidden, the bar and text keep their last values; they are refreshed only when the row
    // is shown.
    m_progressRow->setVisible(showsProgress);
    if (showsProgress) {
        m_progress->setValue(WatchFolderTexts::progressPermille(folder));
        m_progressText->setText(WatchFolderTexts::progressText(folder));
    }
    m_switch->setChecked(enabled);
}

}  // namespace app
