#pragma once

#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <stdexcept>

namespace app {

class SupabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The backend's REST interface, reached with the anonymous key alone (no sign-in).
/// Without an address it is off: every insert fails at once and nothing is sent.
class SupabaseClient {
public:
    /// Throws SupabaseError when the address is not an http(s) address or the key is missing.
    SupabaseClient(const QString& url, QString anonKey);

    bool isConfigured() const { return m_restRoot.isValid(); }

    /// POST {url}/rest/v1/{table} with the row; returns when the backend answered 201,
    /// throws SupabaseError otherwise.
    QCoro::Task<void> insert(QString table, nlohmann::ordered_json row) const;

private:
    QUrl m_restRoot;
    QString m_anonKey;
};

}  // namespace app
