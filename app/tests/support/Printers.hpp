#pragma once

#include "features/compression/models/CompressionStatus.hpp"
#include "features/settings/models/CompressionPreset.hpp"

#include <QByteArray>
#include <QMetaType>
#include <QtGlobal>

// Readable values in QCOMPARE failures (found by argument-dependent lookup).
namespace app {

inline char* toString(CompressionStatus status) {
    return qstrdup(toText(status).toUtf8().constData());
}

inline char* toString(CompressionPreset preset) {
    return qstrdup(toText(preset).toUtf8().constData());
}

}  // namespace app

Q_DECLARE_METATYPE(app::CompressionStatus)
Q_DECLARE_METATYPE(app::CompressionPreset)
