// Writes, at build time, the files the install puts beside the programs that are made from
// the programs' own tables and texts, so that they never drift from them: the two manual pages,
// the bash completion of kestralune-cli, the desktop entry and the cue sheet's MIME type.
//
//   write_install_files OUTPUT_FOLDER
#include <filesystem>
#include <iostream>
#include <string>

#include "app/cli/bash_completion.h"
#include "app/cli/cli.h"
#include "app/cli/manual_page.h"
#include "platform/file_io.h"
#include "shell/file_associations.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: write_install_files OUTPUT_FOLDER\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  const std::vector<kl::CliCommand> commands = kl::RegisteredCommands();
  // The ISO image's type comes with the system's shared-mime-info; only the cue sheet is ours.
  const std::pair<const char*, std::string> files[] = {
      {"kestralune-cli.1", kl::CliManualPage(commands)},
      {"kestralune.1", kl::DesktopManualPage()},
      {"kestralune-cli.bash", kl::BashCompletionScript(commands)},
      {"kestralune.desktop", kl::InstalledDesktopEntryText()},
      {"kestralune.xml", kl::MimePackageText({kl::kCueMimeType})},
  };
  for (const auto& [name, text] : files) {
    kl::ReplaceOptions options;
    options.mode = 0644;
    if (kl::AtomicReplaceFile(folder / name, text, options)) {
      std::cerr << "write_install_files: cannot write " << (folder / name).string() << '\n';
      return 1;
    }
  }
  return 0;
}
