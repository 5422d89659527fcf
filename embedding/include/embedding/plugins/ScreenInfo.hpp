#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

namespace embedding {

/// One display as the window manager places windows on it (logical units).
struct DisplayInfo {
    QString name;
    QRect frame;
    /// The frame less the desktop's panels and docks.
    QRect visibleFrame;
    bool primary = false;

    bool operator==(const DisplayInfo&) const = default;
};

/// The displays and the pointer, for placing windows.
class ScreenInfo {
public:
    virtual ~ScreenInfo() = default;

    virtual QList<DisplayInfo> displays() const = 0;
    virtual QPoint cursorPosition() const = 0;

    /// The display whose frame holds the pointer; the primary display when none does (the
    /// first when none is primary). Default-constructed when there is no display.
    DisplayInfo displayUnderCursor() const {
        const QList<DisplayInfo> all = displays();
        const QPoint cursor = cursorPosition();
        for (const DisplayInfo& display : all) {
            if (display.frame.contains(cursor)) {
                return display;
            }
        }
        for (const DisplayInfo& display : all) {
            if (display.primary) {
                return display;
            }
        }
        return all.isEmpty() ? DisplayInfo{} : all.first();
    }
};

}  // namespace embedding
