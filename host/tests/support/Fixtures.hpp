#pragma once

#include "ImageCodecs.hpp"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

namespace host::testing {

/// A deterministic picture with fine detail, so that encoders have work to do.
QImage detailedImage(int width, int height, bool alpha = false);

/// The image encoded by Qt's writer as `format` ("png", "jpeg", "webp") at `quality`
/// (-1: the writer's default).
QByteArray qtEncoded(const QImage& image, const char* format, int quality = -1);

/// A HEIC (HEVC) or AVIF file made with libheif; `orientation` is stored as irot/imir
/// (1: none); `second`, when given, is added as a further top-level image.
QByteArray heifEncoded(const QImage& image, bool avif, int quality, int orientation = 1,
                       const std::optional<QImage>& second = std::nullopt);

/// A JPEG with an EXIF orientation tag inserted after its start marker.
QByteArray withExifOrientation(const QByteArray& jpeg, int orientation);

/// A PNG whose header claims `width` × `height` pixels, with a token of image data.
QByteArray pngHeaderOnly(quint32 width, quint32 height);

/// The kind of a file told by its first bytes alone (independent of the code under test).
ImageKind sniffKind(const QByteArray& bytes);

/// Number of top-level images and the primary image's size (after its stored rotation)
/// of a HEIF/AVIF file; {-1, invalid} when libheif cannot read it.
struct HeifSummary {
    int images = -1;
    QSize primarySize;
};
HeifSummary heifSummary(const QByteArray& bytes);

/// The size of an image read by Qt (PNG, JPEG, WebP), orientation applied.
QSize qtImageSize(const QByteArray& bytes);

QByteArray readAll(const QString& path);
void writeAll(const QString& path, const QByteArray& bytes);

/// Sets or unsets an environment variable for a scope and restores it (unset stays unset).
class EnvironmentScope {
public:
    EnvironmentScope(const char* name, std::optional<QByteArray> value);
    ~EnvironmentScope();
    EnvironmentScope(const EnvironmentScope&) = delete;
    EnvironmentScope& operator=(const EnvironmentScope&) = delete;

private:
    const char* m_name;
    std::optional<QByteArray> m_saved;
};

/// Captures what this process writes to its standard output for a scope.
class StdoutCapture {
public:
    StdoutCapture();
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;
    /// What was written so far.
    QString text();

private:
    int m_saved = -1;
    QString m_path;
};

/// A folder in which even root cannot create files (chattr +i, or no write bit for others);
/// made() false where neither works.
class RefusingFolder {
public:
    explicit RefusingFolder(QString path);
    ~RefusingFolder();
    RefusingFolder(const RefusingFolder&) = delete;
    RefusingFolder& operator=(const RefusingFolder&) = delete;
    bool made() const { return m_made; }

private:
    QString m_path;
    bool m_made = false;
    bool m_immutable = false;
};

}  // namespace host::testing
