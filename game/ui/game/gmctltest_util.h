// Test support of the shared game controls: the character client and the
// item client inside the real network client against the scripted game
// server on loopback (CharTest::CharClientTest), so that what the controls
// ask of either client arrives there as the bytes it sends; rows that build
// the player's inventory, a hero with its own inventory, items, stacks and
// bags; and the sounds the item helpers play.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string_view>
#include <vector>

#include "engine/controls/ctledit.h"
#include "engine/frame/framepriv.h"
#include "game/char/chartest_util.h"
#include "game/download/download.h"
#include "game/item/cli/itemcli.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "game/pref/preftables.h"
#include "game/ui/game/gmitemhelpers.h"
#include "net/gamemsg/charmsg.h"
#include "net/gamemsg/itemmsg.h"

namespace gmctltest {

using namespace CharTest;

constexpr u32 PLAYER = 10;  // the controlled character, owner of the player's inventory
constexpr u32 HERO = 20;    // an active hero's agent, owner of its own inventory
constexpr u32 STRANGER = 30;
// Bag ids and bag slots of the player's inventory.
constexpr u32 BACKPACK = 1, POUCH = 2, EQUIPMENT = 3, HERO_EQUIPMENT = 5;
constexpr u32 BAG_ITEM_BAG = 4;  // the bag id a bag item provides
constexpr u32 ITEM_TYPE_PLAIN = 2;

// The value preference of that name (as the local profile section names
// it), so that a test reads the preference a player keeps, not a number.
inline u32 ValuePrefNamed(const char16_t* name) {
  for (u32 pref = 0; pref < PREF_VALUES; ++pref) {
    const char16_t* n = PrefGetValueInfo(pref)->name;
    if (n && std::u16string_view(n) == name)
      return pref;
  }
  ADD_FAILURE() << "no value preference of that name";
  return 0;
}

inline std::vector<u32>& Sounds() {
  static std::vector<u32> s_sounds;
  return s_sounds;
}

class GmCtlTest : public CharClientTest {
 protected:
  void InitializeModules() override {
    CharClientTest::InitializeModules();
    DownloadEnable(false);
    ItemCliInitialize();
    ItemCliReset();
    GmItemSetSoundProc([](u32 file) { Sounds().push_back(file); });
  }
  void ShutdownModules() override {
    GmItemSetSoundProc(nullptr);
    ItemCliShutdown();
    DownloadEnable(true);
    CharClientTest::ShutdownModules();
  }
  void SetUp() override {
    // The game dialog class reads a flag preference: the store runs without
    // a local section, as the client start-up makes it.
    IPref::ResetForTests();
    ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
    PrefInitialize();
    CharClientTest::SetUp();
    if (HasFatalFailure())
      return;
    Sounds().clear();
  }
  void TearDown() override {
    CharClientTest::TearDown();
    IPref::ResetForTests();
    ParamReset();
  }

  // The controlled character with two basic bags and its equipment bag.
  void EnterWithInventory() {
    EnterAs(PLAYER);
    ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_INVENTORY_CREATE, PLAYER, 0}), 1);
    ASSERT_EQ(Send(ItemMsgBagCreate{ITEMMSG_BAG_CREATE, PLAYER, ITEM_BAG_BASIC, 0, BACKPACK, 20, 0}),
              1);
    ASSERT_EQ(Send(ItemMsgBagCreate{ITEMMSG_BAG_CREATE, PLAYER, ITEM_BAG_BASIC, 1, POUCH, 10, 0}), 1);
    ASSERT_EQ(Send(ItemMsgBagCreate{ITEMMSG_BAG_CREATE, PLAYER, ITEM_BAG_EQUIP, 21, EQUIPMENT, 9, 0}),
              1);
    Sent();
  }
  // An item of `quantity` put into a bag of the owner's inventory.
  void Item(u32 item, u32 quantity, u32 bagId, u32 slot, u32 owner = PLAYER,
            u32 type = ITEM_TYPE_PLAIN, u32 flags = 0) {
    ASSERT_EQ(Send(ItemMsgGeneral{ITEMMSG_GENERAL, item, 1000 + item, type, 0, 0, 0, 0, flags, 0}), 1);
    ItemMsgDetails d{};
    d.id = ITEMMSG_DETAILS;
    d.item = item;
    d.defId = 77;
    d.quantity = quantity;
    const std::u16string name = TextEncode(24);
    std::memcpy(d.baseName, name.data(), name.size() * 2);
    ASSERT_EQ(Send(d), 1);
    ASSERT_EQ(Send(ItemMsgAgentItemBag{ITEMMSG_PUT, owner, item, bagId, slot}), 1);
  }
  // A bag item in bag slot 2 holding `contents` items.
  void BagInSlot(u32 item, u32 contents) {
    Item(item, 1, BACKPACK, 19, PLAYER, ITEM_TYPE_BAG);
    ASSERT_EQ(Send(ItemMsgBagCreate{ITEMMSG_BAG_CREATE, PLAYER, ITEM_BAG_BASIC, 2, BAG_ITEM_BAG, 5,
                                    item}),
              1);
    for (u32 i = 0; i < contents; ++i)
      Item(900 + i, 1, BAG_ITEM_BAG, i);
  }
  // Hero 1 joins with agent HERO and its own inventory (keyed by its agent
  // unless another id is given) wearing `worn` in equipment slot 1.
  void HeroJoins(u32 worn, u32 inventory = HERO) {
    CharMsgHeroActive m{};
    m.id = CHARMSG_HERO_ACTIVE;
    m.hero = 1;
    m.agent = HERO;
    m.inventory = inventory;
    ASSERT_EQ(Send(m), 1);
    ASSERT_EQ(Send(GameMsgTwoWords{ITEMMSG_INVENTORY_CREATE, inventory, 1}), 1);
    ASSERT_EQ(Send(ItemMsgBagCreate{ITEMMSG_BAG_CREATE, inventory, ITEM_BAG_EQUIP, 21,
                                    HERO_EQUIPMENT, 9, 0}),
              1);
    if (worn)
      Item(worn, 1, HERO_EQUIPMENT, 1, inventory);
    Sent();
  }

  // What reached the server since the last look, each as its words.
  std::vector<std::vector<u32>> SentWords() {
    std::vector<std::vector<u32>> out;
    for (const GameSentMsg& m : Sent()) {
      std::vector<u32> words(m.bytes.size() / 4);
      std::memcpy(words.data(), m.bytes.data(), words.size() * 4);
      out.push_back(words);
    }
    return out;
  }
};

}  // namespace gmctltest

namespace gmctltest {

// A parent frame that records the notifications of its children (the
// controls' own, 6 and up).
struct Notice {
  u32 child;
  u32 id;
  u32 value;
  std::vector<u32> words;  // what the parameter points to, when asked
};
inline std::vector<Notice>& Notices() {
  static std::vector<Notice> s_notices;
  return s_notices;
}
// How many words of a notification's parameter to keep, by notification id.
inline u32& ParamWords() {
  static u32 s_words = 0;
  return s_words;
}
inline u32 RecordingParentProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == FRAME_MSG_NOTIFY) {
    const auto* n = static_cast<const FrameNotifyRecord*>(msg);
    if (n && n->notifyId >= FRAME_NOTIFY_EX && FrameGetParent(n->frameId) == hdr->frameId) {
      Notice notice{n->childId, n->notifyId, n->value, {}};
      if (n->param)
        for (u32 i = 0; i < ParamWords(); ++i)
          notice.words.push_back(reinterpret_cast<const u32*>(n->param)[i]);
      Notices().push_back(notice);
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
inline std::vector<Notice> TakeNotices() {
  std::vector<Notice> out;
  out.swap(Notices());
  return out;
}

// The coded text a text control holds.
inline std::u16string StoredText(u32 text) {
  TArray<char16_t> stored;
  FrameSendMessage(text, 70, nullptr, &stored);
  return std::u16string(stored.Ptr(), stored.Count() && !stored.Ptr()[stored.Count() - 1]
                                          ? stored.Count() - 1
                                          : stored.Count());
}
// A frame-system message straight to a frame, as the frame system delivers
// it (FrameSendMessage takes control messages only).
inline u32 Deliver(u32 frame, u32 msgId, void* msg) {
  return IFrame::Send(IFrame::FromId(frame), msgId, msg, nullptr);
}
inline std::u16string EditText(u32 edit) {
  char16_t text[32] = {};
  CtlEditGetText(edit, 32, text);
  return text;
}

}  // namespace gmctltest
