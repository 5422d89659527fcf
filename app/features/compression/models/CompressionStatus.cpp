/*
 * Maps each compression status to a fixed label string.
 */
#include "features/compression/models/CompressionStatus.hpp"

namespace app {

QString toText(CompressionStatus status) {
    switch (status) {
    case CompressionStatus::pending:
        return QStringLiteral("CompressionStatus.pending");
    case CompressionStatus::compressing:
        return QStringLiteral("CompressionStatus.compressing");
    case CompressionStatus::completed:
        return QStringLiteral("CompressionStatus.completed");
    case CompressionStatus::failed:
        return QStringLiteral("CompressionStatus.failed");
    }
    // Reached only for a value outside the four enumerators, such as one cast from an integer; it
    // yields an empty string.
    return {};
}

}  // namespace app
