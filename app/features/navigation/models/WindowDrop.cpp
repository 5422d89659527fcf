#include "features/navigation/models/WindowDrop.hpp"

namespace app {

WindowDrop classifyWindowDrop(const QStringList& paths) {
    WindowDrop drop;
    for (const QString& path : paths) {
        const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1).toLower();
        // The whole name is the "ending" when it holds no dot.
        const QString ending = QLatin1Char('.') + name.mid(name.lastIndexOf(QLatin1Char('.')) + 1);
        if (ending == QLatin1String(".jpg") || ending == QLatin1String(".jpeg") || ending == QLatin1String(".png")) {
            drop.kept.append(path);
        } else {
            drop.ignoredAny = true;
        }
    }
    return drop;
}

}  // namespace app
