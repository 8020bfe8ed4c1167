/*
 * Turns one picture file of a skin into a QPixmap. LoadSkinPicture reads the whole file, picks a
 * decoder from the content instead of the file name, and applies the strip rule to the decoded
 * image. Both decoders return nothing on failure, so the caller has a single outcome to handle.
 */
#include "shell/ui/skin_picture.h"

#include <span>
#include <system_error>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include "shell/jpeg_picture.h"
#include "shell/skin_texts.h"

namespace kl {

namespace {

// Four bytes are counted per pixel, and the product is widened first so that it cannot overflow
// int. A size Qt cannot tell is negative and fails here too.
bool WithinBounds(QSize size) {
  return size.width() >= 1 && size.height() >= 1 && size.width() <= kMaxSkinPictureSide &&
         size.height() <= kMaxSkinPictureSide &&
         static_cast<long long>(size.width()) * size.height() * 4 <= kMaxSkinPictureBytes;
}

std::optional<QImage> DecodeWithQt(QByteArray& bytes) {
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setDecideFormatFromContent(true);
  // Only the formats skins are made of; Qt's other plugins stay out of the way of untrusted
  // files.
  const QByteArray format = reader.format().toLower();
  if (format != "bmp" && format != "png") return std::nullopt;
  if (!WithinBounds(reader.size())) return std::nullopt;
  QImage image;
  // The header's size was checked before decoding; the decoded image is checked again because the
  // two may differ.
  if (!reader.read(&image) || image.isNull() || !WithinBounds(image.size())) return std::nullopt;
  return image;
}

std::optional<QImage> DecodeJpegPicture(const QByteArray& bytes) {
  RgbPicture picture;
  std::string why;
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
  // DecodeJpeg returns true on failure.
  if (DecodeJpeg(std::span(data, static_cast<size_t>(bytes.size())), kMaxSkinPictureSide,
                 kMaxSkinPictureBytes, picture, why)) {
    return std::nullopt;
  }
  QImage image(picture.width, picture.height, QImage::Format_RGB888);
  for (int y = 0; y < picture.height; ++y) {
    // Copied row by row: the decoder's rows are packed, while QImage pads each to four bytes. At
    // width 3 a row is 9 bytes in picture.rgb and 12 in the image.
    std::copy_n(picture.rgb.data() + static_cast<size_t>(y) * picture.width * 3,
                static_cast<size_t>(picture.width) * 3, image.scanLine(y));
  }
  return image;
}

}  // namespace

std::optional<QPixmap> LoadSkinPicture(const std::string& path, SkinPictureKind kind) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxSkinPictureBytes) return std::nullopt;
  QByteArray bytes = file.readAll();
  if (bytes.size() != file.size()) return std::nullopt;
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
  std::optional<QImage> image = LooksLikeJpeg(std::span(data, static_cast<size_t>(bytes.size())))
                                    ? DecodeJpegPicture(bytes)
                                    : DecodeWithQt(bytes);
  if (!image) return std::nullopt;
  if (kind == SkinPictureKind::kButtonStrip && image->width() % 4 != 0) return std::nullopt;
  return QPixmap::fromImage(*image);
}

}  // namespace kl
