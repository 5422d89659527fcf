#pragma once

#include <QString>

class QWidget;

namespace app::testing {

/// Renders `widget` (its whole window when it is one) to `<build>/screenshots/<name>.png`
/// and returns the file's path; scripts/copy-screenshots.sh copies them to docs/.
QString saveScreenshot(QWidget* widget, const QString& name);

/// `<build>/screenshots`.
QString screenshotFolder();

}  // namespace app::testing
