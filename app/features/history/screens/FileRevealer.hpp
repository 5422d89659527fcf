#pragma once

#include "core/state/Provider.hpp"

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace app {

/// Shows one file selected in the desktop's file manager.
class FileRevealer {
public:
    virtual ~FileRevealer() = default;
    /// Completes with none when the file was shown, else with the reason it was not.
    virtual QCoro::Task<std::optional<QString>> reveal(QString path) = 0;
};

/// The file manager's D-Bus interface on the session bus unless a test overrides it.
extern const Provider<FileRevealer> fileRevealerProvider;

}  // namespace app
