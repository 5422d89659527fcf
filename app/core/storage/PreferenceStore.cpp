#include "core/storage/PreferenceStore.hpp"

#include "core/async/Tasks.hpp"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace app {
namespace {

using Json = nlohmann::ordered_json;

std::string toUtf8(const QString& text) {
    return text.toStdString();
}

[[noreturn]] void fail(const QString& what) {
    throw PreferenceStoreError(what.toStdString());
}

QString kindMismatch(const QString& key, const char* wanted) {
    return QStringLiteral("Preference %1 is not %2").arg(key, QLatin1String(wanted));
}

}  // namespace

const Provider<PreferenceStore> preferenceStoreProvider{
    "preferenceStoreProvider",
    [](ProviderContainer&) { return std::make_unique<PreferenceStore>(PreferenceStore::defaultFilePath()); }};

PreferenceStore::PreferenceStore(QString filePath) : m_filePath(std::move(filePath)) {}

QString PreferenceStore::defaultFilePath() {
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    // Relative values are to be ignored, as the base-directory rules say.
    if (configHome.isEmpty() || QDir::isRelativePath(configHome)) {
        configHome = QDir::homePath() + QStringLiteral("/.config");
    }
    return configHome + QStringLiteral("/Sablefin/preferences.json");
}

const Json& PreferenceStore::values() {
    if (m_values) {
        return *m_values;
    }
    QFile file(m_filePath);
    if (!file.exists()) {
        m_values = Json::object();
        return *m_values;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("Cannot read %1: %2").arg(m_filePath, file.errorString()));
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        fail(QStringLiteral("Cannot read %1: %2").arg(m_filePath, file.errorString()));
    }
    Json parsed = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (!parsed.is_object()) {
        // Nothing in it can be recovered; the next write replaces it.
        qWarning().noquote() << "Preference file is not a JSON object, starting empty:" << m_filePath;
        parsed = Json::object();
    }
    m_values = std::move(parsed);
    return *m_values;
}

std::optional<Json> PreferenceStore::lookUp(const QString& key) {
    const Json& all = values();
    const auto it = all.find(toUtf8(key));
    if (it == all.end()) {
        return std::nullopt;
    }
    return *it;
}

void PreferenceStore::store(const QString& key, std::optional<Json> value) {
    Json next = values();
    if (value) {
        next[toUtf8(key)] = std::move(*value);
    } else {
        next.erase(toUtf8(key));
    }
    writeFile(next);
    m_values = std::move(next);
}

void PreferenceStore::writeFile(const Json& all) const {
    const QFileInfo info(m_filePath);
    if (!QDir().mkpath(info.absolutePath())) {
        fail(QStringLiteral("Cannot create folder %1").arg(info.absolutePath()));
    }
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        fail(QStringLiteral("Cannot write %1: %2").arg(m_filePath, file.errorString()));
    }
    const std::string text = all.dump(2);
    if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
        !file.commit()) {
        fail(QStringLiteral("Cannot write %1: %2").arg(m_filePath, file.errorString()));
    }
}

QCoro::Task<std::optional<QString>> PreferenceStore::getString(QString key) {
    co_await yieldToEventLoop(&m_context);
    const auto value = lookUp(key);
    if (!value) {
        co_return std::nullopt;
    }
    if (!value->is_string()) {
        fail(kindMismatch(key, "a text"));
    }
    co_return QString::fromStdString(value->get<std::string>());
}

QCoro::Task<std::optional<QStringList>> PreferenceStore::getStringList(QString key) {
    co_await yieldToEventLoop(&m_context);
    const auto value = lookUp(key);
    if (!value) {
        co_return std::nullopt;
    }
    if (!value->is_array()) {
        fail(kindMismatch(key, "a list of texts"));
    }
    QStringList list;
    for (const Json& element : *value) {
        if (!element.is_string()) {
            fail(kindMismatch(key, "a list of texts"));
        }
        list.append(QString::fromStdString(element.get<std::string>()));
    }
    co_return list;
}

QCoro::Task<std::optional<bool>> PreferenceStore::getBool(QString key) {
    co_await yieldToEventLoop(&m_context);
    const auto value = lookUp(key);
    if (!value) {
        co_return std::nullopt;
    }
    if (!value->is_boolean()) {
        fail(kindMismatch(key, "a boolean"));
    }
    co_return value->get<bool>();
}

QCoro::Task<void> PreferenceStore::setString(QString key, QString value) {
    store(key, Json(toUtf8(value)));
    co_return;
}

QCoro::Task<void> PreferenceStore::setStringList(QString key, QStringList value) {
    Json list = Json::array();
    for (const QString& element : value) {
        list.push_back(toUtf8(element));
    }
    store(key, std::move(list));
    co_return;
}

QCoro::Task<void> PreferenceStore::setBool(QString key, bool value) {
    store(key, Json(value));
    co_return;
}

QCoro::Task<void> PreferenceStore::remove(QString key) {
    store(key, std::nullopt);
    co_return;
}

}  // namespace app
