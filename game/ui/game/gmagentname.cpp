// The agent name control and the profession texts.
#include "game/ui/game/gmagentname.h"

#include <algorithm>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "engine/controls/ctlinstance.h"
#include "engine/controls/ctltextml.h"
#include "engine/frame/framecontent.h"
#include "engine/text/text.h"
#include "game/agentview/av.h"
#include "game/agentview/avapi.h"
#include "game/agentview/avgadget.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/gadget/gadgetcli.h"
#include "game/item/cli/itemcli.h"
#include "game/uimsg/uimsg.h"

// Named after the file: the library's files compile in batches.
namespace gmagentname_impl {

constexpr u32 TEXT_STYLES = 0x2300;
constexpr u32 TEXT_FLAGS = 0x10;
constexpr u32 TEXT_EMPTY = 1;
constexpr u32 TEXT_PRIMARY = 825;
constexpr u32 TEXT_BOTH = 826;
constexpr u32 TEXT_LEVEL_ONLY = 705;
constexpr u32 KIND_CHARACTER = AV_KIND_CHAR;
constexpr u32 KIND_GADGET = AV_KIND_GADGET;
constexpr u32 KIND_ITEM = AV_KIND_ITEM;
constexpr u32 ITEM_NAME_FLAGS = 255;
constexpr u32 FLAG_ABSENT = 0x1;
constexpr float PROFESSION_GAP = 6;

std::u16string Abbreviation(u32 profession) {
  return TextEncode(ConstCharGetProfessionAbbrev(profession));
}

class CAgentName : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void*) {
    const std::u16string empty = TextEncode(TEXT_EMPTY);
    const u32 profession =
        FrameCreate(m_frameId, TEXT_STYLES, AGENT_NAME_CHILD_PROFESSION, &CtlTextMlProc,
                    const_cast<char16_t*>(empty.c_str()), nullptr);
    Prepare(profession);
    if (!Styled(AGENT_NAME_STYLE_PROFESSION_ONLY))
      Prepare(FrameCreate(m_frameId, TEXT_STYLES, AGENT_NAME_CHILD_NAME, &CtlTextMlProc,
                          const_cast<char16_t*>(empty.c_str()), nullptr));
    FrameSetMouseFlags(m_frameId, 0, 0xFFFFFFFF);
    if (Styled(AGENT_NAME_STYLE_HALF_OPACITY))
      FrameSetOpacity(m_frameId, 0.5f);
    FrameRegisterMessage(m_frameId, UI_MSG_AGENT_CHAR_CREATED);
    FrameRegisterMessage(m_frameId, UI_MSG_AGENT_LEVEL_CHANGED);
    FrameRegisterMessage(m_frameId, UI_MSG_AGENT_PROFESSIONS_CHANGED);
    if (!Styled(AGENT_NAME_STYLE_PROFESSION_ONLY))
      FrameRegisterMessage(m_frameId, UI_MSG_AGENT_NAME_CHANGED);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case AGENT_NAME_MSG_SET_AGENT:
        Reset();
        if (const u32 agent = FrameMsgValueOf(msg)) {
          m_agent = agent;
          UpdateName();
          UpdateProfessions();
        }
        return 0;
      case AGENT_NAME_MSG_SET_COLOR:
        for (u32 id : {AGENT_NAME_CHILD_PROFESSION, AGENT_NAME_CHILD_NAME})
          if (const u32 text = Child(id))
            FrameSendMessage(text, CTL_TEXTML_MSG_SET_TEXT_COLOR, msg, nullptr);
        return 0;
      case AGENT_NAME_MSG_SET_PRESENT: {
        if (!FrameMsgValueOf(msg)) {
          m_flags |= FLAG_ABSENT;
        } else if (m_flags & FLAG_ABSENT) {
          m_flags &= ~FLAG_ABSENT;
          UpdateName();
          UpdateProfessions();
        }
        return 0;
      }
      case AGENT_NAME_MSG_SET_FLAGS:
        for (u32 id : {AGENT_NAME_CHILD_PROFESSION, AGENT_NAME_CHILD_NAME})
          if (const u32 text = Child(id))
            FrameSendMessage(text, CTL_TEXTML_MSG_SET_TEXT_FLAGS, msg, nullptr);
        return 0;
      case AGENT_NAME_MSG_SET_PLAYER:
        Reset();
        if (const u32 player = FrameMsgValueOf(msg)) {
          m_player = player;
          m_agent = CharCliPlayerGetAgent(player);
          UpdateName();
          UpdateProfessions();
        }
        return 0;
      case AGENT_NAME_MSG_SET_NAME:
        if (const u32 name = Child(AGENT_NAME_CHILD_NAME))
          Show(name, static_cast<const char16_t*>(msg));
        return 0;
      case AGENT_NAME_MSG_SET_PROFESSIONS: {
        const auto* p = static_cast<const GmAgentNameProfessions*>(msg);
        ASSERTMSG(p, "msg");
        if (p)
          Show(Child(AGENT_NAME_CHILD_PROFESSION),
               GmGetProfessionText(p->primary, p->secondary, p->level).c_str());
        return 0;
      }
      case UI_MSG_AGENT_CHAR_CREATED:
        // The agent view names the agent in the message's parameter.
        if (m_agent && u32(reinterpret_cast<unsigned_ptr>(param)) == m_agent) {
          UpdateName();
          UpdateProfessions();
        }
        return 0;
      case UI_MSG_AGENT_LEVEL_CHANGED:
      case UI_MSG_AGENT_PROFESSIONS_CHANGED:
        if (ForMe(msg))
          UpdateProfessions();
        return 0;
      case UI_MSG_AGENT_NAME_CHANGED:
        if (ForMe(msg))
          UpdateName();
        return 0;
      case FRAME_MSG_MEASURE:
        return CtlMeasureWith(msg, [&](float w, float h, float* out) { Measure(w, h, out); });
      case FRAME_MSG_LAYOUT:
        return CtlLayoutThen(hdr, msg, param, [&](float w, float h) { Arrange(w, h); });
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  u32 Child(u32 id) const { return FrameGetChild(m_frameId, id); }
  bool Styled(u32 style) const { return FrameTestStyles(m_frameId, style) != 0; }
  bool ForMe(const void* msg) const {
    u32 agent = 0;
    if (msg)
      std::memcpy(&agent, msg, sizeof(agent));
    return m_agent && agent == m_agent;
  }

  static void Prepare(u32 text) {
    FrameSendMessage(text, CTL_TEXTML_MSG_SET_TEXT_FLAGS, FrameMsgValue(TEXT_FLAGS), nullptr);
    FrameSetMouseFlags(text, 0, 0xFFFFFFFF);
  }
  static void Show(u32 text, const char16_t* coded) {
    if (text && coded)
      FrameSendMessage(text, CTL_TEXTML_MSG_SET_CODED_TEXT, const_cast<char16_t*>(coded), nullptr);
  }

  void Reset() {
    m_agent = m_player = m_flags = 0;
    const std::u16string empty = TextEncode(TEXT_EMPTY);
    Show(Child(AGENT_NAME_CHILD_PROFESSION), empty.c_str());
    Show(Child(AGENT_NAME_CHILD_NAME), empty.c_str());
  }

  bool IsCharacterLike() const {
    if (m_player || Styled(AGENT_NAME_STYLE_CHARACTER))
      return true;
    return m_agent && AvGetKind(m_agent) == KIND_CHARACTER;
  }

  // A name that is null or empty leaves the old one.
  void UpdateName() {
    const u32 name = Child(AGENT_NAME_CHILD_NAME);
    if ((m_flags & FLAG_ABSENT) || !name)
      return;
    const char16_t* text = nullptr;
    if (m_player) {
      text = CharCliPlayerGetName(m_player);
    } else if (!m_agent) {
      return;
    } else if (IsCharacterLike()) {
      text = CharCliAgentGetName(m_agent);
    } else {
      switch (AvGetKind(m_agent)) {
        case KIND_GADGET:
          text = GadgetCliAgentGetName(m_agent);
          break;
        case KIND_ITEM:
          if (const u32 item = AvItemGetItemId(m_agent))
            text = ItemCliGetName(item, ITEM_NAME_FLAGS, 0);
          break;
        default:
          break;
      }
    }
    if (text && *text)
      Show(name, text);
  }

  void UpdateProfessions() {
    if (m_flags & FLAG_ABSENT)
      return;
    const u32 line = Child(AGENT_NAME_CHILD_PROFESSION);
    if (m_agent && IsCharacterLike()) {
      const s32 level =
          Styled(AGENT_NAME_STYLE_NO_LEVEL) ? -1 : s32(AvCharGetLevel(m_agent));
      u32 primary = 0, secondary = 0;
      AvCharGetProfessions(m_agent, &primary, &secondary);
      Show(line, GmGetProfessionText(primary, secondary, level).c_str());
    } else {
      Show(line, TextEncode(TEXT_EMPTY));
    }
  }

  bool Shown(u32 text) const { return text && FrameIsShown(text); }

  // Profession line + 6 + name, each only while shown; the taller height.
  void Measure(float availW, float availH, float out[2]) {
    const float avail[2] = {availW, availH};
    float w = 0, h = 0;
    const u32 line = Child(AGENT_NAME_CHILD_PROFESSION);
    if (Shown(line)) {
      float size[2] = {};
      FrameMeasure(size, line, avail);
      w += size[0] + PROFESSION_GAP;
      h = std::max(h, size[1]);
    }
    const u32 name = Child(AGENT_NAME_CHILD_NAME);
    if (Shown(name)) {
      float size[2] = {};
      FrameMeasure(size, name, avail);
      w += size[0];
      h = std::max(h, size[1]);
    }
    out[0] = w;
    out[1] = h;
  }

  // In {0, -1, W, H - 1}: the profession line at the left, centred
  // vertically; the name 6 further, centred vertically.
  void Arrange(float width, float height) {
    float margins[4] = {0, -1, width, height - 1};
    const u32 place = FRAME_MARGINS_LEFT | FRAME_MARGINS_CENTRE | FRAME_MARGINS_CONSUME_X;
    const u32 line = Child(AGENT_NAME_CHILD_PROFESSION);
    if (Shown(line)) {
      FrameMarginsPlaceChild(line, place, margins, nullptr);
      FrameMarginsApply(PROFESSION_GAP, FRAME_MARGINS_LEFT, margins);
    }
    const u32 name = Child(AGENT_NAME_CHILD_NAME);
    if (Shown(name))
      FrameMarginsPlaceChild(name, place, margins, nullptr);
  }

  u32 m_agent = 0;
  u32 m_player = 0;
  u32 m_flags = 0;
};

}  // namespace gmagentname_impl

using namespace gmagentname_impl;

u32 GmAgentNameProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CAgentName>(hdr, msg, param);
}

std::u16string GmGetProfessionText(u32 primary, u32 secondary, s32 level) {
  if (secondary) {
    const std::u16string a = Abbreviation(primary), b = Abbreviation(secondary);
    if (level == -1)
      return TextEncodeParams(TEXT_BOTH, TEXT_PARAM_CODED1, a.c_str(), TEXT_PARAM_CODED1 + 1,
                              b.c_str());
    return TextEncodeParams(TEXT_BOTH, TEXT_PARAM_CODED1, a.c_str(), TEXT_PARAM_CODED1 + 1,
                            b.c_str(), TEXT_PARAM_NUM1, u32(level));
  }
  if (!primary) {
    if (level == -1)
      return TextEncode(TEXT_EMPTY);
    return TextEncodeParams(TEXT_LEVEL_ONLY, TEXT_PARAM_NUM1, u32(level));
  }
  const std::u16string a = Abbreviation(primary);
  if (level == -1)
    return TextEncodeParams(TEXT_PRIMARY, TEXT_PARAM_CODED1, a.c_str());
  return TextEncodeParams(TEXT_PRIMARY, TEXT_PARAM_CODED1, a.c_str(), TEXT_PARAM_NUM1, u32(level));
}

std::u16string GmAgentGetProfessionText(u32 agent, bool withLevel) {
  u32 primary = 0, secondary = 0;
  AvCharGetProfessions(agent, &primary, &secondary);
  return GmGetProfessionText(primary, secondary, withLevel ? s32(AvCharGetLevel(agent)) : -1);
}
