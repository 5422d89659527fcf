#pragma once

#include <QFrame>
#include <QString>

class QLabel;

namespace app {

/// The totals of the queue: "Original Size", "Compressed" and "Saved" in three columns.
class SummaryBar final : public QFrame {
    Q_OBJECT
public:
    struct State {
        QString originalSize;
        QString compressedSize;
        QString savedPercent;
    };

    explicit SummaryBar(QWidget* parent = nullptr);

    void render(const State& state);

private:
    QLabel* m_original = nullptr;
    QLabel* m_compressed = nullptr;
    QLabel* m_saved = nullptr;
};

}  // namespace app
