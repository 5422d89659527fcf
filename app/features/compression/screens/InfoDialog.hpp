#pragma once

#include <QColor>
#include <QDialog>
#include <QString>

namespace app {

/// A modal dialog that explains something: a title (with an optional icon), an optional
/// bold line, a text, and one button that closes it.
class InfoDialog final : public QDialog {
    Q_OBJECT
public:
    struct Content {
        QString title{};
        /// Material icon name before the title; none when empty.
        QString titleIcon{};
        QColor titleIconColour{};
        QString boldLine{};
        QString text{};
        /// The text can be marked and copied (error details).
        bool selectableText = false;
        QString button{};
    };

    InfoDialog(const Content& content, QWidget* parent);

    /// Why the file grows when a JPEG becomes a PNG.
    static InfoDialog* jpegToPng(QWidget* parent);
    /// A failed entry's error.
    static InfoDialog* compressionError(const QString& name, const QString& details, QWidget* parent);
    /// Transparency filled in for a JPEG output.
    static InfoDialog* alphaWarning(QWidget* parent);
};

}  // namespace app
