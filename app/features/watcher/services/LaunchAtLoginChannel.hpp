#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace embedding {
class Messenger;
}

namespace app {

/// The host's launch-at-login channel. Every call that does not succeed (an error reply,
/// an unserved channel or method, no messenger) throws std::runtime_error with its text.
class LaunchAtLoginChannel {
public:
    LaunchAtLoginChannel() = delete;

    static constexpr const char* kName = "com.sablefin/launch_at_login";

    /// The messenger on which the host serves the channel; null (the start) makes every
    /// call fail. Returns the one it replaces (null when that one is gone).
    static embedding::Messenger* setMessenger(embedding::Messenger* messenger);

    /// The host's answer to `isEnabled`; a null answer counts as off.
    static QCoro::Task<bool> isEnabled();
    /// Asks for `enable` or `disable`. False when the host answers that it could not make
    /// the change (its answer false); any other answer counts as done.
    static QCoro::Task<bool> setEnabled(bool enabled);

    /// What a refused change is reported as.
    static constexpr const char* kRefused = "the host refused the change";
};

}  // namespace app
