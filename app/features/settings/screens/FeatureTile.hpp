#pragma once

#include <QWidget>

namespace app {

/// One feature of the About page: a tinted icon, the title above the text.
class FeatureTile final : public QWidget {
    Q_OBJECT

public:
    FeatureTile(const QString& icon, const QString& title, const QString& text, QWidget* parent = nullptr);
};

}  // namespace app
