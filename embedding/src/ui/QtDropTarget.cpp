/*
 * Turns a widget into a drop area for local files. attach installs a Filter as the widget's event
 * filter and child, and returns a Registration whose destruction removes it; the filter also goes
 * when the widget is deleted. The filter accepts only drags carrying at least one local file path.
 * It reports enter, leave and drop through the caller's callbacks and restores the widget's
 * earlier acceptDrops setting when removed.
 */
#include "embedding/plugins/QtDropTarget.hpp"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QUrl>
#include <QWidget>

namespace embedding {

namespace {

// Non-file URLs are skipped, so a drag of only web links yields an empty list and is refused on
// enter.
QStringList localPaths(const QMimeData* mime) {
    QStringList paths;
    if (!mime || !mime->hasUrls()) {
        return paths;
    }
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile()) {
            paths.append(url.toLocalFile());
        }
    }
    return paths;
}

class Filter final : public QObject, public DropRegistration {
public:
    Filter(QWidget& area, DropCallbacks callbacks) : QObject(&area), m_area(&area), m_callbacks(std::move(callbacks)) {
        // Saved so that removing the filter leaves the widget's drop setting as it was found.
        m_hadAcceptDrops = area.acceptDrops();
        area.setAcceptDrops(true);
        area.installEventFilter(this);
    }
    ~Filter() override {
        if (m_area) {
            m_area->removeEventFilter(this);
            m_area->setAcceptDrops(m_hadAcceptDrops);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_area) {
            return false;
        }
        switch (event->type()) {
        case QEvent::DragEnter: {
            auto* enter = static_cast<QDragEnterEvent*>(event);
            // Returning true even when ignoring keeps the widget's own handlers from seeing the
            // drag.
            if (localPaths(enter->mimeData()).isEmpty()) {
                enter->ignore();
                return true;
            }
            enter->acceptProposedAction();
            m_inside = true;
            if (m_callbacks.onEnter) {
                m_callbacks.onEnter();
            }
            return true;
        }
        case QEvent::DragMove:
            static_cast<QDragMoveEvent*>(event)->acceptProposedAction();
            return true;
        case QEvent::DragLeave:
            event->accept();
            // leave fires onLeave only after an accepted enter, so each onLeave pairs with one
            // onEnter.
            leave();
            return true;
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QStringList paths = localPaths(drop->mimeData());
            drop->acceptProposedAction();
            // A drop ends the drag without onLeave; clearing m_inside makes a later DragLeave fire
            // nothing.
            m_inside = false;
            // The callback may end this registration: nothing of this object after it.
            if (m_callbacks.onDrop) {
                // The copy keeps the function alive if the call destroys this filter and with it
                // m_callbacks.
                auto onDrop = m_callbacks.onDrop;
                onDrop(paths);
            }
            return true;
        }
        default:
            return false;
        }
    }

private:
    void leave() {
        if (!m_inside) {
            return;
        }
        m_inside = false;
        if (m_callbacks.onLeave) {
            m_callbacks.onLeave();
        }
    }

    QPointer<QWidget> m_area;
    DropCallbacks m_callbacks;
    bool m_hadAcceptDrops = false;
    bool m_inside = false;
};

// Owns the filter on behalf of the caller; the filter also goes with its area.
class Registration final : public DropRegistration {
public:
    explicit Registration(Filter* filter) : m_filter(filter) {}
    ~Registration() override { delete m_filter.data(); }

private:
    // Becomes null if the area deleted the filter first, and the delete then does nothing.
    QPointer<QObject> m_filter;
};

}  // namespace

std::unique_ptr<DropRegistration> QtDropTarget::attach(QWidget& area, DropCallbacks callbacks) {
    return std::make_unique<Registration>(new Filter(area, std::move(callbacks)));
}

std::shared_ptr<QtDropTarget> QtDropTarget::registerWith(PluginRegistrar& registrar) {
    auto plugin = std::make_shared<QtDropTarget>();
    registrar.publish<DropTarget>(plugin);
    return plugin;
}

}  // namespace embedding
