// Test support for the character view's actions and effects: a started
// agent view over the models' test archive, a body model file whose
// sequences play the tests' animations with the lengths and strike points
// they choose, character views of monsters made through the character
// client's receive path, a recorder of the UI messages of the fight, and
// the clock advanced in exact steps.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "game/agent/agent.h"
#include "game/agent/agentint.h"
#include "game/agent/agenttest_util.h"
#include "engine/frame/frame.h"
#include "engine/model/mdltest_fixture.h"
#include "game/agentview/av.h"
#include "game/agentview/avchar.h"
#include "game/agentview/avcharaction.h"
#include "game/agentview/avseq.h"
#include "game/agentview/avsound.h"
#include "game/agentview/avstreak.h"
#include "engine/model/mdlanim.h"
#include "game/char/charcli.h"
#include "game/const/consttest_util.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "net/gamemsg/charmsg.h"
#include "tools/testing/qvlog.h"
#include "tools/testing/qvtest.h"

int ICharMsgDispatch(const void* msg, void* param);

namespace CharFight {

using namespace IAgentView;

constexpr float INF = std::numeric_limits<float>::infinity();

inline u32 Word(float f) {
  u32 w;
  std::memcpy(&w, &f, sizeof(w));
  return w;
}

// A sequence of the body: the sequence that plays `animation` for weapon
// kind 0 (its 'u' variant), or a sequence of a code of its own.
struct Seq {
  u32 animation;
  float length;
  std::vector<std::pair<u32, float>> events;  // event id, seconds
  u32 code = 0;                                // 0: the animation's own
  bool layer = false;                          // its bone also plays as a deformer
};

struct Msg {
  u32 id;
  std::vector<u8> payload;
  template <typename T>
  T As() const {
    T value{};
    std::memcpy(&value, payload.data(), std::min(payload.size(), sizeof(T)));
    return value;
  }
};

inline std::vector<Msg> s_fightMsgs;

inline const std::map<u32, size_t>& MsgSizes() {
  static const std::map<u32, size_t> sizes = {
      {UI_MSG_AGENT_SKILL_ACTIVATED, sizeof(UiMsgAgentSkillActivated)},
      {UI_MSG_AGENT_SKILL_EXECUTED, sizeof(UiMsgAgentSkill)},
      {UI_MSG_AGENT_SKILL_INTERRUPTED, sizeof(UiMsgAgentSkill)},
      {UI_MSG_AGENT_DAMAGE_NUMBER, sizeof(UiMsgAgentDamageNumber)},
      {UI_MSG_AGENT_FLOAT_SKILL, sizeof(UiMsgAgentFloatSkill)},
      {UI_MSG_AGENT_FLOAT_TEXT, sizeof(UiMsgAgentFloatText)},
      {UI_MSG_AGENT_STATUS_CHANGED, 12},
      {UI_MSG_AGENT_LEVEL_CHANGED, 8},
      {UI_MSG_AGENT_MARK_CHANGED, sizeof(UiMsgAgentMark)},
      {UI_MSG_AGENT_HIT_FLASH, sizeof(UiMsgAgentHitFlash)},
      {UI_MSG_AGENT_PULSE, sizeof(UiMsgAgentPulse)},
      {UI_MSG_LOCAL_DEATH_DONE, 0},
      {UI_MSG_LOCAL_RESURRECTED, 0},
  };
  return sizes;
}

inline u32 Recorder(const FrameMsgHeader* hdr, void* msg, void*) {
  const auto it = MsgSizes().find(hdr->msgId);
  const size_t size = it == MsgSizes().end() ? 0 : it->second;
  const u8* bytes = static_cast<const u8*>(msg);
  s_fightMsgs.push_back({hdr->msgId, bytes && size ? std::vector<u8>(bytes, bytes + size)
                                              : std::vector<u8>()});
  return 0;
}

// The sounds played, by name (the sound system is replaced by a recorder).
inline std::vector<std::u16string> s_sounds;

inline const AvSoundPlayer& SoundRecorder() {
  static const AvSoundPlayer recorder = {
      [](const char16_t* name, u32, const SndVec3&, float) -> HSound {
        s_sounds.push_back(name);
        return reinterpret_cast<HSound>(uintptr_t(s_sounds.size()));
      },
      [](HSound, u32, s32) {},
      [](HSound) {},
      [](HSound) {},
      [] { return s32(4); },
  };
  return recorder;
}

class CharFightTest : public ModelFixture {
 protected:
  static constexpr u32 BODY = 7400;
  static constexpr u32 MONSTER = CHAR_CLASS_MONSTER + 4;

  void SetUp() override {
    // The preferences the views read, from defaults.
    IPref::ResetForTests();
    ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
    PrefInitialize();
    ModelFixture::SetUp();
    ConstTablesReset();
    IAgentWorldReset();
    AgentTest::Register();
    FrameInitialize(1024, 768);
    m_frame = FrameCreate(0, 0, 0, &Recorder, nullptr, nullptr);
    for (const auto& [id, size] : MsgSizes())
      FrameRegisterMessage(m_frame, id);
    s_fightMsgs.clear();
    s_sounds.clear();
    AvSoundSetPlayer(&SoundRecorder());
  }
  void TearDown() override {
    if (m_started)
      AvShutdown();
    AvSoundSetPlayer(nullptr);
    for (u32 kind : {AGENT_KIND_CHARACTER, AGENT_KIND_GADGET, AGENT_KIND_ITEM})
      AgentRegisterDef(kind, nullptr);
    FrameShutdown();
    IAgentWorldReset();
    ConstTablesReset();
    s_fightMsgs.clear();
    ModelFixture::TearDown();
    IPref::ResetForTests();
    ParamReset();
  }

  // The body file with these sequences (ids sorted, each from time 0) and
  // sounds named under model keys, then the agent view started.
  void Start(std::vector<Seq> seqs,
             const std::vector<std::pair<u32, std::u16string>>& sounds = {}) {
    MdlSkeletonOut s = MdlTestSkeleton();
    s.sequences.clear();
    if (m_streakPoints) {
      // Two streak key points on two bones 10 units apart (a weapon's edge).
      s.bones.resize(3);
      s.bones[1].positions = {{0, {0, 0, -5}}, {100000, {0, 0, -5}}};
      s.bones[2].positions = {{0, {0, 0, 10}}, {100000, {0, 0, 10}}};
      s.stackDepth = 3;
      s.keyPointCount = 2;
      s.keyPointKeys.assign(2, AV_STREAK_KEY);
      for (u32 i = 0; i < 2; ++i) {
        s.keyPointBones.push_back({i + 1, 0});
        s.bones[i + 1].flags = 1u << MDL_BONE_ACTIONPOINT_SHIFT;
      }
    }
    std::vector<std::u16string> paths;
    for (const auto& [key, file] : sounds) {
      s.dependencies.push_back({u32(paths.size()), 0, key});
      paths.push_back(file);
    }
    std::vector<std::pair<u32, Seq>> byId;
    for (const Seq& q : seqs)
      byId.push_back({q.code ? q.code : AvSeqWeaponVariant(u32(CharAnimGetRow(q.animation).codeA), 'u'),
                      q});
    std::sort(byId.begin(), byId.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [id, q] : byId) {
      MdlSequenceOut out;
      out.id = id;
      out.start = 0;
      out.end = s32(q.length * 100000.0f + 0.5f);
      out.firstEvent = u8(s.sequenceEvents.size());
      for (const auto& [event, at] : q.events)
        s.sequenceEvents.push_back({s32(at * 100000.0f + 0.5f), u8(event)});
      out.endEvent = u8(s.sequenceEvents.size());
      s.sequences.push_back(out);
      if (q.layer)
        s.deformers.push_back({id, 0, {1}});
    }
    std::vector<MdlChunk> more;
    if (!paths.empty())
      more.push_back(MdlStringTableChunk(MDL_CHUNK_SOUND_PATHS, paths));
    StoreBloated(BODY, MdlTestFile(MdlTestGeometry({MdlTestTriangle()}), s, more));
    Store(BODY, {1});
    AvInit();
    AvSetCamera({0, 0, -1000}, {0, 0, 0});
    m_started = true;
  }

  void Define(u32 classId, u32 flags = 0, u32 profession = 0) {
    CharMsgClassDef def{};
    def.id = CHARMSG_CLASS_DEF;
    def.classId = classId;
    def.modelFile = BODY;
    def.flags = flags;
    def.profession = profession;
    def.level = 10;
    ICharMsgDispatch(&def, nullptr);
  }

  CCharData* Create(u32 agent, u32 allegiance = 3, u32 player = 0, float x = 0, float y = 0) {
    if (!CharCliGetClassRecord(MONSTER))
      Define(MONSTER);
    CharMsgCharAgent m{};
    m.id = CHARMSG_CHAR_AGENT;
    m.agent = agent;
    m.classId = MONSTER;
    m.allegiance = allegiance;
    ICharMsgDispatch(&m, nullptr);
    if (!IAgentFind(IAgentGetWorld(), agent))
      AgentTest::Add(agent, AGENT_KIND_CHARACTER, MONSTER, {x, y, 0});
    AvCharCreateEx(agent, MONSTER, player);
    CCharData* view = AvCharFindView(agent);
    EXPECT_NE(view, nullptr);
    if (view) {
      EXPECT_NE(view->m_model, nullptr) << "the body file has a model";
    }
    return view;
  }

  // Seconds from now until the first pending trigger of the type fires,
  // +infinity when none is pending.
  static float Due(CCharData* view, u32 type) {
    CTrigger* t = view->FindPendingTrigger(type);
    return t ? float(double(t->FireTime()) - AvGetClock()) : INF;
  }

  static std::vector<Msg> Msgs(u32 id) {
    std::vector<Msg> out;
    for (const Msg& m : s_fightMsgs)
      if (m.id == id)
        out.push_back(m);
    return out;
  }

  static bool Logged(QvLogCapture& log, const std::string& text) {
    for (const std::string& line : log.Take())
      if (line.find(text) != std::string::npos)
        return true;
    return false;
  }

  u32 m_frame = 0;
  bool m_started = false;
  bool m_streakPoints = false;  // the body carries a weapon's streak points
};

}  // namespace CharFight
