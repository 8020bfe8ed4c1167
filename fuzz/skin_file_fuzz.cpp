// libFuzzer target over the skin file reader: a skin file is whatever the user (or a skin
// downloaded from anywhere) points the program at. The first byte of an input chooses the
// reader: even bytes read the rest as a skin file, odd ones as a JPEG picture.
//
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DKL_FUZZ=ON \
//         -DKL_WITH_QT=OFF -DKL_WITH_BENCH=OFF
//   cmake --build build-fuzz --target skin_file_fuzz
//   mkdir -p build-fuzz/grown/skin_file
//   build-fuzz/skin_file_fuzz -max_total_time=600 -rss_limit_mb=2048 build-fuzz/grown/skin_file \
//       fuzz/corpus/skin_file
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "shell/jpeg_picture.h"
#include "shell/skin_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kl;
  if (size < 1) return 0;
  if (data[0] % 2 == 1) {
    RgbPicture picture;
    std::string why;
    // A small bound keeps the runs fast; the bound itself is what is under test.
    if (DecodeJpeg(std::span(data + 1, size - 1), 512, 512 * 512 * 3, picture, why)) {
      if (why.empty() || !picture.rgb.empty()) __builtin_trap();
    } else if (picture.width < 1 || picture.height < 1 || picture.width > 512 ||
               picture.height > 512 ||
               picture.rgb.size() != static_cast<size_t>(picture.width) * picture.height * 3) {
      __builtin_trap();
    }
    return 0;
  }
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  TSkinInfo info;
  info.SkinFile = "kept";
  ReadSkinFileText(text, info);
  if (info.SkinFile != "kept") __builtin_trap();
  // A value is a part of one line of the text: never longer than the text, never with a line
  // break.
  for (const std::string* field :
       {&info.KLVersion, &info.Name, &info.Version, &info.Author, &info.Website, &info.Notes,
        &info.MainSkin, &info.VisualCueBtn, &info.FileSystemBuilderBtn, &info.CDExplorerBtn,
        &info.DeviceInfoBtn, &info.AboutBtn, &info.ExitBtn}) {
    if (field->find('\n') != std::string::npos) __builtin_trap();
    if (field->size() > text.size() && field->size() > 20) __builtin_trap();
  }
  return 0;
}
