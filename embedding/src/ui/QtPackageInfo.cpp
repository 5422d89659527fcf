/*
 * Reports the version and build number compiled in through SABLEFIN_VERSION and
 * SABLEFIN_BUILD_NUMBER, which must expand to string literals for QStringLiteral.
 */
#include "embedding/plugins/QtPackageInfo.hpp"

namespace embedding {

PackageVersion QtPackageInfo::buildVersion() {
    return {QStringLiteral(SABLEFIN_VERSION), QStringLiteral(SABLEFIN_BUILD_NUMBER)};
}

QCoro::Task<PackageVersion> QtPackageInfo::read() {
    co_return buildVersion();
}

std::shared_ptr<QtPackageInfo> QtPackageInfo::registerWith(PluginRegistrar& registrar) {
    auto plugin = std::make_shared<QtPackageInfo>();
    registrar.publish<PackageInfo>(plugin);
    return plugin;
}

}  // namespace embedding
