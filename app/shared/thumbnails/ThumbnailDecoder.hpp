#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace app::thumbnails {

/// Decodes the image at `path` small enough to cover `size` (aspect kept, so one side may
/// be longer), with its stored orientation applied. PNG, JPEG and WebP go through Qt's
/// readers (JPEG and WebP decode at the smaller size directly); AVIF and HEIC through
/// libheif, recognised by their content. A null image when the file cannot be decoded.
/// Safe on any thread.
QImage decodeThumbnail(const QString& path, QSize size);

}  // namespace app::thumbnails
