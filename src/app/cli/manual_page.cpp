/*
 * Builds both manual pages as strings of man(7) source. Each page is put together from top to
 * bottom: the title header, then named sections, with option lists rendered by one shared helper.
 * Text from the command and option tables goes through an escaping step, whereas literals written
 * here already contain their roff escapes and are appended as they are. Keeping those two kinds of
 * text apart is what makes the markup come out right.
 */
#include "app/cli/manual_page.h"

#include "app/cli/command_line.h"
#include "formats/text.h"

namespace kl {

namespace {

constexpr std::string_view kVersionText = KL_VERSION_TEXT;

// Already roff source, as the escaped hyphen before aG shows. Both pages append it without Roff(),
// which would turn that backslash into a printed one.
constexpr std::string_view kDriveAccessText =
    "The drive nodes (/dev/sr*, /dev/sg*) usually belong to the group cdrom. A user who may not "
    "open them joins that group (for example with usermod \\-aG cdrom USER, run by the "
    "administrator) and logs in again. The program is never run as root nor made setuid.";

// Text as one roff input line: help texts wrap their lines for a terminal, the page wraps its
// own; a backslash or hyphen is written as roff's own, and a line never starts as a request.
std::string Roff(std::string_view text) {
  // A value such as --plain comes out with a backslash before each of its two hyphens. Line breaks
  // become spaces, so the result is always a single line and can be placed after a macro on the
  // same line.
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += ' ';
    } else if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  // A leading dot or apostrophe would make roff read the line as a request. The zero-width \& in
  // front prevents that, and checking the start is enough because no later line exists.
  if (out.starts_with('.') || out.starts_with('\'')) out.insert(0, "\\&");
  return out;
}

// The name is passed in plain form, upper-cased for the title line and escaped at each use. The
// NAME line has the "name \- description" shape that man's index tools look for.
std::string Header(std::string_view name, std::string_view what) {
  std::string page = ".TH " + Roff(AsciiUpper(name)) + " 1 \"\" \"Kestralune " +
                     std::string(kVersionText) + "\" \"User Commands\"\n.SH NAME\n" + Roff(name) +
                     " \\- " + Roff(what) + '\n';
  return page;
}

// Each option becomes a .TP entry: a tag line with the name in bold and the value in italics, then
// the help text as the indented body. A switch without a value name gets the bold part alone. An
// empty list gives an empty string, so a command without options adds nothing.
std::string Options(const std::vector<CliOption>& options) {
  std::string page;
  for (const CliOption& option : options) {
    page += ".TP\n\\fB" + Roff(option.name) + "\\fR";
    if (!option.valueName.empty()) page += " \\fI" + Roff(option.valueName) + "\\fR";
    page += '\n' + Roff(option.help) + '\n';
  }
  return page;
}

// The quotes keep a title of several words, such as GLOBAL OPTIONS, one macro argument. The title
// is not escaped, so it must be plain text without quotes or backslashes.
std::string Section(std::string_view title) {
  return ".SH \"" + std::string(title) + "\"\n";
}

}  // namespace

std::string CliManualPage(const std::vector<CliCommand>& commands) {
  const std::string name(kCliName);
  std::string page = Header(name, "burn and copy CDs from the command line");
  page += Section("SYNOPSIS") + ".B " + Roff(name) +
          "\n[\\fIGLOBAL OPTIONS\\fR] \\fICOMMAND\\fR [\\fIARGUMENTS\\fR]\n";
  page += Section("DESCRIPTION") +
          "The command\\-line twin of \\fBkestralune\\fR(1): it burns layouts of track images, "
          "reads and copies discs, builds ISO 9660 images and verifies and splits images by "
          "talking to the drive directly. Options may come before or after the command, as "
          "\\fB\\-\\-opt VALUE\\fR or \\fB\\-\\-opt=VALUE\\fR; \\fB\\-\\-\\fR ends them.\n";
  page += Section("COMMANDS");
  // The help command is written out by hand here, ahead of the loop, which covers just the table
  // it is given.
  page += ".SS \"" + std::string(kHelpCommand) + "\"\n.B " + Roff(name) + ' ' +
          std::string(kHelpCommand) +
          "\n[\\fICOMMAND\\fR]\n.PP\nThe list of commands, or the usage of "
          "\\fICOMMAND\\fR.\n";
  for (const CliCommand& command : commands) {
    page += ".SS \"" + std::string(command.name) + "\"\n.B " + Roff(name) + ' ' +
            Roff(command.name) + '\n';
    // An empty usage or summary is left out altogether, since its bare newline would put a blank
    // line into the page, which roff shows as extra space.
    if (!command.usage.empty()) page += Roff(command.usage) + '\n';
    if (!command.summary.empty()) page += ".PP\n" + Roff(command.summary) + '\n';
    page += Options(command.options);
  }
  page += Section("GLOBAL OPTIONS") + Options(CliGlobalOptions());
  // The numbers come from the same constants the commands return, so a changed status shows up in
  // the page by itself; the explanations beside them do not follow.
  page += Section("EXIT STATUS") + ".TP\n.B " + std::to_string(kExitOk) + "\nsuccess\n.TP\n.B " +
          std::to_string(kExitFailed) + "\nthe operation failed or found faults\n.TP\n.B " +
          std::to_string(kExitUsage) + "\na usage error\n.TP\n.B " +
          std::to_string(kExitCancelled) + "\ncancelled with Ctrl\\-C\n";
  page += Section("DRIVE ACCESS") + std::string(kDriveAccessText) + '\n';
  page += Section("SEE ALSO") + ".BR kestralune (1)\n";
  return page;
}

std::string DesktopManualPage() {
  const std::string name(kDesktopName);
  std::string page = Header(name, "burn and copy CDs");
  page += Section("SYNOPSIS") + ".B " + Roff(name) + '\n' + Roff(kDesktopUsage) + '\n';
  page += Section("DESCRIPTION") + Roff(kDesktopSummary) + '\n';
  // Carries its own font escapes for the two paths, so it bypasses Roff(), unlike the summary just
  // above it.
  page +=
      ".PP\nAt each start the program offers itself to the desktop for cue sheets and ISO "
      "images: it writes its desktop entry, its icons and the MIME types the system lacks "
      "under \\fI$XDG_DATA_HOME\\fR (\\fI~/.local/share\\fR), and nowhere else.\n";
  page += Section("OPTIONS") + Options(DesktopOptions());
  page += Section("DRIVE ACCESS") + std::string(kDriveAccessText) + '\n';
  page += Section("SEE ALSO") + ".BR kestralune\\-cli (1)\n";
  return page;
}

}  // namespace kl
