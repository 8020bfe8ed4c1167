// The recording methods this program offers and the write type of the write parameters page
// (05h) each asks the recorder for. The method is what the user picks and the recording runs;
// the write type is only what goes on the wire.
#pragma once

#include <cstdint>

namespace kl {

// Byte 2 bits 0-3 of the write parameters page, numbered as MMC numbers them.
enum class WriteType : uint8_t { kPacket = 0, kTrackAtOnce = 1, kSessionAtOnce = 2, kRaw = 3 };

enum class RecordingMethod : uint8_t { kDiscAtOnce, kSessionAtOnce, kTrackAtOnce };

// Disc-at-once sends every sector of the disc itself, lead-in and lead-out included, which is
// what the raw write type takes.
constexpr WriteType WriteTypeOf(RecordingMethod method) {
  switch (method) {
    case RecordingMethod::kDiscAtOnce:
      return WriteType::kRaw;
    case RecordingMethod::kSessionAtOnce:
      return WriteType::kSessionAtOnce;
    case RecordingMethod::kTrackAtOnce:
      break;
  }
  return WriteType::kTrackAtOnce;
}

}  // namespace kl
