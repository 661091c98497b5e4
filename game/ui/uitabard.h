// The tabard control: a guild's emblem on the team colours drawn flat in a
// window (the guild window, the team panels). Equal tabards share one
// texture and material through a registry of tabard descriptions with
// reference-counted ids: two controls showing the same guild on the same
// team colour hold the same id, and the entry lives until the last one
// releases it. Id 0 is never valid; a freed id is handed out again before
// any new one. Everything runs on the event-pump thread.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"
#include "engine/gr/grmaterial.h"

constexpr u32 UI_TABARD_WORDS = 7;  // the guild's tabard record, 28 bytes
constexpr u32 UI_TABARD_WORD_DETAIL = 6;     // its detail style, 0 to 13
constexpr u32 UI_TABARD_DETAIL_STYLES = 13;
// Description flags.
constexpr u32 UI_TABARD_FLAG_NO_GUILD = 0x1;  // team colours only
constexpr u32 UI_TABARD_FLAG_LOW_RES = 0x2;
constexpr u32 UI_TABARD_FLAG_OVERLAY = 0x4;
// Frame styles: the own guild's tabard, kept current; the overlay art; the
// lower texture resolution.
constexpr u32 UI_TABARD_STYLE_OWN_GUILD = 0x1000;
constexpr u32 UI_TABARD_STYLE_LOW_RES = 0x2000;
constexpr u32 UI_TABARD_STYLE_OVERLAY = 0x4000;
constexpr u32 UI_TABARD_ART_OVERLAY = 107270;
constexpr u32 UI_TABARD_LAYER = 5;
constexpr float UI_TABARD_MAX_WIDTH = 64;
// Control message: msg UiTabardShow*.
constexpr u32 UI_TABARD_MSG_SHOW = 70;

// The registry's key, compared byte for byte.
struct UiTabardDesc {
  u32 teamColor;
  u32 flags;
  u32 tabard[UI_TABARD_WORDS];  // zero with UI_TABARD_FLAG_NO_GUILD
};
static_assert(sizeof(UiTabardDesc) == 36);

struct UiTabardShow {
  u32 teamColor;
  const u32* tabard;  // the guild's record, or null for team colours only
};

// Makes the registry (once, at start-up; the first use makes it too).
void UiTabardRegistryInit();
// The id of the description, a new one or the entry's that exists, with
// one more reference.
u32 UiTabardRegister(const UiTabardDesc& desc);
void UiTabardRelease(u32 tabardId);
// The entry's description; asserted for an id that is not registered.
const UiTabardDesc* UiTabardGet(u32 tabardId);
// References held on the id; 0 for a free or unknown id.
u32 UiTabardGetRefCount(u32 tabardId);
// The entry's material, made on first use; the caller closes its
// reference. Null without a device.
HGrMaterial UiTabardGetMaterial(u32 tabardId);

u32 UiTabardProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The id a tabard control holds, 0 for none.
u32 UiTabardGetId(u32 frame);
// The control's measured size in the available room: at most 64 wide and
// twice as high as wide, within the room.
void UiTabardMeasure(const float avail[2], float out[2]);
// The rectangle the picture takes in a frame of size w x h: the largest of
// proportions 1 : 2 centred in it.
void UiTabardPictureRect(float w, float h, float out[4]);
