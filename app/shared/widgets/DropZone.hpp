#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QGraphicsDropShadowEffect;
class QLabel;
class QVariantAnimation;

namespace embedding {
class DropRegistration;
class DropTarget;
}  // namespace embedding

namespace app {

/// The large panel that takes files dragged from the desktop, or a click to pick them. It
/// reports what was dropped, unfiltered, and that it was clicked; its icon pulses gently
/// while nothing is dragged over it.
class DropZone final : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        /// One path per dropped item, files and folders of any kind, in drop order.
        std::function<void(const QStringList&)> onFilesDropped{};
        std::function<void()> onTap{};
    };

    static constexpr int kHeight = 320;
    /// One pulse from 1.0 to 1.08; the way back takes as long.
    static constexpr int kPulseMs = 2000;
    static constexpr double kPulseTo = 1.08;

    DropZone(embedding::DropTarget& dropTarget, Callbacks callbacks, QWidget* parent = nullptr);
    ~DropZone() override;

    bool isDragging() const { return m_dragging; }
    bool isHovering() const { return m_hovering; }
    /// The icon circle's scale now: the pulse's value, or exactly 1.0 while dragging.
    double iconScale() const;
    /// The pulse's value at the controller's current point, whatever the drag state.
    double pulseValue() const;
    /// The controller of the pulse; it keeps running during a drag.
    QVariantAnimation* pulseController() const { return m_pulse; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setDragging(bool dragging);
    void setHovering(bool hovering);
    void restyle();

    Callbacks m_callbacks;
    bool m_dragging = false;
    bool m_hovering = false;
    bool m_pressed = false;
    QWidget* m_iconArea = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QLabel* m_badge = nullptr;
    QVariantAnimation* m_pulse = nullptr;
    QGraphicsDropShadowEffect* m_shadow = nullptr;
    std::unique_ptr<embedding::DropRegistration> m_drop;
};

}  // namespace app
