// The paths of this build, in a file of their own that holds nothing else: it is the one
// file that changes with the tree's place on disk.
#include "support/TestImages.hpp"

#include <QDir>

namespace app::testing {

QString realEnginePath() {
    return QStringLiteral(SABLEFIN_ENGINE_PATH);
}

QString engineRunChild() {
    return QStringLiteral(SABLEFIN_ENGINE_RUN_CHILD);
}

QString fakeEngine(const QString& name) {
    return QDir(QStringLiteral(SABLEFIN_FAKE_ENGINES)).filePath(name);
}

}  // namespace app::testing
