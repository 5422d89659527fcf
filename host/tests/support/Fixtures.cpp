/*
 * Builds image fixtures for tests and inspects results without going through the code under test.
 * It makes a deterministic detailed picture, encodes it with Qt's writers or libheif, splices an
 * EXIF orientation segment into a JPEG, and assembles a PNG whose header claims any size. Reading
 * helpers tell a file's kind from its first bytes, summarise a HEIF/AVIF file through libheif, and
 * measure an image through Qt's reader with its orientation applied. Three scope guards change
 * process state in their constructors and undo it in their destructors: an environment variable,
 * the standard output descriptor, and a folder's write access.
 */
#include "support/Fixtures.hpp"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryFile>

#include <libheif/heif.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace host::testing {

// Fills every pixel directly through scanLine. Red ramps across x, green ramps down y, blue
// follows (x XOR y) * 7, and a pseudo-random term from a fixed seed is added, so repeated calls
// give identical bytes. std::max(1, width - 1) keeps a one-pixel-wide image from dividing by zero;
// with width 256, x = 255 gives 255 * 255 / 255 = 255 before the noise is added.
QImage detailedImage(int width, int height, bool alpha) {
    QImage image(width, height, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    quint32 state = 12345;
    for (int y = 0; y < height; ++y) {
        uchar* row = image.scanLine(y);
        const int channels = alpha ? 4 : 3;
        for (int x = 0; x < width; ++x) {
            // The state advances once per pixel and its top five bits (0 to 31) become the noise,
            // so neighbouring pixels differ and encoders cannot flatten the picture.
            state = state * 1664525u + 1013904223u;
            const int noise = static_cast<int>(state >> 27);
            row[x * channels + 0] = static_cast<uchar>((x * 255 / std::max(1, width - 1) + noise) & 0xff);
            row[x * channels + 1] = static_cast<uchar>((y * 255 / std::max(1, height - 1) + noise) & 0xff);
            row[x * channels + 2] = static_cast<uchar>(((x ^ y) * 7) & 0xff);
            if (alpha) {
                // With alpha, the left half is opaque and the right half has alpha 128; at width 5
                // the split falls at x < 2.
                row[x * channels + 3] = static_cast<uchar>(x < width / 2 ? 255 : 128);
            }
        }
    }
    return image;
}

// Encodes into an in-memory buffer, so no file is touched. A failed write throws instead of
// returning empty bytes, so a test never runs on a missing fixture.
QByteArray qtEncoded(const QImage& image, const char* format, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image)) {
        throw std::runtime_error("cannot encode the fixture");
    }
    return bytes;
}

QByteArray heifEncoded(const QImage& source, bool avif, int quality, int orientation,
                       const std::optional<QImage>& second) {
    // The context collects every encoded image and produces the output. The encoder is libheif's
    // AV1 one when avif is set and HEVC otherwise; when none is available, the context is freed
    // before throwing.
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    if (heif_context_get_encoder_for_format(context, avif ? heif_compression_AV1 : heif_compression_HEVC, &encoder)
            .code != heif_error_Ok) {
        heif_context_free(context);
        throw std::runtime_error("no libheif encoder");
    }
    heif_encoder_set_lossy_quality(encoder, quality);
    // Each call converts the picture to packed 8-bit RGB, copies it into one interleaved plane,
    // and encodes it as a further top-level image. Rows are copied one at a time because the
    // plane's stride from libheif need not match the QImage row length.
    const auto add = [&](const QImage& picture, int storedOrientation) {
        const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
        heif_image* image = nullptr;
        heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
        heif_image_add_plane(image, heif_channel_interleaved, rgb.width(), rgb.height(), 8);
        int stride = 0;
        uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        for (int y = 0; y < rgb.height(); ++y) {
            std::memcpy(plane + y * stride, rgb.constScanLine(y), static_cast<size_t>(rgb.width()) * 3);
        }
        heif_encoding_options* options = heif_encoding_options_alloc();
        // The integer is cast straight to heif_orientation, so callers use the same 1-to-8
        // numbering as EXIF, and 1 leaves the picture as it is.
        options->image_orientation = static_cast<heif_orientation>(storedOrientation);
        const heif_error error = heif_context_encode_image(context, image, encoder, options, nullptr);
        heif_encoding_options_free(options);
        heif_image_release(image);
        if (error.code != heif_error_Ok) {
            throw std::runtime_error(error.message);
        }
    };
    add(source, orientation);
    // The second image always gets orientation 1 and is encoded after the source, so the source,
    // as the first image encoded, stays the primary one.
    if (second) {
        add(*second, 1);
    }
    QByteArray bytes;
    // The callback appends each block libheif hands over to the QByteArray passed as the user
    // pointer and always reports success, so the whole file ends up in bytes.
    heif_writer writer{};
    writer.writer_api_version = 1;
    writer.write = [](heif_context*, const void* data, size_t size, void* target) {
        static_cast<QByteArray*>(target)->append(static_cast<const char*>(data), static_cast<qsizetype>(size));
        return heif_error{heif_error_Ok, heif_suberror_Unspecified, "Success"};
    };
    heif_context_write(context, &writer, &bytes);
    heif_encoder_release(encoder);
    heif_context_free(context);
    return bytes;
}

// The new APP1 segment is spliced in right after the two-byte start-of-image marker, ahead of
// every existing segment. Its big-endian length field counts its own two bytes plus the payload.
QByteArray withExifOrientation(const QByteArray& jpeg, int orientation) {
    // APP1 "Exif": a big-endian TIFF header and one IFD holding the orientation tag.
    QByteArray tiff = QByteArray::fromHex("4d4d002a00000008" "0001" "011200030000000100") ;
    // The orientation goes into the tag's value as a single byte, so only its low eight bits are
    // stored.
    tiff.append(static_cast<char>(orientation));
    tiff.append(QByteArray::fromHex("0000" "00000000"));
    // The payload is the Exif identifier, two zero bytes, then the TIFF block.
    QByteArray app1 = QByteArray("Exif", 4) + QByteArray(2, '\0') + tiff;
    // With this fixed TIFF block of 26 bytes, the payload is 4 + 2 + 26 = 32 bytes, so the length
    // field is 34, written as 0x00 0x22.
    const int length = static_cast<int>(app1.size()) + 2;
    QByteArray segment = QByteArray::fromHex("ffe1");
    segment.append(static_cast<char>(length >> 8));
    segment.append(static_cast<char>(length & 0xff));
    segment.append(app1);
    return jpeg.left(2) + segment + jpeg.mid(2);
}

namespace {

// Bitwise CRC-32 in the reflected form PNG chunks use. 0u - (crc & 1u) is all ones when the low
// bit is set and zero otherwise, so the polynomial is XORed in only then, without a branch. The
// register starts at all ones and is inverted at the end.
quint32 crc32(const QByteArray& bytes) {
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= static_cast<unsigned char>(byte);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// Appends the four bytes most significant first; 0x01020304 becomes 01 02 03 04.
void appendBigEndian(QByteArray& bytes, quint32 value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.append(static_cast<char>((value >> shift) & 0xff));
    }
}

// Writes one PNG chunk: the data length, then the type and the data, then a CRC over the type and
// data only, not the length. type must point to at least four characters.
void appendChunk(QByteArray& png, const char* type, const QByteArray& data) {
    appendBigEndian(png, static_cast<quint32>(data.size()));
    const QByteArray body = QByteArray(type, 4) + data;
    png.append(body);
    appendBigEndian(png, crc32(body));
}

}  // namespace

// The IDAT payload is a fixed few bytes whatever the header says, so a test can claim dimensions
// far larger than the pixel data behind them.
QByteArray pngHeaderOnly(quint32 width, quint32 height) {
    QByteArray png = QByteArray::fromHex("89504e470d0a1a0a");
    QByteArray header;
    appendBigEndian(header, width);
    appendBigEndian(header, height);
    header.append(QByteArray::fromHex("0806000000"));  // 8-bit RGBA, no interlace
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", QByteArray::fromHex("789c030000000001"));
    appendChunk(png, "IEND", {});
    return png;
}

// Checks signatures in this order: PNG, JPEG, a RIFF container with WEBP at offset 8, then a box
// typed ftyp at offset 4 whose major brand sits at offset 8. Only the major brand is checked, so
// any other brand gives Other. On input that is too short, mid returns fewer bytes and the
// comparison simply fails.
ImageKind sniffKind(const QByteArray& bytes) {
    if (bytes.startsWith(QByteArray::fromHex("89504e470d0a1a0a"))) {
        return ImageKind::Png;
    }
    if (bytes.startsWith(QByteArray::fromHex("ffd8ff"))) {
        return ImageKind::Jpeg;
    }
    if (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP") {
        return ImageKind::Webp;
    }
    if (bytes.mid(4, 4) == "ftyp") {
        const QByteArray brand = bytes.mid(8, 4);
        if (brand == "avif") {
            return ImageKind::Avif;
        }
        if (brand == "heic" || brand == "heix") {
            return ImageKind::Heic;
        }
    }
    return ImageKind::Other;
}

// Reads without copying, so bytes must outlive the context, which is freed before returning. If
// libheif cannot read the data, images stays -1 and primarySize stays invalid. A readable file
// with no primary handle gets a count but no size.
HeifSummary heifSummary(const QByteArray& bytes) {
    HeifSummary summary;
    heif_context* context = heif_context_alloc();
    if (heif_context_read_from_memory_without_copy(context, bytes.constData(), static_cast<size_t>(bytes.size()),
                                                    nullptr)
            .code == heif_error_Ok) {
        summary.images = heif_context_get_number_of_top_level_images(context);
        heif_image_handle* handle = nullptr;
        if (heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok) {
            summary.primarySize = QSize(heif_image_handle_get_width(handle), heif_image_handle_get_height(handle));
            heif_image_handle_release(handle);
        }
    }
    heif_context_free(context);
    return summary;
}

// With automatic transform, the size is the one after orientation; a 40×30 JPEG tagged with a
// 90-degree rotation reports 30×40. A failed read gives a null image, whose size is 0×0.
QSize qtImageSize(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    return image.size();
}

// A missing or unreadable file gives empty bytes rather than an error, so callers compare content
// or check for emptiness.
QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

// Throws if the file cannot be opened or fewer bytes than given are written; WriteOnly truncates
// an existing file.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        throw std::runtime_error("cannot write the fixture " + path.toStdString());
    }
}

// Saves the earlier value only when the variable exists, so the destructor can tell a variable set
// to empty from an unset one. A value sets the variable and nullopt unsets it. Only the name
// pointer is kept, so that string must outlive the scope.
EnvironmentScope::EnvironmentScope(const char* name, std::optional<QByteArray> value) : m_name(name) {
    if (qEnvironmentVariableIsSet(name)) {
        m_saved = qgetenv(name);
    }
    if (value) {
        qputenv(name, *value);
    } else {
        qunsetenv(name);
    }
}

// Puts back the saved value, or removes the variable if it did not exist before, even when this
// scope had set it.
EnvironmentScope::~EnvironmentScope() {
    if (m_saved) {
        qputenv(m_name, *m_saved);
    } else {
        qunsetenv(m_name);
    }
}

// The temporary file stays on disk only so its name can be reopened with open(). stdout is flushed
// first so earlier buffered output reaches the real destination. The original descriptor is
// duplicated so the destructor can restore it.
StdoutCapture::StdoutCapture() {
    QTemporaryFile file;
    file.setAutoRemove(false);
    file.open();
    m_path = file.fileName();
    std::fflush(stdout);
    m_saved = ::dup(STDOUT_FILENO);
    // Reopened with O_TRUNC; dup2 then points descriptor 1 at the file, and the extra descriptor
    // is closed because descriptor 1 now refers to the file.
    const int target = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_TRUNC);
    ::dup2(target, STDOUT_FILENO);
    ::close(target);
}

// Flushes buffered output into the file before restoring the original descriptor, then deletes the
// file.
StdoutCapture::~StdoutCapture() {
    std::fflush(stdout);
    ::dup2(m_saved, STDOUT_FILENO);
    ::close(m_saved);
    QFile::remove(m_path);
}

// Flushes first so output still in stdio buffers reaches the file, then rereads the whole file, so
// each call returns everything written since construction.
QString StdoutCapture::text() {
    std::fflush(stdout);
    return QString::fromUtf8(readAll(m_path));
}

// A non-root user loses write access by leaving the owner only read and execute bits. Root ignores
// mode bits, so the folder is marked immutable with chattr instead, and made() reports whether
// that command exited with 0.
RefusingFolder::RefusingFolder(QString path) : m_path(std::move(path)) {
    if (::geteuid() != 0) {
        m_made = QFile::setPermissions(m_path, QFile::ReadOwner | QFile::ExeOwner);
    } else {
        m_made = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), m_path}) == 0;
        m_immutable = m_made;
    }
}

// Undoes whichever method the constructor chose: clears the immutable flag, or gives the owner
// read, write and execute again.
RefusingFolder::~RefusingFolder() {
    if (m_immutable) {
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_path});
    } else {
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

}  // namespace host::testing
