#pragma once

#include <QFrame>

class QLabel;

namespace app {

/// One preset choice: a round marker, the title and the description. A click anywhere
/// on it emits clicked, also when it is the selected one.
class PresetCard final : public QFrame {
    Q_OBJECT

public:
    PresetCard(const QString& title, const QString& description, QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_title;
    bool m_selected = false;
};

}  // namespace app
