#pragma once

#include <QString>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <exception>
#include <utility>
#include <vector>

namespace app {

/// Tags of a crash-report event, in the order given.
using CrashTags = std::vector<std::pair<QString, QString>>;
/// Named contexts of a crash-report event: a JSON object of objects whose keys keep
/// their order, e.g. {"compression": {"preset": "web", "quality": 70}}.
using CrashContexts = nlohmann::ordered_json;

enum class CrashLevel { info, error, fatal };

/// An error as a crash report carries it.
struct CapturedError {
    QString type;
    QString value;
    /// Empty when none is known.
    QString stackTrace;
    CrashLevel level = CrashLevel::error;
    /// False when the error ended what it interrupted without anyone catching it.
    bool handled = true;

    /// The error's type name and text; a non-standard exception gets a fixed text.
    static CapturedError from(const std::exception_ptr& error, QString stackTrace = {});
};

/// Where crash-report events go. Callers do not wait for them; the tasks never throw.
class CrashReporter {
public:
    virtual ~CrashReporter() = default;

    virtual QCoro::Task<void> captureMessage(QString message, CrashTags tags, CrashContexts contexts) = 0;
    virtual QCoro::Task<void> captureException(CapturedError error, CrashTags tags, CrashContexts contexts) = 0;
};

}  // namespace app
