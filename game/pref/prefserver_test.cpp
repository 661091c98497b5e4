// The blobs' round trips through the real qvserver on loopback: the store
// writes the account blob 3 s after the changes, the login service keeps
// it, and the next login brings it back into a fresh store; with a
// character in play the store writes the character blob 3 s after a change
// (character message 67), the game service keeps it, and the character's
// next entry brings it back (receive 67) for PrefLoadCharacter.
#include <cstring>
#include <vector>

#include "game/agent/agent.h"
#include "engine/frame/frame.h"
#include "game/chat/chatlog.h"
#include "game/char/charcli.h"
#include "game/cinematic/cinecli.h"
#include "game/gadget/gadgetcli.h"
#include "game/mission/missioncli.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "game/uimsg/uimsg.h"
#include "net/cli/netcli_eventtest.h"
#include "net/cli/netcli_testutil.h"

namespace prefserver_test {

namespace {

constexpr u32 FLAG_ACCT = 0, VALUE_VOTE = 29, KEY = 5, BINDING = 130;

class PrefServerTest : public NetCliEventTest {
 protected:
  void SetUp() override {
    NetCliEventTest::SetUp();
    IPref::ResetForTests();
  }
  void TearDown() override {
    if (m_context)
      Within([] { FrameShutdown(); });
    IPref::ResetForTests();
    NetCliEventTest::TearDown();
  }

  s32 Login(const std::string& email, const std::string& password) {
    const std::u16string e(email.begin(), email.end()), p(password.begin(), password.end());
    return LoginError(e.c_str(), p.c_str());
  }

  // What the client does after each login: a fresh account location, then
  // the server's account data.
  void LoadAccount() {
    Within([] {
      PrefResetDirty();
      std::vector<u8> data;
      NetCliGetAccountData(&data);
      PrefLoadAccount(u32(data.size()), data.empty() ? nullptr : data.data());
    });
  }

  // Simulated time in steps of 100 ms; the network's messages go out.
  void Run(u32 ms) {
    for (u32 done = 0; done < ms; done += 100) {
      Within([] { NetCliSetMsgQueueFlushMs(0); });
      FakeClock::Advance(100);
      Step(m_context);
    }
  }
};

TEST_F(PrefServerTest, TheAccountBlobIsUploadedOnceAndComesBackAtTheNextLogin) {
  CQvServerProcess server;
  ASSERT_TRUE(server.Start());
  ASSERT_FALSE(server.DemoPassword().empty()) << "no demo account on an empty store";
  StartClient(u"127.0.0.1");
  ASSERT_NE(Await(NET_EVENT_SERVER_HELLO), nullptr);
  ASSERT_EQ(Login(server.DemoEmail(), server.DemoPassword()), 0);
  Within([] {
    FrameInitialize(1024, 768);
    ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
    PrefInitialize();
  });
  LoadAccount();

  const size_t before = Count(NET_EVENT_ACCOUNT_DATA);
  Within([] {
    PrefSetFlag(FLAG_ACCT, 1);
    PrefSetValue(VALUE_VOTE, 12345);
    std::vector<u32> keys(PrefGetKeys(), PrefGetKeys() + KEYS);
    keys[KEY] = BINDING;
    PrefSetKeys(KEYS, keys.data());
  });
  Run(2900);
  EXPECT_EQ(Count(NET_EVENT_ACCOUNT_DATA), before) << "nothing before 3 s";
  Run(100);
  const NetPosted* uploaded = Await(NET_EVENT_ACCOUNT_DATA);
  ASSERT_NE(uploaded, nullptr);
  EXPECT_EQ(uploaded->Error(), 0);
  Run(40000);
  // A later request's answer comes after any other upload's would.
  Within([] { NetCliQueryDistrictCounts(11, 7, 1); });
  ASSERT_NE(Await(NET_EVENT_DISTRICT_COUNTS), nullptr);
  EXPECT_EQ(Count(NET_EVENT_ACCOUNT_DATA), before + 1) << "exactly one upload";

  // A fresh store, a new login: the three changes and the key remap return.
  Within([] {
    NetCliLogout();
    IPref::ResetForTests();
    PrefInitialize();
    EXPECT_EQ(PrefGetFlag(FLAG_ACCT), 0u);
  });
  ASSERT_EQ(Login(server.DemoEmail(), server.DemoPassword()), 0);
  LoadAccount();
  Within([] {
    EXPECT_EQ(PrefGetFlag(FLAG_ACCT), 1u);
    EXPECT_EQ(PrefGetValue(VALUE_VOTE), 12345u);
    EXPECT_EQ(PrefGetKeys()[KEY], BINDING);
    u32 remap[KEYS];
    FrameGetKeyRemap(KEYS, remap);
    EXPECT_EQ(remap[KEY], BINDING);
  });
}

// ---- the character blob ----

constexpr u32 FLAG_CHAR = 48;  // a character-location flag, 1 by default

u32 s_agentSets = 0;
u32 s_charUploads = 0;

u32 IMapFrame(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case UI_MSG_MAP_LOAD: {
      // The map is made, as the interface would.
      UiMsgMapLoad load;
      std::memcpy(&load, msg, sizeof(load));
      load.map = 1;
      std::memcpy(msg, &load, sizeof(load));
      return 0;
    }
    case UI_MSG_PLAYER_AGENT_SET:
      ++s_agentSets;
      return 0;
    default:
      return FrameCallBaseProc(hdr, msg, param);
  }
}

// Counts the character blobs the store writes and hands every blob on to
// the client that sends it, as the store itself does.
bool ICountingSink(u32 location, u32 bytes, const void* data) {
  if (location == PREF_LOCATION_ACCT)
    return NetCliUploadAccountData(bytes, data);
  ++s_charUploads;
  CharCliUploadCharPrefs(bytes, data);
  return true;
}

class PrefCharacterServerTest : public PrefServerTest {
 protected:
  void SetUp() override {
    PrefServerTest::SetUp();
    GcPortalSetMissingForTests(false);
    NetUseMemoryNetwork(false);
    s_agentSets = 0;
    s_charUploads = 0;
  }
  void TearDown() override {
    if (m_context)
      Within([] {
        MissionCliUnregisterEvents();
        MissionCliShutdownMapClients();
        ChatShutdown();
        MissionCliShutdown();
        GadgetCliShutdown();
        CinematicCliShutdown();
        CharCliShutdown();
        AgentShutdown();
      });
    PrefServerTest::TearDown();
  }

  // Asks for the outpost's map and waits for the character's agent.
  bool EnterMap() {
    const u32 before = s_agentSets;
    Within([&] {
      MissionCliSetCharacterId(m_character);
      MissionCliSetCharacterName(u"Ayla Storm");
      MissionCliRedirectMission(1, 0, -3, 0, -1);
    });
    return PumpUntil([&] { return s_agentSets > before; });
  }

  u8 m_character[16] = {};
};

TEST_F(PrefCharacterServerTest, TheCharacterBlobIsUploadedOnceAndComesBackOnTheNextEntry) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\n");
  ASSERT_TRUE(server.AddAccount("ayla@example.org", "correct horse battery"));
  ASSERT_TRUE(server.Start());
  StartClient(u"127.0.0.1");
  Within([] {
    FrameInitialize(1024, 768);
    const u32 frame = FrameCreate(0, 0, 0, &IMapFrame, nullptr, nullptr);
    FrameRegisterMessage(frame, UI_MSG_MAP_LOAD);
    FrameRegisterMessage(frame, UI_MSG_PLAYER_AGENT_SET);
    AgentInitialize();
    CharCliInitialize();
    CinematicCliInitialize();
    GadgetCliInitialize();
    MissionCliInitialize();
    MissionCliRegisterEvents();
    // The game service sends the item, account and social rows at entry too.
    ChatInitialize();
    MissionCliInitializeMapClients();
    ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
    PrefInitialize();
    IPref::SetUploadSinkForTests(&ICountingSink);
  });
  ASSERT_NE(Await(NET_EVENT_SERVER_HELLO), nullptr);
  ASSERT_EQ(Login("ayla@example.org", "correct horse battery"), 0);
  LoadAccount();
  ASSERT_NO_FATAL_FAILURE(CreateCharacter(u"Ayla Storm", {1, 2, 3}));
  ASSERT_NO_FATAL_FAILURE(PlayCharacter(u"Ayla Storm", m_character));
  ASSERT_TRUE(EnterMap()) << server.Log();
  Within([] {
    u32 bytes = 0;
    EXPECT_EQ(CharCliGetCharPrefs(&bytes), nullptr) << "nothing stored for a new character";
  });

  // One change of the character location: one message 67, 3 s later.
  Within([] { PrefSetFlag(FLAG_CHAR, 0); });
  Run(2900);
  EXPECT_EQ(s_charUploads, 0u) << "nothing before 3 s";
  Run(100);
  EXPECT_EQ(s_charUploads, 1u);
  Run(40000);
  EXPECT_EQ(s_charUploads, 1u) << "exactly one upload";

  // The next entry, from a fresh store: the blob comes back before control.
  Within([] { MissionCliLeaveMap(); });
  ASSERT_NE(Await(NET_EVENT_GAME_CLOSED), nullptr);
  Within([] {
    u32 bytes = 0;
    EXPECT_EQ(CharCliGetCharPrefs(&bytes), nullptr) << "leaving the map forgets it";
    IPref::ResetForTests();
    PrefInitialize();
    EXPECT_EQ(PrefGetFlag(FLAG_CHAR), 1u);
  });
  ASSERT_TRUE(EnterMap()) << server.Log();
  Within([] {
    u32 bytes = 0;
    const u8* blob = CharCliGetCharPrefs(&bytes);
    ASSERT_NE(blob, nullptr) << "no receive 67 in the spawn";
    EXPECT_GE(bytes, 2u);
    PrefLoadCharacter(bytes, blob);
    EXPECT_EQ(PrefGetFlag(FLAG_CHAR), 0u);
  });
}

}  // namespace

}  // namespace prefserver_test
