/*
 * Converts paths between Qt text and std::filesystem through the system's file-name encoding, and
 * takes the text after a last dot.
 */
#include "core/util/FilePaths.hpp"

#include <QFile>

namespace app {

std::filesystem::path toFsPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

std::optional<QString> fromFsPath(const std::filesystem::path& path) {
    const std::string& native = path.native();
    const QByteArray bytes(native.data(), static_cast<qsizetype>(native.size()));
    QString text = QFile::decodeName(bytes);
    // A name whose bytes the decoding could not keep re-encodes differently; returning it would
    // name another file.
    if (QFile::encodeName(text) != bytes) {
        return std::nullopt;
    }
    return text;
}

std::optional<QString> extensionOf(const QString& text) {
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        return std::nullopt;
    }
    return text.mid(dot + 1);
}

}  // namespace app
