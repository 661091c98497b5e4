// Test support for the agent view: a fresh agent world, the frame system
// with a frame that records the agent view's UI messages, a started agent
// view, and a view kind of the tests' own (the real kinds come with the
// character, gadget and item views).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/rtl/propctx.h"
#include "game/agent/agent.h"
#include "game/agent/agentint.h"
#include "game/agent/agenttest_util.h"
#include "engine/frame/frame.h"
#include "game/agentview/av.h"
#include "game/agentview/avagent.h"
#include "game/agentview/avmanager.h"

namespace AvTest {

struct UiMsg {
  u32 id;
  uintptr_t param;
  std::vector<u8> payload;
  template <typename T>
  T As() const {
    T value{};
    std::memcpy(&value, payload.data(), std::min(payload.size(), sizeof(T)));
    return value;
  }
};

inline std::vector<UiMsg> s_msgs;

inline size_t PayloadSize(u32 id) {
  switch (id) {
    case UI_MSG_AGENT_NAMEPLATE_ADDED:
    case UI_MSG_AGENT_NAMEPLATE_CHANGED:
      return sizeof(UiMsgAgentNameplate);
    case UI_MSG_AGENT_LEVEL_CHANGED:
      return 8;
    case UI_MSG_AGENT_PROFESSIONS_CHANGED:
    case UI_MSG_AGENT_STATUS_CHANGED:
      return 12;
    default:
      return 0;
  }
}

inline u32 RecordingProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  const size_t size = PayloadSize(hdr->msgId);
  const u8* bytes = static_cast<const u8*>(msg);
  s_msgs.push_back({hdr->msgId, reinterpret_cast<uintptr_t>(param),
                    bytes && size ? std::vector<u8>(bytes, bytes + size) : std::vector<u8>()});
  return 0;
}

inline std::vector<UiMsg> Msgs() {
  std::vector<UiMsg> msgs;
  msgs.swap(s_msgs);
  return msgs;
}

inline std::vector<u32> MsgIds() {
  std::vector<u32> ids;
  for (const UiMsg& m : Msgs())
    ids.push_back(m.id);
  return ids;
}

constexpr u32 TEST_IDS[] = {UI_MSG_AGENT_CHAR_CREATED,       UI_MSG_AGENT_CHAR_DESTROYED,
                            UI_MSG_AGENT_STATUS_CHANGED,     UI_MSG_AGENT_LEVEL_CHANGED,
                            UI_MSG_AGENT_NAMEPLATE_ADDED,    UI_MSG_AGENT_NAMEPLATE_REMOVED,
                            UI_MSG_AGENT_NAMEPLATE_CHANGED,  UI_MSG_AGENT_PROFESSIONS_CHANGED,
                            UI_MSG_AGENT_CONTROLLED_CHANGED, UI_MSG_AGENT_FLOAT_TEXT};

// A view kind of the tests: a cylinder of the given size with a nameplate.
class CTestView : public IAgentView::CAgentData {
 public:
  CTestView(u32 agent, u32 kind, float radius = 40.0f, float height = 100.0f)
      : CAgentData(agent, kind) {
    m_extents[1][0] = radius;
    m_extents[1][1] = height;
  }
  bool CollectDraw(bool culled, float, TArray<HHandle>*) override {
    lastCulled = culled;
    ++collected;
    UpdateDetail();
    return false;
  }
  void GetNameplate(IAgentView::Nameplate* out, IAgentView::Nameplate* hover) override {
    *out = {u"plate", 0, 0xFF00FF00, 0xFF008000, 7};
    if (hover)
      *hover = {u"hover", 0, 0xFFFFFFFF, 0, 9};
  }
  bool TestFilter(u32 filter, float* penalty) override {
    if (penalty)
      *penalty = this->penalty;
    return (filter & m_kind) != 0;
  }
  void OnAgentEvent(IAgentView::CTrigger* trigger) override {
    events.push_back(trigger);
    if (onEvent)
      onEvent(trigger);
  }
  float penalty = 0;
  bool lastCulled = false;
  u32 collected = 0;
  std::vector<IAgentView::CTrigger*> events;
  void (*onEvent)(IAgentView::CTrigger*) = nullptr;
};

// Sets an agent's simulated point, facing and velocity directly.
inline void Place(u32 agent, float x, float y, float fx = 1, float fy = 0, float vx = 0,
                  float vy = 0) {
  AgentRecord* record = IAgentFind(IAgentGetWorld(), agent);
  ASSERT_NE(record, nullptr);
  record->motion.point = {x, y, 0, 0};
  record->motion.correction[0] = record->motion.correction[1] = 0;
  record->motion.correctionLeftMs = 0;
  record->motion.facing[0] = fx;
  record->motion.facing[1] = fy;
  record->motion.velocity[0] = vx;
  record->motion.velocity[1] = vy;
}

class AgentViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_context = PropContextCreate(PROP_FLAG_INTERACTIVE);
    PropContextSet(m_context);
    IAgentWorldReset();
    AgentTest::Register();
    FrameInitialize(1024, 768);
    m_frame = FrameCreate(0, 0, 0, &RecordingProc, nullptr, nullptr);
    for (u32 id : TEST_IDS)
      FrameRegisterMessage(m_frame, id);
    s_msgs.clear();
    AvInit();
    AvSetCamera({0, 0, -1000}, {0, 0, 0});
  }
  void TearDown() override {
    AvShutdown();
    for (u32 kind : {AGENT_KIND_CHARACTER, AGENT_KIND_GADGET, AGENT_KIND_ITEM})
      AgentRegisterDef(kind, nullptr);
    FrameShutdown();
    IAgentWorldReset();
    PropContextSet(nullptr);
    PropContextDestroy(m_context);
    s_msgs.clear();
  }

  // An agent and a view of it.
  CTestView* AddView(u32 agent, float x, float y, u32 kind = AV_KIND_GADGET, float fx = 1,
                     float fy = 0) {
    AgentTest::Add(agent, AGENT_KIND_GADGET, 0, {x, y, 0});
    Place(agent, x, y, fx, fy);
    auto* view = new CTestView(agent, kind);
    ManagerAddAgent(view);
    return view;
  }

  PropContext* m_context = nullptr;
  u32 m_frame = 0;
};

}  // namespace AvTest
