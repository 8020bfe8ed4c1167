/*
 * Decodes a JPEG held in memory into packed RGB, turning each libjpeg error or warning into a
 * refusal with a message. DecodeJpeg owns the library state and the error manager, and DecodeInto
 * runs the library calls. A fatal error jumps from ErrorExit back into DecodeInto, while warnings
 * are counted and checked between rows. Both ways return to DecodeJpeg, which frees the library
 * state and drops a partial picture.
 */
#include "shell/jpeg_picture.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace kl {

namespace {

struct ErrorManager {
  // Must stay the first member: the callbacks get a pointer to this base and cast it to the whole
  // ErrorManager.
  jpeg_error_mgr base;
  std::jmp_buf escape;
  int warnings = 0;
  char message[JMSG_LENGTH_MAX] = {};
};

[[noreturn]] void ErrorExit(j_common_ptr info) {
  auto* manager = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, manager->message);
  // libjpeg does not expect error_exit to return. The jump runs no destructors, so the message is
  // kept in the manager's plain array.
  std::longjmp(manager->escape, 1);
}

// libjpeg prints its warnings to stderr by default; here they are counted, and one is enough
// to refuse the picture.
void EmitMessage(j_common_ptr info, int level) {
  auto* manager = reinterpret_cast<ErrorManager*>(info->err);
  // Negative levels are warnings; the others are trace messages and are ignored.
  if (level >= 0) return;
  if (manager->warnings++ == 0) (*info->err->format_message)(info, manager->message);
}

// Everything that may longjmp happens in here, and no local of this frame changes after
// setjmp, so nothing is left undefined when the library escapes.
bool DecodeInto(jpeg_decompress_struct& info, ErrorManager& errors, std::span<const uint8_t> bytes,
                int maxSide, int64_t maxBytes, RgbPicture& picture, std::string& why) {
  // Set before the first library call, because creating the decompressor can already fail through
  // ErrorExit.
  if (setjmp(errors.escape)) {
    why = errors.message;
    return true;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
    why = "no JPEG picture";
    return true;
  }
  // The sides are checked first and the product is 64-bit: 2000 by 1000 pixels need 6,000,000
  // bytes.
  if (info.image_width < 1 || info.image_height < 1 ||
      info.image_width > static_cast<JDIMENSION>(maxSide) ||
      info.image_height > static_cast<JDIMENSION>(maxSide) ||
      int64_t{info.image_width} * info.image_height * 3 > maxBytes) {
    why = "the picture is too large";
    return true;
  }
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  if (info.output_components != 3) {
    why = "unexpected colour components";
    return true;
  }
  picture.width = static_cast<int>(info.output_width);
  picture.height = static_cast<int>(info.output_height);
  picture.rgb.assign(static_cast<size_t>(picture.width) * picture.height * 3, 0);
  while (info.output_scanline < info.output_height) {
    // With a width of 100, scanline 2 starts at byte 600. The library advances output_scanline
    // itself.
    JSAMPROW row = picture.rgb.data() + static_cast<size_t>(info.output_scanline) *
                                            static_cast<size_t>(picture.width) * 3;
    jpeg_read_scanlines(&info, &row, 1);
    if (errors.warnings > 0) {
      why = errors.message;
      return true;
    }
  }
  jpeg_finish_decompress(&info);
  if (errors.warnings > 0) {
    why = errors.message;
    return true;
  }
  return false;
}

}  // namespace

bool LooksLikeJpeg(std::span<const uint8_t> bytes) {
  return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

bool DecodeJpeg(std::span<const uint8_t> bytes, int maxSide, int64_t maxBytes, RgbPicture& picture,
                std::string& why) {
  picture = {};
  if (!LooksLikeJpeg(bytes)) {
    why = "no JPEG picture";
    return true;
  }
  // Zeroed so that the destroy call below is harmless even when creation failed early.
  jpeg_decompress_struct info{};
  ErrorManager errors;
  info.err = jpeg_std_error(&errors.base);
  // The overrides must follow jpeg_std_error, which fills in every handler with its default.
  errors.base.error_exit = ErrorExit;
  errors.base.emit_message = EmitMessage;
  const bool failed = DecodeInto(info, errors, bytes, maxSide, maxBytes, picture, why);
  jpeg_destroy_decompress(&info);
  if (failed) picture = {};
  return failed;
}

}  // namespace kl
