#pragma once

#include "features/history/models/CompressionHistoryItem.hpp"

#include <QList>
#include <QWidget>

class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;

namespace app {

class HistoryItemDelegate;
class HistoryListModel;
class HistoryStatCard;
class ProviderContainer;

/// The History entry's screen: three statistics, the entries newest first, "Clear History"
/// after a confirmation, and revealing an entry's output in the file manager. A view over
/// the history holder and its statistics; it keeps nothing of its own.
class HistoryScreen final : public QWidget {
    Q_OBJECT

public:
    struct State {
        QList<CompressionHistoryItem> entries;
        int totalCompressed = 0;
        qint64 spaceSaved = 0;
        int averageSavings = 0;
    };

    explicit HistoryScreen(ProviderContainer& container, QWidget* parent = nullptr);

    void render(const State& state);

private:
    State currentState() const;
    void askToClear();
    void revealInFinder(const QString& path);

    ProviderContainer& m_container;
    QWidget* m_stats;
    HistoryStatCard* m_totalCard;
    HistoryStatCard* m_savedCard;
    HistoryStatCard* m_averageCard;
    QStackedWidget* m_body;
    QWidget* m_emptyState;
    QWidget* m_listPanel;
    QLabel* m_count;
    QPushButton* m_clear;
    QListView* m_list;
    HistoryListModel* m_model;
    HistoryItemDelegate* m_delegate;
};

}  // namespace app
