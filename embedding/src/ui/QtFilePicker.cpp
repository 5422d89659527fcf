/*
 * File and folder choosers built on Qt's modal file dialogs, published as the FilePicker plugin.
 */
#include "embedding/plugins/QtFilePicker.hpp"

#include <QFileDialog>

namespace embedding {

QCoro::Task<QStringList> QtFilePicker::pickImages(QWidget* parent) {
    // The dialog runs before the task completes. Cancelling gives an empty list, and the filter
    // names upper- and lower-case extensions alike.
    co_return QFileDialog::getOpenFileNames(
        parent, QString(), QString(),
        QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.avif *.heic *.heif *.gif *.bmp *.tif *.tiff "
                       "*.PNG *.JPG *.JPEG *.WEBP *.AVIF *.HEIC *.HEIF *.GIF *.BMP *.TIF *.TIFF)"));
}

QCoro::Task<std::optional<QString>> QtFilePicker::pickFolder(QWidget* parent) {
    const QString folder = QFileDialog::getExistingDirectory(parent);
    // A cancelled dialog returns an empty path, which is reported as no folder.
    co_return folder.isEmpty() ? std::nullopt : std::optional<QString>(folder);
}

std::shared_ptr<QtFilePicker> QtFilePicker::registerWith(PluginRegistrar& registrar) {
    auto plugin = std::make_shared<QtFilePicker>();
    registrar.publish<FilePicker>(plugin);
    return plugin;
}

}  // namespace embedding
