// Audio files as people have them — WAV files with chunks after their audio, of any length,
// raw PCM in either byte order, compressed files named in cue sheets — burned through the
// command line and the emulated recorder, and copied back: the disc holds exactly the samples,
// then silence; what cannot be burned right is refused at import, by what the file is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "app/cli/cli.h"
#include "formats/windows_wav.h"
#include "layout/visual_cue_layout.h"
#include "support/audio_samples.h"
#include "support/cli_run.h"
#include "support/other_tools.h"
#include "support/scripted_ui_services.h"
#include "support/temp_dir.h"

namespace kl {
namespace {

using Bytes = std::vector<uint8_t>;
using test::Outcome;
using test::RunCommand;

// 10.5 seconds: 787.5 sectors, so the last sector is half samples, half silence.
constexpr size_t kAudioBytes = 44100 * 4 * 21 / 2;
constexpr int32_t kTrackSectors = 788;

void PutLe32(Bytes& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutChunk(Bytes& out, const std::string& id, const Bytes& body) {
  out.insert(out.end(), id.begin(), id.end());
  PutLe32(out, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  if (body.size() % 2 != 0) out.push_back(0);
}

// A WAV file as editors and taggers leave it: the format, the audio, then a LIST/INFO chunk
// with a title after the data chunk.
Bytes WavWithInfoAfterData(const Bytes& audio) {
  const TWavHeader canonical = BuildWavHeader(44100, 16, 0);
  Bytes chunks;
  PutChunk(chunks, "fmt ", Bytes(canonical.begin() + 20, canonical.begin() + 36));
  PutChunk(chunks, "data", audio);
  const std::string title = "INFOINAM\x0c\0\0\0Kestrel Song";
  PutChunk(chunks, "LIST", Bytes(title.begin(), title.end()));
  Bytes file = {'R', 'I', 'F', 'F'};
  PutLe32(file, static_cast<uint32_t>(chunks.size() + 4));
  file.insert(file.end(), {'W', 'A', 'V', 'E'});
  file.insert(file.end(), chunks.begin(), chunks.end());
  return file;
}

Bytes Swapped(Bytes bytes) {
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
  return bytes;
}

void WriteText(const std::string& path, const std::string& text) {
  test::WriteFile(path, Bytes(text.begin(), text.end()));
}

std::string OneTrackSheet(const std::string& file, const std::string& type) {
  return "REM GENRE Test\r\nTITLE \"Ten and a half\"\r\nFILE \"" + file + "\" " + type +
         "\r\n  TRACK 01 AUDIO\r\n    TITLE \"Song\"\r\n    INDEX 01 00:00:00\r\n";
}

class AudioFilesCli : public ::testing::Test {
 protected:
  AudioFilesCli() : audio_(test::Noise(kAudioBytes, 19)) {}

  // The disc's track 1 as copied back by copy-disc: from its INDEX 01, `kTrackSectors` sectors.
  Bytes CopyTrackOne(const std::string& what) {
    const std::string cue = dir_ / (what + ".cue");
    std::filesystem::remove(cue);
    std::filesystem::remove(dir_ / (what + ".bin"));
    const Outcome copied =
        RunCommand({"--virtual-drive", disc_, "copy-disc", "--drive", "00:00", "--output", cue});
    EXPECT_EQ(copied.status, kExitOk) << what << "\n" << copied.out << copied.err;
    ScriptedUiServices ui;
    VisualCueLayout copy(ui);
    if (copy.ImportTrackFile(cue) || copy.Rows().size() != 1) {
      ADD_FAILURE() << what << ": the copy does not read back as one track";
      return {};
    }
    const TTrackImageData& track = copy.Rows()[0].track;
    const Bytes bin = test::ReadFile(dir_ / (what + ".bin"));
    const size_t at = static_cast<size_t>(track.StartOffset) +
                      static_cast<size_t>(track.SizeInSectors - TrackDataSectors(track)) * 2352;
    if (bin.size() < at + kTrackSectors * 2352u) {
      ADD_FAILURE() << what << ": the copy is " << bin.size() << " bytes";
      return {};
    }
    return Bytes(bin.begin() + static_cast<long>(at),
                 bin.begin() + static_cast<long>(at + kTrackSectors * 2352u));
  }

  // Exactly the samples, then silence to the end of the last sector.
  void ExpectSamplesThenSilence(const Bytes& track, const std::string& what) {
    ASSERT_EQ(track.size(), kTrackSectors * 2352u) << what;
    EXPECT_TRUE(std::equal(audio_.begin(), audio_.end(), track.begin())) << what;
    EXPECT_TRUE(std::all_of(track.begin() + static_cast<long>(kAudioBytes), track.end(),
                            [](uint8_t b) { return b == 0; }))
        << what << ": the last sector is not completed with silence";
  }

  test::TempDir dir_;
  std::string disc_ = dir_ / "disc";
  Bytes audio_;
};

// The same 10.5 seconds of audio, however it comes, burns by every method as its samples then
// silence: never a WAV header or a chunk after the audio, never a swapped or a lost sample.
TEST_F(AudioFilesCli, EveryFormOfTheAudioBurnsAsItsSamplesByEveryMethod) {
  test::WriteFile(dir_ / "song.wav", WavWithInfoAfterData(audio_));
  WriteText(dir_ / "wav.cue", OneTrackSheet("song.wav", "WAVE"));
  // The same WAV file, named as a sheet written for a BIN would name it.
  WriteText(dir_ / "wav-as-binary.cue", OneTrackSheet("song.wav", "BINARY"));
  test::WriteFile(dir_ / "song.pcm", audio_);
  WriteText(dir_ / "pcm.cue", OneTrackSheet("song.pcm", "BINARY"));
  test::WriteFile(dir_ / "song-be.pcm", Swapped(audio_));
  WriteText(dir_ / "motorola.cue", OneTrackSheet("song-be.pcm", "MOTOROLA"));

  for (const std::string input :
       {"wav.cue", "song.wav", "wav-as-binary.cue", "pcm.cue", "motorola.cue"}) {
    for (const char* method : {"dao", "sao", "tao"}) {
      const std::string what = input + " by " + method;
      ASSERT_EQ(RunCommand({"vdisc", "blank", disc_}).status, kExitOk);
      const Outcome burned = RunCommand({"--virtual-drive", disc_, "burn", dir_ / input, "--drive",
                                         "00:00", "--method", method, "--no-eject"});
      ASSERT_EQ(burned.status, kExitOk) << what << "\n" << burned.out << burned.err;
      EXPECT_EQ(test::Lines(burned.out).back(), "Recording complete") << what;
      ExpectSamplesThenSilence(CopyTrackOne("copy"), what);
    }
    // Pressed into the emulated drive as a recorded disc, the sheet reads the same way.
    if (input.ends_with(".cue")) {
      const Outcome pressed = RunCommand({"vdisc", "insert", disc_, dir_ / input});
      ASSERT_EQ(pressed.status, kExitOk) << input << "\n" << pressed.err;
      ExpectSamplesThenSilence(CopyTrackOne("copy"), input + " pressed");
    }
  }
}

// Any length of audio is taken whole: a quarter or three quarters of a sector past the last
// whole one gives one more sector, never a refusal or lost samples; a stray byte is no sample.
TEST_F(AudioFilesCli, AudioOfAnyLengthFillsItsLastSector) {
  struct Case {
    size_t bytes;
    const char* sectors;
  };
  for (const Case& c : {Case{300 * 2352 + 588, "301"}, Case{300 * 2352 + 1764, "301"},
                        Case{300 * 2352 + 1, "300"}, Case{300 * 2352, "300"}}) {
    SCOPED_TRACE(c.bytes);
    test::WriteFile(dir_ / "raw.bin", Bytes(c.bytes, 0x31));
    WriteText(dir_ / "raw.cue", OneTrackSheet("raw.bin", "BINARY"));
    test::WriteFile(dir_ / "song.wav", WavWithInfoAfterData(Bytes(c.bytes & ~size_t{1}, 0x31)));
    for (const char* input : {"raw.cue", "song.wav"}) {
      const Outcome shown = RunCommand({"layout", dir_ / input});
      ASSERT_EQ(shown.status, kExitOk) << input << shown.err;
      EXPECT_NE(shown.out.find(std::string("\t") + c.sectors + "\t2352\t"), std::string::npos)
          << input << "\n"
          << shown.out;
    }
  }
}

// The chunker writes a track's samples behind a header that declares exactly the bytes after
// it: not the source's header (a WAV named in a sheet), not the source's sector size (audio
// with sub-channel).
TEST_F(AudioFilesCli, ChunkedAudioIsTheSamplesBehindATrueHeader) {
  test::WriteFile(dir_ / "song.wav", WavWithInfoAfterData(audio_));
  WriteText(dir_ / "wav.cue", OneTrackSheet("song.wav", "WAVE"));
  Bytes withSub;
  const Bytes pcm = test::Noise(300 * 2352, 7);
  for (size_t s = 0; s < 300; ++s) {
    withSub.insert(withSub.end(), pcm.begin() + static_cast<long>(s * 2352),
                   pcm.begin() + static_cast<long>((s + 1) * 2352));
    withSub.insert(withSub.end(), 96, 0x5A);
  }
  test::WriteFile(dir_ / "sub.bin", withSub);
  WriteText(dir_ / "sub.cue",
            "FILE \"sub.bin\" BINARY\n  TRACK 01 AUDIO/2448\n    INDEX 01 00:00:00\n");

  struct Case {
    std::string input;
    Bytes samples;
  };
  for (const Case& c : {Case{"wav.cue", audio_}, Case{"sub.cue", pcm}}) {
    const std::string base = dir_ / ("out-" + c.input.substr(0, 3));
    const Outcome chunked = RunCommand({"chunk", dir_ / c.input, "--output", base});
    ASSERT_EQ(chunked.status, kExitOk) << c.input << chunked.out << chunked.err;
    const std::string stem = "out-" + c.input.substr(0, 3);
    const Bytes wav = test::ReadFile(dir_ / (stem + " T01 Audio 2352.wav"));
    const WavReadResult read = ParseWavAudio(c.input, wav);
    ASSERT_TRUE(read.audio) << c.input << ": " << read.error;
    EXPECT_EQ(read.audio->dataOffset, kWavHeaderSize) << c.input;
    EXPECT_EQ(static_cast<size_t>(read.audio->dataSize), wav.size() - kWavHeaderSize) << c.input;
    ASSERT_GE(wav.size(), kWavHeaderSize + c.samples.size()) << c.input;
    EXPECT_TRUE(std::equal(c.samples.begin(), c.samples.end(), wav.begin() + kWavHeaderSize))
        << c.input << ": the samples do not follow the header";
    EXPECT_TRUE(std::all_of(wav.begin() + static_cast<long>(kWavHeaderSize + c.samples.size()),
                            wav.end(), [](uint8_t b) { return b == 0; }))
        << c.input;
  }
}

// EAC's sheets of one WAV file per track, the pause before track 2 left at the end of the first
// file ("noncompliant") or put at the start of the second, burn the same disc as one BIN with the
// pause inside: the same audio in the same places, the pause as track 2's INDEX 00.
TEST_F(AudioFilesCli, OneWavPerTrackSheetsBurnTheSameDiscAsOneBin) {
  const Bytes first = test::Noise(400 * 2352, 1);
  const Bytes pause = test::Noise(150 * 2352, 2);
  const Bytes second = test::Noise(350 * 2352 + 1176, 3);
  auto join = [](std::initializer_list<const Bytes*> parts) {
    Bytes out;
    for (const Bytes* part : parts) out.insert(out.end(), part->begin(), part->end());
    return out;
  };
  test::WriteFile(dir_ / "album.bin", join({&first, &pause, &second}));
  WriteText(dir_ / "bin.cue",
            "FILE \"album.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
            "  TRACK 02 AUDIO\n    INDEX 00 00:05:25\n    INDEX 01 00:07:25\n");
  test::WriteFile(dir_ / "01 - First.wav", WavWithInfoAfterData(join({&first, &pause})));
  test::WriteFile(dir_ / "02 - Second.wav", WavWithInfoAfterData(second));
  WriteText(dir_ / "noncompliant.cue",
            "\xEF\xBB\xBFREM COMMENT \"ExactAudioCopy v1.6\"\r\n"
            "FILE \"01 - First.wav\" WAVE\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
            "  TRACK 02 AUDIO\r\n    INDEX 00 00:05:25\r\n"
            "FILE \"02 - Second.wav\" WAVE\r\n    INDEX 01 00:00:00\r\n");
  test::WriteFile(dir_ / "01 - First (prepended).wav", WavWithInfoAfterData(first));
  test::WriteFile(dir_ / "02 - Second (prepended).wav",
                  WavWithInfoAfterData(join({&pause, &second})));
  WriteText(dir_ / "prepended.cue",
            "FILE \"01 - First (prepended).wav\" WAVE\r\n  TRACK 01 AUDIO\r\n"
            "    INDEX 01 00:00:00\r\nFILE \"02 - Second (prepended).wav\" WAVE\r\n"
            "  TRACK 02 AUDIO\r\n    INDEX 00 00:00:00\r\n    INDEX 01 00:02:00\r\n");

  for (const char* method : {"dao", "sao"}) {
    std::optional<Bytes> reference;
    for (const std::string sheet : {"bin.cue", "noncompliant.cue", "prepended.cue"}) {
      const std::string what = sheet + " by " + method;
      ASSERT_EQ(RunCommand({"vdisc", "blank", disc_}).status, kExitOk);
      const Outcome burned = RunCommand({"--virtual-drive", disc_, "burn", dir_ / sheet, "--drive",
                                         "00:00", "--method", method, "--no-eject"});
      ASSERT_EQ(burned.status, kExitOk) << what << "\n" << burned.out << burned.err;
      const std::string copy = dir_ / "copy.cue";
      std::filesystem::remove(copy);
      std::filesystem::remove(dir_ / "copy.bin");
      const Outcome copied =
          RunCommand({"--virtual-drive", disc_, "copy-disc", "--drive", "00:00", "--output", copy});
      ASSERT_EQ(copied.status, kExitOk) << what << "\n" << copied.out << copied.err;
      ScriptedUiServices ui;
      VisualCueLayout disc(ui);
      ASSERT_FALSE(disc.ImportTrackFile(copy)) << what;
      ASSERT_EQ(disc.Rows().size(), 2u) << what;
      const TTrackImageData& two = disc.Rows()[1].track;
      ASSERT_TRUE(two.HasIndexZero) << what;
      EXPECT_EQ(two.Indexes[0].Length, 150) << what;
      const Bytes bin = test::ReadFile(dir_ / "copy.bin");
      if (!reference) {
        reference = bin;
      } else {
        EXPECT_TRUE(bin == *reference) << what << ": the disc differs from the one BIN's";
      }
    }
  }
}

// A file the program cannot burn as it is — compressed audio, a WAV that is not CD audio — is
// refused when it is imported, by what it holds and with the same words whether a cue sheet
// names it (under any type word) or it comes on its own.
TEST_F(AudioFilesCli, AudioThatIsNotCdAudioIsRefusedByItsContent) {
  const Bytes wav = WavWithInfoAfterData(Bytes(2352 * 4, 0));
  auto withFormat = [&](uint16_t channels, uint32_t rate, uint16_t bits) {
    Bytes file = wav;
    file[22] = static_cast<uint8_t>(channels);
    for (int i = 0; i < 4; ++i) file[24 + i] = static_cast<uint8_t>(rate >> (8 * i));
    file[34] = static_cast<uint8_t>(bits);
    return file;
  };
  auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
  struct Case {
    std::string file;
    std::string type;  // the word a ripper writes
    Bytes content;
    std::string says;
  };
  std::vector<Case> cases = {
      {"song.flac", "WAVE", text(std::string("fLaC\0\0\0\x22", 8) + std::string(200, 'x')),
       "song.flac is FLAC audio; "},
      {"song.mp3", "MP3", text("ID3\x04" + std::string(200, '\0')), "song.mp3 is MP3 audio; "},
      {"song.ogg", "WAVE", text("OggS" + std::string(200, '\0')), "song.ogg is Ogg audio"},
      {"song.aiff", "AIFF",
       text(std::string("FORM\0\0\0\xC8"
                        "AIFFCOMM",
                        16) +
            std::string(200, '\0')),
       "song.aiff is AIFF audio; "},
      {"song.wv", "WAVE", text("wvpk" + std::string(200, '\0')), "song.wv is WavPack audio; "},
      {"song.ape", "WAVE", text("MAC " + std::string(200, '\0')), "song.ape is Monkey's Audio; "},
      {"song.caf", "WAVE", text("caff" + std::string(200, '\0')), "song.caf is Core Audio"},
      {"song.rf64", "WAVE", text("RF64" + std::string(200, '\0')), "song.rf64 is RF64 audio; "},
      {"song.w64", "WAVE", text(std::string("riff\x2E\x91\xCF\x11", 8) + std::string(200, 'x')),
       "song.w64 is Sony Wave64 audio; "},
      {"song.wma", "WAVE", text(std::string("\x30\x26\xB2\x75", 4) + std::string(200, 'x')),
       "song.wma is Windows Media audio; "},
      {"song.m4a", "WAVE",
       text(std::string("\0\0\0\x20"
                        "ftypM4A ",
                        12) +
            std::string(200, 'x')),
       "song.m4a is MPEG-4 audio; "},
      // MPEG audio without a tag is known by its frame sync, in a file named as MPEG audio.
      {"untagged.mp3", "MP3", text(std::string("\xFF\xFB\x90\x64", 4) + std::string(200, 'x')),
       "untagged.mp3 is MP3 audio; "},
      {"48k.wav", "WAVE", withFormat(2, 48000, 16), "48000 Hz"},
      {"mono.wav", "WAVE", withFormat(1, 44100, 16), "1 channel,"},
      {"24bit.wav", "WAVE", withFormat(2, 44100, 24), "24 bits"},
  };
  // Made by the tools people make them with, where they are installed.
  if (test::Installed("sox")) {
    test::WriteFile(dir_ / "tone.wav", wav);
    for (const auto& [name, args] :
         {std::pair<std::string, std::string>{"sox-48k-mono-24.wav", "-r 48000 -c 1 -b 24"},
          {"sox.aiff", "-r 44100 -c 2 -b 16"}}) {
      ASSERT_TRUE(test::Capture("sox -n " + args + " " + test::ShellQuoted(dir_ / name) +
                                " synth 1 sine 440 2>&1"))
          << name;
      cases.push_back({name, "WAVE", test::ReadFile(dir_ / name),
                       name.ends_with(".aiff") ? name + " is AIFF audio; " : "48000 Hz"});
    }
  }
  if (test::Installed("flac")) {
    test::WriteFile(dir_ / "tone.wav", wav);
    ASSERT_TRUE(test::Capture("flac -s -f -o " + test::ShellQuoted(dir_ / "flac.flac") + " " +
                              test::ShellQuoted(dir_ / "tone.wav") + " 2>&1"));
    cases.push_back(
        {"flac.flac", "WAVE", test::ReadFile(dir_ / "flac.flac"), "flac.flac is FLAC audio; "});
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    test::WriteFile(dir_ / c.file, c.content);
    WriteText(dir_ / "sheet.cue", OneTrackSheet(c.file, c.type));
    const Outcome alone = RunCommand({"layout", dir_ / c.file});
    const Outcome named = RunCommand({"layout", dir_ / "sheet.cue"});
    EXPECT_EQ(alone.status, kExitFailed);
    EXPECT_EQ(named.status, kExitFailed);
    EXPECT_NE(alone.err.find(c.says), std::string::npos) << alone.err;
    EXPECT_EQ(named.err, alone.err);
    EXPECT_EQ(named.err.find("shorter than"), std::string::npos);
  }
  // Raw samples may begin the way an MPEG frame does (near silence): not named as MPEG audio,
  // the file is raw audio.
  Bytes quiet(300 * 2352, 0);
  quiet[0] = 0xFF;
  quiet[1] = 0xFB;
  test::WriteFile(dir_ / "quiet.pcm", quiet);
  const Outcome shown = RunCommand({"layout", dir_ / "quiet.pcm"});
  EXPECT_EQ(shown.status, kExitOk) << shown.err;
}

}  // namespace
}  // namespace kl
