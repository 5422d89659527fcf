// drag-source PATH...: a small window that starts a drag of the given files or folders as
// URLs when a mouse button goes down on it, so that a test can drop them onto another
// program through XDND with real input events. Prints "ready", then "dropped" or
// "cancelled", and ends 15 s after the drop.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

class DragSource : public QWidget {
public:
    explicit DragSource(QList<QUrl> urls) : m_urls(std::move(urls)) {
        setWindowTitle(QStringLiteral("sablefin-drag-source"));
        setFixedSize(160, 160);
        setStyleSheet(QStringLiteral("background: #3366cc;"));
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) {
            return;
        }
        auto* drag = new QDrag(this);
        auto* mime = new QMimeData;
        mime->setUrls(m_urls);
        drag->setMimeData(mime);
        const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
        std::printf("%s\n", action == Qt::IgnoreAction ? "cancelled" : "dropped");
        std::fflush(stdout);
        // The target asks for the data after the drop: stay to serve it.
        QTimer::singleShot(15000, qApp, &QApplication::quit);
    }

private:
    QList<QUrl> m_urls;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QList<QUrl> urls;
    for (int i = 1; i < argc; ++i) {
        urls.append(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i])));
    }
    DragSource source(urls);
    source.move(0, 0);
    source.show();
    std::printf("ready\n");
    std::fflush(stdout);
    return application.exec();
}
