#pragma once

#include "features/compression/screens/MainScreenLogic.hpp"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace embedding {
class DropTarget;
}

namespace app {

class DropZone;
struct TutorialKeys;

/// What the Compress screen shows while the queue is empty: the drop zone in a frame that
/// carries the first coach mark's key and, once there is history, three statistic tiles.
class EmptyState final : public QWidget {
    Q_OBJECT
public:
    EmptyState(embedding::DropTarget& dropTarget, TutorialKeys& keys, std::function<void(const QStringList&)> onDropped,
               std::function<void()> onTap, QWidget* parent = nullptr);

    /// nullopt: no history, no tiles.
    void render(const std::optional<mainScreen::EmptyStateStats>& stats);

    DropZone* dropZone() const { return m_dropZone; }
    QWidget* dropZoneFrame() const { return m_frame; }

private:
    DropZone* m_dropZone = nullptr;
    QWidget* m_frame = nullptr;
    QWidget* m_tiles = nullptr;
    QWidget* m_gap = nullptr;
    QLabel* m_compressed = nullptr;
    QLabel* m_saved = nullptr;
    QLabel* m_average = nullptr;
};

}  // namespace app
