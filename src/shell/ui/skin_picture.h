// Reading a skin's pictures: BMP and PNG through Qt, JPEG through the core's libjpeg decoder.
// A skin and its pictures are untrusted, so every picture is bounded before it is decoded.
#pragma once

#include <optional>
#include <string>

#include <QPixmap>

namespace kl {

enum class SkinPictureKind { kBackground, kButtonStrip };

// The picture at `path`, or nothing when it is missing, unreadable, corrupt, larger than the
// bounds of skin pictures, or a button strip whose width is not four equal images.
std::optional<QPixmap> LoadSkinPicture(const std::string& path, SkinPictureKind kind);

}  // namespace kl
