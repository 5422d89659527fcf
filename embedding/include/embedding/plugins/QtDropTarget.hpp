#pragma once

#include "embedding/PluginRegistry.hpp"
#include "embedding/plugins/DropTarget.hpp"

namespace embedding {

/// Takes QDragEnterEvent/QDragLeaveEvent/QDropEvent with file URLs through an event filter
/// on the area. Drags that carry no local file are refused.
class QtDropTarget final : public DropTarget {
public:
    static constexpr const char* kKey = "DesktopDropPlugin";

    std::unique_ptr<DropRegistration> attach(QWidget& area, DropCallbacks callbacks) override;

    static std::shared_ptr<QtDropTarget> registerWith(PluginRegistrar& registrar);
};

}  // namespace embedding
