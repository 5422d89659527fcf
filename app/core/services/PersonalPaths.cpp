#include "core/services/PersonalPaths.hpp"

#include <QRegularExpression>

namespace app {

QString withoutPersonalPaths(const QString& text, const QString& homeFolder) {
    QString result = text;
    QString home = homeFolder;
    while (home.size() > 1 && home.endsWith(QLatin1Char('/'))) {
        home.chop(1);
    }
    if (home.size() > 1) {
        // The home folder itself, or followed by a separator; "/home/ann" is not in "/home/anna".
        const QRegularExpression homePattern(QRegularExpression::escape(home) + QStringLiteral("(?=/|$|[^\\w.-])"));
        result.replace(homePattern, QStringLiteral("~"));
    }
    // An absolute path starts a word (after a blank, a quote, a bracket, "=" or ":"); a
    // "//" is part of an address, not a path.
    static const QRegularExpression absolutePath(QStringLiteral(R"((^|[\s"'(\[=:])/(?!/)([^\s"'()\[\]]*))"));
    QString out;
    qsizetype last = 0;
    for (auto it = absolutePath.globalMatch(result); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(result).mid(last, match.capturedStart(2) - 1 - last);
        QString tail = match.captured(2);
        while (tail.endsWith(QLatin1Char('/'))) {
            tail.chop(1);
        }
        out += tail.mid(tail.lastIndexOf(QLatin1Char('/')) + 1);
        last = match.capturedEnd(2);
    }
    out += QStringView(result).mid(last);
    return out;
}

void removePersonalPaths(nlohmann::ordered_json& value, const QString& homeFolder) {
    if (value.is_string()) {
        value = withoutPersonalPaths(QString::fromStdString(value.get<std::string>()), homeFolder).toStdString();
    } else if (value.is_structured()) {
        for (auto& element : value) {
            removePersonalPaths(element, homeFolder);
        }
    }
}

}  // namespace app
