#pragma once

#include <QWidget>

class QSvgRenderer;

namespace app {

/// The application's logo (assets/logo.svg), drawn at the widget's size.
class Logo : public QWidget {
    Q_OBJECT
public:
    explicit Logo(int size, QWidget* parent = nullptr);

    /// Whether the drawing was found and read.
    bool isValid() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSvgRenderer* m_renderer;
};

}  // namespace app
