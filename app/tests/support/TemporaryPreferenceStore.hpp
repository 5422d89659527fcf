#pragma once

#include "core/state/ProviderContainer.hpp"
#include "core/storage/PreferenceStore.hpp"

#include <QTemporaryDir>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>

namespace app::testing {

/// A preference store in a throw-away folder, with direct access to its file so that a
/// test can plant stored values or read back what was written.
class TemporaryPreferenceStore {
public:
    TemporaryPreferenceStore();

    QString folder() const { return m_dir.path(); }
    QString filePath() const;

    /// Writes the whole preference file, as an earlier run would have left it.
    void plant(const nlohmann::ordered_json& values) const;
    /// Writes raw bytes as the preference file.
    void plantRaw(const QByteArray& bytes) const;
    /// The preference file as it is now (an empty object when there is none).
    nlohmann::ordered_json stored() const;

    /// Makes `container` use a store on this file.
    void install(ProviderContainer& container) const;

private:
    QTemporaryDir m_dir;
};

/// Runs a task to its end, serving the event loop meanwhile; its exception is thrown here.
/// (QCoro::waitFor alone never returns when the task throws.)
template <typename T>
T await(QCoro::Task<T> task) {
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        QCoro::waitFor([&]() -> QCoro::Task<void> {
            try {
                co_await std::move(task);
            } catch (...) {
                error = std::current_exception();
            }
        }());
        if (error) {
            std::rethrow_exception(error);
        }
    } else {
        std::optional<T> result;
        QCoro::waitFor([&]() -> QCoro::Task<void> {
            try {
                result.emplace(co_await std::move(task));
            } catch (...) {
                error = std::current_exception();
            }
        }());
        if (error) {
            std::rethrow_exception(error);
        }
        return std::move(*result);
    }
}

}  // namespace app::testing
