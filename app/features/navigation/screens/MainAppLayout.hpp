#pragma once

#include <QPointer>
#include <QWidget>

#include <embedding/plugins/DropTarget.hpp>

#include <memory>

class QHBoxLayout;

namespace app {

class AppSidebar;
class DropOverlay;
class ProviderContainer;

/// The screen of the rest of a run: the sidebar at the left and the selected entry's
/// content screen, made anew on every switch. While another screen than Compress is shown,
/// or the queue is not empty, the content area takes PNG and JPEG files dropped from the
/// desktop and shows an overlay while a drag is over it.
class MainAppLayout : public QWidget {
    Q_OBJECT
public:
    explicit MainAppLayout(ProviderContainer& container, QWidget* parent = nullptr);
    ~MainAppLayout() override;

    AppSidebar* sidebar() const { return m_sidebar; }
    /// The content area (drop target) and the screen it shows now.
    QWidget* contentArea() const { return m_content; }
    QWidget* contentScreen() const { return m_screen; }
    bool isDropTargetActive() const { return m_drop != nullptr; }
    bool isDragging() const { return m_isDragging; }
    DropOverlay* overlay() const { return m_overlay; }

    /// What a drop of `paths` on the content area does.
    void handleWindowDrop(const QStringList& paths);

signals:
    /// The content screen was replaced (after a switch).
    void contentScreenChanged(QWidget* screen);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    void showScreen(int index);
    void updateDropTarget();
    void setDragging(bool dragging);
    void initializeOutputDirectory();

    ProviderContainer& m_container;
    AppSidebar* m_sidebar;
    QWidget* m_content;
    QPointer<QWidget> m_screen;
    DropOverlay* m_overlay;
    std::unique_ptr<embedding::DropRegistration> m_drop;
    int m_shownIndex = -1;
    bool m_isDragging = false;
    bool m_firstFrameDone = false;
};

}  // namespace app
