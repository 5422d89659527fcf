#pragma once

#include <QString>

#include <stdexcept>

namespace app {

/// The output folder refused a copy. Its message is also its text form.
class PermissionDeniedException : public std::runtime_error {
public:
    static constexpr const char* kMessage =
        "Permission denied to write to output folder. Please select an output folder or check app permissions.";

    PermissionDeniedException() : std::runtime_error(kMessage) {}
};

}  // namespace app
