#pragma once

#include <QWidget>

#include <vector>

namespace app {

class ProviderContainer;
class SidebarItem;

/// The column at the left of the main layout: logo and name, a divider, the five entries.
/// It shows `selectedIndex` and reports taps; the main layout decides what a tap does.
class AppSidebar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 240;

    explicit AppSidebar(ProviderContainer& container, QWidget* parent = nullptr);

    void setSelectedIndex(int index);
    int selectedIndex() const { return m_selectedIndex; }
    SidebarItem* item(int index) const;

signals:
    /// A tap on an entry, also on the selected one.
    void itemSelected(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<SidebarItem*> m_items;
    int m_selectedIndex = -1;
};

}  // namespace app
