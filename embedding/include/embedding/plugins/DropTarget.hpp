#pragma once

#include <QStringList>

#include <functional>
#include <memory>

class QWidget;

namespace embedding {

/// What a drop area reports. Paths are local paths in the order they were dropped.
struct DropCallbacks {
    std::function<void()> onEnter;
    std::function<void()> onLeave;
    std::function<void(const QStringList& paths)> onDrop;
};

/// Ends a widget's drop handling when destroyed.
class DropRegistration {
public:
    virtual ~DropRegistration() = default;
};

/// Files dragged from the desktop onto a widget: entering, leaving and dropping.
///
///     m_drop = dropTarget.attach(*m_content, {.onEnter = [this] { setDragging(true); },
///                                             .onLeave = [this] { setDragging(false); },
///                                             .onDrop = [this](const QStringList& paths) { ... }});
///     m_drop.reset();   // no longer a drop target
class DropTarget {
public:
    virtual ~DropTarget() = default;

    /// Makes `area` take drops of local files until the registration goes (or `area` does).
    virtual std::unique_ptr<DropRegistration> attach(QWidget& area, DropCallbacks callbacks) = 0;
};

}  // namespace embedding
