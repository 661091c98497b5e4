// The preference store: every user setting of the client in memory, in five
// families (enums, flags, strings, values, windows) plus the key bindings,
// each belonging to one of three locations: the account (a blob kept by the
// login server), the character (a blob kept by the game server for the
// character in play) or the local machine (section "Prefs" of a profile
// kept as archive file 3). Setters mark their location dirty; a one-shot
// event timer per location writes it 3 s after the first unsaved change of
// a flag, enum, string, value or key, 30 s after that of a window, so a
// burst of changes costs one write. While the active event context records
// or replays nothing is marked, armed or written.
//
// Everything runs on the thread of the event pump; the flush timers are
// timers of the active event context. Setters may broadcast UI messages
// (game/uimsg), so frame procedures may run inside them. The e-mail and the
// security character name are personal data and are never logged.
#pragma once

#include "base/rtl/types.h"
#include "game/pref/preftables.h"

struct FramePlacement;

constexpr u32 PREF_LOCATION_COUNT = 3;
constexpr u32 PREF_STRING_CHARS = 256;  // with the terminator

// Blob versions written by this client.
constexpr u32 PREF_ACCOUNT_VERSION = 8;
constexpr u32 PREF_CHARACTER_VERSION = 5;

// PrefWindow flags.
constexpr u32 PREF_WINDOW_FLAG_VISIBLE = 0x1;
constexpr u32 PREF_WINDOW_FLAG_PLACEMENT = 0x2;  // the frame placement flag 1
constexpr u32 PREF_WINDOW_FLAG_LEFT = 0x4;
constexpr u32 PREF_WINDOW_FLAG_BOTTOM = 0x8;
constexpr u32 PREF_WINDOW_FLAG_RIGHT = 0x10;
constexpr u32 PREF_WINDOW_FLAG_TOP = 0x20;

// One window preference: the placement's four edge values for its anchors.
struct PrefWindow {
  u32 flags;
  float left;
  float bottom;
  float right;
  float top;
};

// What PrefDetectGraphicsDefaults finds, in this order.
struct PrefGraphicsDefaults {
  u32 extraOption;  // offered by the options dialog
  u32 postProcess;
  u32 reflections;
  u32 shadowQuality;
  u32 terrainQuality;
  u32 textureLod;
};

// Once, at client start-up: defaults, then the local section unless the
// command-line flag prefresetlocal is given. Later calls do nothing.
void PrefInitialize();
// Whether the store runs: a tool or test that never started it has no
// preferences to keep.
bool PrefIsInitialized();

u32 PrefGetEnum(u32 pref);
// A value that is not among the row's allowed values selects index 0.
void PrefSetEnum(u32 pref, u32 value);

u32 PrefGetFlag(u32 pref);
// Only a change of truth counts; the value is kept as given. Returns the
// broadcast's result, or the truth of value when nothing changed.
u32 PrefSetFlag(u32 pref, u32 value);

// 0..3: 3 for home territories 5 and 6, else from flags 2 and 3.
u32 PrefGetChatFilter();
void PrefSetChatFilter(u32 level);

// Null before initialisation or for an index out of range.
const char16_t* PrefGetString(u32 pref);
// Compared case-sensitively for rows with PREF_STRING_CASE_SENSITIVE, else
// without regard to case; cut to 255 characters; broadcasts nothing.
void PrefSetString(u32 pref, const char16_t* text);

// Client form.
u32 PrefGetValue(u32 pref);
// Broadcasts UI_MSG_PREF_VALUE_CHANGED also when nothing changed.
void PrefSetValue(u32 pref, u32 value);
// The form the blobs carry.
u32 PrefGetStoredValue(u32 pref);

void PrefGetWindow(u32 pref, PrefWindow* record);
// Non-zero when nothing changed.
u32 PrefSetWindow(u32 pref, const PrefWindow& record);
bool PrefIsWindowVisible(u32 pref);
void PrefSetWindowVisible(u32 pref, bool visible);
bool PrefIsWindowDefault(u32 pref);
void PrefResetWindow(u32 pref);
// Equal flags and the four values equal after rounding to integers.
bool PrefWindowEqual(const PrefWindow& a, const PrefWindow& b);
void PrefWindowToFrame(const PrefWindow& record, FramePlacement* placement);
void PrefWindowFromFrame(u32 pref, const FramePlacement& placement, PrefWindow* record);

// The 117 key bindings (the frame system's remap table).
const u32* PrefGetKeys();
void PrefSetKeys(u32 count, const u32* bindings);

// After a login: PrefResetDirty, then PrefLoadAccount with the account data.
void PrefLoadAccount(u32 bytes, const void* data);
// Whenever the game server sends the character's blob.
void PrefLoadCharacter(u32 bytes, const void* data);
// Drops pending account and character writes and restores their defaults.
void PrefResetDirty();

void PrefDetectGraphicsDefaults(bool fromDevice, PrefGraphicsDefaults* defaults);
// volatility 0: 3 s, 1 (windows): 30 s.
void PrefMarkDirty(u32 location, u32 volatility);
// First thing of the client's quit handler: writes a dirty local section.
void PrefSaveLocalOnQuit();

// ---- blobs and the local section ----

// Encodes the location's blob and hands it to the network client (account)
// or the character client (character).
void PrefUploadBlob(u32 location);
// Applies a blob of the account or character location, upgrading an older
// version first. Blobs come from servers: every read is checked, a newer or
// unreadable blob is ignored, and what was applied before a truncated
// section stays applied. Nothing is marked dirty.
void PrefDecodeBlob(u32 location, u32 bytes, const void* data);
// Writes the local section; false (and logged) when the archive refused it.
bool PrefSaveLocal();
