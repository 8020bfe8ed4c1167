/*
 * Writes files and directories into an ISO 9660 image and waits on the calling thread until that
 * is done. The calling thread acts as the user-interface thread: the paths are collected into a
 * tree, the build is started, and an event loop runs until the status may close. Only then is the
 * builder's result turned into an exit status. The table entry at the end maps the command's
 * options to these parameters.
 */
#include "app/cli/mkiso_command.h"

#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <system_error>

#include "isobuilder/file_system_tree.h"
#include "isobuilder/fsb_status.h"
#include "isobuilder/iso9660_builder.h"
#include "platform/console_status_view.h"
#include "platform/console_ui_services.h"
#include "platform/ui_thread.h"

namespace kl {

int RunMkiso(const std::vector<std::string>& paths, const std::string& output,
             const std::optional<std::string>& volume, std::ostream& out, std::ostream& err,
             bool progressIsTerminal, const std::atomic<bool>* interrupted, bool answerYes,
             IsoTrees trees) {
  EventLoopUiThread uiThread;
  ConsoleUiServices ui(err, answerYes);
  // The image takes the place of whatever file is there: not without the user's word.
  std::error_code ec;
  // The error_code overload does not throw. A path that is missing or cannot be examined counts as
  // no regular file, so no question is asked and the build goes on.
  if (std::filesystem::is_regular_file(output, ec) &&
      !ui.Ask(BoxKind::kWarning, ReplaceFileQuestion(output))) {
    return kExitFailed;
  }
  ConsoleStatusView view(out, err, progressIsTerminal);
  FsbStatus status(view);
  FileSystemTree tree(ui, uiThread, status);
  // The sink holds a reference to the view, which is declared before the tree and therefore
  // outlives it.
  tree.SetLogSink([&view](std::string_view line) { view.AddLogLine(line); });
  if (volume) tree.VolumeLabel = *volume;
  tree.Trees = trees;

  // Ctrl-C while the paths are read cancels the build as soon as it starts.
  tree.AddFileList(paths, nullptr);
  // A true result means the build did not start, so the function returns without entering the
  // loop, whose end depends on a running build.
  if (tree.BuildImage(output)) return kExitFailed;
  // The loop ends when the writer's completion handler has let the status close.
  uiThread.RunUntil([&] {
    // The flag is polled on each check of the loop, and a cancel is passed on only while the
    // status accepts one. The flag stays raised, so a Ctrl-C that came too early takes effect
    // later.
    if (interrupted != nullptr && interrupted->load() && status.CancelEnabled()) status.Cancel();
    return status.CloseAllowed();
  });
  switch (tree.Builder()->Result()) {
    case IsoBuildResult::kSucceeded:
      return kExitOk;
    case IsoBuildResult::kCancelled:
      return kExitCancelled;
    case IsoBuildResult::kFailed:
      break;
  }
  return kExitFailed;
}

CliCommand MkisoCommand() {
  return {
      "mkiso",
      "PATH... --output FILE [--volume LABEL] [--plain]",
      "write files and directories as an ISO 9660 image",
      1,
      -1,
      {{"--output", "FILE", "the image file to write", true, false, {}},
       {"--volume", "LABEL", "the volume label (up to 32 characters)", false, false, {}},
       {"--plain", "", "the ISO 9660 tree alone, without Rock Ridge and Joliet", false, false, {}}},
      [](const CliContext& context) {
        // isatty looks at the descriptor and not at the stream, so the address is compared as
        // well: with any other stream as err there is no progress line, even when the program runs
        // on a terminal.
        const bool terminal = &context.err == &std::cerr && isatty(STDERR_FILENO) == 1;
        return RunMkiso(context.args.positionals, context.args.Value("--output").value_or(""),
                        context.args.Value("--volume"), context.out, context.err, terminal,
                        &context.interrupted, context.globals.yes,
                        context.args.Has("--plain") ? IsoTrees::kPrimaryOnly
                                                    : IsoTrees::kWithRockRidgeAndJoliet);
      }};
}

}  // namespace kl
