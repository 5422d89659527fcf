#pragma once

#include "embedding/PluginRegistry.hpp"
#include "embedding/plugins/ScreenInfo.hpp"

namespace embedding {

/// The displays of QGuiApplication and the pointer of QCursor.
class QtScreenInfo final : public ScreenInfo {
public:
    static constexpr const char* kKey = "ScreenRetrieverPlugin";

    QList<DisplayInfo> displays() const override;
    QPoint cursorPosition() const override;

    static std::shared_ptr<QtScreenInfo> registerWith(PluginRegistrar& registrar);
};

}  // namespace embedding
