// The unlock announcement (GmUnlockBlurbEntryProc): a small popup of the
// game view's "UnlockBlurb" frame queue that announces a hero, an item, a
// map or a skill the player unlocked: a title, the name, the description
// and a picture (the hero's doll, the item's icon, the map's picture, the
// skill's image). It waits until its description is decoded, asks its
// queue whether it may show, fades in, stays for the reading time (at
// least 6 seconds) and one more, writes its line to chat channel 10 and
// fades out; a click removes it at once. Main thread only.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

constexpr u32 GM_UNLOCK_HERO = 0;
constexpr u32 GM_UNLOCK_ITEM = 1;
constexpr u32 GM_UNLOCK_MAP = 2;
constexpr u32 GM_UNLOCK_SKILL = 3;
constexpr u32 GM_UNLOCK_TYPES = 4;

// Children.
constexpr u32 GM_UNLOCK_CHILD_ICON = 0;   // item, 52 x 64
constexpr u32 GM_UNLOCK_CHILD_DOLL = 1;   // hero
constexpr u32 GM_UNLOCK_CHILD_SKILL = 2;  // skill
constexpr u32 GM_UNLOCK_CHILD_MAP = 3;    // map
constexpr u32 GM_UNLOCK_CHILD_TITLE = 4;
constexpr u32 GM_UNLOCK_CHILD_NAME = 5;
constexpr u32 GM_UNLOCK_CHILD_DESCRIPTION = 6;

// Control messages: show once the seconds are known (the queue's "shown"),
// hide now (out word 0).
constexpr u32 GM_UNLOCK_MSG_SHOW = 70;
constexpr u32 GM_UNLOCK_MSG_HIDE = 71;
// Notifications to the parent: may it show (param u32*, non-zero: yes);
// it has gone.
constexpr u32 GM_UNLOCK_NOTIFY_MAY_SHOW = 10;
constexpr u32 GM_UNLOCK_NOTIFY_GONE = 7;

constexpr float GM_UNLOCK_MIN_SECONDS = 6;
constexpr float GM_UNLOCK_FADE_SECONDS = 1;
constexpr u32 GM_UNLOCK_NAME_COLOR = 0xFFFFEAB8;

// Texts by type: title and chat line.
constexpr u32 GM_UNLOCK_TITLE_TEXTS[GM_UNLOCK_TYPES] = {55785, 1154, 1155, 1156};
constexpr u32 GM_UNLOCK_CHAT_TEXTS[GM_UNLOCK_TYPES] = {55786, 1157, 1158, 1159};

// What each type names.
struct GmUnlockHero {
  u32 hero;
  u32 modelFile;     // the composite's two model references
  u32 geometryFile;
};
struct GmUnlockItem {
  const char16_t* name;         // coded
  const char16_t* description;  // coded; null or empty: none
  u32 iconFile;
};
struct GmUnlockCreate {
  u32 type;
  const void* data;  // GmUnlockHero, GmUnlockItem, or a u32 mission index or skill id
};

u32 GmUnlockBlurbEntryProc(const FrameMsgHeader* hdr, void* msg, void* param);

// The seconds a popup stays up after fading in (0 until known), for tests.
float GmUnlockGetDisplaySeconds(u32 frame);
// The timer set when it faded in (reading time + 1 s), 0 before.
float GmUnlockGetStaySeconds(u32 frame);
