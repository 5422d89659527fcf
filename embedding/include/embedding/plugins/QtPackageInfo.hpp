#pragma once

#include "embedding/PluginRegistry.hpp"
#include "embedding/plugins/PackageInfo.hpp"

namespace embedding {

/// The version and build number the build was configured with (the CMake project's
/// version and SABLEFIN_BUILD_NUMBER).
class QtPackageInfo final : public PackageInfo {
public:
    static constexpr const char* kKey = "PackageInfoPlugin";

    QCoro::Task<PackageVersion> read() override;

    /// The build's own values, without waiting.
    static PackageVersion buildVersion();

    static std::shared_ptr<QtPackageInfo> registerWith(PluginRegistrar& registrar);
};

}  // namespace embedding
