// The pet commander (gmpetcommander.h).
#include "game/ui/game/gmpetcommander.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "engine/controls/ctlinstance.h"
#include "engine/frame/framecontent.h"
#include "engine/text/text.h"
#include "game/agentview/av.h"
#include "game/agentview/avapi.h"
#include "game/agentview/avselect.h"
#include "game/char/charcli.h"
#include "game/ui/game/controls/gmdoll.h"
#include "game/ui/game/controls/gmeffect.h"
#include "game/ui/game/gmagentdoll.h"
#include "game/ui/game/gmagentstatus.h"
#include "game/ui/uitip.h"
#include "game/uimsg/uimsg.h"

// Named after the file: the library's files compile in batches.
namespace gmpetcommander_impl {

constexpr u32 TEX_OP_BLEND = 7;
constexpr u32 PET_MODE_ART = 283999;  // 128 x 64: six 32 x 32 cells
constexpr u32 PET_HIGHLIGHT_ART = 152636;
constexpr u32 TEXT_UNKNOWN = 704;

u32 PetWord(const void* msg, u32 index) {
  u32 w = 0;
  if (msg)
    std::memcpy(&w, static_cast<const u8*>(msg) + 4 * index, sizeof w);
  return w;
}

std::u16string PetRecordName(u32 pet) {
  CharPetInfo info{};
  if (CharCliPetGetInfo(pet, &info) && info.name && *info.name)
    return info.name;
  return TextEncode(TEXT_UNKNOWN);
}

std::u16string CharacterName(u32 agent) {
  if (agent && AvValidate(agent) && AvGetKind(agent) == AV_KIND_CHAR)
    if (const char16_t* name = CharCliAgentGetName(agent))
      return name;
  return TextEncode(TEXT_UNKNOWN);
}

class CPetCommander : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void* param) {
    const u32 f = m_frameId;
    m_pet = u32(reinterpret_cast<unsigned_ptr>(param));
    for (u32 mode = 0; mode < PET_COMMANDER_MODES; ++mode)
      FrameCreate(f, 0x100, PET_COMMANDER_CHILD_MODE_FIRST + mode, &GmPetModeButtonProc,
                  reinterpret_cast<void*>(unsigned_ptr(mode)), nullptr);
    const u32 portrait =
        FrameCreate(f, AGENT_DOLL_STYLE_BORDER, PET_COMMANDER_CHILD_PORTRAIT, &GmAgentDollProc, nullptr, nullptr);
    FrameCreate(f, 0x4100, PET_COMMANDER_CHILD_EFFECTS, &GmEffectProc, nullptr, nullptr);
    FrameCreate(f, 0xA0100, PET_COMMANDER_CHILD_HEALTH, &GmAgentStatusProc, nullptr, nullptr);
    FrameCreate(f, 0x6100, PET_COMMANDER_CHILD_UPKEEP, &GmEffectProc, nullptr, nullptr);
    u32 word = m_pet;
    for (u32 id : {PET_COMMANDER_CHILD_EFFECTS, PET_COMMANDER_CHILD_UPKEEP})
      if (const u32 c = FrameGetChild(f, id))
        FrameSendMessage(c, GM_EFFECT_MSG_WATCH, &word, nullptr);
    if (const u32 health = FrameGetChild(f, PET_COMMANDER_CHILD_HEALTH))
      FrameSendMessage(health, AGENT_STATUS_MSG_SET_AGENT, FrameMsgValue(m_pet), nullptr);
    if (portrait) {
      const GmDollMouse mouse{0, 0, 14};
      FrameSendMessage(portrait, AGENT_DOLL_MSG_MOUSE, const_cast<GmDollMouse*>(&mouse), nullptr);
      FrameSendMessage(portrait, AGENT_DOLL_MSG_SET_AGENT, FrameMsgValue(m_pet), nullptr);
      const GmDollView view{3, 1};
      FrameSendMessage(portrait, AGENT_DOLL_MSG_VIEW, const_cast<GmDollView*>(&view), nullptr);
    }
    UpdateTitle();
    // The pet comes from the server's rows: one that is gone by now leaves
    // the window without a mode (logged), never an assertion.
    CharPetInfo info{};
    if (CharCliPetGetInfo(m_pet, &info))
      m_mode = info.mode;
    else
      LogPrintfAnsi(2, "Pet commander: agent %u is no pet", m_pet);
    for (u32 id : {UI_MSG_PET_REMOVED, UI_MSG_PET_AI_MODE, UI_MSG_PET_TARGET, UI_MSG_PET_UPDATED,
                   UI_MSG_PET_COMMANDER_QUERY})
      FrameRegisterMessage(f, id);
    FrameBroadcastMessage(UI_MSG_PET_COMMANDER_OPENED, &word, nullptr);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case FRAME_MSG_CLOSE_QUERY: {
        u32 word = m_pet;
        FrameBroadcastMessage(UI_MSG_PET_COMMANDER_CLOSED, &word, nullptr);
        return 0;
      }
      case PET_COMMANDER_MSG_GET_PET:
        if (msg)
          *static_cast<u32*>(msg) = m_pet;
        return 0;
      case FRAME_MSG_NOTIFY:
        if (const auto* n = static_cast<const FrameNotifyRecord*>(msg);
            n && n->childId < PET_COMMANDER_MODES) {
          switch (n->notifyId) {
            case PET_COMMANDER_NOTIFY_PET:
              return m_pet;
            case PET_COMMANDER_NOTIFY_MODE:
              return m_locked && n->value ? 0 : m_mode;
            case PET_COMMANDER_NOTIFY_LOCKED:
              return m_locked;
            case PET_COMMANDER_NOTIFY_LOCK:
              m_locked = n->value;
              return 0;
          }
          return 0;
        }
        break;
      case UI_MSG_PET_REMOVED:
        if (PetWord(msg, 0) == m_pet) {
          FrameDestroy(m_frameId);
          return 0;
        }
        return 0;
      case UI_MSG_PET_AI_MODE:
        if (PetWord(msg, 0) == m_pet) {
          const u32 mode = PetWord(msg, 1);
          if (!m_locked && mode < PET_COMMANDER_MODES)
            m_mode = mode;
          RedrawButtons();
        }
        return 0;
      case UI_MSG_PET_TARGET:
        if (PetWord(msg, 0) == m_pet) {
          m_locked = PetWord(msg, 1);
          RedrawButtons();
        }
        return 0;
      case UI_MSG_PET_UPDATED:
        if (PetWord(msg, 0) == m_pet)
          UpdateTitle();
        return 0;
      case UI_MSG_PET_COMMANDER_QUERY:
        if (u32(reinterpret_cast<unsigned_ptr>(msg)) == m_pet && param)
          *static_cast<u32*>(param) = 1;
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

 private:
  u32 Child(u32 id) const { return FrameGetChild(m_frameId, id); }

  void RedrawButtons() {
    for (u32 mode = 0; mode < PET_COMMANDER_MODES; ++mode)
      if (const u32 b = Child(PET_COMMANDER_CHILD_MODE_FIRST + mode))
        FrameClearContent(b);
  }

  void UpdateTitle() {
    GmPetCommanderIndex index{m_pet, 0};
    FrameBroadcastMessage(UI_MSG_PET_COMMANDER_INDEX, &index, nullptr);
    const std::u16string name = PetRecordName(m_pet);
    FrameSetTitle(m_frameId, TextEncodeParams(PET_COMMANDER_TEXT_TITLE, TEXT_PARAM_NUM1, index.number,
                                              TEXT_PARAM_CODED1, name.c_str()));
  }

  void Arrange(float w, float h) {
    if (w <= 0 || h <= 0)
      return;
    float r[4] = {0, 0, w, h};
    FrameMarginsApply(3, FRAME_MARGINS_LEFT, r);
    if (const u32 portrait = Child(PET_COMMANDER_CHILD_PORTRAIT)) {
      FrameMarginsParams p{};
      p.inputMask = FrameMarginsParams::INPUT_WIDTH | FrameMarginsParams::INPUT_HEIGHT;
      p.width = p.height = h;
      FrameMarginsPlaceChild(portrait, FRAME_MARGINS_TOP | FRAME_MARGINS_LEFT | FRAME_MARGINS_CONSUME_X, r, &p);
    }
    const float left = r[0], right = r[2];
    FrameMarginsApply(2, FRAME_MARGINS_BOTTOM, r);
    FrameMarginsApply(2, FRAME_MARGINS_TOP, r);
    const float side = std::max(0.0f, h - 24);
    for (u32 mode = 0; mode < PET_COMMANDER_MODES; ++mode)
      if (const u32 b = Child(PET_COMMANDER_CHILD_MODE_FIRST + mode)) {
        FrameMarginsParams p{};
        p.inputMask = FrameMarginsParams::INPUT_WIDTH | FrameMarginsParams::INPUT_HEIGHT;
        p.width = p.height = side;
        FrameMarginsPlaceChild(b, FRAME_MARGINS_TOP | FRAME_MARGINS_LEFT | FRAME_MARGINS_CONSUME_X, r, &p);
      }
    FrameMarginsApply(side + 2, FRAME_MARGINS_TOP, r);
    r[0] = left;
    r[2] = right;
    if (const u32 health = Child(PET_COMMANDER_CHILD_HEALTH))
      FrameMarginsPlaceChild(health, FRAME_MARGINS_TOP | FRAME_MARGINS_FILL_WIDTH, r, nullptr);
    const float avail[2] = {w, h};
    float below = 0;
    if (const u32 upkeep = Child(PET_COMMANDER_CHILD_UPKEEP)) {
      const float icon = 26.0f;
      FrameSendMessage(upkeep, GM_EFFECT_MSG_ICON_SIZE, const_cast<float*>(&icon), nullptr);
      float size[2] = {};
      FrameMeasure(size, upkeep, avail);
      const float pos[2] = {0, -9 - size[1]};
      FrameSetRect(upkeep, pos, size);
      below = size[1];
    }
    if (const u32 effects = Child(PET_COMMANDER_CHILD_EFFECTS)) {
      float size[2] = {};
      FrameMeasure(size, effects, avail);
      const float pos[2] = {0, -12 - below - size[1]};
      FrameSetRect(effects, pos, size);
    }
  }

  u32 m_pet = 0;
  u32 m_mode = 0;
  u32 m_locked = 0;
};

// ---- the mode buttons ----

struct PetModeButton {
  u32 frameId = 0;
  u32 mode = 0;
};

PetModeButton* ButtonOf(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<PetModeButton*>(*hdr->param) : nullptr;
}

u32 Ask(const PetModeButton* b, u32 notify, u32 value = 0) {
  return FrameNotify(b->frameId, notify, value, 0);
}

void SetPetTip(u32 frame, const std::u16string& coded) {
  FrameSetTooltip(frame, 0, &UiTipTextProc, const_cast<char16_t*>(coded.c_str()),
                  u32((coded.size() + 1) * sizeof(char16_t)));
}

void UpdatePetTooltip(PetModeButton* b) {
  if (b->mode != 0) {
    SetPetTip(b->frameId, TextEncode(b->mode == 1 ? PET_COMMANDER_TEXT_MODE_1 : PET_COMMANDER_TEXT_MODE_2));
    return;
  }
  const u32 pet = Ask(b, PET_COMMANDER_NOTIFY_PET);
  if (!pet) {
    FrameClearTooltip(b->frameId);
    return;
  }
  CharPetInfo info{};
  if (!CharCliPetGetInfo(pet, &info))
    return;
  const std::u16string name = CharacterName(pet);
  const u32 target = AvSelectGetTarget();
  if (info.target) {
    const std::u16string other = CharacterName(info.target);
    SetPetTip(b->frameId, TextEncodeParams(PET_COMMANDER_TEXT_LOCKED, TEXT_PARAM_CODED1, name.c_str(),
                                        TEXT_PARAM_CODED1 + 1, other.c_str()));
  } else if (GmPetIsAttackTarget(target)) {
    const std::u16string other = CharacterName(target);
    SetPetTip(b->frameId, TextEncodeParams(PET_COMMANDER_TEXT_ATTACK, TEXT_PARAM_CODED1, name.c_str(),
                                        TEXT_PARAM_CODED1 + 1, other.c_str()));
  } else {
    SetPetTip(b->frameId, TextEncodeParams(PET_COMMANDER_TEXT_NO_TARGET, TEXT_PARAM_CODED1, name.c_str()));
  }
}

void UpdatePetEnabled(PetModeButton* b) {
  const u32 pet = Ask(b, PET_COMMANDER_NOTIFY_PET);
  CharPetInfo info{};
  const bool enabled =
      pet && CharCliPetGetInfo(pet, &info) && (info.target || GmPetIsAttackTarget(AvSelectGetTarget()));
  FrameEnable(b->frameId, enabled);
  UpdatePetTooltip(b);
  FrameClearContent(b->frameId);
}

void OnPetClick(PetModeButton* b) {
  const u32 pet = Ask(b, PET_COMMANDER_NOTIFY_PET);
  if (!pet)
    return;
  u32 mode = b->mode, target = 0;
  if (b->mode == 0) {
    const u32 t = AvSelectGetTarget();
    if (!t || t == Ask(b, PET_COMMANDER_NOTIFY_LOCKED))
      mode = Ask(b, PET_COMMANDER_NOTIFY_MODE, 0);
    else
      target = t;
  }
  if (mode >= PET_COMMANDER_MODES)
    mode = 0;
  Ask(b, PET_COMMANDER_NOTIFY_LOCK, target);
  CharCliHeroSetTarget(pet, target);
  CharCliPetSetAiMode(pet, mode);
}

void AddPetCell(u32 frame, const FramePaintDoneMsg& done, u32 art, Coord2u dims, u32 cell, u32 layer) {
  char16_t name[3];
  FileIdToName(art, name);
  const u32 perRow = dims.x / 32;
  const float pos[2] = {float((cell % perRow) * 32), float((cell / perRow) * 32)}, size[2] = {32, 32};
  FrameAddArtContent(frame, done.clientRect, name, dims, pos, size, TEX_OP_BLEND, 0, layer, nullptr);
}

}  // namespace gmpetcommander_impl

using namespace gmpetcommander_impl;

u32 GmPetCommanderProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CPetCommander>(hdr, msg, param);
}

u32 GmPetModeButtonProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      if (!hdr->param || *hdr->param)
        return 0;
      auto* b = new PetModeButton();
      b->frameId = hdr->frameId;
      const u32 mode = msg ? u32(reinterpret_cast<unsigned_ptr>(*static_cast<void**>(msg))) : 0;
      ASSERTMSG(mode < PET_COMMANDER_MODES, "mode < CHAR_AI_MODES");
      b->mode = mode < PET_COMMANDER_MODES ? mode : 0;
      *hdr->param = reinterpret_cast<unsigned_ptr>(b);
      FrameSetMouseFlags(hdr->frameId, FRAME_MOUSE_LEFT | FRAME_MOUSE_HOVER, 0);
      if (b->mode == 0)
        FrameRegisterMessage(hdr->frameId, UI_MSG_AGENT_SELECTION_CHANGED);
      if (b->mode != 0)
        UpdatePetTooltip(b);
      return 0;
    }
    case FRAME_MSG_DESTROY:
      delete ButtonOf(hdr);
      if (hdr->param)
        *hdr->param = 0;
      return 0;
  }
  PetModeButton* b = ButtonOf(hdr);
  if (!b)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case FRAME_MSG_MOUSE_DOWN:
      if (const auto* m = static_cast<const FrameMouseMsg*>(msg); m && m->button == 0 && FrameIsEnabled(b->frameId))
        OnPetClick(b);
      return 0;
    case FRAME_MSG_MOUSE_OVER:
      FrameClearContent(b->frameId);
      break;
    case UI_MSG_AGENT_SELECTION_CHANGED:
      UpdatePetEnabled(b);
      return 0;
    case FRAME_MSG_MEASURE:
      if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
        m->outDims[0] = 32;
        m->outDims[1] = 32;
      }
      return 0;
    case FRAME_MSG_PAINT_DONE:
      if (const auto* done = static_cast<const FramePaintDoneMsg*>(msg)) {
        Ask(b, PET_COMMANDER_NOTIFY_LOCKED);
        const u32 mode = Ask(b, PET_COMMANDER_NOTIFY_MODE, 1);
        const u32 image = b->mode * 2 + (mode == b->mode ? 1 : 0);
        AddPetCell(b->frameId, *done, PET_MODE_ART, Coord2u{128, 64}, image, 0);
        if (FrameGetMouseFrame() == b->frameId)
          AddPetCell(b->frameId, *done, PET_HIGHLIGHT_ART, Coord2u{32, 32}, 0, 5);
        if (b->mode == 0)
          UpdatePetTooltip(b);
      }
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

bool GmPetIsAttackTarget(u32 agent) {
  if (!agent || !AvValidate(agent) || AvGetKind(agent) != AV_KIND_CHAR)
    return false;
  const u32 allegiance = AvCharGetAllegiance(agent);
  return allegiance == 2 || allegiance == 3;
}
