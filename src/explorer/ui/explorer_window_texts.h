// The CD Explorer window's own texts: its caption, labels, hint and menu captions. The texts it
// shares with the command line (columns, panels, boxes) are in explorer/explorer_texts.h.
#pragma once

#include <string_view>

namespace kl {

// Holds fixed captions as compile-time views of string literals, so nothing is allocated or set up
// at start-up and a view stays valid for the whole run. Being inline, a name is one object however
// many sources include the header.
inline constexpr std::string_view kExplorerCaption = "CD Explorer";
inline constexpr std::string_view kReadingSpeedLabel = "Reading Speed";
inline constexpr std::string_view kExplorerDebugCaption = "Debug";
// The run of three spaces is part of the text and keeps the two hints apart. The last two words
// repeat kMenuTrackBrowser, so a change to that caption has to be made here as well.
inline constexpr std::string_view kExplorerListHint =
    "CTRL-Click to multi-select tracks;   Double Click for Track Browser";

// ---- the menu bar ----
inline constexpr std::string_view kMenuAction = "Action";
inline constexpr std::string_view kMenuRefreshToc = "Refresh TOC";
inline constexpr std::string_view kMenuTrackBrowser = "Track Browser";
inline constexpr std::string_view kMenuCopyTracks = "Copy Track(s)";
inline constexpr std::string_view kMenuCopyDisc = "Copy Disc";
inline constexpr std::string_view kMenuOptions = "Options";
inline constexpr std::string_view kMenuToc = "TOC";
inline constexpr std::string_view kMenuMethod = "Method";
inline constexpr std::string_view kMenuTocFull = "TOC Full";
inline constexpr std::string_view kMenuAddressReportingFormat = "Address Reporting Format";
inline constexpr std::string_view kMenuMsf = "MSF";
inline constexpr std::string_view kMenuLba = "LBA";
inline constexpr std::string_view kMenuLegacySupport = "Legacy Support";
inline constexpr std::string_view kMenuTrackRipper = "Track Ripper";
inline constexpr std::string_view kMenuAudioTracks = "Audio Tracks";
inline constexpr std::string_view kMenuWav = "WAV";
inline constexpr std::string_view kMenuRawPcm = "Raw PCM";
inline constexpr std::string_view kMenuDataTracks = "Data Tracks";
inline constexpr std::string_view kMenuMode1 = "Mode1";
inline constexpr std::string_view kMenuMode2 = "Mode2";
inline constexpr std::string_view kMenu2048Bytes = "2048 bytes per sector";
// Begins with the whole of kMenu2048Bytes, so code that tells captions apart has to compare full
// strings; a prefix test would take this one for the other.
inline constexpr std::string_view kMenuForm1Data = "2048 bytes per sector (Form 1 data, ISO)";
inline constexpr std::string_view kMenu2336Bytes = "2336 bytes per sector";
// The number is plain text, not built from kRawSectorSize, so the two have to be kept equal by
// hand.
inline constexpr std::string_view kMenu2352Bytes = "2352 bytes per sector";
inline constexpr std::string_view kMenuDiscRipper = "Disc Ripper";
inline constexpr std::string_view kMenuAnalyzeSubQ = "Analyze Q Sub-channel";
inline constexpr std::string_view kMenuDriveFunctions = "Drive Functions";
inline constexpr std::string_view kMenuEjectCd = "Eject CD";
inline constexpr std::string_view kMenuLoadCd = "Load CD";

}  // namespace kl
