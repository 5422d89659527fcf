/*
 * Writes and reads the Exec line of XDG desktop entry files. execArgument wraps one argument in
 * double quotes, puts a backslash before each quote, backtick, dollar and backslash, and doubles
 * each percent sign; it then applies the string-value escapes to the whole result. parseExec
 * reverses these steps in the opposite order: it removes the string escapes first, then splits on
 * blanks while following the quotes. For example, the argument `a\b` becomes `"a\\b"` after
 * quoting and `"a\\\\b"` in the file, and parseExec reads it back as `a\b`. rawValue takes a key's
 * text from the [Desktop Entry] group without unescaping it.
 */
#include "DesktopEntry.hpp"

namespace host::desktop_entry {
namespace {

// Characters that a quoted argument must escape with a backslash.
bool escapedInQuotes(QChar c) {
    // The writer and the parser share this one set, so the characters execArgument escapes are
    // exactly the ones parseExec unescapes inside quotes.
    return c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\');
}

// The escapes of string values, applied to the whole value before the quoting rules.
QString escapeString(const QString& value) {
    QString out;
    // Each character becomes at most two, so twice the size is enough room.
    out.reserve(value.size() * 2);
    for (const QChar c : value) {
        // Blanks are not turned into `\s`: the argument is already quoted, so a blank needs no
        // escape.
        switch (c.unicode()) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        default: out += c;
        }
    }
    return out;
}

// Reverses escapeString and also reads `\s` as a blank. An unknown pair such as `\"` is kept as
// both characters, and a backslash at the very end is kept as it is.
QString unescapeString(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // The second test keeps a trailing lone backslash literal instead of reading past the end.
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out += c;
            continue;
        }
        // The pre-increment uses up the escape letter, so it is not read again as a plain
        // character.
        const QChar next = value[++i];
        switch (next.unicode()) {
        case 's': out += QLatin1Char(' '); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case '\\': out += QLatin1Char('\\'); break;
        // Keeping the backslash here lets parseExec still see quote escapes such as `\"` and `\$`.
        default: out += c; out += next;
        }
    }
    return out;
}

}  // namespace

// For example, `my "app"` becomes `"my \"app\""`, and `50%` becomes `"50%%"`.
QString execArgument(const QString& argument) {
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (escapedInQuotes(c)) {
            quoted += QLatin1Char('\\');
        }
        // A literal percent sign is doubled, or it would read as a field code.
        if (c == QLatin1Char('%')) {
            quoted += QLatin1Char('%');
        }
        quoted += c;
    }
    quoted += QLatin1Char('"');
    // The string escapes come last, so the backslashes added for quoting are doubled as well;
    // parseExec undoes the two layers in the reverse order.
    return escapeString(quoted);
}

// Works as a small state machine over the unescaped value: `quoted` tracks whether the scan is
// inside double quotes, and `inArgument` tracks whether any text has started the current argument.
std::optional<QStringList> parseExec(const QString& raw) {
    const QString value = unescapeString(raw);
    QStringList arguments;
    QString current;
    // With this flag, `""` produces one empty argument instead of none.
    bool inArgument = false;
    bool quoted = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (quoted) {
            // A backslash escapes only the four characters of escapedInQuotes. Before any other
            // character it falls to the last branch and is kept literally.
            if (c == QLatin1Char('\\') && i + 1 < value.size() && escapedInQuotes(value[i + 1])) {
                current += value[++i];
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else if (c == QLatin1Char('%') && i + 1 < value.size() && value[i + 1] == QLatin1Char('%')) {
                current += c;
                ++i;
            } else {
                current += c;
            }
        } else if (c == QLatin1Char(' ')) {
            if (inArgument) {
                arguments.append(current);
                current.clear();
                inArgument = false;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            inArgument = true;
        } else if (c == QLatin1Char('%') && i + 1 < value.size() && value[i + 1] == QLatin1Char('%')) {
            current += c;
            inArgument = true;
            ++i;
        } else {
            current += c;
            inArgument = true;
        }
    }
    // An opening quote with no closing quote makes the whole value unreadable.
    if (quoted) {
        return std::nullopt;
    }
    // An empty or all-blank value gives an empty list, not nullopt.
    if (inArgument) {
        arguments.append(current);
    }
    return arguments;
}

// Scans the text line by line. A header line switches the group, and inside the main group the
// first line whose trimmed key equals `key` wins.
std::optional<QString> rawValue(const QString& text, const QString& key) {
    bool inMainGroup = false;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QString trimmed = line.trimmed();
        // Every header line resets the group flag, so keys in later groups such as actions are
        // never matched.
        if (trimmed.startsWith(QLatin1Char('['))) {
            inMainGroup = trimmed == QStringLiteral("[Desktop Entry]");
            continue;
        }
        // Lines before the first header are skipped, as are comment lines.
        if (!inMainGroup || trimmed.startsWith(QLatin1Char('#'))) {
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // The match is exact, so a key with a locale suffix in brackets counts as a different key.
        if (equals < 0 || line.left(equals).trimmed() != key) {
            continue;
        }
        // A present but empty value returns an empty string, not nullopt.
        return line.mid(equals + 1).trimmed();
    }
    return std::nullopt;
}

}  // namespace host::desktop_entry
