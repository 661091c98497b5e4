// Test support for the mission, cut-scene and gadget clients: the game
// modules over a real channel-0 connection (GameMsgTest::Link: a client
// MsgConn with the rows the client registers, wired to an in-memory server
// peer), a frame that
// records the UI messages a test names (with the coded or literal text a
// payload points at, copied while it is valid), a recording agent view, and
// a data archive of the test's own for script files.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/propctx.h"
#include "game/agent/agent.h"
#include "game/agent/agentint.h"
#include "engine/frame/frame.h"
#include "engine/text/text.h"
#include "game/char/avdriver.h"
#include "game/const/const.h"
#include "game/char/charcli.h"
#include "game/char/uimsgtest_util.h"
#include "game/cinematic/cinecli.h"
#include "game/gadget/gadgetcli.h"
#include "net/cli/gcauthmsg.h"
#include "net/gamemsg/gamemsg.h"
#include "net/gamemsg/gamemsgtest_util.h"
#include "net/msg/msgconn.h"
#include "net/msg/msgutil.h"
#include "net/msg/peer/msgpeer.h"

namespace GameTest {

// ---- the recording agent view ----

inline std::vector<std::string> s_avCalls;

inline std::string Call(const char* name, std::initializer_list<u32> args) {
  std::string line = std::string(name) + "(";
  bool first = true;
  for (u32 a : args) {
    line += (first ? "" : ", ") + std::to_string(a);
    first = false;
  }
  return line + ")";
}

#define GAMETEST_REC(name) [](auto... a) { s_avCalls.push_back(Call(#name, {u32(a)...})); }

inline const AvDriver& RecordingDriver() {
  static const AvDriver driver = [] {
    AvDriver d{};
    d.AvCharCreate = GAMETEST_REC(AvCharCreate);
    d.AvCharCreateEx = GAMETEST_REC(AvCharCreateEx);
    d.AvCharDestroy = GAMETEST_REC(AvCharDestroy);
    d.AvSetControlledAgent = GAMETEST_REC(AvSetControlledAgent);
    d.AvGadgetCreate = GAMETEST_REC(AvGadgetCreate);
    d.AvGadgetDestroy = GAMETEST_REC(AvGadgetDestroy);
    d.AvGadgetSetState = GAMETEST_REC(AvGadgetSetState);
    d.AvGadgetSetAnimation = GAMETEST_REC(AvGadgetSetAnimation);
    d.AvCinematicBegin = GAMETEST_REC(AvCinematicBegin);
    d.AvCinematicEnd = GAMETEST_REC(AvCinematicEnd);
    d.AvCharPlaySequence = GAMETEST_REC(AvCharPlaySequence);
    return d;
  }();
  return driver;
}
#undef GAMETEST_REC

inline std::vector<std::string> AvCalls() {
  std::vector<std::string> calls;
  calls.swap(s_avCalls);
  return calls;
}

// ---- the recording frame ----

struct UiMsg {
  u32 id;
  std::vector<u8> payload;
  std::u16string text;  // the text the payload points at, when it has one
  template <typename T>
  T As() const {
    T value{};
    EXPECT_EQ(payload.size(), sizeof(T)) << "UI message 0x" << std::hex << id;
    std::memcpy(&value, payload.data(), std::min(payload.size(), sizeof(T)));
    return value;
  }
};

// What the frame records of a message: its payload size and where in the
// payload a text pointer lies (-1: none).
struct UiMsgShape {
  size_t bytes;
  int textOffset;
};

inline std::map<u32, UiMsgShape> s_shapes;
inline std::vector<UiMsg> s_uiMsgs;
// Set by a test: what the handler of the map-load message answers.
inline bool s_makeMap = true;

inline u32 RecordingFrameProc(const FrameMsgHeader* hdr, void* msg, void* param);

inline std::vector<UiMsg> UiMsgs() { return UiMsgTest::TakeUiMsgs(s_uiMsgs); }
inline std::vector<u32> UiIds() { return UiMsgTest::TakeUiIds(s_uiMsgs); }

using UiMsgTest::Literal;
using UiMsgTest::Put;

// ---- the connection ----

// A message the client sent, as the server decoded it (its struct image).
using Sent = GameMsgTest::SentImage;

class GameClientTest : public ::testing::Test {
 public:
  // The rows and definitions of the modules under test, after the game
  // connection's and the agents'.
  virtual void InitModules() {
    CharCliInitialize();
    CinematicCliInitialize();
    GadgetCliInitialize();
  }
  virtual void ShutdownModules() {
    GadgetCliShutdown();
    CinematicCliShutdown();
    CharCliShutdown();
  }
  // The UI messages the test records.
  virtual std::map<u32, UiMsgShape> Shapes() = 0;

  void SetUp() override {
    m_context = PropContextCreate(PROP_FLAG_INTERACTIVE);
    PropContextSet(m_context);
    IAgentWorldReset();
    FrameInitialize(1024, 768);
    m_frame = FrameCreate(0, 0, 0, &RecordingFrameProc, nullptr, nullptr);
    s_shapes = Shapes();
    for (const auto& [id, shape] : s_shapes)
      FrameRegisterMessage(m_frame, id);
    s_uiMsgs.clear();
    s_avCalls.clear();
    s_makeMap = true;

    GameMsgTest::RegisterGameConnRows();
    AgentInitialize();
    InitModules();
    CharCliSetAvDriver(&RecordingDriver());

    m_link.Open();
    m_conn = m_link.Conn();
  }
  void TearDown() override {
    CharCliSetAvDriver(nullptr);
    AgentDestroyAll(0);
    ShutdownModules();
    AgentShutdown();
    m_link.Close();
    m_conn = nullptr;
    MsgChannelUnregister(GAMEMSG_CHANNEL, 0);
    FrameShutdown();
    IAgentWorldReset();
    PropContextSet(nullptr);
    PropContextDestroy(m_context);
    CloseArchive();
  }

  // The server sends a row; the client receives it. 1 while the
  // connection stays up.
  template <typename T>
  int Send(const T& msg) {
    return m_link.Send(msg);
  }

  // What the client sent since the last look.
  std::vector<Sent> Received() { return m_link.Images(); }

  // A data archive of the test's own as the default archive, for files the
  // client opens by id.
  void OpenArchive() {
    char dir[] = "/tmp/gametestXXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    m_dir = dir;
    const std::string path = m_dir + "/Qv.dat";
    const std::u16string wide(path.begin(), path.end());
    m_archive = FileOpenArchive(wide.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, nullptr);
    ASSERT_NE(m_archive, nullptr);
    FileSetDefaultArchive(m_archive);
  }
  void PutFile(u32 fileId, const std::vector<u8>& bytes) {
    HFile file = FileOpenId(fileId, FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(FileWrite(file, bytes.data(), u32(bytes.size())));
    HandleClose(file);
  }
  void CloseArchive() {
    if (m_archive) {
      HandleClose(m_archive);
      m_archive = nullptr;
    }
    if (!m_dir.empty())
      std::filesystem::remove_all(m_dir);
    m_dir.clear();
  }

  PropContext* m_context = nullptr;
  GameMsgTest::Link m_link{
      {AgentMsgRows(), CharMsgRows(), MissionMsgRows(), CineMsgRows()}};
  MsgConn* m_conn = nullptr;  // the link's client connection while it is open
  u32 m_frame = 0;
  std::string m_dir;
  HArchive m_archive = nullptr;
};

inline u32 RecordingFrameProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  auto it = s_shapes.find(hdr->msgId);
  if (it == s_shapes.end())
    return FrameCallBaseProc(hdr, msg, param);
  const u8* bytes = static_cast<const u8*>(msg);
  UiMsg m{hdr->msgId, bytes ? std::vector<u8>(bytes, bytes + it->second.bytes) : std::vector<u8>(),
          {}};
  if (bytes && it->second.textOffset >= 0) {
    const char16_t* text = nullptr;
    std::memcpy(&text, bytes + it->second.textOffset, sizeof(text));
    if (text)
      m.text = text;
  }
  // The interface builds the map inside the map-load message.
  if (hdr->msgId == 0x10000096 && bytes && s_makeMap) {
    const u32 made = 1;
    std::memcpy(static_cast<u8*>(msg) + it->second.bytes - sizeof(u32), &made, sizeof(made));
  }
  s_uiMsgs.push_back(std::move(m));
  return 0;
}

}  // namespace GameTest
