// The UI state frame driven by the game layer's broadcasts: the state
// query's order, leaving, loading, map-request results and travel requests.
#include "game/ui/uigame.h"

#include "game/ui/game/controls/gmctlskimage.h"

#include <gtest/gtest.h>

#include "engine/controls/ctltextml.h"
#include "engine/dialog/dlgmsg.h"
#include "game/ui/account/acttest_util.h"
#include "game/ui/controls/uictlskin.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/controls/ctltest_util.h"
#include "engine/map/map.h"
#include "game/agentview/av.h"
#include "game/guild/cli/guildcli.h"
#include "game/guild/cli/guildint.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "game/ui/char/uichselect.h"
#include "game/ui/dialog/dlgnetcancel.h"
#include "game/ui/game/charcreate/charcreate.h"
#include "game/ui/game/charcreate/crcontext.h"
#include "game/ui/uipregame.h"
#include "game/ui/game/gmview.h"
#include "game/ui/loading/ldframe.h"
#include "net/cli/gcinternal.h"
#include "net/cli/netcli.h"
#include "game/ui/uiapi.h"
#include "game/ui/uicontext.h"
#include "game/ui/uireconnect.h"
#include "engine/text/text.h"
#include "game/mission/missioncli.h"
#include "game/mission/missionint.h"
#include "game/uimsg/uimsg.h"
#include "tools/testing/qvlog.h"

namespace uigame_test {

namespace {

using namespace ctltest;

// The close-key preference answered here instead of by the store.
struct CloseKeyFlagOff {
  CloseKeyFlagOff() { UiCtlSetPrefFlagProc([](u32) { return false; }); }
  ~CloseKeyFlagOff() { UiCtlSetPrefFlagProc(nullptr); }
};


class UiStateTest : public CtlTextFixture {
 protected:
  // The pre-game screen's login frame asks for the install's territory.
  CInstallFolder m_install{-1};
  CloseKeyFlagOff m_closeKey;
  void SetUp() override {
    CtlTextFixture::SetUp();
    UiStartRecord record = {};
    UiSetStartRecord(record);
    game = FrameCreate(parent, 0, 2, &UiStateFrameProc, nullptr, u"Game");
  }
  void TearDown() override {
    // The kept travel request outlives the state frame: the next test
    // starts with none, as the program does.
    if (FrameIsValid(game)) {
      UiStateRequestTravel(game, UiTravelRequestDefault(), 0);
      FrameDestroy(game);
    }
    UiStartRecordClear();
    CtlTextFixture::TearDown();
  }
  u32 Child(u32 id) { return FrameGetChild(game, id); }
  u32 Bare(u32 id) { return FrameCreate(game, 0x80, id, &TestProc, nullptr, nullptr); }
  void Result(u32 code) {
    UiMsgMapRequestResult r = {code, {0, 0, 0, 0, 0, 0}, 0};
    FrameBroadcastMessage(UI_MSG_MAP_REQUEST_RESULT, &r, nullptr);
  }
  u32 game = 0;
};

TEST(UiStateTravel, TheKeptRequestStartsAsNone) {
  const UiTravelRequest& r = UiStateGetTravelRequest();
  const u32 zero[4] = {0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(r.guildHall, zero, sizeof(zero)), 0);
  EXPECT_EQ(r.district, 0u);
  EXPECT_EQ(r.language, -1);
  EXPECT_EQ(r.mission, 877u);
  EXPECT_EQ(r.territory, -3);
  EXPECT_EQ(r.kind, UI_TRAVEL_NONE);
  static_assert(sizeof(UiTravelRequest) == 9 * 4, "nine words");
}

TEST_F(UiStateTest, StartsWithThePregameScreenAlone) {
  ASSERT_TRUE(FrameIsValid(game));
  EXPECT_TRUE(Child(UI_STATE_CHILD_PREGAME));
  // Not logged in: the pre-game screen stands in its login view.
  EXPECT_EQ(UiGetState(), UI_STATE_PREGAME_LOGIN);
}

// The state frame holds the skill icon cache for its life and fills it
// with the icon files the character client announces (0x10000111).
TEST_F(UiStateTest, TheSkillIconsAnnouncedFillTheIconCache) {
  GmCtlTextureCache* cache = SkillImageIconCacheGet();
  ASSERT_NE(cache, nullptr) << "held while the state frame lives";
  const u32 count = GmCtlTextureCacheGetCount(cache);
  const u32 files[3] = {5001, 0, 5002};
  UiMsgSkillIcons icons = {3, files};
  FrameBroadcastMessage(UI_MSG_PRELOAD_SKILL_ICONS, &icons, nullptr);
  EXPECT_EQ(GmCtlTextureCacheGetCount(cache), count + 2);
  EXPECT_EQ(GmCtlTextureCacheGetReferences(cache, 5001), 0) << "loaded, not held";
  FrameDestroy(game);
  EXPECT_EQ(SkillImageIconCacheGet(), nullptr) << "let go with the state frame";
}

TEST_F(UiStateTest, TheChildrenDecideTheStateInTheirOrder) {
  FrameDestroyChildren(game);
  EXPECT_EQ(UiGetState(), UI_STATE_NONE);
  Bare(UI_STATE_CHILD_PREGAME);
  EXPECT_EQ(UiGetState(), UI_STATE_PREGAME);
  Bare(UI_STATE_CHILD_ACCOUNT);
  EXPECT_EQ(UiGetState(), UI_STATE_ACCOUNT);  // the account screen is tested first
  Bare(UI_STATE_CHILD_LOADING);
  EXPECT_EQ(UiGetState(), UI_STATE_LOADING);
  u32 view = Bare(UI_STATE_CHILD_GAME_VIEW);
  EXPECT_EQ(UiGetState(), UI_STATE_GAME);
  const u32 leave[2] = {1, 1};
  FrameBroadcastMessage(UI_MSG_LEAVE_GAME, const_cast<u32*>(leave), nullptr);
  EXPECT_EQ(UiGetState(), UI_STATE_GAME_LEAVING);
  Bare(UI_STATE_CHILD_CHAR_CREATE);
  EXPECT_EQ(UiGetState(), UI_STATE_CHAR_CREATE);
  FrameDestroy(Child(UI_STATE_CHILD_CHAR_CREATE));
  // A game view being destroyed does not count.
  Handlers()[FRAME_MSG_DESTROY] = [view](const FrameMsgHeader* hdr, void*, void*) {
    if (hdr->frameId == view) {
      EXPECT_EQ(UiGetState(), UI_STATE_LOADING);
    }
    return std::optional<u32>();
  };
  FrameDestroy(view);
}

TEST_F(UiStateTest, LeaveGameFlags) {
  struct Case {
    u32 leave, variant, flags;
  };
  const Case cases[] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 4 | 8}, {1, 1, 8}};
  for (const Case& c : cases) {
    FrameDestroy(game);
    game = FrameCreate(parent, 0, 2, &UiStateFrameProc, nullptr, u"Game");
    const u32 words[2] = {c.leave, c.variant};
    FrameBroadcastMessage(UI_MSG_LEAVE_GAME, const_cast<u32*>(words), nullptr);
    EXPECT_EQ(UiStateGetFlags(), c.flags) << c.leave << " " << c.variant;
  }
}

// The loading screen's download services: no file client runs here.
const LdDownloadOps NO_DOWNLOADS = {
    [] {}, [] {}, [](bool, bool) {}, [] {},
    [](u32* stamp, u32* percent, u32* state, u32* bytes, u32* rate, s32* remaining) {
      *stamp = *percent = *state = *bytes = *rate = 0;
      *remaining = -1;
    }};

TEST_F(UiStateTest, LoadingStartLeavesTheLoadingScreenAlone) {
  LdFrameSetDownloadOps(&NO_DOWNLOADS);
  UiMsgLoadingStart start = {0, 12, 0};
  FrameBroadcastMessage(UI_MSG_LOADING_START, &start, nullptr);
  ASSERT_TRUE(Child(UI_STATE_CHILD_LOADING));
  EXPECT_TRUE(FrameHasClass(Child(UI_STATE_CHILD_LOADING), &LdFrameProc));
  EXPECT_EQ(LdFrameGet(), Child(UI_STATE_CHILD_LOADING));
  EXPECT_FALSE(Child(UI_STATE_CHILD_PREGAME));
  EXPECT_EQ(UiGetState(), UI_STATE_LOADING);
  // A second announcement replaces the screen: one at a time.
  FrameBroadcastMessage(UI_MSG_LOADING_START, &start, nullptr);
  EXPECT_EQ(LdFrameGet(), Child(UI_STATE_CHILD_LOADING));
  EXPECT_EQ(UiGetState(), UI_STATE_LOADING);
  FrameDestroy(Child(UI_STATE_CHILD_LOADING));
  EXPECT_EQ(LdFrameGet(), 0u);
  LdFrameSetDownloadOps(nullptr);
}

TEST_F(UiStateTest, MapRequestResults) {
  // Success only removes the travel wait.
  UiTravelRequest r = UiTravelRequestDefault();
  r.kind = UI_TRAVEL_GUILD_HALL;
  r.guildHall[0] = 7;
  UiStateRequestTravel(game, r, 0);
  ASSERT_TRUE(Child(UI_STATE_CHILD_TRAVEL_WAIT));
  EXPECT_TRUE(FrameHasClass(Child(UI_STATE_CHILD_TRAVEL_WAIT), &DlgNetCancelProc));
  EXPECT_FALSE(FrameIsEnabled(Child(UI_STATE_CHILD_PREGAME)));
  Result(0);
  EXPECT_FALSE(Child(UI_STATE_CHILD_TRAVEL_WAIT));
  EXPECT_TRUE(Child(UI_STATE_CHILD_PREGAME));
  EXPECT_TRUE(FrameIsEnabled(Child(UI_STATE_CHILD_PREGAME)));
  // 106 and 116 open the account screen with text 1260.
  for (u32 code : {106u, 116u}) {
    Result(code);
    EXPECT_TRUE(Child(UI_STATE_CHILD_ACCOUNT)) << code;
    EXPECT_TRUE(Child(UI_STATE_CHILD_ACCOUNT_MESSAGE)) << code;
  }
  // Any other code: the error dialog for the reply.
  Result(42);
  EXPECT_TRUE(Child(UI_STATE_CHILD_MAP_ERROR));
  // 5 without a reconnect record: no reconnect dialog.
  Result(5);
  EXPECT_FALSE(Child(UI_STATE_CHILD_RECONNECT));
}

TEST_F(UiStateTest, GameDisconnectReturnsToThePregameScreenAndExplains) {
  struct Case {
    u32 reason;
    bool error;
  };
  const Case cases[] = {{0, false}, {1, false}, {7, true}, {42, true}};
  for (const Case& c : cases) {
    FrameDestroyChildren(game);
    Bare(UI_STATE_CHILD_GAME_VIEW);
    EXPECT_EQ(UiGetState(), UI_STATE_GAME);
    u32 reason = c.reason;
    FrameBroadcastMessage(UI_MSG_GAME_DISCONNECTED, &reason, nullptr);
    EXPECT_FALSE(Child(UI_STATE_CHILD_GAME_VIEW)) << c.reason;
    EXPECT_TRUE(Child(UI_STATE_CHILD_PREGAME)) << c.reason;
    EXPECT_FALSE(Child(UI_STATE_CHILD_RECONNECT)) << c.reason;  // no reconnect record
    EXPECT_EQ(Child(UI_STATE_CHILD_GAME_ERROR) != 0, c.error) << c.reason;
  }
}

TEST_F(UiStateTest, TravelRequestsOfEachKind) {
  struct Case {
    u32 msgId;
    bool wait;
  };
  const u32 district[4] = {12, 2, 0, 1};
  const u32 hall[4] = {1, 2, 3, 4};
  const Case cases[] = {
      {UI_MSG_TRAVEL_TO_START, true},
      {UI_MSG_TRAVEL_TO_GUILD_HALL, true},
      {UI_MSG_TRAVEL_DEFAULT, true},
      {UI_MSG_DISTRICT_TRAVEL, true},
      {UI_MSG_TRAVEL_HOME, false},  // no home map yet
  };
  for (const Case& c : cases) {
    const void* payload = c.msgId == UI_MSG_DISTRICT_TRAVEL       ? district
                          : c.msgId == UI_MSG_TRAVEL_TO_GUILD_HALL ? hall
                                                                   : nullptr;
    FrameBroadcastMessage(c.msgId, const_cast<void*>(payload), nullptr);
    EXPECT_EQ(Child(UI_STATE_CHILD_TRAVEL_WAIT) != 0, c.wait) << std::hex << c.msgId;
    Result(0);
  }
}

// A login the pre-game screen hands on: the account's e-mail is kept, the
// guild state of the account before is cleared, the pre-game screen moves
// to the selection, and an account that has no home territory and chose
// none is sent to the account screen.
TEST_F(UiStateTest, LoginMovesToTheSelectionAndAsksForAMissingTerritory) {
  struct Case {
    u32 home;
    u32 choice;
    bool accountScreen;
  };
  UiContextCreate();  // as the interface's start-up makes it
  for (const Case& c : {Case{u32(-1), 0, true}, Case{u32(-1), 3, false}, Case{2, 0, false}}) {
    GcApiSetHomeTerritoryForTests(c.home);
    FrameDestroy(game);
    game = FrameCreate(parent, 0, 2, &UiStateFrameProc, nullptr, u"Game");
    std::vector<u8> record(NET_LOGIN_EVENT_BYTES, 0);
    const std::u16string email = u"player@example.org";
    std::memcpy(record.data() + 4, email.data(), email.size() * 2);
    record[256] = u8(c.choice);
    GuildState* guild = IGuildState();
    guild->guild = 7;
    guild->rank = 2;
    guild->rosterLoaded = true;
    std::memcpy(guild->announcement, u"Meet at the hall", 16 * sizeof(char16_t));
    FrameNotify(Child(UI_STATE_CHILD_PREGAME), 11, 0, unsigned_ptr(record.data()));
    EXPECT_EQ(std::u16string(MissionCliGetAccountEmail()), email);
    EXPECT_EQ(GuildCliGetGuildId(), 0u);
    EXPECT_EQ(GuildCliGetRank(), 0u);
    EXPECT_FALSE(GuildCliIsRosterLoaded());
    EXPECT_EQ(IGuildState()->announcement[0], u'\0');
    EXPECT_EQ(Child(UI_STATE_CHILD_ACCOUNT) != 0, c.accountScreen) << c.choice;
    ASSERT_TRUE(Child(UI_STATE_CHILD_PREGAME));
    EXPECT_TRUE(FrameGetChild(Child(UI_STATE_CHILD_PREGAME), 1)) << "the selection";
  }
  GcApiSetHomeTerritoryForTests(0);
  UiContextDestroy();
}

// Play from the selection: the character is the mission client's, the
// play session starts, and a character whose summary names no map travels
// to map 0 with the network wait up and the screens disabled.
TEST_F(UiStateTest, PlayTravelsWithTheWaitUp) {
  UiCharPlayRecord play = {};
  for (u32 i = 0; i < 16; ++i)
    play.id[i] = u8(i + 1);
  std::memcpy(play.name, u"Alba", 4 * sizeof(char16_t));
  play.summaryBytes = 0;
  play.friendStatus = 4;
  FrameNotify(Child(UI_STATE_CHILD_PREGAME), 12, 0, unsigned_ptr(&play));
  u8 id[16] = {};
  MissionCliGetCharacterId(id);
  EXPECT_EQ(std::memcmp(id, play.id, 16), 0);
  const UiTravelRequest& r = UiStateGetTravelRequest();
  EXPECT_EQ(r.kind, UI_TRAVEL_MISSION);
  EXPECT_EQ(r.mission, 0u);
  EXPECT_TRUE(Child(UI_STATE_CHILD_TRAVEL_WAIT));
  EXPECT_FALSE(FrameIsEnabled(Child(UI_STATE_CHILD_PREGAME)));
  Result(0);
  EXPECT_FALSE(Child(UI_STATE_CHILD_TRAVEL_WAIT));
}

// The pre-game screen asks for a character creation: the state frame waits
// for the creation map, and a loading screen meanwhile is not for it.
TEST_F(UiStateTest, CreationWaitsForItsMapAndIgnoresLoading) {
  struct Case {
    u32 pvp;
    u32 flags;
  };
  const Case cases[] = {{0, 1}, {1, 1 | 2}};
  for (const Case& c : cases) {
    FrameDestroy(game);
    game = FrameCreate(parent, 0, 2, &UiStateFrameProc, nullptr, u"Game");
    FrameNotify(Child(UI_STATE_CHILD_PREGAME), 14, 0, c.pvp);
    EXPECT_EQ(UiStateGetFlags(), c.flags) << c.pvp;
    ASSERT_TRUE(Child(UI_STATE_CHILD_CREATE_WAIT)) << c.pvp;
    EXPECT_TRUE(FrameHasClass(Child(UI_STATE_CHILD_CREATE_WAIT), &DlgNetCancelProc));
    UiMsgLoadingStart start = {0, 12, 0};
    FrameBroadcastMessage(UI_MSG_LOADING_START, &start, nullptr);
    EXPECT_FALSE(Child(UI_STATE_CHILD_LOADING)) << c.pvp;
    EXPECT_TRUE(Child(UI_STATE_CHILD_PREGAME)) << c.pvp;
    // Cancelled: the wait goes, the screens take input again.
    FrameNotify(Child(UI_STATE_CHILD_CREATE_WAIT), 7, 0, 0);
    EXPECT_FALSE(Child(UI_STATE_CHILD_CREATE_WAIT)) << c.pvp;
    EXPECT_TRUE(FrameIsEnabled(Child(UI_STATE_CHILD_PREGAME)));
  }
}

// The server puts the client into creation: without a creation asked for
// nothing comes; with one the creation frame comes over the pre-game
// screen (a PvP one when the second card was chosen), once. Its answers:
// cancelled, log out, and play the created character on its start map.
TEST_F(UiStateTest, CreationComesOnItsAnnouncementAndAnswersForTheCharacter) {
  FrameBroadcastMessage(UI_MSG_CHAR_CREATE_PREPARE, nullptr, nullptr);
  EXPECT_FALSE(Child(UI_STATE_CHILD_CHAR_CREATE)) << "no creation was asked for";
  enum Answer { CANCELLED, LOGOUT, PLAY };
  struct Case {
    u32 pvp;
    Answer answer;
  };
  const Case cases[] = {{1, CANCELLED}, {0, LOGOUT}, {0, PLAY}};
  for (const Case& c : cases) {
    FrameDestroy(game);
    game = FrameCreate(parent, 0, 2, &UiStateFrameProc, nullptr, u"Game");
    // The type page stands while the creation map is asked for.
    FrameCreate(Child(UI_STATE_CHILD_PREGAME), 0x80, UI_PREGAME_CHILD_TYPE, &TestProc, nullptr,
                nullptr);
    FrameNotify(Child(UI_STATE_CHILD_PREGAME), 14, c.pvp, c.pvp);
    FrameBroadcastMessage(UI_MSG_CHAR_CREATE_PREPARE, nullptr, nullptr);
    const u32 create = Child(UI_STATE_CHILD_CHAR_CREATE);
    ASSERT_TRUE(create) << c.answer;
    EXPECT_FALSE(Child(UI_STATE_CHILD_CREATE_WAIT));
    EXPECT_TRUE(FrameHasClass(create, &CharCreateProc));
    EXPECT_EQ(UiGetState(), UI_STATE_CHAR_CREATE);
    ASSERT_TRUE(CharCreateGetContext(create));
    EXPECT_EQ(CrContextIsPvp(CharCreateGetContext(create)), c.pvp != 0);
    EXPECT_EQ(CrContextGetPregameFrame(CharCreateGetContext(create)),
              Child(UI_STATE_CHILD_PREGAME));
    // A second announcement from the server changes nothing.
    FrameBroadcastMessage(UI_MSG_CHAR_CREATE_PREPARE, nullptr, nullptr);
    EXPECT_EQ(Child(UI_STATE_CHILD_CHAR_CREATE), create);
    switch (c.answer) {
      case CANCELLED:
        FrameNotify(create, CHAR_CREATE_NOTIFY_CANCELLED, 0, 0);
        EXPECT_EQ(UiStateGetFlags() & 1u, 0u);
        EXPECT_EQ(Child(UI_STATE_CHILD_CHAR_CREATE), create) << "until the connection ends";
        break;
      case LOGOUT:
        FrameNotify(create, CHAR_CREATE_NOTIFY_LOGOUT, 0, 0);
        EXPECT_FALSE(Child(UI_STATE_CHILD_CHAR_CREATE));
        EXPECT_TRUE(Child(UI_STATE_CHILD_PREGAME));
        EXPECT_EQ(UiStateGetFlags(), 0u);
        break;
      case PLAY: {
        CharCreatePlayRecord record = {};
        for (u32 i = 0; i < 16; ++i)
          record.id[i] = u8(0xA0 + i);
        std::memcpy(record.name, u"Wren Hale", 9 * sizeof(char16_t));
        record.startMap = 1;
        FrameNotify(create, CHAR_CREATE_NOTIFY_PLAY, 0, unsigned_ptr(&record));
        EXPECT_EQ(UiStateGetFlags() & 1u, 0u);
        u8 id[16] = {};
        MissionCliGetCharacterId(id);
        EXPECT_EQ(std::memcmp(id, record.id, 16), 0);
        EXPECT_EQ(std::u16string(MissionCliGetCharacterName()), u"Wren Hale");
        const UiTravelRequest& r = UiStateGetTravelRequest();
        EXPECT_EQ(r.kind, UI_TRAVEL_MISSION);
        EXPECT_EQ(r.mission, 1u) << "the start map";
        EXPECT_TRUE(Child(UI_STATE_CHILD_TRAVEL_WAIT));
        Result(0);
        break;
      }
    }
  }
}

// The party's travel question: travel repeats the kept request (with its
// network wait), declining tells the windows the travel is off.
TEST_F(UiStateTest, PartyTravelQuestion) {
  std::vector<u32> cancelled;
  const u32 listener = FrameCreate(parent, 0, 9, &TestProc, nullptr, nullptr);
  FrameRegisterMessage(listener, UI_MSG_TRAVEL_CANCELLED);
  Handlers()[UI_MSG_TRAVEL_CANCELLED] = [&](const FrameMsgHeader*, void*, void*) {
    cancelled.push_back(1);
    return std::optional<u32>(0);
  };
  UiTravelRequest r = UiTravelRequestDefault();
  r.kind = UI_TRAVEL_MISSION;
  r.mission = 12;
  UiStateRequestTravel(game, r, 0);
  Result(0);
  ASSERT_FALSE(Child(UI_STATE_CHILD_TRAVEL_WAIT));

  UiMsgPartyCode none = {0, nullptr};
  FrameBroadcastMessage(UI_MSG_PARTY_MESSAGE_BOX, &none, nullptr);
  EXPECT_FALSE(Child(UI_STATE_CHILD_PARTY_TRAVEL)) << "a question without a text";

  const std::u16string text = TextEncode(25);
  UiMsgPartyCode ask = {0, text.c_str()};
  FrameBroadcastMessage(UI_MSG_PARTY_MESSAGE_BOX, &ask, nullptr);
  ASSERT_TRUE(Child(UI_STATE_CHILD_PARTY_TRAVEL));
  {
    // The question shows the party's text.
    const u32 view = FrameGetChild(Child(UI_STATE_CHILD_PARTY_TRAVEL), DLG_MSG_CHILD_TEXT);
    TArray<char16_t> shown;
    FrameSendMessage(view, CTL_TEXTML_MSG_GET_CODED, nullptr, &shown);
    EXPECT_EQ(std::u16string(shown.Ptr(), shown.Count()).c_str(), text);
  }
  FrameNotify(Child(UI_STATE_CHILD_PARTY_TRAVEL), 11, 0, 0);
  EXPECT_TRUE(Child(UI_STATE_CHILD_TRAVEL_WAIT)) << "travel with the party";
  EXPECT_EQ(UiStateGetTravelRequest().mission, 12u);
  Result(0);

  FrameBroadcastMessage(UI_MSG_PARTY_MESSAGE_BOX, &ask, nullptr);
  FrameNotify(Child(UI_STATE_CHILD_PARTY_TRAVEL), 9, 0, 0);
  EXPECT_FALSE(Child(UI_STATE_CHILD_TRAVEL_WAIT));
  EXPECT_EQ(cancelled.size(), 1u);
  FrameDestroy(listener);
}

// Codes 5 and 187 offer to reconnect when the record kept from the last
// connection is the chosen character's; otherwise the record goes and the
// code is explained. The dialog's No drops the record and logs out.
TEST_F(UiStateTest, RefusedMapRequestOffersTheReconnectOfTheChosenCharacter) {
  const u8 chosen[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const u8 other[16] = {9};
  struct Case {
    u32 code;
    const u8* recordOf;
    bool offered;
  };
  const Case cases[] = {
      {5, chosen, true}, {187, chosen, true}, {5, other, false}, {42, chosen, false}};
  MissionCliSetCharacterId(chosen);
  for (const Case& c : cases) {
    FrameDestroyChildren(game);
    Bare(UI_STATE_CHILD_PREGAME);
    MissionReconnect& record = IMissionGetState()->reconnect;
    record = MissionReconnect();
    record.valid = true;
    std::memcpy(record.characterId, c.recordOf, 16);
    Result(c.code);
    const u32 dialog = Child(UI_STATE_CHILD_RECONNECT);
    EXPECT_EQ(dialog != 0, c.offered) << c.code;
    EXPECT_EQ(Child(UI_STATE_CHILD_MAP_ERROR) != 0, !c.offered) << c.code;
    EXPECT_EQ(IMissionGetState()->reconnect.valid, c.offered) << "the record kept only to offer it";
    if (!dialog)
      continue;
    EXPECT_TRUE(FrameHasClass(dialog, &UiReconnectProc));
    FrameNotify(dialog, 7, 0, 0);  // No
    EXPECT_FALSE(MissionCliReconnectRecordMatches(chosen));
    EXPECT_FALSE(Child(UI_STATE_CHILD_RECONNECT));
    EXPECT_TRUE(Child(UI_STATE_CHILD_PREGAME)) << "logged out to the pre-game screen";
  }
  IMissionGetState()->reconnect = MissionReconnect();
}

// The network client as the mission client calls it: game connections
// counted, nothing else done.
u32 s_gameConnects = 0;
const MissionNet& CountingNet() {
  static const MissionNet net{
      [](u32, u32, u32, s32, const char16_t*, const u8*, const u8*, u32) {},
      [] {},
      [](u32, u32, const SockAddr&, u32, u32, u32) { ++s_gameConnects; },
      [](bool) {},
      []() -> MsgConn* { return nullptr; },
      [](u16) -> u32 { return 0; },
  };
  return net;
}

// The reconnect offer right after a log-in whose character has a kept
// record: No forgets the record and leaves the selection usable; Yes goes
// back into the record's map (the loading screen comes), or says it cannot
// when the record went meanwhile.
TEST_F(UiStateTest, TheReconnectOfferAtLoginIsAnsweredBothWays) {
  struct Case {
    const char* what;
    u32 answer;
    bool recordStays;  // until the answer
    u32 connects;
    bool error;
    bool loading;  // else the selection stays
  };
  const Case cases[] = {
      {"no", 7, true, 0, false, false},
      {"yes", 6, true, 1, false, true},
      {"yes, the record gone", 6, false, 0, true, false},
  };
  const u8 character[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  UiContextCreate();
  GcApiSetHomeTerritoryForTests(2);
  IMissionSetNet(&CountingNet());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FrameDestroy(game);
    game = FrameCreate(parent, 0, 2, &UiStateFrameProc, nullptr, u"Game");
    MissionReconnect& record = IMissionGetState()->reconnect;
    record = MissionReconnect();
    record.valid = true;
    std::memcpy(record.characterId, character, 16);
    record.block[1] = 1;
    std::vector<u8> login(NET_LOGIN_EVENT_BYTES, 0);
    std::memcpy(login.data() + 236, character, 16);
    FrameNotify(Child(UI_STATE_CHILD_PREGAME), 11, 0, unsigned_ptr(login.data()));
    const u32 dialog = Child(UI_STATE_CHILD_RECONNECT_LOGIN);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(FrameHasClass(dialog, &UiReconnectProc));
    if (!c.recordStays)
      MissionCliDeleteReconnectRecord();
    s_gameConnects = 0;
    const u32 selection = UiGetState();
    FrameNotify(dialog, c.answer, 0, 0);
    EXPECT_FALSE(Child(UI_STATE_CHILD_RECONNECT_LOGIN)) << "the offer closes";
    EXPECT_EQ(s_gameConnects, c.connects);
    EXPECT_EQ(Child(UI_STATE_CHILD_GAME_ERROR) != 0, c.error);
    EXPECT_EQ(UiGetState(), c.loading ? UI_STATE_LOADING : selection);
    if (c.answer == 7) {
      EXPECT_FALSE(MissionCliReconnectRecordMatches(character)) << "no answers no";
    }
    MissionCliCloseMapRequest();
  }
  IMissionSetNet(nullptr);
  IMissionGetState()->reconnect = MissionReconnect();
  GcApiSetHomeTerritoryForTests(0);
  UiContextDestroy();
}

// A travel of kind 3 asks for nothing: no network wait is put up for an
// answer that never comes.
TEST_F(UiStateTest, ATravelOfNoKindWaitsForNothing) {
  UiTravelRequest r = UiTravelRequestDefault();
  r.kind = UI_TRAVEL_NONE;
  UiStateRequestTravel(game, r, 0);
  EXPECT_FALSE(Child(UI_STATE_CHILD_TRAVEL_WAIT));
  EXPECT_TRUE(FrameIsEnabled(Child(UI_STATE_CHILD_PREGAME)));
}

// The game view reads the preference store: it is set up before the frame
// system's context, as the client start-up does.
class UiStateGameViewTest : public UiStateTest {
 protected:
  void SetUp() override {
    IPref::ResetForTests();
    ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
    PrefInitialize();
    UiStateTest::SetUp();
  }
  void TearDown() override {
    UiStateTest::TearDown();
    IPref::ResetForTests();
    ParamReset();
  }
};

u32& LoadingCloses() {
  static u32 s_closes = 0;
  return s_closes;
}

u32 LoadingProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == 70)
    ++LoadingCloses();
  return FrameCallBaseProc(hdr, msg, param);
}

TEST_F(UiStateGameViewTest, TheAgentsReportingBringTheGameViewAndCloseTheLoadingScreen) {
  FrameDestroyChildren(game);
  LoadingCloses() = 0;
  FrameCreate(game, 0x80, UI_STATE_CHILD_LOADING, &LoadingProc, nullptr, nullptr);
  FrameBroadcastMessage(UI_MSG_AGENT_INIT_REPORTING, nullptr, nullptr);
  const u32 view = Child(UI_STATE_CHILD_GAME_VIEW);
  ASSERT_TRUE(view);
  EXPECT_TRUE(FrameHasClass(view, &GmViewProc));
  EXPECT_EQ(LoadingCloses(), 1u) << "the loading screen is told to close";
  EXPECT_EQ(UiGetState(), UI_STATE_GAME);
  // A second report keeps the view.
  FrameBroadcastMessage(UI_MSG_AGENT_INIT_REPORTING, nullptr, nullptr);
  EXPECT_EQ(Child(UI_STATE_CHILD_GAME_VIEW), view);
  // Leaving the map takes it away.
  u32 reason = 0;
  FrameBroadcastMessage(UI_MSG_GAME_DISCONNECTED, &reason, nullptr);
  EXPECT_FALSE(Child(UI_STATE_CHILD_GAME_VIEW));
  u32 size[2] = {1, 1};
  GmViewGetScreenSize(size);
  EXPECT_EQ(size[0], 0u);
  EXPECT_EQ(size[1], 0u);
}

// The mission client's map load: the map is built into the message's out
// word with the agent views on it, and the connect flags decide whether the
// game view closes the loading screen (bit 0: a cut-scene opens the map and
// closes it instead). The game view comes with the character client's
// controlled character (or an observer's agent view report). Leaving the
// map takes both away.
TEST_F(UiStateGameViewTest, TheMapLoadBuildsTheMapAndTheGameViewFollows) {
  struct Case {
    u32 connectFlags;
    u32 closes;
    u32 viewMsg;
  };
  for (const Case& c : {Case{0, 1, UI_MSG_PLAYER_AGENT_SET}, Case{1, 0, UI_MSG_PLAYER_AGENT_SET},
                        Case{0, 1, UI_MSG_AGENT_INIT_REPORTING}}) {
    SCOPED_TRACE(testing::Message() << c.connectFlags << " " << std::hex << c.viewMsg);
    FrameDestroyChildren(game);
    LoadingCloses() = 0;
    FrameCreate(game, 0x80, UI_STATE_CHILD_LOADING, &LoadingProc, nullptr, nullptr);
    // A spawn point far off the map is drawn from the map's edge.
    UiMsgMapLoad load = {u"(null)", 12, 0, 1e9f, -1e9f, 1.5f, c.connectFlags, 0};
    FrameBroadcastMessage(UI_MSG_MAP_LOAD, &load, nullptr);
    EXPECT_EQ(load.map, 1u) << "the mission client hears the map exists";
    ASSERT_TRUE(MapIsCreated());
    EXPECT_EQ(MapGetMissionId(), 12u);
    EXPECT_TRUE(AvIsStarted());
    EXPECT_EQ(UiGetState(), UI_STATE_LOADING) << "the loading screen stays up";
    // A map change without leaving: the new map and fresh agent views.
    float rect[4];
    MapGetRect(rect);
    load = {u"(null)", 13, 1, (rect[0] + rect[2]) * 0.5f, (rect[1] + rect[3]) * 0.5f, 0.0f,
            c.connectFlags, 0};
    FrameBroadcastMessage(UI_MSG_MAP_LOAD, &load, nullptr);
    EXPECT_EQ(load.map, 1u);
    EXPECT_EQ(MapGetMissionId(), 13u);
    EXPECT_TRUE(AvIsStarted());

    FrameBroadcastMessage(c.viewMsg, nullptr, nullptr);
    ASSERT_TRUE(Child(UI_STATE_CHILD_GAME_VIEW));
    EXPECT_EQ(LoadingCloses(), c.closes);
    EXPECT_EQ(UiGetState(), UI_STATE_GAME);
    // The opening cut-scene starts: the loading screen that stayed for it
    // is told to close; without the connect flag it was closed already.
    UiMsgValue scene = {1};
    FrameBroadcastMessage(UI_MSG_CINEMATIC, &scene, nullptr);
    EXPECT_EQ(LoadingCloses(), 1u) << "closed once the scene starts";

    u32 reason = 0;
    FrameBroadcastMessage(UI_MSG_GAME_DISCONNECTED, &reason, nullptr);
    EXPECT_FALSE(Child(UI_STATE_CHILD_GAME_VIEW));
    EXPECT_FALSE(MapIsCreated()) << "leaving the map destroys it";
    EXPECT_FALSE(AvIsStarted());
  }
}

// Play with a summary naming no map or a map past the maps: the travel
// goes to the default place; only a map past the maps is logged.
TEST_F(UiStateGameViewTest, PlayWithASummaryMapPastTheMapsTravelsToTheDefault) {
  struct Case {
    u32 map;
    u32 mission;
    u32 logLines;
  };
  const Case cases[] = {{12, 12, 0}, {UI_MISSIONS, 0, 0}, {UI_MISSIONS + 1, 0, 1},
                        {0xFFFFFFFF, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.map);
    UiChSummary summary;
    UiChSummaryInit(&summary);
    summary.mapId = c.map;
    std::vector<u8> bytes;
    UiChSummaryEncode(summary, &bytes);
    UiCharPlayRecord play = {};
    std::memcpy(play.name, u"Alba", 4 * sizeof(char16_t));
    ASSERT_LE(bytes.size(), sizeof(play.summary));
    play.summaryBytes = u32(bytes.size());
    std::memcpy(play.summary, bytes.data(), bytes.size());
    QvLogCapture log;
    FrameNotify(Child(UI_STATE_CHILD_PREGAME), 12, 0, unsigned_ptr(&play));
    std::vector<std::string> lines = log.Take();
    std::erase_if(lines, [](const std::string& line) { return line.rfind("Text: ", 0) == 0; });
    EXPECT_EQ(lines.size(), c.logLines);
    for (const std::string& line : lines)
      EXPECT_EQ(line.rfind("Entering the game: the character's summary names map", 0), 0u);
    const UiTravelRequest& r = UiStateGetTravelRequest();
    EXPECT_EQ(r.kind, UI_TRAVEL_MISSION);
    EXPECT_EQ(r.mission, c.mission);
    Result(0);
    EXPECT_FALSE(Child(UI_STATE_CHILD_TRAVEL_WAIT));
  }
}

// The server's rows in an order the state frame does not expect: the
// controlled character after an agent marker's report made the game view,
// the controlled character twice, a report with no loading screen. Each is
// logged; the one game view stays.
TEST_F(UiStateGameViewTest, GameViewRowsOutOfOrderAreLoggedAndKeepTheView) {
  struct Case {
    const char* what;
    u32 first, second;  // second 0: none
    bool loading;
    u32 closes;
    const char* logged;
  };
  static constexpr const char* VIEW_EXISTS =
      "The game view exists already: the controlled character came after it";
  const Case cases[] = {
      {"the controlled character after a marker's report", UI_MSG_AGENT_INIT_REPORTING,
       UI_MSG_PLAYER_AGENT_SET, true, 1, VIEW_EXISTS},
      {"the controlled character twice", UI_MSG_PLAYER_AGENT_SET, UI_MSG_PLAYER_AGENT_SET, true,
       1, VIEW_EXISTS},
      {"a report with no loading screen", UI_MSG_AGENT_INIT_REPORTING, 0, false, 0,
       "UI_MSG_AGENT_INIT_REPORTING was received while there was no load screen. (s_flags = 0) "
       "(s_missionConnectFlags = 0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FrameDestroyChildren(game);
    LoadingCloses() = 0;
    if (c.loading)
      FrameCreate(game, 0x80, UI_STATE_CHILD_LOADING, &LoadingProc, nullptr, nullptr);
    QvLogCapture log;
    FrameBroadcastMessage(c.first, nullptr, nullptr);
    const u32 view = Child(UI_STATE_CHILD_GAME_VIEW);
    ASSERT_TRUE(view);
    if (c.second)
      FrameBroadcastMessage(c.second, nullptr, nullptr);
    std::vector<std::string> lines = log.Take();
    // The fixture's string files lack the game view's texts.
    std::erase_if(lines, [](const std::string& line) { return line.rfind("Text: ", 0) == 0; });
    EXPECT_EQ(lines, std::vector<std::string>{c.logged});
    EXPECT_EQ(Child(UI_STATE_CHILD_GAME_VIEW), view);
    EXPECT_EQ(LoadingCloses(), c.closes);
    u32 reason = 0;
    FrameBroadcastMessage(UI_MSG_GAME_DISCONNECTED, &reason, nullptr);
  }
}

TEST_F(UiStateGameViewTest, AMapLoadWithoutAFileNameMakesNoMap) {
  UiMsgMapLoad load = {nullptr, 12, 0, 0.0f, 0.0f, 0.0f, 0, 7};
  FrameBroadcastMessage(UI_MSG_MAP_LOAD, &load, nullptr);
  EXPECT_EQ(load.map, 0u) << "the mission client does not report ready";
  EXPECT_FALSE(MapIsCreated());
  EXPECT_FALSE(AvIsStarted());
}

}  // namespace

}  // namespace uigame_test
