#pragma once

#include <QString>
#include <QStringList>

namespace app {

/// What a drop on the window keeps: PNG and JPEG names only, judged by name alone (so a
/// folder called "x.png" passes and any other folder does not).
struct WindowDrop {
    QStringList kept;   ///< in drop order
    bool ignoredAny = false;

    bool operator==(const WindowDrop&) const = default;
};

WindowDrop classifyWindowDrop(const QStringList& paths);

/// The text of the red snack bar when a window drop ignored something.
inline constexpr const char* kIgnoredFilesMessage = "Some files were ignored. Only PNG and JPEG are supported.";

}  // namespace app
