// Links to web pages: the URL link (a text button captioned and aimed by a
// row of a fixed table of the game's pages) and the web link (a text button
// that opens the wiki page of a game object: a challenge, a guild, a
// mission, a skill, a profession's skills, or any numbered page). Both open
// pages through UiLaunchUrl*, so the root frame confirms them.
#pragma once

#include <string>

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

// ---- the URL link ----
constexpr u32 UI_URL_LINK_ROWS = 26;
struct UiUrlLinkRow {
  u32 urlId;
  u32 caption;  // text id
};
// The row; asserted for a row past the table.
const UiUrlLinkRow& UiUrlLinkGetRow(u32 row);
// Control message: msg the new row index.
constexpr u32 UI_URL_LINK_MSG_SET_ROW = 81;
// Create parameter: pointer to the row index (unsigned_ptr).
u32 UiCtlUrlProc(const FrameMsgHeader* hdr, void* msg, void* param);

// ---- the web link ----
enum UiWebLinkType : u32 {
  UI_WEB_LINK_URL = 0,
  UI_WEB_LINK_CHALLENGE = 1,
  UI_WEB_LINK_GUILD = 2,
  UI_WEB_LINK_MISSION = 3,
  UI_WEB_LINK_SKILL = 4,
  UI_WEB_LINK_PROFESSION = 5,
  UI_WEB_LINK_TYPES = 6,  // none
};
constexpr u32 UI_WEB_LINK_CHALLENGES = 1440;
constexpr u32 UI_WEB_LINK_MISSION_MAPS = 2;
constexpr u32 UI_WEB_LINK_CAPTION = 3;
constexpr u32 UI_WEB_LINK_STYLE_TALL = 0x1000;  // 8 units more height
constexpr float UI_WEB_LINK_TALL_EXTRA = 8;
constexpr u32 UI_WEB_LINK_TIP_STYLES = 0x2000;
// Control messages: 70 msg the url id; 71 msg the challenge; 72 msg the
// guild's name (const char16_t*); 73 msg UiWebLinkMission*; 74 msg the
// skill; 75 msg the profession; 76 param TArray<char16_t>* the caption;
// 77 param u32* whether the page is available; 78 msg the new coded
// caption. Ids and names given by the caller may come from the server: a
// value past its table or an empty name is logged and leaves the link as
// it was; the url ids are the program's own and asserted.
constexpr u32 UI_WEB_LINK_MSG_SET_URL = 70;
constexpr u32 UI_WEB_LINK_MSG_SET_CHALLENGE = 71;
constexpr u32 UI_WEB_LINK_MSG_SET_GUILD = 72;
constexpr u32 UI_WEB_LINK_MSG_SET_MISSION = 73;
constexpr u32 UI_WEB_LINK_MSG_SET_SKILL = 74;
constexpr u32 UI_WEB_LINK_MSG_SET_PROFESSION = 75;
constexpr u32 UI_WEB_LINK_MSG_GET_CAPTION = 76;
constexpr u32 UI_WEB_LINK_MSG_GET_AVAILABLE = 77;
constexpr u32 UI_WEB_LINK_MSG_SET_CAPTION = 78;
constexpr u32 UI_WEB_LINK_NOTIFY_DECODED = 7;  // the caption decoded (the button's 8), value passed on
struct UiWebLinkMission {
  u32 mission;
  u32 map;  // non-zero: the mission's own map, else its outpost
};
u32 UiCtlWebLinkProc(const FrameMsgHeader* hdr, void* msg, void* param);

// A link's target: its type, its value and the guild's name.
struct UiWebLinkTarget {
  u32 type = UI_WEB_LINK_URL;
  u32 value = 4;
  bool mapFlag = false;
  std::u16string guildName;
};
// The page name of a target other than a url id ("Guild:A_B").
std::string UiWebLinkPageName(const UiWebLinkTarget& target);
// The full address of a target.
std::string UiWebLinkAddress(const UiWebLinkTarget& target);
// The tooltip's text of an address: without its web scheme, and only the
// host of a wiki address.
std::string UiWebLinkTipText(const std::string& address);
