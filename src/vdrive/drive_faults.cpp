/*
 * Turns the text of a faults file into a DriveFaults. ParseDriveFaults cuts the text into lines
 * and words and hands each line to ParseLine, which matches the first word against the known keys
 * and fills the fields behind it through small helpers. The helpers and ParseLine return true when
 * the words were good, while ParseDriveFaults returns true on failure. Lines take effect in order,
 * so a later line replaces a single value set earlier, while the lines about write errors and
 * damaged blocks add to lists. The result is built in a local object, so the caller's faults
 * change only when the whole text was understood.
 */
#include "vdrive/drive_faults.h"

#include <utility>

#include "formats/text.h"
#include "vdrive/sense.h"

namespace kl::vdrive {

namespace {

// Writes `value` only on success. ParseLine shares one `value` among all its keys and reads it
// only after a call that returned true.
bool Integer(std::string_view text, int64_t low, int64_t high, int64_t& value) {
  const std::optional<int64_t> parsed = ParseInt<int64_t>(text, low, high);
  if (parsed) value = *parsed;
  return parsed.has_value();
}

// Optional sense at words[index]; keeps `sense` when there is no such word.
bool OptionalSense(const std::vector<std::string_view>& words, size_t index, TSenseInfo& sense) {
  // The caller has already put the key's default in `sense`, so a missing word is no error.
  if (index >= words.size()) return true;
  const std::optional<TSenseInfo> parsed = ParseSense(words[index]);
  // The sense has to be the last word: with index 2, a line of four words is refused even when
  // words[2] is a good sense.
  if (!parsed || index + 1 != words.size()) return false;
  sense = *parsed;
  return true;
}

// Builds the bit set from a comma list: "tao,sao" gives kMethodTao | kMethodSao. The word "none"
// is the one way to an empty set; an empty list fails at the end because no bit was set.
bool Methods(std::string_view list, uint8_t& methods) {
  methods = 0;
  if (list == "none") return true;
  while (!list.empty()) {
    const size_t comma = list.find(',');
    const std::string_view name = list.substr(0, comma);
    if (name == "tao") {
      methods |= kMethodTao;
    } else if (name == "sao") {
      methods |= kMethodSao;
    } else if (name == "raw" || name == "dao") {
      methods |= kMethodRaw;
    } else {
      return false;
    }
    // Without a comma the name was the rest of the list, so all of it goes and the loop ends;
    // otherwise the comma goes together with the name.
    list.remove_prefix(comma == std::string_view::npos ? list.size() : comma + 1);
  }
  return methods != 0;
}

// Takes 1, 3 or both. The commas are checked on the list itself, so "1,3" passes and "1,", ",3"
// and "1,,3" do not, however the splitting treats empty words.
bool RawTypes(std::string_view list, uint8_t& types) {
  types = 0;
  for (const std::string_view name : SplitWords(list, ",")) {
    if (name != "1" && name != "3") return false;
    types |= name == "1" ? kRawTypePq : kRawTypePw;
  }
  // The test of `types` has to come first: front() and back() need a list that is not empty, which
  // a set bit proves.
  return types != 0 && list.front() != ',' && list.back() != ',' &&
         list.find(",,") == std::string_view::npos;
}

// "KEY A|B": flag becomes whether the word is the second of the two.
bool Choice(const std::vector<std::string_view>& words, std::string_view first,
            std::string_view second, bool& flag) {
  // Both words are spelled out by each caller, and the first one stands for false, the default of
  // each flag set this way. A file can therefore also state the usual behaviour.
  if (words.size() != 2 || (words[1] != first && words[1] != second)) return false;
  flag = words[1] == second;
  return true;
}

// Needs at least one word; the caller skips blank lines. A known key with a wrong number of words
// or a number out of range either returns false at once or falls through the remaining tests to
// the last return. Fields may already be changed by then, which is why the caller drops the whole
// object on false.
bool ParseLine(const std::vector<std::string_view>& words, DriveFaults& faults) {
  const std::string_view key = words[0];
  int64_t value = 0;
  // The highest block a line may name, and also the upper limit of the count in `unreadable` and
  // of `min-track-blocks`.
  constexpr int64_t kMaxLba = 500000;
  if (key == "not-ready" && words.size() == 2 && Integer(words[1], 0, 1000000, value)) {
    faults.notReadyCommands = static_cast<int>(value);
    return true;
  }
  if (key == "not-ready-ms" && words.size() == 2 && Integer(words[1], 0, 3600000, value)) {
    faults.notReadyMs = static_cast<int>(value);
    return true;
  }
  // Raw recording starts in the lead-in, far before block 0, so write faults may lie lower than
  // the -150 where the block faults below begin.
  if (key == "write-error" && words.size() >= 2 && Integer(words[1], -50000, kMaxLba, value)) {
    WriteFault fault{static_cast<int32_t>(value), kSenseWriteError};
    if (!OptionalSense(words, 2, fault.sense)) return false;
    faults.writeErrors.push_back(fault);
    return true;
  }
  if (key == "corrupt" && words.size() == 2 && Integer(words[1], -150, kMaxLba, value)) {
    faults.corrupt.push_back({static_cast<int32_t>(value)});
    return true;
  }
  if (key == "unreadable" && words.size() >= 2 && Integer(words[1], -150, kMaxLba, value)) {
    // One block unless the line gives a count. The sense is looked for only as the fourth word, so
    // a line with a sense has to give the count too, even if it is 1.
    UnreadableRange range{static_cast<int32_t>(value), 1, kSenseUnrecoveredRead};
    if (words.size() >= 3) {
      if (!Integer(words[2], 1, kMaxLba, value)) return false;
      range.count = static_cast<int32_t>(value);
    }
    if (!OptionalSense(words, 3, range.sense)) return false;
    faults.unreadable.push_back(range);
    return true;
  }
  if (key == "flaky" && words.size() >= 3 && Integer(words[1], -150, kMaxLba, value)) {
    FlakyBlock block{static_cast<int32_t>(value), 1, kSenseUnrecoveredRead};
    if (!Integer(words[2], 1, 1000000, value)) return false;
    block.times = static_cast<int32_t>(value);
    if (!OptionalSense(words, 3, block.sense)) return false;
    faults.flaky.push_back(block);
    return true;
  }
  if (key == "recovered" && words.size() >= 2 && Integer(words[1], -150, kMaxLba, value)) {
    RecoveredBlock block{static_cast<int32_t>(value), kSenseRecoveredWithRetries};
    if (!OptionalSense(words, 2, block.sense)) return false;
    faults.recovered.push_back(block);
    return true;
  }
  if (key == "fail" && words.size() >= 2) {
    // A row names the word after `fail`, the field it fills through a pointer to member, and the
    // sense used when the line gives none.
    struct Target {
      std::string_view name;
      std::optional<TSenseInfo> DriveFaults::*member;
      TSenseInfo fallback;
    };
    static constexpr Target kTargets[] = {
        {"mode-select", &DriveFaults::modeSelectFailure, kSenseInvalidFieldInList},
        {"cue-sheet", &DriveFaults::cueSheetFailure, kSenseInvalidFieldInList},
        {"sync-cache", &DriveFaults::syncCacheFailure, kSenseWriteError},
        {"sync-cache-once", &DriveFaults::syncCacheFailureOnce, kSenseWriteError},
        {"close-track", &DriveFaults::closeTrackFailure, kSenseSessionFixation},
        {"close-session", &DriveFaults::closeSessionFailure, kSenseSessionFixation},
        {"set-speed", &DriveFaults::setSpeedFailure, kSenseInvalidFieldInCdb},
        {"track-info", &DriveFaults::trackInfoFailure, kSenseInvalidFieldInCdb},
        {"opc", &DriveFaults::opcFailure, kSensePowerCalibrationError}};
    // Fills two fields with one sense, so it cannot be a row of the table, where each row has a
    // single field.
    if (words[1] == "close") {
      TSenseInfo sense = kSenseSessionFixation;
      if (!OptionalSense(words, 2, sense)) return false;
      faults.closeTrackFailure = faults.closeSessionFailure = sense;
      return true;
    }
    for (const Target& target : kTargets) {
      if (target.name != words[1]) continue;
      TSenseInfo sense = target.fallback;
      if (!OptionalSense(words, 2, sense)) return false;
      faults.*target.member = sense;
      return true;
    }
    return false;
  }
  if (key == "write-methods" && words.size() == 2) return Methods(words[1], faults.writeMethods);
  if (key == "buffer-kib" && words.size() == 2 && Integer(words[1], 0, 65535, value)) {
    faults.bufferKiB = static_cast<int>(value);
    return true;
  }
  if (key == "max-transfer-kib" && words.size() == 2 && Integer(words[1], 0, 16384, value)) {
    // The limit of 16384 KiB gives 16777216 bytes, which fits 32 bits with room to spare.
    faults.maxTransferBytes = static_cast<uint32_t>(value) * 1024;
    return true;
  }
  if (key == "raw-types" && words.size() == 2) return RawTypes(words[1], faults.rawTypes);
  struct ReadSense {
    std::string_view name;
    TSenseInfo DriveFaults::*member;
  };
  // These fields hold a sense at all times, with no "unset" state, so the line has to name one;
  // there is no fallback as with `fail`.
  static constexpr ReadSense kReadSenses[] = {{"run-out-sense", &DriveFaults::runOutSense},
                                              {"link-sense", &DriveFaults::linkSense},
                                              {"past-end-sense", &DriveFaults::pastEndSense}};
  for (const ReadSense& target : kReadSenses) {
    if (key != target.name) continue;
    const std::optional<TSenseInfo> sense = words.size() == 2 ? ParseSense(words[1]) : std::nullopt;
    if (sense) faults.*target.member = *sense;
    return sense.has_value();
  }
  if (key == "end-of-track" && words.size() == 2) {
    const std::optional<TSenseInfo> sense = ParseSense(words[1]);
    // Sets all three at once. A run-out-sense, link-sense or past-end-sense line further down can
    // still change one of them.
    if (sense) faults.runOutSense = faults.linkSense = faults.pastEndSense = *sense;
    return sense.has_value();
  }
  if (key == "raw-pq-crc") return Choice(words, "regenerate", "as-sent", faults.rawPqCrcAsSent);
  if (key == "min-track-blocks" && words.size() == 2 && Integer(words[1], 0, kMaxLba, value)) {
    faults.minTrackBlocks = static_cast<int>(value);
    return true;
  }
  if (key == "empty-pregap") return Choice(words, "accept", "refuse", faults.refuseEmptyPregap);
  if (key == "write-across-block-sizes") {
    return Choice(words, "refuse", "accept", faults.writeAcrossBlockSizes);
  }
  if (key == "get-configuration") {
    return Choice(words, "answer", "refuse", faults.getConfigurationRefused);
  }
  if (key == "write12") return Choice(words, "refuse", "accept", faults.write12Accepted);
  if (key == "sao-track-start") return Choice(words, "0", "-150", faults.saoTrackStartPregap);
  if (key == "mode-sense-defaults") {
    return Choice(words, "answer", "refuse", faults.modeSenseDefaultsRefused);
  }
  if (key == "mode-select-no-disc") {
    return Choice(words, "refuse", "accept", faults.modeSelectWithoutDisc);
  }
  if (key == "tray-at-start") return Choice(words, "closed", "open", faults.trayOpenAtStart);
  if (key == "overburn" && words.size() == 2 && Integer(words[1], 0, 45000, value)) {
    faults.overburnBlocks = static_cast<int>(value);
    return true;
  }
  if (key == "pause-write" && words.size() == 2 && Integer(words[1], -50000, kMaxLba, value)) {
    faults.pauseWriteLba = static_cast<int32_t>(value);
    return true;
  }
  if (key == "command-log" && words.size() == 1) {
    faults.commandLog = true;
    return true;
  }
  if ((key == "reset-on" || key == "quiet-failure") && words.size() == 2) {
    const bool reset = key == "reset-on";
    static constexpr std::pair<std::string_view, FaultPoint> kPoints[] = {
        {"write", FaultPoint::kWrite},
        {"sync-cache", FaultPoint::kSyncCache},
        {"close", FaultPoint::kClose}};
    for (const auto& [name, point] : kPoints) {
      // `quiet-failure write` is refused, as a quiet failure belongs to SYNCHRONIZE CACHE or CLOSE
      // TRACK/SESSION only; `reset-on` takes all three points.
      if (words[1] != name || (!reset && point == FaultPoint::kWrite)) continue;
      (reset ? faults.resetOn : faults.quietFailureOn) = point;
      return true;
    }
    return false;
  }
  if (key == "reset-after-track" && words.size() == 2 && Integer(words[1], 1, 99, value)) {
    faults.resetAfterTrack = static_cast<int>(value);
    return true;
  }
  if (key == "test-write-nwa") return Choice(words, "keep", "advance", faults.testWriteAdvances);
  // Settings that are a plain number from 0 to `high`, stored in an int field. `high` has to fit
  // an int, since the value is cast without another check.
  struct Count {
    std::string_view name;
    int DriveFaults::*member;
    int64_t high;
  };
  static constexpr Count kCounts[] = {{"immed-busy", &DriveFaults::immedBusyCommands, 1000000},
                                      {"immed-busy-ms", &DriveFaults::immedBusyMs, 3600000},
                                      {"close-ms", &DriveFaults::closeMs, 3600000},
                                      {"write-ms", &DriveFaults::writeMs, 60000},
                                      {"write-busy", &DriveFaults::writeBusyEvery, 1000000}};
  for (const Count& count : kCounts) {
    if (key != count.name) continue;
    if (words.size() != 2 || !Integer(words[1], 0, count.high, value)) return false;
    faults.*count.member = static_cast<int>(value);
    return true;
  }
  if (key == "mcn" && words.size() == 2 && ValidMcn(words[1])) {
    faults.codes.mcn = std::string(words[1]);
    return true;
  }
  if (key == "isrc" && words.size() == 3 && Integer(words[1], 1, 99, value) &&
      ValidIsrc(words[2])) {
    // Stored by track number, so a second line for the same track replaces the first.
    faults.codes.isrc[static_cast<int>(value)] = std::string(words[2]);
    return true;
  }
  if (key == "subchannel-shift" && words.size() == 2 && Integer(words[1], -100, 100, value)) {
    faults.subchannelShift = static_cast<int>(value);
    return true;
  }
  if (key == "full-toc-times") return Choice(words, "binary", "bcd", faults.fullTocBcd);
  return false;
}

}  // namespace

// Starts from a fresh DriveFaults, so the text describes the whole set: a setting it does not name
// goes back to its default, and storeReadErrors, which has no line, comes out empty.
bool ParseDriveFaults(std::string_view text, DriveFaults& faults, std::string& error) {
  DriveFaults parsed;
  int lineNumber = 0;
  while (!text.empty()) {
    const size_t newline = text.find('\n');
    const std::string_view line = text.substr(0, newline);
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    // Counted before blank lines and comments are skipped, so that the number in the error is the
    // line's place in the file.
    ++lineNumber;
    // With \r among the separators, files with CRLF line ends read the same.
    const std::vector<std::string_view> words = SplitWords(line, " \t\r");
    // A comment needs a line of its own: a # after a setting is taken as one more word of that
    // setting.
    if (words.empty() || words[0].starts_with('#')) continue;
    if (!ParseLine(words, parsed)) {
      error = "line " + std::to_string(lineNumber) + " of " +
              "the faults file is not understood: " + std::string(line);
      return true;
    }
  }
  faults = std::move(parsed);
  return false;
}

}  // namespace kl::vdrive
