#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace host::desktop_entry {

/// One argument of an `Exec` key, quoted by the Desktop Entry rules and escaped as a
/// string value, so that any path (blanks, quotes, backslashes, `$`, `%`) reads back exact.
QString execArgument(const QString& argument);

/// The arguments of an `Exec` value as it stands in the file; nullopt when its quoting is
/// broken.
std::optional<QStringList> parseExec(const QString& rawValue);

/// The value of `key` in the [Desktop Entry] group of a file's text, as written (escapes kept);
/// nullopt when the key is not there.
std::optional<QString> rawValue(const QString& text, const QString& key);

}  // namespace host::desktop_entry
