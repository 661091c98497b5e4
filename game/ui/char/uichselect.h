// Character selection: the screen on which a logged-in player picks one of
// the account's characters and plays it, or creates, deletes or renames one,
// logs out or goes to account editing. The pre-game screen creates it as its
// child 1 with UiCharSelectCreate (frame name "UiCharSelect"); it owns the
// slot carousel (UiChSelectorProc), the info card of the selected character
// (UiChInfoProc), the delete and rename dialogs and the network wait
// dialogs. It sends only play, delete and rename requests through the
// network client; everything else it decides is told to its parent as
// notifications (UI_CHAR_SELECT_NOTIFY_*).
//
// Records of the account's characters come from the login server: their
// summary byte counts are clamped to UI_CH_SUMMARY_MAX_BYTES wherever they
// are copied, and a summary that does not parse is logged with the
// character's name and shown as the invalid-summary text. Interface thread
// only.
#pragma once

#include <string>
#include <vector>

#include "base/rtl/types.h"
#include "engine/frame/frame.h"
#include "game/ui/char/uichsummary.h"

class UiChModel;

constexpr u32 UI_CHAR_NAME_CHARS = 20;
constexpr u32 UI_CHAR_SELECTED_CHARS = 64;

// One character of the account, decoded from the network client's record.
struct UiCharRecord {
  u32 status = 0;        // 0: listed
  u32 summaryBytes = 0;  // clamped to UI_CH_SUMMARY_MAX_BYTES
  u8 id[16] = {};
  char16_t name[UI_CHAR_NAME_CHARS + 1] = {};
  u8 summary[UI_CH_SUMMARY_MAX_BYTES] = {};
  u32 playCode = 0;  // 0 playable, 107 the name must change first
};
// Reads the network client's 132-byte record.
void UiCharRecordDecode(const u8* bytes, UiCharRecord* record);
// Parses the record's summary; false (and the invalid-summary log line with
// the character's name) when it does not hold a valid summary.
bool UiCharRecordParseSummary(const UiCharRecord& record, UiChSummary* summary);

// Child ids of the screen.
constexpr u32 UI_CHAR_SELECT_LOGOUT = 6;
constexpr u32 UI_CHAR_SELECT_PLAY = 7;
constexpr u32 UI_CHAR_SELECT_PLAY_NO_CHAR = 8;
constexpr u32 UI_CHAR_SELECT_CREATE = 10;
constexpr u32 UI_CHAR_SELECT_CREATE_NO_CHAR = 11;
constexpr u32 UI_CHAR_SELECT_DELETE = 12;
constexpr u32 UI_CHAR_SELECT_EDIT_ACCOUNT = 13;
constexpr u32 UI_CHAR_SELECT_INFO = 14;
constexpr u32 UI_CHAR_SELECT_DELETE_DIALOG = 15;
constexpr u32 UI_CHAR_SELECT_RENAME = 16;
constexpr u32 UI_CHAR_SELECT_STATUS = 17;
constexpr u32 UI_CHAR_SELECT_RENAME_DIALOG = 19;
constexpr u32 UI_CHAR_SELECT_FORCED_RENAME_DIALOG = 20;
constexpr u32 UI_CHAR_SELECT_SELECTOR = 21;
constexpr u32 UI_CHAR_SELECT_SLOT_COUNT = 22;
constexpr u32 UI_CHAR_SELECT_SORT = 23;
constexpr u32 UI_CHAR_SELECT_DELETE_WAIT = 24;
constexpr u32 UI_CHAR_SELECT_PLAY_WAIT = 25;
constexpr u32 UI_CHAR_SELECT_ERROR = 26;

// Control messages of the screen.
constexpr u32 UI_CHAR_SELECT_MSG_GET_SLOT = 70;     // param: u32*
constexpr u32 UI_CHAR_SELECT_MSG_PLAY = 71;         // msg: character name
constexpr u32 UI_CHAR_SELECT_MSG_SELECT = 72;       // msg: character name

// Notifications to the parent.
constexpr u32 UI_CHAR_SELECT_NOTIFY_EDIT_ACCOUNT = 6;
constexpr u32 UI_CHAR_SELECT_NOTIFY_SLOT_ADDED = 7;   // param: const UiCharSlotPair*
constexpr u32 UI_CHAR_SELECT_NOTIFY_CREATE = 8;       // value: slot
constexpr u32 UI_CHAR_SELECT_NOTIFY_REBUILD = 9;
constexpr u32 UI_CHAR_SELECT_NOTIFY_DELETED = 10;     // param: character name
constexpr u32 UI_CHAR_SELECT_NOTIFY_LOGOUT = 11;
constexpr u32 UI_CHAR_SELECT_NOTIFY_RENAMED = 13;     // param: const UiCharRenamePair*
constexpr u32 UI_CHAR_SELECT_NOTIFY_PLAY = 14;        // param: const UiCharPlayRecord*
constexpr u32 UI_CHAR_SELECT_NOTIFY_SELECTION = 15;   // param: character name or null

struct UiCharSlotPair {
  const UiCharRecord* record;  // null for an empty slot
  UiChModel* preview;
};
struct UiCharRenamePair {
  char16_t oldName[UI_CHAR_NAME_CHARS];
  char16_t newName[UI_CHAR_NAME_CHARS];
};
struct UiCharPlayRecord {
  u8 id[16];
  char16_t name[UI_CHAR_NAME_CHARS];
  u32 summaryBytes;
  u8 summary[UI_CH_SUMMARY_MAX_BYTES];
  u32 friendStatus;
};

// The screen's frame procedure and its creator (child 1 of the pre-game
// screen, frame styles 0x80).
u32 UiCharSelectProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 UiCharSelectCreate(u32 parentFrame, u32 childId);

// The carousel of the account's slots, the info card and the dialogs.
u32 UiChSelectorProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 UiChInfoProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 UiChDeleteProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 UiChRenameProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 UiChRenameForcedProc(const FrameMsgHeader* hdr, void* msg, void* param);

// ---- The slot order and the list ------------------------------------------

// One slot of the list: a character or an empty slot (empty name).
struct UiCharListEntry {
  s32 slot = -1;
  UiCharRecord record;
};

// The stored slot order's bytes (two a UTF-16 unit, low byte first, up to
// the first zero byte) and back (a zero unit ends it).
std::vector<u8> UiCharSelectSlotOrderBytes(const char16_t* text);
std::u16string UiCharSelectSlotOrderText(const std::vector<u8>& bytes);
// Gives every entry a slot from the stored order; true when the order held
// a repeated or out-of-range slot (it must be stored again).
bool UiCharSelectApplySlotOrder(const std::vector<u8>& order, std::vector<UiCharListEntry>* list);
// The bytes to store for the list in name order (up to the first empty
// entry).
std::vector<u8> UiCharSelectSlotOrderOf(const std::vector<UiCharListEntry>& list);
// Name order (UTF-16 unit values) followed by empty slots up to slotCount.
void UiCharSelectBuildList(const std::vector<UiCharRecord>& records, u32 slotCount,
                           std::vector<UiCharListEntry>* list);
// Orders the list by sort mode 0 (the slot order, which is read from and
// repaired into *order), 1 (names) or 2 (PvP first, then names; unreadable
// summaries and empty slots last). Returns true when *order was repaired.
bool UiCharSelectSortList(u32 mode, std::vector<u8>* order, std::vector<UiCharListEntry>* list);

// The states of the buttons for: screen enabled, listed characters, slots,
// a character selected.
struct UiCharSelectButtons {
  bool playShown, createShown;  // else PlayNoChar and CreateNoChar
  bool createEnabled, deleteEnabled, renameEnabled, accountEnabled, playEnabled;
};
UiCharSelectButtons UiCharSelectEvalButtons(bool enabled, u32 charCount, u32 slotCount,
                                            bool selected);

// Tests give the preference access; null uses the preference store.
struct UiCharSelectPrefAccess {
  u32 (*getSortMode)();
  void (*setSortMode)(u32 mode);
  const char16_t* (*getSlotOrder)();
  void (*setSlotOrder)(const char16_t* text);
};
void UiCharSelectSetPrefAccess(const UiCharSelectPrefAccess& access);

// Tests give the account's characters; null members ask the network client
// (NetCliGetCharacterByIndex, NetCliGetCharacterByName, 2 + account
// feature 1).
struct UiCharSelectAccountAccess {
  bool (*byIndex)(u32 index, u8* record);
  bool (*byName)(const char16_t* name, u8* record);
  u32 (*slots)();
};
void UiCharSelectSetAccountAccess(const UiCharSelectAccountAccess& access);
// The record of a character by name (null: the current character) through
// that access; false when there is none.
bool UiCharSelectReadCharacter(const char16_t* name, UiCharRecord* record);
