// The cut-scene client: scripts written by the QCS1 writer read back, damaged
// ones refused; the camera along its keys; events each once, in order; the
// scene's one end on every path.
#include <gtest/gtest.h>

#include <cmath>

#include "game/agent/agentint.h"
#include "game/cinematic/cinecli.h"
#include "game/cinematic/cinescript.h"
#include "game/cinematic/gametest_util.h"
#include "game/uimsg/uimsg.h"
#include "net/gamemsg/agentmsg.h"
#include "net/gamemsg/cinemsg.h"
#include "tools/constwrite/cinewrite.h"
#include "tools/testing/qvlog.h"

namespace {

using namespace GameTest;

constexpr u32 kScriptId = 36865;

// Keys at 0 (cut), 1000 and 3000 (smooth), events at 500, 600, 700 and
// 2500; 4000 ms long.
CineWriteScript Script() {
  std::string error;
  CineWriteScript s;
  const bool ok = CineWriteParse(
      "duration 4000\n"
      "key 0    0 0 0      10 0 0   1.0\n"
      "key 1000 100 0 0    10 0 0   1.0\n"
      "key 3000 100 200 0  10 20 0  0.5 smooth\n"
      "event 500 bars 1\n"
      "event 600 subtitle 2427 2500\n"
      "event 700 fadein 1500\n"
      "event 2500 sequence 7 12\n",
      "test.txt", &s, &error);
  EXPECT_TRUE(ok) << error;
  return s;
}

TEST(CineScript, WrittenScriptReadsBack) {
  const CineWriteScript s = Script();
  const std::vector<u8> bytes = CineWriteBytes(s);
  EXPECT_EQ(bytes.size(), 20u + 3 * 36 + 4 * 24);
  CineScript script;
  const char* reason = nullptr;
  ASSERT_TRUE(CineScriptRead(bytes.data(), u32(bytes.size()), &script, &reason)) << reason;
  EXPECT_EQ(script.duration, 4000u);
  ASSERT_EQ(script.keys.size(), 3u);
  EXPECT_EQ(script.keys[2].time, 3000u);
  EXPECT_EQ(script.keys[2].eye[1], 200.0f);
  EXPECT_EQ(script.keys[2].fov, 0.5f);
  EXPECT_EQ(script.keys[2].flags, CINE_KEY_SMOOTH);
  EXPECT_EQ(script.keys[1].flags, 0u);
  ASSERT_EQ(script.events.size(), 4u);
  EXPECT_EQ(script.events[1].type, u32(CINE_EVENT_SUBTITLE));
  EXPECT_EQ(script.events[1].p[0], 2427u);
  EXPECT_EQ(script.events[3].type, u32(CINE_EVENT_SEQUENCE));
  EXPECT_EQ(script.events[3].p[1], 12u);
  // Two builds, the same bytes.
  EXPECT_EQ(CineWriteBytes(Script()), bytes);
}

TEST(CineScript, DamagedScriptsAreRefused) {
  using ScriptFault = void (*)(CineWriteScript*);
  using ByteFault = void (*)(std::vector<u8>*);
  struct Case {
    const char* what;
    ScriptFault script;
    ByteFault bytes;
  };
  const Case cases[] = {
      {"magic", [](CineWriteScript* s) { s->magic = 0x31544351; }, nullptr},
      {"version", [](CineWriteScript* s) { s->version = 2; }, nullptr},
      {"no key", [](CineWriteScript* s) { s->keys.clear(); }, nullptr},
      {"key times not ascending", [](CineWriteScript* s) { s->keys[2].time = 1000; }, nullptr},
      {"fov 0", [](CineWriteScript* s) { s->keys[1].fov = 0.0f; }, nullptr},
      {"fov not finite", [](CineWriteScript* s) { s->keys[1].fov = NAN; }, nullptr},
      {"eye not finite", [](CineWriteScript* s) { s->keys[0].eye[2] = INFINITY; }, nullptr},
      {"key past the end", [](CineWriteScript* s) { s->duration = 2999; }, nullptr},
      {"event times descending", [](CineWriteScript* s) { s->events[2].time = 100; }, nullptr},
      {"unknown event", [](CineWriteScript* s) { s->events[0].type = 7; }, nullptr},
      {"event word not 0", [](CineWriteScript* s) { s->events[0].zero = 1; }, nullptr},
      {"one byte short", nullptr, [](std::vector<u8>* b) { b->pop_back(); }},
      {"one byte more", nullptr, [](std::vector<u8>* b) { b->push_back(0); }},
      {"counts beyond the bytes", nullptr,
       [](std::vector<u8>* b) {
         (*b)[12] = 0xFF;
         (*b)[15] = 0x7F;
       }},
      {"header cut", nullptr, [](std::vector<u8>* b) { b->resize(19); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CineWriteScript s = Script();
    if (c.script)
      c.script(&s);
    std::vector<u8> bytes = CineWriteBytes(s);
    if (c.bytes)
      c.bytes(&bytes);
    CineScript script;
    const char* reason = nullptr;
    EXPECT_FALSE(CineScriptRead(bytes.data(), u32(bytes.size()), &script, &reason));
    EXPECT_NE(reason, nullptr);
  }
}

TEST(CineScript, SourceFaultsNameTheLine) {
  struct Case {
    const char* source;
    const char* error;
  };
  const Case cases[] = {
      {"key 0 0 0 0 1 0 0 1\n", "s.txt:0: no duration"},
      {"duration 100\n", "s.txt:0: no key"},
      {"duration 100\nkey 0 0 0 0 1 0 0 0\n", "s.txt:2: a field of view of 0"},
      {"duration 100\nkey 50 0 0 0 1 0 0 1\nkey 50 0 0 0 1 0 0 1\n", "s.txt:3: key times must ascend"},
      {"duration 100\nkey 0 0 0 0 1 0 0 1 fast\n", "s.txt:2: unknown key option 'fast'"},
      {"duration 100\nkey 0 0 0 0 1 0 0 1\nevent 5 sparkle 1\n", "s.txt:3: unknown event 'sparkle'"},
      {"duration 100\nkey 0 0 0 0 1 0 0 1\nevent 5 bars\n", "s.txt:3: event 'bars' takes 1 numbers"},
      {"duration 100\nkey 0 0 0 0 1 0 0 1\nevent 500 bars 1\n",
       "s.txt:0: a key or event lies past the duration"},
      {"duration x\n", "s.txt:1: expected 'duration <number>'"},
      {"camera 1\n", "s.txt:1: unknown statement 'camera'"},
  };
  for (const Case& c : cases) {
    CineWriteScript s;
    std::string error;
    EXPECT_FALSE(CineWriteParse(c.source, "s.txt", &s, &error)) << c.source;
    EXPECT_EQ(error, c.error) << c.source;
  }
}

class CineClientTest : public GameClientTest {
 public:
  std::map<u32, UiMsgShape> Shapes() override {
    return {
        {UI_MSG_CINEMATIC, {sizeof(UiMsgValue), -1}},
        {UI_MSG_CINE_ENDED, {0, -1}},
        {UI_MSG_CINE_SKIP_DISABLED, {0, -1}},
        {UI_MSG_CINE_SKIP_COUNT, {sizeof(UiMsgAgentWord), -1}},
        {UI_MSG_CINE_SUBTITLE, {sizeof(UiMsgCineSubtitle), -1}},
        {UI_MSG_CINE_TITLE, {sizeof(UiMsgCineTitle), -1}},
        {UI_MSG_CINE_BARS, {sizeof(UiMsgValue), -1}},
        {UI_MSG_CINE_FADE_IN, {sizeof(UiMsgCineFadeIn), -1}},
        {UI_MSG_CINE_FADE_OUT, {sizeof(UiMsgCineFadeOut), -1}},
    };
  }
  void SetUp() override {
    GameClientTest::SetUp();
    OpenArchive();
  }
  // The server starts the scene of `bytes` at agent time `start`.
  void Start(const std::vector<u8>& bytes, u32 start = 0, u32 flags = 1) {
    PutFile(kScriptId, bytes);
    ASSERT_EQ(Send(CineMsgStart{CINEMSG_START, kScriptId, flags, start}), 1);
  }
  CineCamera At(u32 ms) {
    AgentUpdate(ms - AgentGetTime());
    CineCamera c{};
    CinematicCliUpdateCamera(&c);
    return c;
  }
};

TEST_F(CineClientTest, CameraFollowsItsKeys) {
  Start(CineWriteBytes(Script()));
  EXPECT_TRUE(CinematicCliIsRunning());
  EXPECT_EQ(AvCalls(), std::vector<std::string>{"AvCinematicBegin()"});
  struct Case {
    u32 ms;
    float eye[3];
    float look[3];
    float fov;
    u32 flags;
  };
  const Case cases[] = {
      {0, {0, 0, 0}, {10, 0, 0}, 1.0f, 0},                    // at a key
      {999, {0, 0, 0}, {10, 0, 0}, 1.0f, 0},                  // a cut: the key holds
      {1000, {100, 0, 0}, {10, 0, 0}, 1.0f, CINE_CAMERA_SMOOTH},  // the next key, at once
      {2000, {100, 100, 0}, {10, 10, 0}, 0.75f, CINE_CAMERA_SMOOTH},  // half way, linear
      {3000, {100, 200, 0}, {10, 20, 0}, 0.5f, 0},            // the last key
      {3999, {100, 200, 0}, {10, 20, 0}, 0.5f, 0},
      {4000, {100, 200, 0}, {10, 20, 0}, 0.5f, CINE_CAMERA_ENDED},  // the end
      {5000, {100, 200, 0}, {10, 20, 0}, 0.5f, CINE_CAMERA_ENDED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ms);
    const CineCamera cam = At(c.ms);
    for (u32 i = 0; i < 3; ++i) {
      EXPECT_FLOAT_EQ(cam.eye[i], c.eye[i]);
      EXPECT_FLOAT_EQ(cam.look[i], c.look[i]);
    }
    EXPECT_FLOAT_EQ(cam.fov, c.fov);
    EXPECT_EQ(cam.flags, c.flags);
  }
  EXPECT_FALSE(CinematicCliIsRunning());
}

TEST_F(CineClientTest, EventsPassedInOneFrameFireOnceEachInOrder) {
  Start(CineWriteBytes(Script()), 100);
  UiMsgs();
  AvCalls();
  At(100 + 800);  // 500, 600 and 700 passed in one frame
  const std::vector<UiMsg> msgs = UiMsgs();
  ASSERT_EQ(msgs.size(), 3u);
  EXPECT_EQ(msgs[0].id, UI_MSG_CINE_BARS);
  EXPECT_EQ(msgs[0].As<UiMsgValue>().value, 1u);
  EXPECT_EQ(msgs[1].id, UI_MSG_CINE_SUBTITLE);
  EXPECT_EQ(msgs[1].As<UiMsgCineSubtitle>().text, 2427u);
  EXPECT_EQ(msgs[1].As<UiMsgCineSubtitle>().ms, 2500u);
  EXPECT_EQ(msgs[2].id, UI_MSG_CINE_FADE_IN);
  EXPECT_FLOAT_EQ(msgs[2].As<UiMsgCineFadeIn>().seconds, 1.5f);
  At(100 + 900);
  EXPECT_TRUE(UiMsgs().empty());
  // The sequence event reaches only an agent that exists; agent 7 does not.
  At(100 + 2600);
  EXPECT_TRUE(UiMsgs().empty());
  EXPECT_TRUE(AvCalls().empty());
}

// The server gives the start on its agent clock: the scene runs on ours.
TEST_F(CineClientTest, StartOnTheServersClock) {
  AgentUpdate(1000 - AgentGetTime());
  ASSERT_EQ(Send(AgentMsgClock{AGENT_CLOCK, 51000}), 1);  // the server is 50 000 ahead
  Start(CineWriteBytes(Script()), 51000 + 100);
  UiMsgs();
  At(1000 + 100 + 499);
  EXPECT_TRUE(UiMsgs().empty());
  At(1000 + 100 + 500);
  EXPECT_EQ(UiIds(), std::vector<u32>{UI_MSG_CINE_BARS});
  EXPECT_TRUE(CinematicCliIsRunning());
  At(1000 + 100 + 4000);
  EXPECT_FALSE(CinematicCliIsRunning());
}

TEST_F(CineClientTest, DamagedScriptEndsTheSceneAtOnceWithOneLogLine) {
  for (const char* what : {"unsorted", "fov 0", "missing", "file 0"}) {
    SCOPED_TRACE(what);
    CineWriteScript s = Script();
    if (std::string(what) == "unsorted")
      s.keys[1].time = 0;
    else
      s.keys[0].fov = 0.0f;
    QvLogCapture log;
    if (std::string(what) == "missing" || std::string(what) == "file 0") {
      const u32 file = std::string(what) == "missing" ? kScriptId + 1 : 0;
      ASSERT_EQ(Send(CineMsgStart{CINEMSG_START, file, 1, 0}), 1);
    } else {
      Start(CineWriteBytes(s));
    }
    EXPECT_EQ(log.Take().size(), 1u);
    EXPECT_FALSE(CinematicCliIsRunning());
    EXPECT_EQ(UiIds(), (std::vector<u32>{UI_MSG_CINEMATIC, UI_MSG_CINE_ENDED}));
    EXPECT_EQ(AvCalls(), (std::vector<std::string>{"AvCinematicBegin()", "AvCinematicEnd()"}));
    CineCamera cam{};
    CinematicCliUpdateCamera(&cam);
    EXPECT_EQ(cam.flags, CINE_CAMERA_ENDED);
  }
}

TEST_F(CineClientTest, EveryPathEndsTheSceneOnce) {
  struct Case {
    const char* what;
    void (*end)(CineClientTest* t);
  };
  const Case cases[] = {
      {"script end, then the server's end",
       [](CineClientTest* t) {
         t->At(4000);
         ASSERT_EQ(t->Send(GameMsgEmpty{CINEMSG_END}), 1);
       }},
      {"the server's end twice",
       [](CineClientTest* t) {
         ASSERT_EQ(t->Send(GameMsgEmpty{CINEMSG_END}), 1);
         ASSERT_EQ(t->Send(GameMsgEmpty{CINEMSG_END}), 1);
         t->At(4000);
       }},
      {"a reset", [](CineClientTest*) { CinematicCliReset(); }},
      {"a new scene starts",
       [](CineClientTest* t) {
         t->Start(CineWriteBytes(Script()));
         UiMsgs();
         AvCalls();
         t->At(5000);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AgentUpdate(0 - AgentGetTime());
    Start(CineWriteBytes(Script()), 0, 1 | 2);
    EXPECT_EQ(UiIds(), (std::vector<u32>{UI_MSG_CINEMATIC, UI_MSG_CINE_SKIP_DISABLED}));
    AvCalls();
    c.end(this);
    std::vector<u32> ids;
    for (const UiMsg& m : UiMsgs())
      if (m.id == UI_MSG_CINE_ENDED || m.id == UI_MSG_CINEMATIC)
        ids.push_back(m.id);
    EXPECT_EQ(ids, std::vector<u32>{UI_MSG_CINE_ENDED});
    EXPECT_EQ(AvCalls(), std::vector<std::string>{"AvCinematicEnd()"});
    EXPECT_FALSE(CinematicCliIsRunning());
  }
}

TEST_F(CineClientTest, SkipCountsReachTheInterface) {
  ASSERT_EQ(Send(CineMsgSkips{CINEMSG_SKIPS, 1, 2}), 1);
  const std::vector<UiMsg> msgs = UiMsgs();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].id, UI_MSG_CINE_SKIP_COUNT);
  EXPECT_EQ(msgs[0].As<UiMsgAgentWord>().agent, 1u);
  EXPECT_EQ(msgs[0].As<UiMsgAgentWord>().value, 2u);
}

}  // namespace
