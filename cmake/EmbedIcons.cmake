# Writes a C++ source holding the bytes of the icons under ROOT (data/icons/hicolor), so that
# the program can put them into the user's data folder without an installed copy.
#   cmake -DROOT=<hicolor folder> -DOUTPUT=<file.cpp> -P EmbedIcons.cmake
file(GLOB_RECURSE icons RELATIVE "${ROOT}" "${ROOT}/*.png")
list(SORT icons)
set(arrays "")
set(entries "")
set(index 0)
foreach(icon ${icons})
  file(READ "${ROOT}/${icon}" bytes HEX)
  string(LENGTH "${bytes}" hexLength)
  math(EXPR size "${hexLength} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
  # Lines of a readable length for the compiler's messages.
  string(REGEX REPLACE "((0x..,){24})" "\\1\n    " bytes "${bytes}")
  string(APPEND arrays "const unsigned char kIcon${index}[] = {\n    ${bytes}\n};\n")
  string(APPEND entries
         "    {\"${icon}\", {reinterpret_cast<const char*>(kIcon${index}), ${size}}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUTPUT}.new"
     "// Generated from data/icons/hicolor by cmake/EmbedIcons.cmake; do not edit.\n"
     "#include \"shell/bundled_icons.h\"\n\nnamespace kl {\n\nnamespace {\n\n${arrays}\n"
     "const BundledIcon kIcons[] = {\n${entries}};\n\n}  // namespace\n\n"
     "std::span<const BundledIcon> BundledIcons() { return kIcons; }\n\n}  // namespace kl\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
