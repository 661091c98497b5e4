// The guild window (floating dialog "Guild" of the game view): the player's
// guild on four pages (roster, status, invitations, alliance), or the
// incoming invitations while the player has none; and the guild
// transactions every change it asks of the server goes through.
//
// Everything shown comes from the guild client (game/guild/cli); the
// window sends nothing but through the guild client's requests. The
// selected page and the collapsed categories live in the guild window
// context (GuildContextGet), which outlives the window. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

struct GuildMember;
struct GuildInvite;
struct GuildEvent;

// ---- transactions ----
// Types 1..18: the change a transaction asks for (see GuildTransactionStart).
constexpr u32 TRANSACTION_NONE = 0;
constexpr u32 TRANSACTIONS = 19;
constexpr u32 GUILD_TRANSACTION_NAME_CHARS = 32;  // with the terminator
constexpr u32 GUILD_SOUND_JOINED = 134892;
constexpr u32 GUILD_TEXT_FAILURE_GENERIC = 617;
constexpr u32 GUILD_TEXT_FAILURE_RESULT_11 = 71292;

// The manager lives as long as the guild window: created at its creation,
// destroyed with it (pending transactions are forgotten).
void GuildTransactionMgrCreate();
void GuildTransactionMgrDestroy();
bool GuildTransactionMgrExists();
// Numbers and starts a transaction: the guild client's request of the type
// gets the operand (a name, an invitation index or a guild index as the type
// takes it; 0 for types 3, 14 and 15) and the id. Returns the id, or 0 when
// the guild client answered already during the call (a refusal it makes
// itself), whose dialog is then shown. `name` (may be null) is the subject
// shown in the messages, cut to 31 characters.
u32 GuildTransactionStart(u32 type, unsigned_ptr operand, const char16_t* name);
// The result of a transaction (UI message 0x100000dd, {id, result}):
// success is a chat line, failure a message dialog; unknown ids are ignored.
void GuildTransactionMgrComplete(const void* message);
// The texts the outcome shows: the success line's text of a type, and the
// failure text of a type and result (617, the generic one, takes the type's
// name text from GuildTransactionNameText).
u32 GuildTransactionSuccessText(u32 type);
u32 GuildTransactionFailureText(u32 type, u32 result);
u32 GuildTransactionNameText(u32 type);
// The pending transaction ids, in no order (tests).
u32 GuildTransactionPendingCount();
// Where the window's interface sounds go: null plays them; a test listens.
void GuildSetSoundProc(void (*proc)(u32 fileId));
void GuildPlaySound(u32 fileId);

// ---- the window and its navigation (GuildFrameProc is row 14's) ----
u32 GuildFrameProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GuildNavProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GuildInviteIncomingProc(const FrameMsgHeader* hdr, void* msg, void* param);
constexpr u32 GUILD_CHILD_CONTENT = 0;
constexpr u32 GUILD_NAV_CHILD_TITLE = 0;
constexpr u32 GUILD_NAV_CHILD_STATUS = 1;
constexpr u32 GUILD_NAV_CHILD_TRAVEL = 2;
constexpr u32 GUILD_NAV_CHILD_PAGES = 3;  // the host of the pages control
// The pages control of a navigation (0 without one).
u32 GuildNavPages(u32 nav);
constexpr u32 GUILD_PAGES = 4;  // roster, status, invitations, alliance
constexpr u32 GUILD_INCOMING_CHILD_CREATE_TITLE = 0;
constexpr u32 GUILD_INCOMING_CHILD_CREATE_TEXT = 1;
constexpr u32 GUILD_INCOMING_CHILD_MEMBER = 2;
constexpr u32 GUILD_INCOMING_CHILD_GUEST = 3;
constexpr u32 GUILD_FEATURES_HALL = 40;
constexpr u32 GUILD_FEATURES_TABARD = 20;
constexpr u32 UI_MSG_GUILD_HALL_TRAVEL = 0x10000177;  // {16-byte guild id}
constexpr u32 UI_MSG_GUILD_HALL_LEAVE = 0x10000179;
// Whether the current world allows hall travel (not world 1), and whether
// the travel button leaves a hall instead (a map of type 4 that is not the
// own guild's hall).
bool GuildHallTravelAllowed();
bool GuildCanLeaveHall();
// The status line's coded text.
std::u16string GuildStatusLineText();

// ---- the roster (page 0) ----
u32 GuildRosterProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GuildMemberListProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GuildMemberCategoryProc(const FrameMsgHeader* hdr, void* msg, void* param);
constexpr u32 GUILD_ROSTER_CHILD_MEMBERS = 0;
constexpr u32 GUILD_ROSTER_CHILD_TABARD = 1;
constexpr float GUILD_ROSTER_TIMER_SECONDS = 60;  // offline times re-reckoned
// The member list: child 0 the panel, whose page lists categories by rank.
constexpr u32 GUILD_LIST_CHILD_VIEW = 0;
constexpr u32 GUILD_LIST_MSG_ADD = 70;          // msg: member
constexpr u32 GUILD_LIST_MSG_ADD_BULK = 71;     // msg: member
constexpr u32 GUILD_LIST_MSG_UPDATE_TITLES = 72;
constexpr u32 GUILD_LIST_MSG_REMOVE = 73;       // msg: member id
constexpr u32 GUILD_LIST_MSG_UPDATE = 74;       // msg: member
constexpr u32 GUILD_LIST_MSG_CLEAR = 75;
constexpr u32 GUILD_LIST_MSG_SET_MANAGE = 76;   // msg: flag
constexpr u32 GUILD_LIST_MSG_SELECT_FIRST = 77; // param: u32* member id
constexpr u32 GUILD_LIST_MSG_REFRESH = 78;      // msg: now (ms)
// A category: 0 the header, 1 the invite edit, 2 the entries, 3 the notice.
constexpr u32 GUILD_CATEGORY_CHILD_HEADER = 0;
constexpr u32 GUILD_CATEGORY_CHILD_EDIT = 1;
constexpr u32 GUILD_CATEGORY_CHILD_ENTRIES = 2;
constexpr u32 GUILD_CATEGORY_CHILD_NOTICE = 3;
constexpr u32 GUILD_CATEGORY_MSG_DESELECT = 70;
constexpr u32 GUILD_CATEGORY_MSG_IS_EMPTY = 72;  // param: u32*
constexpr u32 GUILD_CATEGORY_MSG_ADD = 73;       // msg: member
constexpr u32 GUILD_CATEGORY_MSG_ADD_BULK = 74;  // msg: member
constexpr u32 GUILD_CATEGORY_MSG_UPDATE_TITLE = 75;
constexpr u32 GUILD_CATEGORY_MSG_REMOVE = 76;    // msg: member id; param: u32* removed
constexpr u32 GUILD_CATEGORY_MSG_UPDATE = 77;    // msg: member; param: u32* held
constexpr u32 GUILD_CATEGORY_MSG_SELECT_FIRST = 78;  // param: u32* member id
constexpr u32 GUILD_CATEGORY_MSG_REFRESH = 79;   // msg: now
constexpr u32 GUILD_CATEGORY_MSG_GET_COUNTS = 80;  // param: u32[2] {online, total}
// The list's order of categories by rank (5, 4, 3, 1, 2, other).
u32 GuildCategorySortKey(u32 rank);
// The title of a category of a rank with its counts (coded text).
std::u16string GuildCategoryTitle(u32 rank, u32 online, u32 total);
// The member order inside a category at a time now: true when a goes after b.
bool GuildMemberAfter(const GuildMember& a, const GuildMember& b, u32 now);
// Elapsed offline seconds of a member at now (ms); false when unknown.
bool GuildMemberOfflineSeconds(const GuildMember& m, u32 now, u64* seconds);
// The member record of an id, null when the guild client has none.
const GuildMember* GuildMemberById(u32 id);

// ---- a member entry (24.166) ----
u32 GuildMemberProc(const FrameMsgHeader* hdr, void* msg, void* param);
constexpr u32 GUILD_MEMBER_CHILD_MENU = 0;
constexpr u32 GUILD_MEMBER_CHILD_NAME = 1;
constexpr u32 GUILD_MEMBER_CHILD_STATUS = 2;
constexpr u32 GUILD_MEMBER_CHILD_CONFIRM = 3;
constexpr u32 GUILD_MEMBER_MSG_GET_STATUS = 72;  // param: u32*
constexpr u32 GUILD_MEMBER_MSG_SET = 73;         // msg: member
constexpr u32 GUILD_MEMBER_MSG_REFRESH = 74;     // msg: now
constexpr u32 GUILD_MEMBER_ACTION_WHISPER = 19;
constexpr u32 UI_MSG_GUILD_WHISPER_TO = 0x10000090;  // a wide character name
struct GuildMenuItem {
  u32 group;
  u32 action;  // the transaction type (19: whisper)
  u32 text;
  bool enabled;
  bool ownGuildName;  // the text takes the own guild's name, else the member's
};
// The member menu's items for the player's view of a member.
std::vector<GuildMenuItem> GuildMemberMenu(const GuildMember& m);
// The confirmation text of an action (0: none, start at once).
u32 GuildMemberConfirmText(u32 action);
// The status word shown for an online state (0 → 493 .. 3 → 491).
u32 GuildMemberStatusText(u32 status);
// The member tooltip's coded text at a time now (ms); the note is shown
// literally, never decoded as coded text.
std::u16string GuildMemberTipText(const GuildMember& m, u32 now);

// ---- invitations and the invite edit (24.162) ----
u32 GuildInvitationListProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GuildInvitationProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GuildInviteEditProc(const FrameMsgHeader* hdr, void* msg, void* param);
struct GuildInviteDef {
  u32 cost;
  u32 noGoldText;
  u32 maxChars;
  u32 hintText;
  u32 transaction;
  u32 confirmText;
};
constexpr u32 GUILD_INVITE_TYPES = 3;
const GuildInviteDef& GuildInviteDefOf(u32 type);
constexpr u32 GUILD_INVLIST_CHILD_HEADER = 0;
constexpr u32 GUILD_INVLIST_CHILD_LIST = 1;
constexpr u32 GUILD_INVLIST_CHILD_ACCEPT = 2;
constexpr u32 GUILD_INVLIST_CHILD_DECLINE = 3;
constexpr u32 GUILD_INVITATION_CHILD_GUILD = 0;
constexpr u32 GUILD_INVITATION_CHILD_INVITER = 1;
constexpr u32 GUILD_INVITATION_CHILD_TIME = 2;
constexpr u32 GUILD_INVITATION_CHILD_SELECT = 3;
constexpr u32 GUILD_INVITE_EDIT_CHILD_BUTTON = 0;
constexpr u32 GUILD_INVITE_EDIT_CHILD_EDIT = 1;
constexpr u32 GUILD_INVITE_EDIT_CHILD_GOLD = 2;
constexpr u32 GUILD_INVITE_EDIT_CHILD_NOTICE = 3;
constexpr u32 GUILD_INVITE_EDIT_CHILD_CONFIRM = 4;
constexpr u32 GUILD_GUEST_INVITE_MINUTES = 480;
// The remaining time of a guest invitation received `minutes` old at
// `received` (ms), at now: {hours, minutes}, one of them 0.
void GuildInviteRemaining(u32 minutesAtReceipt, u32 received, u32 now, u32* hours, u32* minutes);

// ---- the status page (page 1): message of the day and history ----
u32 GuildStatusProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GuildMotdProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GuildHistoryProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GuildHistoryLineProc(const FrameMsgHeader* hdr, void* msg, void* param);
constexpr u32 GUILD_STATUS_CHILD_MOTD = 0;
constexpr u32 GUILD_STATUS_CHILD_HISTORY = 1;
constexpr u32 GUILD_MOTD_CHILD_TITLE = 0;
constexpr u32 GUILD_MOTD_CHILD_AUTHOR = 1;
constexpr u32 GUILD_MOTD_CHILD_EDIT = 2;
constexpr u32 GUILD_MOTD_CHILD_EDIT_BUTTON = 3;
constexpr u32 GUILD_MOTD_CHILD_CANCEL = 4;
constexpr u32 GUILD_MOTD_CHILD_SUBMIT = 5;
constexpr u32 GUILD_MOTD_CHARS = 256;
constexpr u32 GUILD_HISTORY_CHILD_TITLE = 0;
constexpr u32 GUILD_HISTORY_CHILD_LIST = 1;
constexpr u32 GUILD_EVENT_CHARS = 64;
// A history line: the event's date and its coded text.
std::u16string GuildHistoryLineText(const GuildEvent& e);

// ---- the alliance page (page 3) ----
u32 GuildAllianceProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GuildAllianceListProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GuildAllianceCategoryProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GuildAllianceMemberProc(const FrameMsgHeader* hdr, void* msg, void* param);
constexpr u32 GUILD_ALLIANCE_CHILD_LIST = 0;
constexpr u32 GUILD_ALLIANCE_CHILD_TABARD = 1;
constexpr u32 GUILD_ALLIANCE_CHILD_INVITES = 2;
constexpr u32 GUILD_ALLIANCE_CHILD_KICK = 3;      // 507: send the guild away
constexpr u32 GUILD_ALLIANCE_CHILD_LEAVE = 4;     // 565: leave the alliance
constexpr u32 GUILD_ALLIANCE_CHILD_LEAVE_HALL = 5;
constexpr u32 GUILD_ALLIANCE_CHILD_WITHDRAW = 6;  // 509: withdraw an invitation
constexpr u32 GUILD_ALLIANCE_CHILD_VISIT = 7;     // 508: visit the guild's hall
constexpr u32 GUILD_ALLIANCE_CHILD_CONFIRM = 8;
struct GuildAllianceButtons {
  bool shown[9];
  bool enabled[9];
};
// The alliance page's buttons for a selected guild (0 none) and whether a
// transaction is pending.
GuildAllianceButtons GuildAllianceButtonState(u32 selected, bool pending, bool hallButton);
// The title of an alliance category of a kind (1 invited, 2 members, 3 the
// leader) holding `count` guilds.
std::u16string GuildAllianceCategoryTitle(u32 kind, u32 count);
