#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace embedding {

struct PackageVersion {
    QString version;      ///< "0.1.0"
    QString buildNumber;  ///< "1"

    bool operator==(const PackageVersion&) const = default;
};

/// The application's version and build number.
class PackageInfo {
public:
    virtual ~PackageInfo() = default;

    /// Throws when the version cannot be read.
    virtual QCoro::Task<PackageVersion> read() = 0;
};

}  // namespace embedding
