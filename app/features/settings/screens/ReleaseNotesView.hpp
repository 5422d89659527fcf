#pragma once

#include <QTextBrowser>

namespace app {

/// Release notes from the update feed. The feed is a downloaded document, so the view
/// loads nothing it names (no local files, no remote images) and opens no links.
class ReleaseNotesView final : public QTextBrowser {
    Q_OBJECT

public:
    explicit ReleaseNotesView(QWidget* parent = nullptr);

    QVariant loadResource(int type, const QUrl& name) override;
};

}  // namespace app
