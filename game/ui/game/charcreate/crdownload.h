// The download indicator of the creation doll (child 0 "Download" of the
// doll): the text "loading" followed by one small icon per equipment slot
// whose item still waits for its model files. A new icon appears at its
// place after the others; when an icon goes, the icons behind it slide
// left to close the gap within a second. The text fades in with the first
// icon and out with the last.
//
// The icons are cells of one image list shared by every indicator (art
// 122641, 32 x 32 cells of a 128 x 64 picture), made at class start and
// released at class end. Interface thread only.
#pragma once

#include <vector>

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

// Control messages: msg value = the equipment slot (0..8).
constexpr u32 CR_DOWNLOAD_MSG_ADD = 70;
constexpr u32 CR_DOWNLOAD_MSG_REMOVE = 71;

constexpr u32 CR_DOWNLOAD_ART = 122641;
constexpr u32 CR_DOWNLOAD_TEXT = 684;
constexpr u32 CR_DOWNLOAD_CHILD_TEXT = 0;  // icon of slot e: child e + 1
constexpr u32 CR_DOWNLOAD_SLOTS = 9;
constexpr u32 CR_DOWNLOAD_NO_ICON = 8;     // a slot without an icon (the weapons)
constexpr float CR_DOWNLOAD_ICON_SIZE = 24;
constexpr float CR_DOWNLOAD_ICON_STEP = 28;  // from one icon's left edge to the next
constexpr float CR_DOWNLOAD_TEXT_GAP = 4;    // between the text and the first icon
constexpr float CR_DOWNLOAD_FADE_SECONDS = 0.5f;

u32 CrDownloadProc(const FrameMsgHeader* hdr, void* msg, void* param);

// The image-list cell of an equipment slot's icon; CR_DOWNLOAD_NO_ICON for
// the weapons and any slot out of range.
u32 CrDownloadIconCell(u32 equipSlot);

// One icon of the indicator: its slot, where its slide started and ends,
// and how far it has come (0..1).
struct CrDownloadEntry {
  u32 slot;
  float startX;
  float targetX;
  float progress;
};

// Places the entries after the text (`textWidth` wide): each starts its
// slide from where it stands now toward its new place, CR_DOWNLOAD_ICON_STEP
// apart from the first at textWidth + CR_DOWNLOAD_TEXT_GAP.
void CrDownloadLayout(float textWidth, std::vector<CrDownloadEntry>* entries);
// Where an entry stands now.
float CrDownloadEntryX(const CrDownloadEntry& entry);

// The entries of an indicator in list order (tests); empty for a frame that
// is no indicator.
std::vector<CrDownloadEntry> CrDownloadGetEntries(u32 frameId);
