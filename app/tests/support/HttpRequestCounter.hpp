#pragma once

#include <QNetworkAccessManager>
#include <QNetworkProxy>

namespace app::testing {

/// A network access manager that counts every request made through it, wherever it goes,
/// so that a test can tell that nothing at all left the process. It never uses a proxy:
/// test traffic goes straight to the servers the tests start on 127.0.0.1.
class HttpRequestCounter : public QNetworkAccessManager {
    Q_OBJECT

public:
    explicit HttpRequestCounter(QObject* parent = nullptr) : QNetworkAccessManager(parent) {
        setProxy(QNetworkProxy::NoProxy);
    }

    int count() const { return m_count; }
    const QList<QUrl>& urls() const { return m_urls; }

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request,
                                 QIODevice* outgoingData = nullptr) override {
        ++m_count;
        m_urls.append(request.url());
        return QNetworkAccessManager::createRequest(operation, request, outgoingData);
    }

private:
    int m_count = 0;
    QList<QUrl> m_urls;
};

}  // namespace app::testing
