#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QVariantAnimation;

namespace app {

class ViewKey;

/// One coach mark: the widget it highlights and what it says.
struct CoachMark {
    enum class Placement { below, right };

    QString identifier{};
    const ViewKey* target = nullptr;
    Placement placement = Placement::below;
    QString heading{};
    QString text{};
    Qt::Alignment textAlignment = Qt::AlignLeft;
};

/// A tinted layer over the whole window that cuts a pulsing highlight around one target
/// after another, with a heading and a text beside it. A tap anywhere goes on to the next
/// mark; "SKIP" ends the tour. A mark whose target is not on screen is passed over.
class CoachMarkOverlay final : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QColor colour = QColor(0x21, 0x96, 0xF3);
        double opacity = 0.8;
        int padding = 10;
        int pulseMs = 500;
        int moveMs = 600;
    };

    struct Callbacks {
        /// After the last mark was tapped.
        std::function<void()> onFinish{};
        /// "SKIP" pressed.
        std::function<void()> onSkip{};
    };

    CoachMarkOverlay(QWidget* window, QList<CoachMark> marks, Options options, Callbacks callbacks);

    /// Inserts itself over the window on the next turn of the event loop.
    void showLater();

    /// -1 before the first mark and after the last.
    int currentIndex() const { return m_index; }
    QString currentIdentifier() const;
    /// The highlighted area now, in the overlay's coordinates.
    QRect highlightRect() const;
    QPushButton* skipButton() const { return m_skip; }
    /// The highlight is on its way to (or away from) a target.
    bool isMoving() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void goTo(int index);
    void finish(bool skipped);
    QRect targetRect(int index) const;
    void placeTexts();

    QList<CoachMark> m_marks;
    Options m_options;
    Callbacks m_callbacks;
    int m_index = -1;
    bool m_closing = false;
    QRect m_from;
    QRect m_to;
    QLabel* m_heading = nullptr;
    QLabel* m_text = nullptr;
    QPushButton* m_skip = nullptr;
    QVariantAnimation* m_move = nullptr;
    QVariantAnimation* m_pulse = nullptr;
};

}  // namespace app
