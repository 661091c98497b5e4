// The character client's slot, start-up, reset, the dispatch of its rows,
// the definition of character agents and the helpers every part uses.
#include <cstring>

#include "base/rtl/log.h"
#include "base/rtl/propctx.h"
#include "game/agent/agent.h"
#include "game/agent/agentcontrol.h"
#include "engine/frame/frame.h"
#include "engine/text/text.h"
#include "game/char/charint.h"
#include "game/uimsg/uimsg.h"
#include "net/cli/netcli.h"
#include "net/gamemsg/charmsg.h"
#include "net/msg/msgconn.h"

namespace {

const AvDriver* s_avDriver = nullptr;
const CharPartyHooks* s_partyHooks = nullptr;
const CharPrefHooks* s_prefHooks = nullptr;
u32 (*s_itemQuantity)(u32 item) = nullptr;

void* ICreateState() {
  return new CharState;
}

void IDestroyState(void* state) {
  delete static_cast<CharState*>(state);
}

const bool s_registered = [] {
  PropRegisterCreateProc(PROP_SLOT_CHAR, &ICreateState);
  PropRegisterDestroyProc(PROP_SLOT_CHAR, &IDestroyState);
  return true;
}();

// ---- the definition of character agents (kind 1) ----

void IOnAgentEvent(const AgentEvent* event) {
  const u32 classId = static_cast<u32>(reinterpret_cast<unsigned_ptr>(event->context));
  if (event->code == AGENT_EVENT_CREATE)
    ICharAgentCreated(event->agent, classId);
  else if (event->code == AGENT_EVENT_DESTROY)
    ICharAgentDestroyed(event->agent);
}

void ICharacterFactory(u32, u32 defData, const void*, AgentEventProc* procOut, void** contextOut) {
  *procOut = &IOnAgentEvent;
  *contextOut = reinterpret_cast<void*>(static_cast<unsigned_ptr>(defData));
}

}  // namespace

int ICharMsgDispatch(const void* msg, void*) {
  u32 id;
  std::memcpy(&id, msg, sizeof(id));
  if (id == CHARMSG_AGENT_VALUE)
    ICharOnAgentValue(msg);
  else if (id >= CHARMSG_EFFECT_ADD && id <= CHARMSG_UPKEEP)
    ICharOnEffectRow(id, msg);
  else if (id == CHARMSG_ATTRIBUTES)
    ICharOnAttributes(msg);
  else if (id >= CHARMSG_SKILLBAR && id <= CHARMSG_SKILL_OFFER)
    ICharOnSkillRow(id, msg);
  else if (id >= CHARMSG_HERO_DATA && id <= CHARMSG_PET)
    ICharOnHeroRow(id, msg);
  else if (id == CHARMSG_QUEST_OBJECTIVE || (id >= CHARMSG_QUEST && id <= CHARMSG_QUEST_ACTIVE))
    ICharOnQuestRow(id, msg);
  else if ((id >= CHARMSG_DIALOG && id <= CHARMSG_VENDOR_RESULT) || id == CHARMSG_VENDOR_LIST ||
           id == CHARMSG_VENDOR_REPLACE || id == CHARMSG_FEAT_BOARD)
    ICharOnVendorRow(id, msg);
  else if ((id >= CHARMSG_MARKER && id <= CHARMSG_COMPASS) ||
           (id >= CHARMSG_COMPLETION && id <= CHARMSG_SCORE_BOX) || id == CHARMSG_BITS ||
           id == CHARMSG_SCORE_SUMMARY)
    ICharOnProgressRow(id, msg);
  else if (id >= CHARMSG_ATTACK_SPEED && id <= CHARMSG_MANNEQUIN)
    ICharOnShowRow(id, msg);
  else
    ICharOnAgentRow(id, msg);
  return 1;
}

namespace {

MsgDispatchProc IDispatchFor(u32) {
  return &ICharMsgDispatch;
}

}  // namespace

CharState* ICharGetState() {
  auto* state = static_cast<CharState*>(PropGetSlot(PROP_SLOT_CHAR));
  if (!state) {
    // The static default context runs no factories: its state is made on
    // first use.
    state = static_cast<CharState*>(ICreateState());
    PropContextSetSlot(PROP_SLOT_CHAR, state);
  }
  return state;
}

void CharCliSetPrefHooks(const CharPrefHooks* hooks) {
  s_prefHooks = hooks;
}

const CharPrefHooks* ICharPrefs() {
  return s_prefHooks;
}

void CharCliSetItemQuantityProc(u32 (*proc)(u32 item)) {
  s_itemQuantity = proc;
}

u32 ICharItemQuantity(u32 item) {
  return s_itemQuantity ? s_itemQuantity(item) : 0;
}

void CharCliSetAvDriver(const AvDriver* driver) {
  s_avDriver = driver;
}

const AvDriver* CharCliGetAvDriver() {
  return s_avDriver;
}

const AvDriver* CharCliAvDriverOrNone() {
  static const AvDriver s_none{};
  return s_avDriver ? s_avDriver : &s_none;
}

const AvDriver* ICharAv() {
  return CharCliAvDriverOrNone();
}

void CharCliSetPartyHooks(const CharPartyHooks* hooks) {
  s_partyHooks = hooks;
}

const CharPartyHooks& ICharParty() {
  static const CharPartyHooks s_none{};
  return s_partyHooks ? *s_partyHooks : s_none;
}

CharCharacter* ICharFind(u32 agent) {
  CharState* state = ICharGetState();
  auto it = state->characters.find(agent);
  return it == state->characters.end() ? nullptr : &it->second;
}

CharCharacter& ICharMake(u32 agent) {
  return ICharGetState()->characters[agent];
}

bool ICharCheckAgent(u32 msgId, u32 agent) {
  if (agent && agent <= AGENT_ID_MAX)
    return true;
  LogPrintfAnsi(2, "Character message %u: agent id %u out of range, dropped", msgId, agent);
  return false;
}

void ICharCodedText(u32 msgId, const char16_t* text, u32 chars, std::u16string* out) {
  u32 length = 0;
  while (length < chars && text[length])
    ++length;
  out->assign(text, length);
  if (length == 0)
    return;
  if (length == chars || !TextValidateCoded(out->c_str())) {
    LogPrintfAnsi(2, "Character message %u: a text is not valid coded text, kept empty", msgId);
    out->clear();
  }
}

bool ICharLiteralName(u32 msgId, const char16_t* text, u32 chars, std::u16string* out) {
  u32 length = 0;
  while (length < chars && text[length]) {
    if (text[length] < u' ') {
      LogPrintfAnsi(2, "Character message %u: a name holds a control character, dropped", msgId);
      return false;
    }
    ++length;
  }
  if (length == chars) {
    LogPrintfAnsi(2, "Character message %u: a name has no end, dropped", msgId);
    return false;
  }
  out->assign(text, length);
  return true;
}

void ICharBroadcast(u32 msgId, const void* payload) {
  FrameBroadcastMessage(msgId, const_cast<void*>(payload), nullptr);
}

void ICharSend(u32 bytes, const void* image) {
  MsgConn* conn = NetCliGetGameConn();
  if (!conn) {
    u32 id;
    std::memcpy(&id, image, sizeof(id));
    LogPrintfAnsi(0, "Character message %u not sent: no game connection", id);
    return;
  }
  MsgConnSend(conn, bytes, image);
}

void ICharSendWord(u32 id, u32 value) {
  const GameMsgWord msg{id, value};
  ICharSend(sizeof(msg), &msg);
}

void ICharSendTwoWords(u32 id, u32 a, u32 b) {
  const GameMsgTwoWords msg{id, a, b};
  ICharSend(sizeof(msg), &msg);
}

void CharCliInitialize() {
  GameMsgRegister(CharMsgRows(), &IDispatchFor);
  AgentRegisterDef(AGENT_KIND_CHARACTER, &ICharacterFactory);
  CharState* state = ICharGetState();
  if (state->textUnknown.empty()) {
    TextBuffer buffer;
    TextEncodeToBuffer(&buffer, 3);
    state->textUnknown.assign(buffer.Ptr(), buffer.words.size() - 1);
  }
}

void CharCliShutdown() {
  AgentRegisterDef(AGENT_KIND_CHARACTER, nullptr);
  CharCliReset();
}

void CharCliReset() {
  CharState* state = ICharGetState();
  const std::u16string unknown = state->textUnknown;
  *state = CharState();
  state->textUnknown = unknown;
  IAgentSetControlled(0);
}

void CharCliMapLoaded(u32 mapKind) {
  CharState* state = ICharGetState();
  state->mapKind = mapKind <= CHAR_MAP_NONE ? mapKind : CHAR_MAP_NONE;
  state->mapLoaded = true;
  ICharMakeViews();
  if (state->controlled && !state->controlledAnnounced) {
    state->controlledAnnounced = true;
    ICharBroadcast(UI_MSG_PLAYER_AGENT_SET, nullptr);
  }
}

u32 CharCliGetMapKind() {
  return ICharGetState()->mapKind;
}
