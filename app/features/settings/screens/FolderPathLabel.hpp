#pragma once

#include <QWidget>

namespace app {

/// Text on at most `maxLines` lines, broken anywhere (paths have few blanks), the last
/// line cut with an ellipsis when the text does not fit.
class FolderPathLabel final : public QWidget {
    Q_OBJECT

public:
    explicit FolderPathLabel(int maxLines, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    /// The lines as drawn at the current width.
    QStringList shownLines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QStringList linesFor(int width) const;
    // Layouts nested in frames do not ask heightForWidth; the minimum height carries it.
    void fitHeight();

    int m_maxLines;
    QString m_text;
};

}  // namespace app
