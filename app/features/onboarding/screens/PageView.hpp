#pragma once

#include <QWidget>

#include <vector>

class QVariantAnimation;

namespace app {

/// Pages side by side, one filling the view at a time. Dragging with the mouse (or a
/// swipe) moves them with the pointer and settles on the nearest page on release; a
/// quick flick goes one page in its direction. animateToPage() moves in UiTiming::kPageMove.
class PageView : public QWidget {
    Q_OBJECT
public:
    explicit PageView(QWidget* parent = nullptr);

    void addPage(QWidget* page);
    int count() const { return static_cast<int>(m_pages.size()); }
    QWidget* page(int index) const { return m_pages.at(index); }

    /// The page settled on.
    int currentPage() const { return m_current; }
    /// The continuous position, in pages (1.5: half-way from the second to the third).
    double position() const { return m_position; }

    /// Moves to `index` with an ease-out curve.
    void animateToPage(int index);
    void jumpToPage(int index);
    bool isMoving() const;

signals:
    /// The position changed (during drags and moves too).
    void positionChanged(double position);
    /// The view settled on a page.
    void pageChanged(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setPosition(double position);
    void layoutPages();
    void settle(int index);
    void beginDrag(QPointF at);
    void dragTo(QPointF at);
    void endDrag(QPointF at);

    std::vector<QWidget*> m_pages;
    QVariantAnimation* m_move;
    int m_current = 0;
    int m_target = 0;
    double m_position = 0.0;
    bool m_dragging = false;
    bool m_pressed = false;
    QPointF m_pressAt;
    double m_pressPosition = 0.0;
    qint64 m_pressTime = 0;
};

}  // namespace app
