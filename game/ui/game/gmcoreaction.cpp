// Core actions (gmcoreaction.h).
#include "game/ui/game/gmcoreaction.h"

#include <algorithm>
#include <iterator>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/frame/framecontent.h"
#include "engine/text/text.h"
#include "game/agent/agent.h"
#include "game/agentview/av.h"
#include "game/agentview/avapi.h"
#include "game/agentview/avselect.h"
#include "game/char/charcli.h"
#include "game/item/cli/itemcli.h"
#include "game/mission/missioncli.h"
#include "game/ui/controls/uictldropmenu.h"
#include "game/ui/game/gmchat.h"
#include "game/ui/game/gmwalk.h"

namespace gmcoreaction_impl {

constexpr u32 STATUS_DEAD = 0x10;
constexpr u32 ITEM_FLAG_ATTACKS = 1u << 25;
constexpr u32 EQUIP_SLOT_WEAPON = 0;
constexpr u32 NON_CHARACTER_ALLEGIANCE = 7;
constexpr u32 displayOrder[] = {0, 3, 5, 1, 2, 4};
constexpr u32 CALL_KIND_INTERACT = 3;
constexpr u32 CALL_KIND_DEAD = 0;
constexpr u32 CALL_KIND_TARGET = 10;

// The call key (key action 148), held while clicking to call instead: the
// chat window's test of it, one rule for every HUD window.
bool CallKeyDown() {
  return GmChatIsInputActive();
}

bool IsAlly(u32 a) {
  return a == 1 || a == 4 || a == 5;
}

// Talk is the default for an ally only where it may be talked to: in an
// outpost, and for spirits.
bool AllyTalks(const GmCoreActionInputs& in) {
  return in.mapKind == 0 && in.spirit;
}

}  // namespace gmcoreaction_impl

GmCoreActionInputs GmCoreActionReadInputs(u32 target) {
  using namespace gmcoreaction_impl;
  GmCoreActionInputs in;
  in.valid = target && AvValidate(target);
  in.observer = MissionCliIsObserver();
  const u32 own = CharCliAgentGetControlled();
  in.isControlled = own && target == own;
  in.controlledDead = !own || (AvCharGetStatusFlags(own) & STATUS_DEAD) != 0;
  in.mapKind = MissionCliGetMap();
  if (!in.valid)
    return in;
  in.kind = AvGetKind(target);
  if (in.kind == AV_KIND_CHAR) {
    in.statusFlags = AvCharGetStatusFlags(target);
    in.allegiance = AvCharGetAllegiance(target);
    in.spirit = AvCharIsSpirit(target);
    in.linked = AvCharGetLinkedChar(target);
  }
  in.canAttack = GmCoreActionCanAttack() != 0;
  return in;
}

u32 GmCoreActionDefaultFor(const GmCoreActionInputs& in) {
  using namespace gmcoreaction_impl;
  if (in.kind == AV_KIND_GADGET)
    return WORLD_ACTION_GADGET;
  if (in.kind == AV_KIND_ITEM)
    return WORLD_ACTION_ITEM;
  if (in.kind != AV_KIND_CHAR)
    return WORLD_ACTION_NONE;
  if (in.statusFlags & STATUS_DEAD)
    return WORLD_ACTION_INTERACT;
  const u32 a = in.allegiance;
  if (a == 2 || a == 3)
    return in.canAttack ? WORLD_ACTION_ATTACK : WORLD_ACTION_INTERACT;
  if (a == 6)
    return WORLD_ACTION_TALK;
  if (IsAlly(a))
    return AllyTalks(in) ? WORLD_ACTION_TALK : WORLD_ACTION_INTERACT;
  return WORLD_ACTION_NONE;
}

u32 GmCoreActionOfferedFor(const GmCoreActionInputs& in) {
  using namespace gmcoreaction_impl;
  u32 mask = 0;
  u32 allegiance = NON_CHARACTER_ALLEGIANCE;
  if (in.kind == AV_KIND_GADGET) {
    mask = 0x22;
  } else if (in.kind == AV_KIND_ITEM) {
    mask = 0x0A;
  } else if (in.kind != AV_KIND_CHAR) {
    mask = 0x02;
  } else {
    allegiance = in.allegiance;
    const u32 a = in.allegiance;
    if ((in.statusFlags & STATUS_DEAD) || a < 1 || a > 6)
      mask = 0x02;
    else if (a == 2 || a == 3)
      mask = in.canAttack ? 0x03 : 0x02;
    else if (a == 6)
      mask = 0x06;
    else
      mask = AllyTalks(in) ? 0x06 : 0x02;
  }
  if (in.linked && allegiance != 3)
    mask |= 1u << WORLD_ACTION_MESSAGE;
  return mask;
}

void GmCoreActionListFor(const GmCoreActionInputs& in, std::vector<u32>* list) {
  using namespace gmcoreaction_impl;
  ASSERTMSG(list, "actionsList");
  if (!list)
    return;
  list->clear();
  list->reserve(CORE_ACTIONS);
  if (!in.valid || in.observer)
    return;
  if (!in.isControlled && !in.controlledDead) {
    const u32 mask = GmCoreActionOfferedFor(in);
    const u32 def = GmCoreActionDefaultFor(in);
    if (def < WORLD_ACTIONS && (mask & (1u << def)))
      list->push_back(CORE_ACTION_WORLD_FIRST + def);
    for (u32 w : displayOrder)
      if (w != def && (mask & (1u << w)))
        list->push_back(CORE_ACTION_WORLD_FIRST + w);
  }
  list->push_back(CORE_ACTION_CALL_TARGET);
}

u32 GmCoreActionTextId(u32 action, bool livingCharacter) {
  switch (action) {
    case CORE_ACTION_CALL_TARGET: return CORE_ACTION_TEXT_CALL;
    case CORE_ACTION_WORLD_FIRST + WORLD_ACTION_ATTACK: return CORE_ACTION_TEXT_ATTACK;
    case CORE_ACTION_WORLD_FIRST + WORLD_ACTION_INTERACT:
      return livingCharacter ? CORE_ACTION_TEXT_INTERACT : CORE_ACTION_TEXT_APPROACH;
    case CORE_ACTION_WORLD_FIRST + WORLD_ACTION_TALK: return CORE_ACTION_TEXT_TALK;
    case CORE_ACTION_WORLD_FIRST + WORLD_ACTION_ITEM: return CORE_ACTION_TEXT_ITEM;
    case CORE_ACTION_WORLD_FIRST + WORLD_ACTION_MESSAGE: return CORE_ACTION_TEXT_MESSAGE;
    case CORE_ACTION_WORLD_FIRST + WORLD_ACTION_GADGET: return CORE_ACTION_TEXT_GADGET;
  }
  return CORE_ACTION_TEXT_EMPTY;
}

u32 GmCoreActionCanAttack() {
  using namespace gmcoreaction_impl;
  if (!ItemCliHasInventory())
    return 0;
  const u32 inventoryAgent = ItemCliGetInventoryAgent();
  if (!inventoryAgent)
    return 0;
  const u32 weapon = ItemCliGetEquippedItem(inventoryAgent, EQUIP_SLOT_WEAPON, nullptr);
  if (!weapon || !ItemCliValidate(weapon))
    return 0;
  const u32 own = CharCliAgentGetControlled();
  if (own && CharCliAgentGetMaster(own) != 0)
    return 0;
  const ItemCliData* data = ItemCliGetData(weapon);
  return data && (data->flags & ITEM_FLAG_ATTACKS) ? 1 : 0;
}

u32 GmCoreActionGetDefault(u32 target) {
  ASSERTMSG(AvValidate(target), "AvValidate(targetAgentId)");
  if (!AvValidate(target))
    return WORLD_ACTION_NONE;
  return GmCoreActionDefaultFor(GmCoreActionReadInputs(target));
}

void GmCoreActionDoWorld(u32 worldAction, u32 target, u32 noCall) {
  using namespace gmcoreaction_impl;
  ASSERTMSG(worldAction < WORLD_ACTIONS, "action < WORLD_ACTIONS");
  ASSERTMSG(AvValidate(target), "AvValidate(targetAgentId)");
  if (worldAction >= WORLD_ACTIONS || !AvValidate(target))
    return;
  const u32 call = noCall == 0 && CallKeyDown() ? 1 : 0;
  switch (worldAction) {
    case WORLD_ACTION_ATTACK:
      CharCliWorldActionAttack(target, call);
      if (target == AvSelectGetAuto())
        AvSelectSetManual(target);
      return;
    case WORLD_ACTION_INTERACT:
      if (AvGetKind(target) != AV_KIND_CHAR || (AvCharGetStatusFlags(target) & STATUS_DEAD)) {
        AgentPoint point{};
        AgentGetPoint(&point, target);
        GmWalkToPoint(point);
      } else {
        CharCliWorldActionInteract(target);
      }
      if (call)
        CharCliCallTarget(CALL_KIND_INTERACT, target);
      return;
    case WORLD_ACTION_TALK:
      CharCliWorldActionTalk(target, call);
      return;
    case WORLD_ACTION_ITEM:
      CharCliWorldActionItem(target, call);
      return;
    case WORLD_ACTION_MESSAGE: {
      u32 agent = target;
      FrameBroadcastMessage(UI_MSG_CORE_ACTION_TRADE, &agent, nullptr);
      return;
    }
    case WORLD_ACTION_GADGET:
      CharCliWorldActionGadget(target, call);
      return;
  }
}

// ======================= the control =======================

namespace gmcoreaction_impl {

constexpr u32 STATE_COLORS[] = {0, 0xFF404040, 0xFF808080, 0x80FFFFFF, 0x808080FF, 0x8080FF80};
constexpr u32 STATE_NORMAL = 1, STATE_HOVER = 2, STATE_DISABLED = 3, STATE_PUSHED = 4,
              STATE_OPEN = 5;

u32 Menu(u32 frame) {
  return FrameGetChild(frame, CORE_ACTION_CHILD_MENU);
}

void Refill(const GmCoreAction* object) {
  if (const u32 menu = Menu(object->frameId))
    FrameSendMessage(menu, UI_DROP_MENU_MSG_REFILL, nullptr, nullptr);
}

void ClearTargets(GmCoreAction* object) {
  object->m_target.agentId = 0;
  object->m_target.decodedName[0] = 0;
  object->wordA = 0;
  object->wordB = 0;
}

void SetAgent(GmCoreAction* object, u32 agent) {
  if (agent == object->m_target.agentId)
    return;
  if (!agent) {
    ClearTargets(object);
    return;
  }
  ASSERTMSG(AvValidate(agent), "AvValidate(agentId)");
  ClearTargets(object);
  object->m_target.agentId = agent;
  Refill(object);
}

void SetName(GmCoreAction* object, const char16_t* name) {
  if (name && StrCmp(name, object->m_target.decodedName) == 0)
    return;
  if (!name || !*name) {
    ClearTargets(object);
    return;
  }
  // Names come from the server's rows: a longer one is logged and cut.
  const u32 length = StrLen(name);
  if (length >= CORE_ACTION_NAME_CHARS)
    LogPrintfAnsi(1, "core actions: a target name of %u characters cut to %u", length,
                  CORE_ACTION_NAME_CHARS - 1);
  ClearTargets(object);
  const u32 kept = std::min<u32>(length, CORE_ACTION_NAME_CHARS - 1);
  std::copy(name, name + kept, object->m_target.decodedName);
  object->m_target.decodedName[kept] = 0;
  Refill(object);
}

void SetWord(GmCoreAction* object, bool first, u32 value) {
  u32& word = first ? object->wordA : object->wordB;
  if (word == value)
    return;
  ClearTargets(object);
  word = value;
  if (value)
    Refill(object);
}

u32 ButtonState(u32 button) {
  if (!FrameIsEnabled(button))
    return STATE_DISABLED;
  if (CtlGetMsg72(button))
    return STATE_OPEN;
  if (CtlGetMsg73(button))
    return STATE_PUSHED;
  return FrameIsMouseOver(button) ? STATE_HOVER : STATE_NORMAL;
}

}  // namespace gmcoreaction_impl

u32 GmCoreActionStateColor(u32 state) {
  using namespace gmcoreaction_impl;
  return state < std::size(STATE_COLORS) ? STATE_COLORS[state] : 0;
}

GmCoreAction* GmCoreActionGet(const FrameMsgHeader* hdr) {
  auto* ptr = hdr && hdr->param ? reinterpret_cast<GmCoreAction*>(*hdr->param) : nullptr;
  ASSERTMSG(ptr, "ptr");
  return ptr;
}

void GmCoreActionBuildList(const GmCoreAction* object, std::vector<u32>* list) {
  GmCoreActionListFor(GmCoreActionReadInputs(object->m_target.agentId), list);
}

void GmCoreActionShowMenu(const GmCoreAction* object, u32 menuFrame) {
  using namespace gmcoreaction_impl;
  std::vector<u32> list;
  GmCoreActionBuildList(object, &list);
  const u32 target = object->m_target.agentId;
  const bool living = target && AvValidate(target) && AvGetKind(target) == AV_KIND_CHAR &&
                      !(AvCharGetStatusFlags(target) & STATUS_DEAD);
  if (list.empty()) {
    UiDropMenuEntryParams params{nullptr, nullptr, TextEncode(CORE_ACTION_TEXT_EMPTY)};
    UiDropMenuEntry entry{CORE_ACTION_EMPTY, nullptr, &params};
    FrameSendMessage(menuFrame, UI_DROP_MENU_MSG_ADD_DISABLED, &entry, nullptr);
    return;
  }
  for (u32 action : list) {
    UiDropMenuEntryParams params{nullptr, nullptr,
                                 TextEncode(GmCoreActionTextId(action, living))};
    UiDropMenuEntry entry{action, nullptr, &params};
    FrameSendMessage(menuFrame, UI_DROP_MENU_MSG_ADD, &entry, nullptr);
  }
}

void GmCoreActionPerform(const GmCoreAction* object, u32 action) {
  using namespace gmcoreaction_impl;
  ASSERTMSG(action < CORE_ACTIONS, "action < CORE_ACTIONS");
  const u32 target = object->m_target.agentId;
  if (action == CORE_ACTION_CALL_TARGET) {
    if (!target)
      return;
    const bool knownDead = AvCharIsKnown(target) && (AvCharGetStatusFlags(target) & STATUS_DEAD);
    CharCliCallTarget(knownDead ? CALL_KIND_DEAD : CALL_KIND_TARGET, target);
    return;
  }
  if (action >= CORE_ACTION_WORLD_FIRST && action < CORE_ACTION_WORLD_TERM) {
    ASSERTMSG(AvValidate(target), "AvValidate(m_target.agentId)");
    GmCoreActionDoWorld(action - CORE_ACTION_WORLD_FIRST, target, 0);
    return;
  }
  ASSERTMSG(false, "action handled");
}

u32 GmCoreActionButtonProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmcoreaction_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &CtlBtnProc;
      return 0;
    case FRAME_MSG_PAINT: {
      const auto* paint = static_cast<const FramePaintRecord*>(msg);
      if (!paint || paint->word1 != 0)
        break;
      if (const u32 colour = GmCoreActionStateColor(ButtonState(hdr->frameId)))
        CtlAddFlatQuad(hdr->frameId, paint->rect, colour, paint->layer, paint->outModel);
      return 0;
    }
    case FRAME_MSG_MEASURE:
      if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
        m->outDims[0] = 16;
        m->outDims[1] = 16;
      }
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 GmCoreActionProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmcoreaction_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      ASSERTMSG(!*hdr->param, "!*hdr.param");
      if (*hdr->param)
        return 0;
      auto* object = new GmCoreAction;
      object->frameId = hdr->frameId;
      *hdr->param = reinterpret_cast<unsigned_ptr>(object);
      const u32 frame = hdr->frameId;
      UiDropMenuParams params{&GmCoreActionButtonProc, nullptr};
      FrameCreate(frame, CORE_ACTION_MENU_STYLES, CORE_ACTION_CHILD_MENU, &UiCtlDropMenuProc,
                  &params, nullptr);
      return 0;
    }
    case FRAME_MSG_DESTROY:
      if (hdr->param && *hdr->param) {
        delete reinterpret_cast<GmCoreAction*>(*hdr->param);
        *hdr->param = 0;
      }
      return 0;
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      GmCoreAction* object = GmCoreActionGet(hdr);
      if (!n || !object || n->childId != CORE_ACTION_CHILD_MENU)
        return 0;
      if (n->notifyId == UI_DROP_MENU_NOTIFY_FILL)
        GmCoreActionShowMenu(object, n->frameId);
      else if (n->notifyId == UI_DROP_MENU_NOTIFY_CHOSEN && n->value < CORE_ACTIONS)
        GmCoreActionPerform(object, n->value);
      return 0;
    }
    case FRAME_MSG_LAYOUT:
      if (const auto* l = static_cast<const FrameLayoutMsg*>(msg))
        if (const u32 menu = Menu(hdr->frameId)) {
          const float pos[2] = {0, 0}, size[2] = {l->width, l->height};
          FrameSetRect(menu, pos, size);
        }
      return 0;
    case FRAME_MSG_MEASURE:
      if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims)
        if (const u32 menu = Menu(hdr->frameId)) {
          const float avail[2] = {m->availWidth, m->availHeight};
          FrameMeasure(m->outDims, menu, avail);
        }
      return 0;
    case CORE_ACTION_MSG_SET_AGENT:
      if (GmCoreAction* object = GmCoreActionGet(hdr))
        SetAgent(object, FrameMsgValueOf(msg));
      return 0;
    case CORE_ACTION_MSG_SET_NAME:
      if (GmCoreAction* object = GmCoreActionGet(hdr))
        SetName(object, static_cast<const char16_t*>(msg));
      return 0;
    case CORE_ACTION_MSG_SET_WORD_A:
    case CORE_ACTION_MSG_SET_WORD_B:
      if (GmCoreAction* object = GmCoreActionGet(hdr))
        SetWord(object, hdr->msgId == CORE_ACTION_MSG_SET_WORD_A, FrameMsgValueOf(msg));
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}
