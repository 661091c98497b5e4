// The quest and mission completion display.
#include "game/ui/game/gmcompletion.h"

#include <cmath>
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/controls/ctlinstance.h"
#include "engine/controls/ctltextml.h"
#include "engine/frame/framecontent.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grlight.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grrender.h"
#include "engine/gr/grtrans.h"
#include "engine/model/mdlapi.h"
#include "engine/model/mdlseq.h"
#include "engine/model/mdlview.h"
#include "engine/text/text.h"
#include "game/comm/commcli.h"
#include "game/const/const.h"
#include "game/mission/missioncli.h"
#include "game/party/cli/partycli.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/gmcinematic.h"
#include "game/uimsg/uimsg.h"

// Named after the file: the library's files compile in batches.
namespace gmcompletion_impl {

constexpr u32 CLASS_FLAGS = 0x40;
constexpr u32 NOTES_STYLES = 0x80100;
constexpr u32 REWARDS_STYLES = 256;
constexpr u32 MODEL_FLAGS = 18;
constexpr u32 PLAY_FLAGS = 4;
constexpr u32 TIMER_MODEL = 0;
constexpr u32 TIMER_NOTES = 1;
constexpr u32 TIMER_REWARDS = 2;
constexpr u32 TIMER_CHECK = 3;
constexpr float CHECK_SECONDS = 1;
// A model not loaded after this long (its file missing) is given up.
constexpr u32 MODEL_WAIT_CHECKS = 10;
constexpr float FADE = 1;
constexpr float FOV = 1.3089970f;
constexpr float FAR_PLANE = 1000;
constexpr float NOTES_BELOW_TOP = 70;
constexpr float REWARDS_ABOVE_BOTTOM = 60;
constexpr u32 CHANNEL = 10;
constexpr u32 MEDALS = 4;
constexpr u32 TEXT_NONE = 3;
constexpr u32 TEXT_LINE_BREAK = 2;
constexpr u32 TEXT_PRIMARY = 1235;
constexpr u32 TEXT_SECONDARY = 1236;
constexpr u32 TEXT_MEDALS = 33631;
constexpr u32 TEXT_MEDAL_LINE = 33630;
constexpr u32 TEXT_MEDAL_CHAT = 33632;
constexpr u32 FILE_QUIET = 301094;
constexpr u32 FILE_REWARD = 301107;
constexpr u32 FILE_PARTY = 293044;
constexpr u32 FILE_MEDAL_KIND2 = 175190;
constexpr u32 FILE_MEDAL_KIND45 = 229493;
constexpr u32 FILE_MISSION = 9179;
constexpr u32 SEQ_REWARD = 0x35E6AE29;
constexpr u32 SEQ_OTHER = 0xD08981E2;
constexpr u32 SEQ_PARTY_MEDAL[3] = {0xEED59343, 0x36375250, 0x3000A470};
constexpr u32 SEQ_MEDAL[3] = {0x31E4DA33, 0x36375250, 0x3000A470};
constexpr u32 SEQ_BOTH = 0x36375250;
constexpr u32 SEQ_PRIMARY = 0xEED59343;
constexpr u32 SEQ_SECONDARY = 0xEFFC3528;
constexpr u32 SEQ_PRIMARY_AFTER = 0xCB8A2E7F;
constexpr u32 SEQ_SECONDARY_AFTER = 0xB23844D1;

void NoMouse(u32 frame) {
  FrameSetMouseFlags(frame, 0, 0xFFFFFFFF);
}

u32 MissionKind() {
  const u32 mission = MissionCliGetMissionId();
  return mission < MISSIONS ? ConstMissionGetData(mission)->kind : 0;
}

u32 MissionName() {
  const u32 mission = MissionCliGetMissionId();
  return mission < MISSIONS ? ConstMissionGetData(mission)->name : TEXT_NONE;
}

// The medal's text, or text 3 for a kind past the medals (logged: it comes
// from the server).
u32 MedalText(u32 kind) {
  if (kind < MEDALS)
    return ConstCharGetMissionMedal(kind);
  LogPrintfAnsi(2, "Completion: reward kind %u is no medal", kind);
  return TEXT_NONE;
}

class CCompletion : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo* info) {
    if (info && info->baseFlags)
      *info->baseFlags = CLASS_FLAGS;
  }

  ~CCompletion() override { Release(); }

  void OnCreate(void*) {
    NoMouse(m_frameId);
    for (u32 id = UI_MSG_COMPLETION_REWARD_QUIET; id <= UI_MSG_COMPLETION_OTHER; ++id)
      FrameRegisterMessage(m_frameId, id);
    FrameSetTimer(m_frameId, TIMER_CHECK, CHECK_SECONDS);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case UI_MSG_COMPLETION_REWARD_QUIET:
      case UI_MSG_COMPLETION_REWARD:
      case UI_MSG_QUEST_COMPLETE_MEDAL:
      case UI_MSG_QUEST_COMPLETE_MISSION_NON_MEDAL:
      case UI_MSG_COMPLETION_OTHER:
        if (msg)
          OnCompletion(hdr->msgId, *static_cast<const UiMsgCompletion*>(msg));
        return 0;
      case MSG_GET_MODEL:
        if (auto* out = static_cast<u32*>(param)) {
          out[0] = m_model ? m_file : 0;
          out[1] = m_model ? m_sequence : 0;
        }
        return 0;
      case FRAME_MSG_TIMER:
        if (const auto* t = static_cast<const FrameTimerMsg*>(msg))
          OnTimer(t->timerId);
        return 0;
      case FRAME_MSG_RENDER:
        if (m_model)
          Render(msg ? *static_cast<const float*>(msg) : 0);
        return 0;
      case FRAME_MSG_LAYOUT: {
        const u32 result = FrameCallBaseProc(hdr, msg, param);
        if (const auto* l = static_cast<const FrameLayoutMsg*>(msg))
          Arrange(l->width, l->height);
        return result;
      }
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

  static constexpr u32 MSG_GET_MODEL = 90;

 private:
  void OnCompletion(u32 msgId, const UiMsgCompletion& m) {
    const GmCompletionChoice choice =
        GmCompletionChoose(msgId, m, PartyCliIsStateBit4(), MissionKind());
    SetModel(choice.modelFile, choice.sequence);
    SetNotes(m.notes);
    SetRewards(m, choice.rewardsToChat);
    if (msgId == UI_MSG_QUEST_COMPLETE_MISSION_NON_MEDAL) {
      if (m.flags2 & COMPLETION_FLAG_PRIMARY)
        CommCliPostText(CHANNEL, TextEncode(TEXT_PRIMARY));
      if (m.flags2 & COMPLETION_FLAG_SECONDARY)
        CommCliPostText(CHANNEL, TextEncode(TEXT_SECONDARY));
    }
  }

  void Release() {
    if (m_model) {
      HandleClose(m_model);
      m_model = nullptr;
    }
    if (m_light) {
      HandleClose(m_light);
      m_light = nullptr;
    }
  }

  void SetModel(u32 file, u32 sequence) {
    FrameKillTimer(m_frameId, TIMER_MODEL);
    Release();
    m_file = file;
    m_sequence = sequence;
    m_timed = false;
    m_waited = 0;
    if (!file || !sequence)
      return;
    char16_t name[FILE_ID_MAX_PATH];
    FileIdToName(file, name);
    m_model = ModelCreateEx(name, {0, 0, 0}, MODEL_FLAGS, nullptr);
    if (!m_model) {
      LogPrintfAnsi(2, "Completion: model file %u did not open", file);
      return;
    }
    ModelPlayAnimation(m_model, sequence, PLAY_FLAGS);
    const u8 white[3] = {255, 255, 255};
    m_light = GrLightCreateGlobal(GR_LIGHT_DIRECTIONAL, white, 1.0f);
    if (m_light) {
      GrLightSetDirection(m_light, {1, -1, 1}, false);
      GrLightSetDualColor(m_light, white, 0.5f);
      GrLightDisable(m_light);
    }
    TimeModel();
  }

  // Timer 0 runs for the sequence's length once the model has loaded; a
  // model without the sequence shows nothing (the texts stay).
  void TimeModel() {
    if (!m_model || m_timed || !ModelIsReady(m_model))
      return;
    m_timed = true;
    u32 count = 0;
    const u32 index = ModelFindSequence(m_model, m_sequence, &count);
    if (!count) {
      LogPrintfAnsi(2, "Completion: model file %u has no sequence 0x%08x", m_file, m_sequence);
      Release();
      return;
    }
    ModelSequenceInfo info{};
    ModelGetSequenceInfo(m_model, index, &info);
    FrameSetTimer(m_frameId, TIMER_MODEL, std::fmax(info.duration, 0.01f));
  }

  u32 MakeText(u32 id, u32 styles, const char16_t* text) {
    const u32 child =
        FrameCreate(m_frameId, styles, id, &CtlTextMlProc, const_cast<char16_t*>(text), nullptr);
    if (!child)
      return 0;
    FrameAddClass(child, &UiCtlTipProc, 0);
    NoMouse(child);
    FrameSetOpacity(child, 0);
    FrameFadeOpacity(child, 0, 1, FADE, 0);
    return child;
  }

  void SetNotes(const char16_t* notes) {
    FrameKillTimer(m_frameId, TIMER_NOTES);
    if (const u32 old = FrameGetChild(m_frameId, COMPLETION_CHILD_NOTES))
      FrameDestroy(old);
    if (!notes || !*notes)
      return;
    if (MakeText(COMPLETION_CHILD_NOTES, NOTES_STYLES, notes))
      FrameSetTimer(m_frameId, TIMER_NOTES, COMPLETION_TEXT_SECONDS);
    CommCliPostText(CHANNEL, notes);
  }

  void SetRewards(const UiMsgCompletion& m, bool chat) {
    FrameKillTimer(m_frameId, TIMER_REWARDS);
    if (const u32 old = FrameGetChild(m_frameId, COMPLETION_CHILD_REWARDS))
      FrameDestroy(old);
    if (!m.count || !m.rows)
      return;
    std::u16string text;
    if (m.rows[0].kind == COMPLETION_REWARD_SIMPLE) {
      if (m.count > 1)
        LogPrintfAnsi(2, "Completion: a simple reward with %u rows, the first shown", m.count);
      const UiMsgCompletionRow& r = m.rows[0];
      text = GmCompletionSimpleRewardText(r.v1, r.v2, r.v3);
      if (chat)
        CommCliPostText(CHANNEL, text.c_str());
    } else {
      text = TextEncode(TEXT_MEDALS);
      for (u32 i = 0; i < m.count; ++i) {
        const UiMsgCompletionRow& r = m.rows[i];
        const std::u16string medal = TextEncode(MedalText(r.kind));
        text = TextAppend(text.c_str(), TEXT_LINE_BREAK);
        const unsigned_ptr line[] = {TEXT_PARAM_NUM1,     r.v1, TEXT_PARAM_NUM1 + 1, r.v2,
                                     TEXT_PARAM_NUM1 + 2, r.v3, TEXT_PARAM_CODED1,
                                     reinterpret_cast<unsigned_ptr>(medal.c_str()), 0};
        text = TextAppendList(text.c_str(), TEXT_MEDAL_LINE, line);
        if (chat) {
          const std::u16string mission = TextEncode(MissionName());
          CommCliPostText(CHANNEL, TextEncodeParams(TEXT_MEDAL_CHAT, TEXT_PARAM_NUM1, r.v1,
                                                    TEXT_PARAM_NUM1 + 1, r.v2, TEXT_PARAM_NUM1 + 2,
                                                    r.v3, TEXT_PARAM_CODED1, medal.c_str(),
                                                    TEXT_PARAM_CODED1 + 1, mission.c_str()));
        }
      }
    }
    if (MakeText(COMPLETION_CHILD_REWARDS, REWARDS_STYLES, text.c_str()))
      FrameSetTimer(m_frameId, TIMER_REWARDS, COMPLETION_TEXT_SECONDS);
  }

  void OnTimer(u32 timer) {
    switch (timer) {
      case TIMER_MODEL:
        FrameKillTimer(m_frameId, TIMER_MODEL);
        Release();
        break;
      case TIMER_NOTES:
      case TIMER_REWARDS: {
        FrameKillTimer(m_frameId, timer);
        const u32 id = timer == TIMER_NOTES ? COMPLETION_CHILD_NOTES : COMPLETION_CHILD_REWARDS;
        if (const u32 child = FrameGetChild(m_frameId, id))
          FrameFadeOpacity(child, 1, 0, FADE, FRAME_FADE_DESTROY);
        break;
      }
      case TIMER_CHECK:
        TimeModel();
        if (m_model && !m_timed && ++m_waited >= MODEL_WAIT_CHECKS) {
          LogPrintfAnsi(2, "Completion: model file %u did not load, no animation", m_file);
          Release();
        }
        if (!m_model && !FrameGetChild(m_frameId, COMPLETION_CHILD_NOTES) &&
            !FrameGetChild(m_frameId, COMPLETION_CHILD_REWARDS)) {
          FrameKillTimer(m_frameId, TIMER_CHECK);
          FrameFadeOpacity(m_frameId, FrameGetOpacity(m_frameId), 0, 0, FRAME_FADE_DESTROY);
        } else {
          FrameSetTimer(m_frameId, TIMER_CHECK, CHECK_SECONDS);
        }
        break;
    }
  }

  void Render(float elapsed) {
    TimeModel();
    if (!m_model)
      return;
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    FrameSetProjection(m_frameId, FOV, FAR_PLANE, 0);
    GrTransformLookAt(GR_TRANSFORM_VIEW, {0, 250, -35}, {0, 0, 0}, {0, 0, -1});
    ModelSetView(0, 250, -35, 0, -0.990338f, 0.138675f);
    GrDeviceClear(nullptr, GR_CLEAR_DEPTH, 0);
    if (m_light)
      GrLightEnable(m_light);
    m_list.clear();
    ModelRender(m_model, elapsed, &m_list, 0);
    GrDevicePushFog(nullptr);
    GrDeviceSetFog(nullptr, 0, 0, 0);
    GrDeviceSetHaze(nullptr, 0, 0);
    if (!m_list.empty()) {
      GrModelSetTransforms(u32(m_list.size()), m_list.data());
      GrDeviceRenderModels(nullptr, u32(m_list.size()), m_list.data(), 0);
    }
    GrDevicePopFog(nullptr);
    if (m_light)
      GrLightDisable(m_light);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
    GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
  }

  // The notes 70 units below the top bar, the rewards 60 above the bottom
  // one, both centred.
  void Arrange(float w, float h) {
    float insets[4];
    GmCinematicGetBarInsets(insets);
    for (u32 id : {COMPLETION_CHILD_NOTES, COMPLETION_CHILD_REWARDS}) {
      const u32 child = FrameGetChild(m_frameId, id);
      if (!child)
        continue;
      float size[2] = {};
      const float avail[2] = {w, 0};
      FrameMeasure(size, child, avail);
      const float y = id == COMPLETION_CHILD_NOTES ? h - insets[3] - NOTES_BELOW_TOP - size[1]
                                                   : insets[1] + REWARDS_ABOVE_BOTTOM;
      const float pos[2] = {(w - size[0]) / 2, y};
      FrameSetRect(child, pos, size);
    }
  }

  HModel m_model = nullptr;
  HGrLight m_light = nullptr;
  u32 m_file = 0;
  u32 m_sequence = 0;
  bool m_timed = false;
  u32 m_waited = 0;
  ModelRenderList m_list;
};

}  // namespace gmcompletion_impl

using namespace gmcompletion_impl;

GmCompletionChoice GmCompletionChoose(u32 msgId, const UiMsgCompletion& m, bool partyBit4,
                                      u32 missionKind) {
  switch (msgId) {
    case UI_MSG_COMPLETION_REWARD_QUIET:
      return {FILE_QUIET, SEQ_REWARD, false};
    case UI_MSG_COMPLETION_REWARD:
      return {FILE_REWARD, SEQ_REWARD, true};
    case UI_MSG_COMPLETION_OTHER:
      return {FILE_PARTY, SEQ_OTHER, true};
    case UI_MSG_QUEST_COMPLETE_MEDAL: {
      u32 file = FILE_PARTY;
      if (!partyBit4)
        file = missionKind == 2 ? FILE_MEDAL_KIND2
               : missionKind == 4 || missionKind == 5 ? FILE_MEDAL_KIND45
                                                      : 0;
      if (m.medal < 1 || m.medal > 3) {
        LogPrintfAnsi(2, "Completion: medal %u out of range, no animation", m.medal);
        return {file, 0, true};
      }
      return {file, (partyBit4 ? SEQ_PARTY_MEDAL : SEQ_MEDAL)[m.medal - 1], true};
    }
    case UI_MSG_QUEST_COMPLETE_MISSION_NON_MEDAL: {
      const u32 second = m.flags1, gained = m.flags2, both = second | gained;
      if (partyBit4) {
        if (both & COMPLETION_FLAG_PRIMARY)
          return {FILE_PARTY, (both & COMPLETION_FLAG_SECONDARY) ? SEQ_BOTH : SEQ_PRIMARY, true};
        return {FILE_PARTY, (both & COMPLETION_FLAG_SECONDARY) ? SEQ_SECONDARY : 0u, true};
      }
      if (gained & COMPLETION_FLAG_PRIMARY)
        return {FILE_MISSION,
                (second & COMPLETION_FLAG_SECONDARY) ? SEQ_PRIMARY_AFTER : SEQ_PRIMARY, true};
      if (gained & COMPLETION_FLAG_SECONDARY)
        return {FILE_MISSION,
                (second & COMPLETION_FLAG_PRIMARY) ? SEQ_SECONDARY_AFTER : SEQ_SECONDARY, true};
      LogPrintfAnsi(2, "Completion: a mission completion without a gained flag");
      return {0, 0, true};
    }
  }
  return {0, 0, false};
}

std::u16string GmCompletionSimpleRewardText(u32 a, u32 b, u32 c) {
  if (!a)
    return TextEncode(TEXT_NONE);
  if (b && c)
    return TextEncodeParams(61803, TEXT_PARAM_NUM1, a, TEXT_PARAM_NUM1 + 1, b,
                            TEXT_PARAM_NUM1 + 2, c);
  if (!b && !c)
    return TextEncodeParams(1237, TEXT_PARAM_NUM1, a);
  if (!c)
    return TextEncodeParams(61802, TEXT_PARAM_NUM1, a, TEXT_PARAM_NUM1 + 1, b);
  return TextEncodeParams(64899, TEXT_PARAM_NUM1, a, TEXT_PARAM_NUM1 + 1, c);
}

u32 GmQuestCompleteProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CCompletion>(hdr, msg, param);
}

void GmCompletionGetModel(u32 frame, u32* file, u32* sequence) {
  u32 out[2] = {0, 0};
  if (FrameIsValid(frame))
    FrameSendMessage(frame, CCompletion::MSG_GET_MODEL, nullptr, out);
  *file = out[0];
  *sequence = out[1];
}
