// The gadget client: its slot, its rows, gadget definitions and agents,
// the gadget dialogue, doors.
#include "game/gadget/gadgetcli.h"

#include <cstring>
#include <string>
#include <unordered_map>

#include "base/rtl/log.h"
#include "base/rtl/propctx.h"
#include "base/rtl/propslot.h"
#include "game/agent/agent.h"
#include "engine/frame/frame.h"
#include "engine/map/map.h"
#include "engine/text/text.h"
#include "game/char/avdriver.h"
#include "game/gadget/gadgetint.h"
#include "game/uimsg/uimsg.h"
#include "net/gamemsg/gadgetmsg.h"

namespace {

struct GadgetDef {
  GadgetData data{};
  std::u16string name;  // coded; empty: none
};

struct GadgetAgent {
  u32 index = GADGET_DEFS_MAX;
  u32 state = 0;
  bool viewMade = false;
};

struct GadgetState {
  std::unordered_map<u32, GadgetDef> defs;      // by gadget index
  std::unordered_map<u32, GadgetAgent> agents;  // by agent
  std::u16string dialog;                        // the pieces received so far
  bool mapLoaded = false;
};

const bool s_registered = PropRegisterSlot<GadgetState>(PROP_SLOT_GADGET);

GadgetState* IState() {
  return PropSlotState<GadgetState>(PROP_SLOT_GADGET);
}

const AvDriver* IAv() {
  return CharCliAvDriverOrNone();
}

void IBroadcast(u32 id, const void* payload) {
  FrameBroadcastMessage(id, const_cast<void*>(payload), nullptr);
}

// The length of a received text; `chars` when it has no end.
u32 ILength(const char16_t* text, u32 chars) {
  u32 length = 0;
  while (length < chars && text[length])
    ++length;
  return length;
}

// A received coded text, or the empty text (logged) when it is not valid.
std::u16string ICoded(u32 msgId, const char16_t* text, u32 chars) {
  const u32 length = ILength(text, chars);
  std::u16string out(text, length);
  if (length && (length == chars || !TextValidateCoded(out.c_str()))) {
    LogPrintfAnsi(2, "Gadget message %u: a text is not valid coded text, kept empty", msgId);
    out.clear();
  }
  return out;
}

// The gadget agent a row names, null (logged) when the client knows none.
GadgetAgent* IFindAgent(u32 msgId, u32 agent) {
  GadgetState* state = IState();
  auto it = state->agents.find(agent);
  if (it == state->agents.end()) {
    LogPrintfAnsi(2, "Gadget message %u: agent %u is no gadget, dropped", msgId, agent);
    return nullptr;
  }
  return &it->second;
}

void IMakeView(u32 agent, GadgetAgent* record) {
  if (record->viewMade || !IState()->mapLoaded)
    return;
  record->viewMade = true;
  if (IAv()->AvGadgetCreate)
    IAv()->AvGadgetCreate(agent, record->index);
}

// ---- the definition of gadget agents (kind 2) ----

void IOnAgentEvent(const AgentEvent* event) {
  GadgetState* state = IState();
  if (event->code == AGENT_EVENT_CREATE) {
    GadgetAgent& record = state->agents[event->agent];
    record = GadgetAgent();
    record.index = static_cast<u32>(reinterpret_cast<unsigned_ptr>(event->context));
    IMakeView(event->agent, &record);
  } else if (event->code == AGENT_EVENT_DESTROY) {
    auto it = state->agents.find(event->agent);
    if (it == state->agents.end())
      return;
    const bool viewMade = it->second.viewMade;
    state->agents.erase(it);
    if (viewMade && IAv()->AvGadgetDestroy)
      IAv()->AvGadgetDestroy(event->agent);
  }
}

void IGadgetFactory(u32, u32 defData, const void*, AgentEventProc* procOut, void** contextOut) {
  *procOut = &IOnAgentEvent;
  const u32 index = defData < GADGET_DEFS_MAX ? defData : GADGET_DEFS_MAX;
  *contextOut = reinterpret_cast<void*>(static_cast<unsigned_ptr>(index));
}

// ---- rows ----

void IOnDef(const GadgetMsgDef& m) {
  if (m.index >= GADGET_DEFS_MAX) {
    LogPrintfAnsi(2, "Gadget message %u: gadget index %u out of range, dropped", m.id, m.index);
    return;
  }
  if (!m.modelFile)
    LogPrintfAnsi(2, "Gadget message %u: gadget %u names no model file, its gadgets show none",
                  m.id, m.index);
  GadgetDef& def = IState()->defs[m.index];
  def.data = {m.modelFile, m.flags, m.scale & 0xFF};
  def.name = ICoded(m.id, m.name, GADGETMSG_NAME_CHARS);
}

void IOnState(const GadgetMsgState& m) {
  GadgetAgent* record = IFindAgent(m.id, m.agent);
  if (!record)
    return;
  if (m.id == GADGETMSG_STATE) {
    record->state = m.flags;
    if (record->viewMade && IAv()->AvGadgetSetState)
      IAv()->AvGadgetSetState(m.agent, m.flags);
  } else if (record->viewMade && IAv()->AvGadgetSetAnimation) {
    IAv()->AvGadgetSetAnimation(m.agent, m.flags);
  }
}

void IOnDialog(const GadgetMsgDialog& m) {
  GadgetState* state = IState();
  switch (m.op) {
    case 0: {  // a piece of the text
      const std::u16string piece = ICoded(m.id, m.text, GADGETMSG_DIALOG_CHARS);
      if (state->dialog.size() + piece.size() > GADGET_DIALOG_CHARS) {
        LogPrintfAnsi(2, "Gadget message %u: the dialogue text is longer than %u, cut", m.id,
                      GADGET_DIALOG_CHARS);
        break;
      }
      state->dialog += piece;
      break;
    }
    case 1: {  // a button
      const std::u16string label = ICoded(m.id, m.text, GADGETMSG_DIALOG_CHARS);
      const UiMsgDialogButton payload{m.type, label.c_str(), m.value, m.extra};
      IBroadcast(UI_MSG_NPC_DIALOG_BUTTON, &payload);
      break;
    }
    case 2: {  // show
      // The text is taken out first: a handler may start the next dialogue.
      std::u16string text;
      text.swap(state->dialog);
      const UiMsgDialog payload{0, m.agent, text.c_str()};
      IBroadcast(UI_MSG_NPC_DIALOG, &payload);
      break;
    }
    default:
      LogPrintfAnsi(2, "Gadget message %u: unknown dialogue step %u, dropped", m.id, m.op);
      break;
  }
}

int IDispatch(const void* msg, void*) {
  u32 id;
  std::memcpy(&id, msg, sizeof(id));
  switch (id) {
    case GADGETMSG_DEF:
      IOnDef(GameMsgCopy<GadgetMsgDef>(msg));
      break;
    case GADGETMSG_STATE:
    case GADGETMSG_ANIM:
      IOnState(GameMsgCopy<GadgetMsgState>(msg));
      break;
    case GADGETMSG_DIALOG:
      IOnDialog(GameMsgCopy<GadgetMsgDialog>(msg));
      break;
    case GADGETMSG_PROP_PATHING: {
      const auto m = GameMsgCopy<GadgetMsgPropPathing>(msg);
      if (!MapIsCreated()) {
        LogPrintfAnsi(2, "Gadget message %u: no map for prop %u's layer, dropped", id, m.propId);
        break;
      }
      MapSetPropPathing(m.propId, m.layer, m.enable != 0);
      break;
    }
    case GADGETMSG_PROP_ANIM: {
      const auto m = GameMsgCopy<GadgetMsgPropAnim>(msg);
      if (!MapIsCreated()) {
        LogPrintfAnsi(2, "Gadget message %u: no map for prop %u's animation, dropped", id,
                      m.propId);
        break;
      }
      MapPlayPropAnimation(m.propId, m.animation, 0);
      break;
    }
    default:
      break;
  }
  return 1;
}

MsgDispatchProc IDispatchFor(u32) {
  return &IDispatch;
}

}  // namespace

int IGadgetMsgDispatch(const void* msg, void* param) {
  return IDispatch(msg, param);
}

void GadgetCliInitialize() {
  GameMsgRegister(GadgetMsgRows(), &IDispatchFor);
  AgentRegisterDef(AGENT_KIND_GADGET, &IGadgetFactory);
}

void GadgetCliShutdown() {
  AgentRegisterDef(AGENT_KIND_GADGET, nullptr);
  GadgetCliReset();
}

void GadgetCliReset() {
  *IState() = GadgetState();
}

void GadgetCliMapLoaded() {
  GadgetState* state = IState();
  state->mapLoaded = true;
  for (auto& [agent, record] : state->agents)
    IMakeView(agent, &record);
}

const GadgetData* GadgetCliGetData(u32 index) {
  GadgetState* state = IState();
  auto it = state->defs.find(index);
  return it == state->defs.end() ? nullptr : &it->second.data;
}

const char16_t* GadgetCliAgentGetName(u32 agent) {
  GadgetState* state = IState();
  auto it = state->agents.find(agent);
  if (it == state->agents.end())
    return nullptr;
  auto def = state->defs.find(it->second.index);
  return def == state->defs.end() ? nullptr : def->second.name.c_str();
}

u32 GadgetCliAgentGetIndex(u32 agent) {
  GadgetState* state = IState();
  auto it = state->agents.find(agent);
  return it == state->agents.end() ? GADGET_DEFS_MAX : it->second.index;
}

u32 GadgetCliAgentGetState(u32 agent) {
  GadgetState* state = IState();
  auto it = state->agents.find(agent);
  return it == state->agents.end() ? 0 : it->second.state;
}
