// The skill bar (gmskbar.h).
#include "game/ui/game/gmskbar.h"

#include <algorithm>
#include <cmath>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "engine/controls/ctlbtn.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/framestate.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grsolid.h"
#include "engine/text/text.h"
#include "game/agentview/avselect.h"
#include "game/char/charcli.h"
#include "game/comm/commcli.h"
#include "game/const/const.h"
#include "game/mission/missioncli.h"
#include "game/pref/pref.h"
#include "game/ui/game/controls/gmctlskimage.h"
#include "game/ui/game/gmchat.h"
#include "game/ui/game/gmnotify.h"
#include "game/ui/game/gmskhelpers.h"
#include "game/ui/game/gmtipskill.h"
#include "game/uimsg/uimsg.h"

namespace gmskbar_impl {

constexpr u32 MODE_EDGE_UNSET = MODE_EDGES;
constexpr u32 MODE_TYPE_UNSET = MODE_TYPES;
constexpr u32 MAP_OUTPOST = 0;
constexpr u32 MAP_GAME = 1;
constexpr u32 PREF_FLAG_NO_SKILL_TIPS = 52;
constexpr u32 PREF_VALUE_SEALED_DECK = 34;
constexpr u32 TEXT_LIMITED_SKILL_REMOVED = 72196;
constexpr u32 CHAT_CHANNEL_NOTICE = 10;
constexpr u32 CALL_KIND_SKILL = 9;
constexpr u32 SKILL_NO_SUBSTITUTE = SKILLS;
constexpr u32 SKILL_RENAMED_FROM = 3068;
constexpr u32 SKILL_RENAMED_TO = 411;
constexpr u32 BORDER_TEX_OP = 7;
constexpr u32 BORDER_VALUE = 26;  // as the other art borders pass it
// The darkener: a dark veil over the slot (it fills the slot, as the image
// does), above the image and taking no mouse input.
constexpr u32 DARKENER_COLOUR = 0xA0000000;
constexpr u32 DARKENER_MATERIAL_FLAGS = 0x3E0;
constexpr s32 DARKENER_LAYER = 2;

struct Bar {
  u32 frameId = 0;
  u32 agentId = 0;
  u32 modeEdge = MODE_EDGE_UNSET;
  u32 modeType = MODE_TYPE_UNSET;
};

struct Slot {
  u32 frameId = 0;
  u32 agentId = 0;
  s32 hotKey = -1;
  bool dimmed = false;
  bool hover = false;
  u32 skillId = 0;
  u32 skillCopy = 0;
  u32 modeEdge = MODE_EDGE_UNSET;
  u32 modeType = MODE_TYPE_UNSET;
};

const ConstSkillData* Skill(u32 skill) {
  return skill && skill < SKILLS ? ConstSkillGetData(skill) : nullptr;
}

u32 Image(const Slot* s) {
  return FrameGetChild(s->frameId, SKILL_SLOT_CHILD_IMAGE);
}

void ToImage(const Slot* s, u32 msgId, void* msg) {
  if (const u32 image = Image(s))
    FrameSendMessage(image, msgId, msg, nullptr);
}

u32 Key(const Slot* s) {
  return u32(s->hotKey);
}

bool HasKey(const Slot* s) {
  return s->hotKey >= 0 && u32(s->hotKey) < SKILL_BAR_SLOTS;
}

// The slot's view must match the character client's hot key; a mismatch
// is logged and the slot takes the client's values.
void CheckState(Slot* s) {
  if (!s->agentId || !HasKey(s))
    return;
  u32 skill = 0, copy = 0;
  CharCliSkillBarGetSlot(s->agentId, Key(s), &skill, &copy);
  if (skill != s->skillId || copy != s->skillCopy) {
    LogPrintfAnsi(2, "SkillBar: hot key %u shows skill %u copy %u, the bar has %u copy %u", Key(s),
                  s->skillId, s->skillCopy, skill, copy);
    s->skillId = skill < SKILLS ? skill : 0;
    s->skillCopy = copy;
  }
}

void UpdateCharge(Slot* s) {
  const ConstSkillData* data = Skill(s->skillId);
  if (!data || MissionCliGetMap() != MAP_GAME) {
    ToImage(s, GM_CTL_SKILL_IMAGE_MSG_SET_ADRENALINE, nullptr);
    return;
  }
  u32 charge[2] = {CharCliSkillBarGetSlotData(s->agentId, Key(s)), data->adrenaline};
  ToImage(s, GM_CTL_SKILL_IMAGE_MSG_SET_ADRENALINE, charge);
}

void UpdateRecharge(Slot* s) {
  const ConstSkillData* data = Skill(s->skillId);
  float pair[2];
  GmSkillSlotRechargePair(s->skillId,
                          data ? CharCliSkillBarGetRechargeMs(s->agentId, Key(s)) : 0,
                          data ? data->recharge : 0, pair);
  ToImage(s, GM_CTL_SKILL_IMAGE_MSG_SET_TIMER_SWEEP, pair);
}

void UpdateTooltip(Slot* s) {
  const bool hidden = PrefGetFlag(PREF_FLAG_NO_SKILL_TIPS) &&
                      !FrameTestStyles(s->frameId, SKILL_SLOT_STYLE_ALWAYS_TIP);
  if (!s->skillId || hidden) {
    FrameClearTooltip(s->frameId);
    return;
  }
  // Kind 0 on the character's bar; on a hero's bar 1, or 2 while the hot
  // key's flag keeps the hero from using the skill.
  u32 kind = 0;
  if (s->agentId && CharCliHeroFindByAgent(s->agentId))
    kind = CharCliSkillBarTestSlotFlag(s->agentId, Key(s)) ? 2 : 1;
  TipSkillMsgCreate tip = {s->skillId, kind, 0, s->agentId, 0};
  FrameSetTooltip(s->frameId, 0, &GmTipSkillProc, &tip, sizeof tip);
}

void UpdateTooltipRect(Slot* s) {
  if (s->modeEdge >= MODE_EDGES || s->modeType >= MODE_TYPES)
    return;
  const SkillBarModeEntry& row = GmSkillBarModeEntry(s->modeType, s->modeEdge);
  FrameSetTooltipRect(s->frameId, row.tipCodes[0], row.tipCodes[1], row.tipOffset);
}

void Refresh(Slot* s) {
  const bool has = s->skillId != 0 && s->agentId != 0;
  ToImage(s, GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, FrameMsgValue(s->skillId));
  UpdateCharge(s);
  const u32 key = Key(s);
  ToImage(s, GM_CTL_SKILL_IMAGE_MSG_SHOW_OVERLAY_A,
          FrameMsgValue(has && CharCliSkillBarTestSlotFlag(s->agentId, key)));
  ToImage(s, GM_CTL_SKILL_IMAGE_MSG_SHOW_CYCLING,
          FrameMsgValue(has && CharCliSkillBarIsSlotPending(s->agentId, key)));
  ToImage(s, GM_CTL_SKILL_IMAGE_MSG_SHOW_OVERLAY_C,
          FrameMsgValue(has && CharCliSkillBarIsActiveSlot(s->agentId, key)));
  UpdateRecharge(s);
  ToImage(s, GM_CTL_SKILL_IMAGE_MSG_SET_UNAVAILABLE,
          FrameMsgValue(s->skillId && !GmSkIsSkillAvailable(s->skillId)));
  const bool usable = FrameTestStyles(s->frameId, SKILL_SLOT_STYLE_USABLE) && s->skillId &&
                      MissionCliGetMap() == MAP_GAME;
  ToImage(s, GM_CTL_SKILL_IMAGE_MSG_SET_HIGHLIGHT, FrameMsgValue(usable));
  UpdateTooltip(s);
}

void UpdateKeyLabel(Slot* s) {
  u32 label = SKILL_KEY_LABEL_NONE;
  if (FrameTestStyles(s->frameId, SKILL_SLOT_STYLE_USABLE) && s->agentId &&
      s->agentId == CharCliAgentGetControlled() && HasKey(s)) {
    u32 remap[SKILL_KEY_LABEL_NONE] = {};
    FrameGetKeyRemap(SKILL_KEY_LABEL_NONE, remap);
    label = GmSkillSlotKeyLabel(remap, Key(s));
  }
  ToImage(s, GM_CTL_SKILL_IMAGE_MSG_SET_KEY, FrameMsgValue(label));
}

void CreateDarkener(const Slot* s) {
  if (FrameGetChild(s->frameId, SKILL_SLOT_CHILD_DARKENER))
    return;
  const u32 darkener = FrameCreate(s->frameId, FRAME_STYLE_FILL_PARENT, SKILL_SLOT_CHILD_DARKENER,
                                   &CtlImgProc, nullptr, u"Darkener");
  if (!darkener)
    return;
  FrameSetMouseFlags(darkener, 0, 0xFFFFFFFF);
  FrameSetLayer(darkener, DARKENER_LAYER);
  // Without a graphics device (the headless tests) the veil draws nothing.
  if (!GrDeviceExists())
    return;
  const u32 colour = DARKENER_COLOUR;
  if (HGrMaterial material = GrMaterialCreateColorEx(&colour, DARKENER_MATERIAL_FLAGS, 0)) {
    const float natural[2] = {4, 4}, window[2] = {1, 1}, origin[2] = {0, 0};
    CtlImgSetArt(darkener, material, natural, window, origin);
    HandleClose(material);
  }
}

// An outpost bar is dimmed while the deck builder edits a bar (agent not 0).
void SetDarkened(Slot* s, u32 agent) {
  const bool dimmed =
      FrameTestStyles(s->frameId, SKILL_SLOT_STYLE_DECK_BUILDER_BUTTON) && agent != 0;
  if (dimmed == s->dimmed)
    return;
  s->dimmed = dimmed;
  ToImage(s, GM_CTL_SKILL_IMAGE_MSG_SET_DESATURATED, FrameMsgValue(dimmed));
  if (dimmed)
    CreateDarkener(s);
  else if (const u32 darkener = FrameGetChild(s->frameId, SKILL_SLOT_CHILD_DARKENER))
    FrameDestroy(darkener);
}

// The deck builder's agent, 0 when none is open.
u32 DeckBuilderAgent() {
  u32 agent = 0;
  FrameBroadcastMessage(UI_MSG_DECK_BUILDER_QUERY_AGENT, nullptr, &agent);
  return agent;
}

void ShowAgent(Slot* s, u32 agent) {
  if (agent == s->agentId)
    return;
  s->agentId = agent;
  ToImage(s, GM_CTL_SKILL_IMAGE_MSG_SET_AGENT, FrameMsgValue(agent));
  s->skillId = s->skillCopy = 0;
  if (agent && HasKey(s)) {
    u32 skill = 0, copy = 0;
    CharCliSkillBarGetSlot(agent, Key(s), &skill, &copy);
    s->skillId = skill < SKILLS ? skill : 0;
    s->skillCopy = copy;
  }
  Refresh(s);
  UpdateKeyLabel(s);
  SetDarkened(s, DeckBuilderAgent());
}

void SetMode(u32 bar, u32 edge, u32 type) {
  u32 mode[2] = {edge, type};
  for (u32 i = 0; i < SKILL_BAR_SLOTS; ++i)
    if (const u32 slot = FrameGetChild(bar, i))
      FrameSendMessage(slot, SKILL_SLOT_MSG_SET_MODE, mode, nullptr);
  FrameClearContent(bar);
  // The background's insets are the bar's borders (below).
  if (FrameTestStyles(bar, SKILL_BAR_STYLE_BACKGROUND))
    FrameInvalidateLayout(bar);
}

void DrawBackground(const Bar* b, const float client[4]) {
  if (b->modeEdge >= MODE_EDGES || b->modeType >= MODE_TYPES)
    return;
  const SkillBarModeEntry& row = GmSkillBarModeEntry(b->modeType, b->modeEdge);
  float rect[4] = {client[0] - row.insets[0], client[1] - row.insets[1],
                   client[2] + row.insets[2], client[3] + row.insets[3]};
  if (row.mirror & 1)
    std::swap(rect[0], rect[2]);
  if (row.mirror & 2)
    std::swap(rect[1], rect[3]);
  char16_t art[FILE_ID_MAX_PATH];
  FileIdToName(row.artId, art);
  FrameAddArtBorder(b->frameId, rect, art, Coord2u{row.artDims[0], row.artDims[1]}, BORDER_TEX_OP,
                    BORDER_VALUE, 0, nullptr);
}

// Allowed copies of a skill placed from outside on the agent's bar.
u32 AllowedCopies(u32 agent, u32 skill, const ConstSkillData& data) {
  if (agent == CharCliAgentGetControlled()) {
    u32 n = CharCliSkillGetOwnedCopies(skill);
    const u32 mission = MissionCliGetMissionId();
    if (ConstSealedDeckIsSealedMission(mission)) {
      const u32 deck = PrefGetValue(PREF_VALUE_SEALED_DECK);
      const u32 elite = (data.flags >> 4) & 1;
      n = deck && (ConstSealedDeckIsSkillAllowed(skill, deck, data.profession, elite) ||
                   ConstSealedDeckIsSkillAllowed(skill, deck, 0, elite))
              ? 1
              : 0;
    } else if (ConstSealedDeckIsDraftMission(mission)) {
      n = 1;
    }
    return n;
  }
  return CharCliHeroFindByAgent(agent) ? 1 : 0;
}

void PlaceSkill(Slot* s, u32 skill) {
  if (!skill || skill == s->skillId || skill >= SKILLS || !HasKey(s))
    return;
  const ConstSkillData* data = Skill(skill);
  if (!data)
    return;
  if (data->substitute != SKILL_NO_SUBSTITUTE && (data->flags & SKILLFLAG_SUBSTITUTE) &&
      data->substitute < SKILLS)
    skill = data->substitute;
  if (skill == SKILL_RENAMED_FROM)
    skill = SKILL_RENAMED_TO;
  data = Skill(skill);
  if (!data)
    return;
  const u32 allowed = AllowedCopies(s->agentId, skill, *data);
  u32 skills[SKILL_BAR_SLOTS], copies[SKILL_BAR_SLOTS];
  for (u32 k = 0; k < SKILL_BAR_SLOTS; ++k)
    CharCliSkillBarGetSlot(s->agentId, k, &skills[k], &copies[k]);
  const GmSkillPlacePlan plan = GmSkillSlotPlanPlace(skills, copies, skill, allowed);
  if (!plan.place)
    return;
  if (plan.moveFromKey < SKILL_BAR_SLOTS)
    CharCliSkillBarSetSlot(s->agentId, plan.moveFromKey, 0, 0);
  if (plan.clearConflicts) {
    const u32 mask = ConstSkillGetConflictMask(skill, Key(s), skills);
    for (u32 k = 0; k < SKILL_BAR_SLOTS; ++k) {
      if (!(mask & (1u << k)))
        continue;
      CharCliSkillBarSetSlot(s->agentId, k, 0, 0);
      if (const ConstSkillData* removed = Skill(skills[k]);
          removed && (removed->flags & SKILLFLAG_LIMITED)) {
        const std::u16string name = TextEncode(removed->name);
        CommCliPostText(CHAT_CHANNEL_NOTICE,
                        TextEncodeParams(TEXT_LIMITED_SKILL_REMOVED, TEXT_PARAM_CODED1,
                                         name.c_str()));
      }
    }
  }
  CharCliSkillBarSetSlot(s->agentId, Key(s), skill, plan.copy);
}

void BeginDrag(Slot* s, u32 button) {
  float rect[4] = {0, 0, 0, 0};
  if (const u32 image = Image(s))
    FrameGetRect(rect, image);
  const float size[2] = {rect[2] - rect[0], rect[3] - rect[1]};
  const float hotspot[2] = {size[0] / 2, size[1] / 2};
  if (const u32 drag = FrameCreateDragFrame(0, &GmCtlSkImageProc, nullptr, size, hotspot))
    FrameSendMessage(drag, GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, FrameMsgValue(s->skillId), nullptr);
  const GmSkillDrag record = {s->skillId, s->agentId, Key(s)};
  FrameDragBegin(s->frameId, button, 0, MOUSE_OP_DRAG_SKILL, &record, sizeof record);
}

void OnMouseDown(Slot* s, const FrameMouseMsg& m) {
  if (m.button != 0 || !HasKey(s))
    return;
  const u32 map = MissionCliGetMap();
  const bool hero = s->agentId && CharCliHeroFindByAgent(s->agentId);
  // A hero's slot goes to the hero commander first when it asks for skill
  // presses; until that window exists none does, and the press goes on.
  if (GmChatIsInputActive() && map == MAP_OUTPOST) {
    CharCliCallTarget(CALL_KIND_SKILL, s->agentId);
    return;
  }
  if (FrameTestStyles(s->frameId, SKILL_SLOT_STYLE_DECK_BUILDER_BUTTON)) {
    // The game view opens the deck builder on the bar's agent, or closes it.
    u32 agent = s->agentId;
    FrameBroadcastMessage(UI_MSG_DECK_BUILDER_OPEN, &agent, nullptr);
    return;
  }
  if (FrameTestStyles(s->frameId, SKILL_SLOT_STYLE_USABLE)) {
    if (!s->skillId || !s->agentId)
      return;
    if (map == MAP_GAME) {
      if (hero) {
        if (CharCliSkillBarIsActiveSlot(s->agentId, Key(s)))
          CharCliSkillOrderCancel(s->agentId, Key(s));
        else
          CharCliSkillOrderUse(s->agentId, Key(s), AvSelectGetTarget());
      } else {
        GmSkUseHotkey(s->agentId, Key(s));
      }
      return;
    }
  }
  if (s->skillId && s->agentId)
    BeginDrag(s, m.button);
}

// The character client's key messages name the agent first.
bool ForMe(const Slot* s, const void* msg) {
  return msg && s->agentId && *static_cast<const u32*>(msg) == s->agentId;
}

bool SameKey(const Slot* s, const UiMsgSkillbarKey& k) {
  return k.skill == s->skillId && k.copy == s->skillCopy;
}

void OnBarChanged(Slot* s) {
  u32 skill = 0, copy = 0;
  CharCliSkillBarGetSlot(s->agentId, Key(s), &skill, &copy);
  if (skill >= SKILLS) {
    LogPrintfAnsi(2, "SkillBar: hot key %u holds unknown skill %u", Key(s), skill);
    skill = 0;
  }
  if (skill && skill != s->skillId && MissionCliGetMap() == MAP_GAME)
    ToImage(s, GM_CTL_SKILL_IMAGE_MSG_CAPTURE, nullptr);
  s->skillId = skill;
  s->skillCopy = copy;
  Refresh(s);
}

}  // namespace gmskbar_impl

const SkillBarModeEntry& GmSkillBarModeEntry(u32 type, u32 edge) {
  static const SkillBarModeEntry s_modes[MODE_TYPES * MODE_EDGES] = {
      {SKILL_BAR_ART_LOCKED_HORZ, u"/Art/Ui/Game/SkillBar/SkillBarLockedHorz.tga",
       {64, 64}, {16, 11, 16, 7}, {10, 3}, {0, 18}, 0},
      {SKILL_BAR_ART_LOCKED_VERT, u"/Art/Ui/Game/SkillBar/SkillBarLockedVert.tga",
       {64, 64}, {11, 16, 7, 16}, {12, 10}, {18, 0}, 0},
      {SKILL_BAR_ART_LOCKED_VERT, u"/Art/Ui/Game/SkillBar/SkillBarLockedVert.tga",
       {64, 64}, {7, 16, 11, 16}, {10, 12}, {-18, 0}, 1},
      {SKILL_BAR_ART_LOCKED_HORZ, u"/Art/Ui/Game/SkillBar/SkillBarLockedHorz.tga",
       {64, 64}, {16, 7, 16, 11}, {3, 10}, {0, -18}, 2},
      {SKILL_BAR_ART_UNLOCKED_HORZ, u"/Art/Ui/Game/SkillBar/SkillBarUnlockedHorz.tga",
       {64, 64}, {16, 11, 16, 7}, {10, 3}, {0, 18}, 0},
      {SKILL_BAR_ART_UNLOCKED_VERT, u"/Art/Ui/Game/SkillBar/SkillBarUnlockedVert.tga",
       {64, 64}, {11, 16, 7, 16}, {12, 10}, {18, 0}, 0},
      {SKILL_BAR_ART_UNLOCKED_VERT, u"/Art/Ui/Game/SkillBar/SkillBarUnlockedVert.tga",
       {64, 64}, {7, 16, 11, 16}, {10, 12}, {-18, 0}, 1},
      {SKILL_BAR_ART_UNLOCKED_HORZ, u"/Art/Ui/Game/SkillBar/SkillBarUnlockedHorz.tga",
       {64, 64}, {16, 7, 16, 11}, {3, 10}, {0, -18}, 2},
  };
  ASSERT(type < MODE_TYPES && edge < MODE_EDGES);
  return s_modes[(type % MODE_TYPES) * MODE_EDGES + edge % MODE_EDGES];
}

float GmSkillBarGridCost(float width, float height, u32 columns) {
  return std::fabs(width / height - float(columns * columns) / 8);
}

GmSkillBarGrid GmSkillBarComputeGrid(float width, float height, bool singleRow) {
  if (height <= 0)
    return {SKILL_BAR_SLOTS, 1, 0};
  if (singleRow)
    return {SKILL_BAR_SLOTS, 1, std::min(height, width * 0.125f)};
  u32 best = 1;
  float bestCost = INFINITY;
  for (u32 c : {1u, 2u, 4u, 8u}) {
    const float cost = GmSkillBarGridCost(width, height, c);
    if (cost < bestCost) {
      bestCost = cost;
      best = c;
    }
  }
  const u32 rows = SKILL_BAR_SLOTS / best;
  return {best, rows, std::min(height / float(rows), width / float(best))};
}

void GmSkillBarSlotPos(const GmSkillBarGrid& grid, u32 slot, float height, float out[2]) {
  const u32 c = std::max(1u, grid.columns);
  out[0] = float(slot % c) * grid.size;
  out[1] = height - float(slot / c + 1) * grid.size;
}

u32 GmSkillBarChooseEdge(const FramePlacedMsg& p) {
  const float x = p.pos[0], y = p.pos[1], bw = p.size[0], bh = p.size[1];
  if (bh > bw)
    return x + bw / 2 > p.parentDims[0] / 2 ? MODE_EDGE_RIGHT : MODE_EDGE_LEFT;
  return y + bh / 2 > p.parentDims[1] / 2 ? MODE_EDGE_TOP : MODE_EDGE_BOTTOM;
}

void GmSkillSlotRechargePair(u32 skill, u32 ms, u32 skillRecharge, float out[2]) {
  if (!skill || ms == 0) {
    out[0] = out[1] = 0;
  } else if (ms == CHAR_RECHARGE_DISABLED) {
    out[0] = out[1] = INFINITY;
  } else {
    const float r = float(ms) / 1000;
    out[0] = r;
    out[1] = skillRecharge == CHAR_RECHARGE_DISABLED ? r : std::max(r, float(skillRecharge));
  }
}

u32 GmSkillSlotKeyLabel(const u32 remap[SKILL_KEY_LABEL_NONE], u32 hotKey) {
  for (u32 i = 0; i < SKILL_KEY_LABEL_NONE; ++i)
    if (remap[i] == SKILL_KEY_ACTION_FIRST + hotKey)
      return i;
  return SKILL_KEY_LABEL_NONE;
}

bool GmSkillSlotAcceptsDrag(u32 slotAgent, u32 slotSkill, u32 map, const GmSkillDrag& d) {
  return slotAgent != 0 && d.agentId == slotAgent && d.skillId != slotSkill &&
         (map == gmskbar_impl::MAP_OUTPOST || d.hotKeyIndex < SKILL_DRAG_FROM_OUTSIDE);
}

GmSkillPlacePlan GmSkillSlotPlanPlace(const u32 skills[SKILL_BAR_SLOTS],
                                      const u32 copies[SKILL_BAR_SLOTS], u32 skill, u32 allowed) {
  if (allowed == 0)
    return {false, SKILL_BAR_SLOTS, 0, false};
  u32 used = 0, copyZeroKey = SKILL_BAR_SLOTS;
  for (u32 k = SKILL_BAR_SLOTS; k-- > 0;) {
    if (skills[k] != skill)
      continue;
    if (copies[k] < 32)
      used |= 1u << copies[k];
    if (copies[k] == 0)
      copyZeroKey = k;
  }
  u32 free = 0;
  while (free < 32 && (used & (1u << free)))
    ++free;
  if (free >= allowed) {
    if (copyZeroKey >= SKILL_BAR_SLOTS) {
      LogPrintfAnsi(2, "SkillBar: every copy of skill %u is in use but none is copy 0", skill);
      return {false, SKILL_BAR_SLOTS, 0, false};
    }
    return {true, copyZeroKey, 0, false};
  }
  return {true, SKILL_BAR_SLOTS, free, true};
}

u32 GmSkillBarProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmskbar_impl;
  const u32 frame = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      ASSERTMSG(!*hdr->param, "!*hdr.param");
      Bar* b = FrameProcStateCreate<Bar>(hdr);
      if (!b)
        return 0;
      const u32 styles = FrameTestStyles(frame, SKILL_SLOT_STYLES);
      for (u32 i = 0; i < SKILL_BAR_SLOTS; ++i) {
        char16_t name[] = u"Slot0";
        name[4] = char16_t(u'0' + i);
        unsigned_ptr index = i;
        FrameCreate(frame, styles, i, &GmSkillSlotProc, &index, name);
      }
      b->modeEdge = MODE_EDGE_BOTTOM;
      b->modeType = MissionCliGetMap() == MAP_OUTPOST ? MODE_TYPE_UNLOCKED : MODE_TYPE_LOCKED;
      SetMode(frame, b->modeEdge, b->modeType);
      return 0;
    }
    case FRAME_MSG_DESTROY:
      FrameProcStateDestroy<Bar>(hdr);
      return 0;
    case SKILL_BAR_MSG_GET_ICON_DIMS:
      if (auto* out = static_cast<float*>(param)) {
        float rect[4] = {0, 0, 0, 0};
        if (const u32 slot = FrameGetChild(frame, 0))
          FrameGetRect(rect, slot);
        out[0] = rect[2] - rect[0];
        out[1] = rect[3] - rect[1];
      }
      return 0;
    case SKILL_BAR_MSG_SET_AGENT:
      if (Bar* b = FrameProcState<Bar>(hdr); b && msg) {
        u32 agent = *static_cast<const u32*>(msg);
        if (agent != b->agentId) {
          b->agentId = agent;
          for (u32 i = 0; i < SKILL_BAR_SLOTS; ++i)
            if (const u32 slot = FrameGetChild(frame, i))
              FrameSendMessage(slot, SKILL_SLOT_MSG_SET_AGENT, &agent, nullptr);
        }
      }
      return 0;
    case FRAME_MSG_MEASURE:
      if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
        const GmSkillBarGrid g = GmSkillBarComputeGrid(
            m->availWidth, m->availHeight, FrameTestStyles(frame, SKILL_BAR_STYLE_SINGLE_ROW));
        m->outDims[0] = float(g.columns) * g.size;
        m->outDims[1] = float(g.rows) * g.size;
      }
      return 0;
    case FRAME_MSG_LAYOUT:
      if (const auto* l = static_cast<const FrameLayoutMsg*>(msg)) {
        const GmSkillBarGrid g = GmSkillBarComputeGrid(
            l->width, l->height, FrameTestStyles(frame, SKILL_BAR_STYLE_SINGLE_ROW));
        for (u32 i = 0; i < SKILL_BAR_SLOTS; ++i)
          if (const u32 slot = FrameGetChild(frame, i)) {
            float pos[2];
            GmSkillBarSlotPos(g, i, l->height, pos);
            const float size[2] = {g.size, g.size};
            FrameSetRect(slot, pos, size);
          }
      }
      return 0;
    case FRAME_MSG_PLACED:
      if (const auto* p = static_cast<const FramePlacedMsg*>(msg))
        if (Bar* b = FrameProcState<Bar>(hdr)) {
          const u32 edge = GmSkillBarChooseEdge(*p);
          if (edge != b->modeEdge && b->modeType < MODE_TYPES) {
            b->modeEdge = edge;
            SetMode(frame, edge, b->modeType);
          }
        }
      break;
    case FRAME_MSG_GET_BORDERS:
      // The background art lies round the slots, inside the placed frame:
      // a frame draws nothing outside its rectangle.
      if (auto* out = static_cast<float*>(param)) {
        const Bar* b = FrameProcState<Bar>(hdr);
        if (b && FrameTestStyles(frame, SKILL_BAR_STYLE_BACKGROUND) && b->modeEdge < MODE_EDGES &&
            b->modeType < MODE_TYPES) {
          const SkillBarModeEntry& row = GmSkillBarModeEntry(b->modeType, b->modeEdge);
          std::copy(row.insets, row.insets + 4, out);
        }
      }
      return 0;
    case FRAME_MSG_PAINT_DONE:
      if (const auto* done = static_cast<const FramePaintDoneMsg*>(msg))
        if (Bar* b = FrameProcState<Bar>(hdr);
            b && FrameTestStyles(frame, SKILL_BAR_STYLE_BACKGROUND)) {
          const float client[4] = {0, 0, done->width, done->height};
          DrawBackground(b, client);
        }
      break;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 GmSkillSlotProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmskbar_impl;
  const u32 frame = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      ASSERTMSG(!*hdr->param, "!*hdr.param");
      Slot* s = FrameProcStateCreate<Slot>(hdr);
      if (!s)
        return 0;
      const auto* created = FrameCreateParamAs<unsigned_ptr>(msg);
      s->hotKey = created && *created < SKILL_BAR_SLOTS ? s32(*created) : -1;
      if (const u32 image = FrameCreate(frame, 0x2080, SKILL_SLOT_CHILD_IMAGE, &GmCtlSkImageProc,
                                        nullptr, u"Image")) {
        FrameSetMouseFlags(image, 0, 0xFFFFFFFF);
        FrameSetLayer(image, 0);
      }
      Refresh(s);
      UpdateTooltipRect(s);
      UpdateKeyLabel(s);
      FrameSetMouseFlags(frame, FRAME_MOUSE_DROP, 0);
      for (u32 id = UI_MSG_SKILLBAR_ADRENALINE_TIMER; id <= UI_MSG_SKILLBAR_CHANGED; ++id)
        FrameRegisterMessage(frame, id);
      FrameRegisterMessage(frame, UI_MSG_PREF_FLAG_CHANGED);
      FrameRegisterMessage(frame, UI_MSG_DECK_BUILDER_AGENT);
      FrameRegisterMessage(frame, UI_MSG_HINT_SHOWN);
      FrameRegisterMessage(frame, FRAME_MSG_KEY_REMAP);
      if (FrameTestStyles(frame, SKILL_SLOT_STYLE_DECK_BUILDER_BUTTON))
        FrameRegisterMessage(frame, FRAME_MSG_HOVER);
      return 0;
    }
    case FRAME_MSG_DESTROY:
      FrameProcStateDestroy<Slot>(hdr);
      return 0;
    case FRAME_MSG_LAYOUT:
      if (const auto* l = static_cast<const FrameLayoutMsg*>(msg))
        if (const u32 image = FrameGetChild(frame, SKILL_SLOT_CHILD_IMAGE)) {
          const float pos[2] = {0, 0}, size[2] = {l->width, l->height};
          FrameSetRect(image, pos, size);
        }
      return 0;
    case SKILL_SLOT_MSG_SET_AGENT:
      if (Slot* s = FrameProcState<Slot>(hdr); s && msg)
        ShowAgent(s, *static_cast<const u32*>(msg));
      return 0;
    case SKILL_SLOT_MSG_SET_MODE:
      if (Slot* s = FrameProcState<Slot>(hdr); s && msg) {
        const auto* mode = static_cast<const u32*>(msg);
        if (mode[0] >= MODE_EDGES || mode[1] >= MODE_TYPES) {
          LogPrintfAnsi(2, "SkillBar: mode %u/%u out of range", mode[0], mode[1]);
          return 0;
        }
        if (mode[0] != s->modeEdge || mode[1] != s->modeType) {
          s->modeEdge = mode[0];
          s->modeType = mode[1];
          UpdateTooltipRect(s);
        }
      }
      return 0;
    case FRAME_MSG_KEY_REMAP:
      if (Slot* s = FrameProcState<Slot>(hdr))
        UpdateKeyLabel(s);
      break;
    case FRAME_MSG_MOUSE_OVER:
      if (Slot* s = FrameProcState<Slot>(hdr);
          s && !FrameTestStyles(frame, SKILL_SLOT_STYLE_DECK_BUILDER_BUTTON)) {
        const bool over = FrameMsgValueOf(msg) != 0 && s->skillId != 0;
        ToImage(s, GM_CTL_SKILL_IMAGE_MSG_SET_HOVER, FrameMsgValue(over));
      }
      break;
    case FRAME_MSG_HOVER:
      if (const auto* h = static_cast<const FrameHoverMsg*>(msg))
        if (Slot* s = FrameProcState<Slot>(hdr)) {
          const u32 bar = FrameGetParent(frame);
          const bool lit = h->newFrameId &&
                           (h->newFrameId == bar || FrameIsAncestor(bar, h->newFrameId));
          ToImage(s, GM_CTL_SKILL_IMAGE_MSG_SET_HOVER, FrameMsgValue(lit));
        }
      break;
    case FRAME_MSG_MOUSE_DOWN:
      if (const auto* m = static_cast<const FrameMouseMsg*>(msg))
        if (Slot* s = FrameProcState<Slot>(hdr))
          OnMouseDown(s, *m);
      return 0;
    case FRAME_MSG_DRAG_SOURCE_MOVE:
      // The cursor keeps the drag's own art; accept and refuse look alike.
      return 0;
    case FRAME_MSG_DRAG_SOURCE:
      if (const auto* d = static_cast<const FrameDragMsg*>(msg);
          d && d->kind == MOUSE_OP_DRAG_SKILL)
        if (Slot* s = FrameProcState<Slot>(hdr)) {
          if (d->accept == SKILL_DRAG_TAKEN && s->agentId && HasKey(s))
            CharCliSkillBarSetSlot(s->agentId, Key(s), 0, 0);
          FrameDestroyDragFrame();
        }
      return 0;
    case FRAME_MSG_DRAG_TARGET_OVER:
      if (const auto* d = static_cast<const FrameDragMsg*>(msg);
          d && d->kind == MOUSE_OP_DRAG_SKILL && d->data && d->acceptWord)
        if (Slot* s = FrameProcState<Slot>(hdr)) {
          const auto* op = static_cast<const GmSkillDrag*>(d->data);
          const bool accept = GmSkillSlotAcceptsDrag(s->agentId, s->skillId, MissionCliGetMap(), *op);
          ToImage(s, GM_CTL_SKILL_IMAGE_MSG_SET_SELECTED, FrameMsgValue(accept));
          *d->acceptWord = accept ? SKILL_DRAG_ACCEPTED : 0;
        }
      return 0;
    case FRAME_MSG_MOUSE_FOCUS:
      if (Slot* s = FrameProcState<Slot>(hdr); s && FrameMsgValueOf(msg) == 0)
        ToImage(s, GM_CTL_SKILL_IMAGE_MSG_SET_SELECTED, FrameMsgValue(0));
      break;
    case FRAME_MSG_DRAG_TARGET:
      if (const auto* d = static_cast<const FrameDragMsg*>(msg);
          d && d->kind == MOUSE_OP_DRAG_SKILL && d->data)
        if (Slot* s = FrameProcState<Slot>(hdr)) {
          const GmSkillDrag op = *static_cast<const GmSkillDrag*>(d->data);
          const bool valid = op.skillId && op.agentId && op.hotKeyIndex <= SKILL_DRAG_FROM_OUTSIDE;
          if (valid && GmSkillSlotAcceptsDrag(s->agentId, s->skillId, MissionCliGetMap(), op) &&
              HasKey(s)) {
            if (op.hotKeyIndex == SKILL_DRAG_FROM_OUTSIDE) {
              PlaceSkill(s, op.skillId);
            } else {
              u32 skill = 0, copy = 0;
              CharCliSkillBarGetSlot(s->agentId, op.hotKeyIndex, &skill, &copy);
              if (skill == op.skillId)
                CharCliSkillBarSwap(s->agentId, op.hotKeyIndex, Key(s));
            }
          }
          ToImage(s, GM_CTL_SKILL_IMAGE_MSG_SET_SELECTED, FrameMsgValue(0));
        }
      return 0;
    case UI_MSG_SKILLBAR_ADRENALINE_TIMER:
      if (Slot* s = FrameProcState<Slot>(hdr); s && ForMe(s, msg)) {
        float timer = static_cast<const UiMsgAgentFloat*>(msg)->value;
        ToImage(s, GM_CTL_SKILL_IMAGE_MSG_SET_ADRENALINE_TIMER, &timer);
      }
      return 0;
    case UI_MSG_SKILLBAR_CHARGE_CHANGED:
      if (Slot* s = FrameProcState<Slot>(hdr); s && ForMe(s, msg)) {
        CheckState(s);
        UpdateCharge(s);
      }
      return 0;
    case UI_MSG_SKILLBAR_SLOT_FLAG_CHANGED:
      if (Slot* s = FrameProcState<Slot>(hdr); s && ForMe(s, msg)) {
        const auto* f = static_cast<const UiMsgSlotFlag*>(msg);
        if (HasKey(s) && f->hotKey == Key(s)) {
          ToImage(s, GM_CTL_SKILL_IMAGE_MSG_SHOW_OVERLAY_A, FrameMsgValue(f->flag != 0));
          UpdateTooltip(s);
        }
      }
      return 0;
    case UI_MSG_SKILLBAR_PENDING_CHANGED:
    case UI_MSG_SKILLBAR_ACTIVE_CHANGED:
      if (Slot* s = FrameProcState<Slot>(hdr); s && ForMe(s, msg)) {
        const auto* k = static_cast<const UiMsgSkillbarKey*>(msg);
        if (s->skillId && SameKey(s, *k))
          ToImage(s,
                  hdr->msgId == UI_MSG_SKILLBAR_PENDING_CHANGED ? GM_CTL_SKILL_IMAGE_MSG_SHOW_CYCLING
                                                                : GM_CTL_SKILL_IMAGE_MSG_SHOW_OVERLAY_C,
                  FrameMsgValue(k->flag != 0));
      }
      return 0;
    case UI_MSG_SKILLBAR_RECHARGE_STARTED:
      if (Slot* s = FrameProcState<Slot>(hdr); s && ForMe(s, msg)) {
        const auto* r = static_cast<const UiMsgSkillbarRecharge*>(msg);
        if (s->skillId && r->skill == s->skillId && r->copy == s->skillCopy) {
          float pair[2] = {r->seconds, r->total};
          ToImage(s, GM_CTL_SKILL_IMAGE_MSG_SET_TIMER_SWEEP, pair);
        }
      }
      return 0;
    case UI_MSG_SKILLBAR_CHANGED:
      if (Slot* s = FrameProcState<Slot>(hdr); s && ForMe(s, msg) && HasKey(s))
        OnBarChanged(s);
      return 0;
    case UI_MSG_PREF_FLAG_CHANGED:
      if (const auto* p = static_cast<const UiMsgPref*>(msg); p && p->pref == PREF_FLAG_NO_SKILL_TIPS)
        if (Slot* s = FrameProcState<Slot>(hdr))
          UpdateTooltip(s);
      return 0;
    case UI_MSG_DECK_BUILDER_AGENT:
      if (const auto* a = static_cast<const UiMsgAgent*>(msg))
        if (Slot* s = FrameProcState<Slot>(hdr))
          SetDarkened(s, a->agent);
      return 0;
    case UI_MSG_HINT_SHOWN:
      // A hint about one of the character's hot keys flashes that slot.
      if (const auto* h = static_cast<const UiMsgValue*>(msg))
        if (Slot* s = FrameProcState<Slot>(hdr); s && HasKey(s) && s->agentId &&
                                                 s->agentId == CharCliAgentGetControlled() &&
                                                 h->value == GM_HINT_KIND_SLOT_FIRST + Key(s))
          ToImage(s, GM_CTL_SKILL_IMAGE_MSG_CAPTURE, nullptr);
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}
