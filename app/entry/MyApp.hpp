#pragma once

#include <QWidget>

namespace app {

class Navigator;
class ProviderContainer;

/// The root of `App`'s widgets: one navigator whose home is the splash, with the snack bars
/// floating over it.
class MyApp : public QWidget {
    Q_OBJECT
public:
    explicit MyApp(ProviderContainer& container, QWidget* parent = nullptr);

    Navigator* navigator() const { return m_navigator; }

private:
    Navigator* m_navigator;
};

}  // namespace app
