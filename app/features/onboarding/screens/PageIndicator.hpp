#pragma once

#include <QWidget>

namespace app {

/// One dot per page; the dot of the current page is three times as wide and in the primary
/// colour. It follows a continuous position, so it moves with the pages while they move.
class PageIndicator : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDot = 8;
    static constexpr int kGap = 8;

    explicit PageIndicator(int count, QWidget* parent = nullptr);

    void setPosition(double position);
    double position() const { return m_position; }
    int count() const { return m_count; }

    /// The width of dot `index` at the current position (kDot .. 3 × kDot).
    double dotWidth(int index) const;
    QColor dotColor(int index) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_count;
    double m_position = 0.0;
};

}  // namespace app
