/*
 * Builds the desktop entry and MIME package as text, then brings the user's data folder into line
 * with them and the bundled icons. WriteFileAssociations drives the work: it escapes the program
 * path into an entry, looks through the system folders for the MIME types, and packages just those
 * it did not find. Each file goes through one helper that compares before writing, so a repeat
 * call with nothing new rewrites nothing. The writing functions return true for failure.
 */
#include "shell/file_associations.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

#include "formats/text.h"
#include "platform/file_io.h"
#include "shell/bundled_icons.h"

namespace kl {

namespace {

// Writes `text` to `target` unless it holds exactly that already.
// `written` is set when the file was (re)written.
bool WriteIfChanged(const std::filesystem::path& target, const std::string& text,
                    bool* written = nullptr) {
  std::error_code error;
  {
    // A target that is missing or will not open skips the comparison and goes on to the write. The
    // block closes the stream before the file is replaced.
    std::ifstream in(target, std::ios::binary);
    if (in) {
      const std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (old == text) return false;
    }
  }
  std::filesystem::create_directories(target.parent_path(), error);
  if (error) return true;
  ReplaceOptions options;
  options.mode = 0644;
  if (AtomicReplaceFile(target, text, options)) return true;
  if (written) *written = true;
  return false;
}

bool SystemKnows(std::string_view type, const std::vector<std::filesystem::path>& systemDirs) {
  std::error_code error;
  for (const std::filesystem::path& dir : systemDirs) {
    // The slash in the type becomes a subfolder: application/x-cue is looked up as
    // mime/application/x-cue.xml. A lookup error counts as not found.
    if (std::filesystem::exists(dir / "mime" / (std::string(type) + ".xml"), error)) return true;
  }
  return false;
}

}  // namespace

std::string ExecArgument(std::string_view path) {
  std::string quoted = "\"";
  for (char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  // The second pass must follow the quoting, since it also doubles the backslashes added there. A
  // '$' in the path ends up behind two backslashes, and one backslash in the path becomes four.
  std::string value;
  for (char c : quoted) {
    if (c == '\\') value += '\\';
    value += c;
  }
  return value;
}

namespace {

// `program` goes in as it stands, so a caller with an arbitrary path must pass it through
// ExecArgument first.
std::string DesktopEntryWithExec(std::string_view program) {
  std::string text =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Kestralune\n"
      "GenericName=CD Burner\n"
      "Comment=Burn and copy CDs, build ISO 9660 images\n"
      "Exec=";
  text += program;
  text +=
      " %f\n"
      "Icon=";
  text += kProgramIconName;
  text +=
      "\n"
      "Terminal=false\n"
      "Categories=AudioVideo;DiscBurning;\n"
      "MimeType=";
  text += kCueMimeType;
  text += ';';
  text += kIsoMimeType;
  text += ";\n";
  return text;
}

}  // namespace

std::string DesktopEntryText(std::string_view programPath) {
  return DesktopEntryWithExec(ExecArgument(programPath));
}

std::string InstalledDesktopEntryText() {
  // Installed beside the program in the system's search path, so its name is enough.
  return DesktopEntryWithExec(kProgramIconName);
}

std::string MimeIconName(std::string_view type) {
  std::string name(type);
  std::replace(name.begin(), name.end(), '/', '-');
  return name;
}

std::string MimePackageText(const std::vector<std::string_view>& types) {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
  for (std::string_view type : types) {
    // Any type but the cue sheet's is described as a CD image with *.iso, so a third type needs a
    // branch of its own.
    const bool cue = type == kCueMimeType;
    text += "  <mime-type type=\"" + std::string(type) + "\">\n";
    text += cue ? "    <comment>Cue sheet</comment>\n    <glob pattern=\"*.cue\"/>\n"
                : "    <comment>CD image</comment>\n    <glob pattern=\"*.iso\"/>\n";
    text += "    <icon name=\"" + MimeIconName(type) + "\"/>\n";
    text += "  </mime-type>\n";
  }
  text += "</mime-info>\n";
  return text;
}

std::vector<std::filesystem::path> SystemDataDirs() {
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  std::vector<std::filesystem::path> result;
  if (dirs && dirs[0] != '\0') {
    for (std::string_view dir : SplitWords(dirs, ":")) {
      // Relative and empty entries are dropped; if none is left, the defaults below apply as if
      // the variable were unset.
      if (dir.starts_with('/')) result.emplace_back(dir);
    }
  }
  if (result.empty()) result = {"/usr/local/share", "/usr/share"};
  return result;
}

bool WriteFileAssociations(const std::filesystem::path& dataHome, std::string_view programPath,
                           const std::vector<std::filesystem::path>& systemDirs,
                           const std::function<void(const std::filesystem::path&)>& mimeChanged) {
  if (dataHome.empty() || !dataHome.is_absolute()) return true;
  bool failed = WriteIfChanged(dataHome / "applications" / "kestralune.desktop",
                               DesktopEntryText(programPath));
  std::vector<std::string_view> missing;
  for (std::string_view type : {kCueMimeType, kIsoMimeType}) {
    if (!SystemKnows(type, systemDirs)) missing.push_back(type);
  }
  if (!missing.empty()) {
    bool written = false;
    // Failures are gathered with |= and do not stop the work, so the icons are still tried after a
    // failed package.
    failed |= WriteIfChanged(dataHome / "mime" / "packages" / "kestralune.xml",
                             MimePackageText(missing), &written);
    // `written` stays false for an unchanged package or a failed write, which spares a needless
    // database rebuild.
    if (written && mimeChanged) mimeChanged(dataHome / "mime");
  }
  for (const BundledIcon& icon : BundledIcons()) {
    failed |= WriteIfChanged(dataHome / "icons" / "hicolor" / icon.path, std::string(icon.bytes));
  }
  return failed;
}

}  // namespace kl
