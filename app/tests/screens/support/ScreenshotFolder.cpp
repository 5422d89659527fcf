// The build's screenshot folder, in a file of its own that holds nothing else: it is the
// one file that changes with the tree's place on disk.
#include "screens/support/Screenshots.hpp"

namespace app::testing {

QString screenshotFolder() {
    return QStringLiteral(SABLEFIN_SCREENSHOT_DIR);
}

}  // namespace app::testing
