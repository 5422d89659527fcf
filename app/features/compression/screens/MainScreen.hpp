#pragma once

#include "features/compression/models/ImageItem.hpp"
#include "features/compression/screens/MainScreenLogic.hpp"
#include "features/history/models/CompressionHistoryItem.hpp"
#include "features/settings/models/AppSettings.hpp"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace app {

class EmptyState;
class FormatSelectionBar;
class ProviderContainer;
class QueueListView;
class SummaryBar;

/// The Compress screen: queue images, choose formats, compress, read the results. It keeps
/// no data of its own; every change of the state holders it watches renders it again.
class MainScreen final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxColumnWidth = 800;

    /// Everything the screen shows, read from the state holders.
    struct State {
        QList<ImageItem> queue;
        bool isCompressing = false;
        double progress = 0.0;
        qint64 totalOriginal = 0;
        qint64 totalCompressed = 0;
        int totalSavedPercent = 0;
        bool hasCompleted = false;
        std::optional<QString> lastOutputPath;
        AppSettings settings;
        QList<CompressionHistoryItem> history;
    };

    explicit MainScreen(ProviderContainer& container, QWidget* parent = nullptr);
    ~MainScreen() override;

    State readState() const;
    void render(const State& state);
    mainScreen::View view() const { return m_view; }

    QueueListView* queueList() const { return m_queueList; }
    FormatSelectionBar* formatBar() const { return m_formatBar; }
    EmptyState* emptyState() const;

signals:
    /// After every render, with the view it showed.
    void rendered(app::mainScreen::View view);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void apply(const State& state);
    void scheduleRender();
    void pickFiles();
    void toggleTargetFormat(const QString& value);
    void setAutoConvert(bool on);

    ProviderContainer& m_container;
    mainScreen::View m_view = mainScreen::View::empty;
    bool m_renderQueued = false;
    bool m_tutorialAsked = false;

    QWidget* m_column = nullptr;
    SummaryBar* m_summary = nullptr;
    QPointer<EmptyState> m_emptyState;
    QueueListView* m_queueList = nullptr;
    FormatSelectionBar* m_formatBar = nullptr;
    QWidget* m_progress = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QLabel* m_progressText = nullptr;
    QWidget* m_actions = nullptr;
    QPushButton* m_addMore = nullptr;
    QPushButton* m_compress = nullptr;
    QVBoxLayout* m_mainArea = nullptr;
};

}  // namespace app
