#pragma once

#include "features/compression/models/ImageItem.hpp"

#include <QFrame>
#include <QList>
#include <QString>

#include <optional>

class QKeyEvent;
class QLabel;
class QListView;
class QPushButton;
class QVariantAnimation;

namespace app {

class ProviderContainer;
class QueueItemDelegate;
class QueueListModel;
class ThumbnailCache;

/// The queue list of the Compress screen: a header with the entry count, "Open Output
/// Folder" and "Clear All", and one painted row per entry.
class QueueListView final : public QFrame {
    Q_OBJECT
public:
    struct State {
        QList<ImageItem> queue;
        bool isCompressing = false;
        std::optional<QString> lastOutputPath;
    };

    QueueListView(ProviderContainer& container, ThumbnailCache& thumbnails, QWidget* parent = nullptr);
    ~QueueListView() override;

    void render(const State& state);

    QListView* list() const { return m_list; }
    const QueueListModel& model() const { return *m_model; }

    /// Where a row's parts are, in the list's viewport (empty when not shown or scrolled
    /// away): for tests and the screenshots.
    QRect removeButtonRect(int row) const;
    QRect badgeRect(int row) const;
    QRect alphaWarningRect(int row) const;
    /// The tooltip a pointer resting at `viewportPos` gets.
    QString toolTipAt(QPoint viewportPos) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Delete and Backspace remove the current row, Enter and Space open its dialog; true
    // when the key was used here.
    bool handleKey(const QKeyEvent& key);
    void setFocusRingVisible(bool visible);
    void restoreCurrentRow();
    void showErrorDetails(int row);
    void showAlphaWarning();
    void updateAnimation();

    ProviderContainer& m_container;
    ThumbnailCache& m_thumbnails;
    QLabel* m_count = nullptr;
    QPushButton* m_openOutput = nullptr;
    QPushButton* m_clearAll = nullptr;
    QListView* m_list = nullptr;
    QueueListModel* m_model = nullptr;
    QueueItemDelegate* m_delegate = nullptr;
    QVariantAnimation* m_animation = nullptr;
    std::optional<QString> m_lastOutputPath;
    // The row a key removed, until the list shows the queue without it.
    std::optional<int> m_rowAfterRemoval;
};

}  // namespace app
