#pragma once

#include <QWidget>

namespace app {

/// Stands in for a content screen that is not built yet: its name in the middle.
class PlaceholderScreen : public QWidget {
    Q_OBJECT
public:
    PlaceholderScreen(const char* objectName, const char* title, QWidget* parent = nullptr);
};

}  // namespace app
