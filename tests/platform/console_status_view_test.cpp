#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/console_status_view.h"

namespace kl {
namespace {

// What a terminal shows for the text: '\r' returns to column 0 and what follows overwrites.
// Trailing blanks are dropped, as they are invisible.
std::vector<std::string> Screen(const std::string& text) {
  std::vector<std::string> lines(1);
  size_t column = 0;
  for (char c : text) {
    std::string& line = lines.back();
    if (c == '\n') {
      lines.emplace_back();
      column = 0;
    } else if (c == '\r') {
      column = 0;
    } else {
      if (column < line.size()) {
        line[column] = c;
      } else {
        line.push_back(c);
      }
      ++column;
    }
  }
  for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
  return lines;
}

TEST(ConsoleStatusView, NotATerminalGetsNoProgressAndTheLogIntact) {
  std::ostringstream log;
  std::ostringstream progress;
  {
    ConsoleStatusView view(log, progress, false);
    view.SetCaption(StatusCaption::kOperation, "[Burning]");
    view.SetBar(StatusBar::kTrack, 40);
    view.SetBar(StatusBar::kTotal, 10);
    view.SetThroughput(5000000);
    view.AddLogLine("Thread1: Writing track 1");
    view.SetBar(StatusBar::kTotal, 100);
    view.AddLogLine("Recording complete");
    view.SetTitle("Burn [100%]");
  }
  EXPECT_EQ(progress.str(), "");
  EXPECT_EQ(log.str(), "Thread1: Writing track 1\nRecording complete\n");
}

// On a terminal whose one screen carries both streams (stdout and stderr on one tty), each log
// line must stand alone on its line, with nothing of the progress line mixed into it.
TEST(ConsoleStatusView, OnATerminalTheProgressLineIsClearedBeforeEachLogLineAndAtTheEnd) {
  std::ostringstream screen;
  {
    ConsoleStatusView view(screen, screen, true);
    view.SetCaption(StatusCaption::kOperation, "[Scanning for Errors]");
    view.SetBar(StatusBar::kTrack, 50);
    view.SetBar(StatusBar::kTotal, 25);
    view.SetThroughput(1000000);
    EXPECT_NE(screen.str().find("[Scanning for Errors] Track 50%  Total"), std::string::npos)
        << screen.str();
    view.AddLogLine("ok");
    // The bar comes back under the log line.
    EXPECT_EQ(Screen(screen.str()).size(), 2u);
    EXPECT_NE(Screen(screen.str()).back().find("Track 50%"), std::string::npos);
    view.AddLogLine("Checking track 2");
    view.SetBar(StatusBar::kTotal, 100);
    EXPECT_NE(Screen(screen.str()).back().find("Total 100%"), std::string::npos)
        << "the end of an operation is drawn whatever the throttle";
  }
  EXPECT_EQ(Screen(screen.str()), (std::vector<std::string>{"ok", "Checking track 2", ""}));
}

TEST(ConsoleStatusView, ShowsRateAndTimeLeftWhenKnown) {
  std::ostringstream progress;
  std::ostringstream log;
  ConsoleStatusView view(log, progress, true);
  view.SetBar(StatusBar::kTotal, 10);
  view.SetThroughput(700000000);
  view.AddLogLine("redraw now");  // a log line redraws the bar at once
  const std::string line = Screen(progress.str()).back();
  EXPECT_NE(line.find(" MB/s"), std::string::npos) << line;
  EXPECT_NE(line.find(" left"), std::string::npos) << line;
  EXPECT_EQ(log.str(), "redraw now\n");
}

TEST(ConsoleStatusView, RedrawsAreThrottled) {
  std::ostringstream progress;
  std::ostringstream log;
  ConsoleStatusView view(log, progress, true);
  for (int i = 1; i <= 99; ++i) view.SetBar(StatusBar::kTrack, i);
  // 99 changes within far less than a second; at ten redraws a second only a few are drawn.
  size_t draws = 0;
  for (size_t at = progress.str().find("Track"); at != std::string::npos;
       at = progress.str().find("Track", at + 1)) {
    ++draws;
  }
  EXPECT_GE(draws, 1u);
  EXPECT_LE(draws, 10u);
}

}  // namespace
}  // namespace kl
