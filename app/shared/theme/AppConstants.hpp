#pragma once

#include <QColor>
#include <QString>

namespace app {

class AppConstants {
public:
    AppConstants() = delete;

    /// The colour that marks an output format across screens, by its label in any case:
    /// AVIF blue, WEBP purple, PNG teal, JPEG/JPG orange, anything else blue.
    static QColor getFormatColor(const QString& label);
};

}  // namespace app
