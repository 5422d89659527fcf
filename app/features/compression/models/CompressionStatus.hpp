#pragma once

#include <QString>

namespace app {

enum class CompressionStatus { pending, compressing, completed, failed };

/// "CompressionStatus." followed by the value's name.
QString toText(CompressionStatus status);

}  // namespace app
