// The game view's key actions, selection and developer commands.
#include "game/ui/game/gmviewkey.h"

#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "game/agent/agent.h"
#include "engine/gr/grcloth.h"
#include "engine/map/map.h"
#include "engine/model/mdlapi.h"
#include "engine/model/mdlinfo.h"
#include "engine/text/text.h"
#include "game/agentview/av.h"
#include "game/agentview/avapi.h"
#include "game/agentview/avselect.h"
#include "game/char/charcli.h"
#include "game/chat/chatedit.h"
#include "game/cinematic/cinecli.h"
#include "game/comm/commcli.h"
#include "game/item/cli/itemcli.h"
#include "game/ui/game/inventory/invsalvage.h"
#include "game/mission/missioncli.h"
#include "game/party/cli/partycli.h"
#include "game/pref/pref.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/dialog/dlgdevsound.h"
#include "game/ui/game/camera/gmcamera.h"
#include "game/ui/game/gmstartmenu.h"
#include "game/ui/game/gmheroslots.h"
#include "game/ui/game/gmview.h"
#include "game/ui/game/gmviewmsg.h"
#include "game/ui/game/gmwalk.h"
#include "game/ui/game/party/ptframe.h"
#include "game/uimsg/uimsg.h"

// Named after the file: the library's files compile in batches.
namespace gmviewkey_impl {

constexpr u32 PARTY_WINDOW_STYLES = 0x20;
constexpr u32 STATUS_DEAD = 0x10;
constexpr u32 KEY_BINDING_FLAGS = 4;     // any modifiers
constexpr u32 DEV_BINDING_FLAGS = 41;    // priority, Ctrl and Shift
constexpr u32 DEV_QUICK_FLAGS = 5;       // priority, any modifiers (key D held)
constexpr u32 MOD_ALT = 1, MOD_CTRL = 2, MOD_SHIFT = 4;
constexpr u32 PREF_NAMES_A = 89, PREF_NAMES_B = 90, PREF_CONCISE = 50;
constexpr u32 PREF_PARTY_SHOWN = 36;
constexpr u32 TEXT_ATTACK_HINT = 2243;
constexpr u32 HINT_ATTACK = 0x10000000;
constexpr float ATTACK_HINT_ORDERS = 5.0f;
constexpr u32 MSG_TEMPLATE_CLOSE = 0x100001b4;
constexpr u32 MSG_TEMPLATE_QUERY = 0x100001b5;
constexpr u32 MSG_TEMPLATE_LOAD = 0x100001b6;
constexpr u32 MSG_TEMPLATE_MANAGE = 0x100001b7;
constexpr u32 MSG_TEMPLATE_SAVE = 0x100001b8;
constexpr u32 MSG_PET_COMMANDER = 0x100001af;
constexpr u32 MSG_HERO_COMMANDER_TOGGLE = 0x10000199;

const GmViewCoreActions* s_coreActions = nullptr;
// The developer switches that have no query of their own.
bool s_devFullAnimation = false;
bool s_devCloth = true;

GmViewState& State() {
  return *GmViewGetState();
}
bool IsGameMap() {
  return MissionCliGetMap() == 1;
}
bool IsOutpost() {
  return MissionCliGetMap() == 0;
}
u32 PartyMask() {
  return IsGameMap() ? 8200 : 0x2000001;
}
u32 OwnParty() {
  return PartyCliGetOwnPartyId();
}
bool ControlledDead() {
  const u32 own = CharCliAgentGetControlled();
  return !own || (AvCharGetStatusFlags(own) & STATUS_DEAD) != 0;
}
void SetFlag(u32 flag, bool on) {
  GmViewState& s = State();
  s.flags = on ? (s.flags | flag) : (s.flags & ~flag);
}
u32 SendToChild(u32 frame, u32 childId, u32 msgId, void* msg = nullptr, void* param = nullptr) {
  const u32 child = FrameGetChild(frame, childId);
  return child ? FrameSendMessage(child, msgId, msg, param) : 0;
}

void Select(u32 msgId, u32 flags, u32 id) {
  UiMsgGameSelect msg{flags, id};
  FrameBroadcastMessage(msgId, &msg, nullptr);
}

// The interaction message of step 2 of a selection.
void SendInteraction(u32 agent, u32 player) {
  if (GmViewHasFlag(GMVIEW_FLAG_TARGET_CALL))
    return;
  if (player && GmCheckPlayerAccess(player))
    CharCliSendMsg66(player);
  else if (GmCheckAgentAccess(agent))
    CharCliSendMsg64(agent);
}

// Template panels of keys 209..213 (kinds 2..6).
void TemplateKey(u32 kind) {
  u32 open = 0;
  FrameBroadcastMessage(MSG_TEMPLATE_QUERY, FrameMsgValue(kind), &open);
  if (open) {
    FrameBroadcastMessage(MSG_TEMPLATE_CLOSE, FrameMsgValue(kind), nullptr);
    return;
  }
  const u32 own = CharCliAgentGetControlled();
  u32 record[2] = {0, own};
  switch (kind) {
    case 2:
      record[0] = 1;
      FrameBroadcastMessage(MSG_TEMPLATE_LOAD, record, nullptr);
      break;
    case 3:
      FrameBroadcastMessage(MSG_TEMPLATE_LOAD, record, nullptr);
      break;
    case 4:
      record[0] = 2;
      FrameBroadcastMessage(MSG_TEMPLATE_MANAGE, record, nullptr);
      break;
    case 5:
      record[0] = 1;
      FrameBroadcastMessage(MSG_TEMPLATE_SAVE, record, nullptr);
      break;
    case 6:
      FrameBroadcastMessage(MSG_TEMPLATE_SAVE, record, nullptr);
      break;
    default:
      break;
  }
}

// The pet whose owner is the controlled character (key 223).
// The hero in a hero commander slot (0..6), 0 for none.
u32 SlotAgent(u32 slot) {
  const GmHeroCommanderEntry* entry = GmHeroCommanderGetBySlot(slot);
  return entry ? entry->agent : 0;
}

// Keys 220..222 and 294..297: toggle the commander of the slot's hero.
void HeroCommanderKey(u32 slot) {
  const CharActiveHero* hero = CharCliHeroFindByAgent(SlotAgent(slot));
  if (hero)
    FrameBroadcastMessage(MSG_HERO_COMMANDER_TOGGLE, FrameMsgValue(hero->hero), nullptr);
}

// The pet owned by `owner` (the controlled character, or a slot's hero):
// toggle its commander.
void PetCommanderKeyOf(u32 owner) {
  if (!owner)
    return;
  u32 iterator = 0;
  for (u32 guard = 0; guard < 0x10000; ++guard) {
    const u32 pet = CharCliPetFind(&iterator);
    if (!pet)
      return;
    CharPetInfo info{};
    if (CharCliPetGetInfo(pet, &info) && info.owner == owner) {
      FrameBroadcastMessage(MSG_PET_COMMANDER, FrameMsgValue(pet), nullptr);
      return;
    }
  }
}

void PetCommanderKey() {
  const u32 own = CharCliAgentGetControlled();
  u32 iterator = 0;
  for (u32 guard = 0; guard < 0x10000; ++guard) {
    const u32 pet = CharCliPetFind(&iterator);
    if (!pet)
      return;
    CharPetInfo info{};
    const bool success = CharCliPetGetInfo(pet, &info);
    ASSERTMSG(success, "success");
    if (success && info.owner == own) {
      FrameBroadcastMessage(MSG_PET_COMMANDER, FrameMsgValue(pet), nullptr);
      return;
    }
  }
}

void OpenWhisper(u32 frame) {
  const u32 target = AvSelectGetTarget();
  const u32 player = target ? AvCharGetPlayerId(target) : 0;
  if (!player)
    return;
  // The chat takes the whisper target as plain text.
  const char16_t* name = CharCliPlayerGetPlainSecondName(player);
  if (name && *name)
    SendToChild(frame, CONTROL_CHAT, 75, const_cast<char16_t*>(name));
}

// Step 8 of a key down: the action of the key.
void RunAction(u32 frame, u32 key, u32 modifiers) {
  const bool shift = (modifiers & MOD_SHIFT) != 0;
  const u32 mask = PartyMask();
  switch (key) {
    case 128:
      GmViewActOnAgent(AvSelectGetTarget(), false, 0);
      return;
    case 129: case 130: case 131: case 132:
      SendToChild(frame, CONTROL_WEAPON_BAR, 70, FrameMsgValue(key - 129));
      return;
    case 133:
      GmViewCloseAll(frame);
      return;
    case 134:
      SendToChild(frame, CONTROL_WEAPON_BAR, 71, FrameMsgValue(shift ? 0 : 1));
      return;
    case 136:
      if (modifiers & MOD_CTRL) {
        OpenWhisper(frame);
      } else {
        SendToChild(frame, CONTROL_CHAT, 74);
        SendToChild(frame, CONTROL_CHAT, 71);
      }
      return;
    case 137:
      SetFlag(GMVIEW_FLAG_NAMES_A, !PrefGetFlag(PREF_NAMES_A));
      GmViewUpdateNameFilter();
      return;
    case 138:
      GmViewToggleDialog(frame, DLG_ATTRIBUTES, nullptr);
      return;
    case 139:
      GmViewToggleDialog(frame, DLG_INVENTORY, nullptr);
      return;
    case 142:
      GmViewToggleDialog(frame, DLG_QUEST, nullptr);
      return;
    case 143:
      GmViewToggleDialog(frame, DLG_DECK_BUILDER, nullptr);
      return;
    case 144:
      GmCamSetReverseView(true);
      return;
    case 147:
      AvSelectNearest(mask);
      return;
    case 148:
      SetFlag(GMVIEW_FLAG_NAMES_B, !PrefGetFlag(PREF_NAMES_B));
      GmViewUpdateNameFilter();
      return;
    case 149:
      shift ? AvSelectNextRight(mask) : AvSelectNext(mask);
      return;
    case 150: case 151: case 152: case 153: case 154: case 155: case 156: case 157:
      GmViewTargetPartySlot(key - 150);
      return;
    case 158:
      shift ? AvSelectNext(mask) : AvSelectNextRight(mask);
      return;
    case 159: {
      const PartyPlayer* leader = PartyCliGetPlayer(OwnParty(), 0);
      if (OwnParty() && leader)
        Select(UI_MSG_GAME_SELECT_PLAYER, UiMsgGameSelect::FLAG_NO_INTERACT, leader->player);
      return;
    }
    case 160: {
      const u32 own = CharCliAgentGetControlled();
      if (AvValidate(own))
        AvSelectSetManual(own);
      return;
    }
    case 161: {
      const u32 open = SendToChild(frame, CONTROL_CHAT, 72);
      SendToChild(frame, CONTROL_CHAT, open ? 73 : 70);
      return;
    }
    case 175:
      CharCliSendMsg38();
      CharCliCancelAction();
      // The walk stops with the action: the keys held so far count no more.
      GmWalkReset();
      GmViewCompassCommand(frame, 175);
      return;
    case 176:
      GmCamSetFreeLook(true);
      return;
    case 178: case 179: case 180: case 181:
      if (!DialogGetFrame(frame, DLG_INVENTORY) && !MissionCliIsMapChapter5()) {
        const u32 inventory = GmViewShowDialog(frame, DLG_INVENTORY, true, nullptr);
        if (inventory)
          FrameSendMessage(inventory, 72, FrameMsgValue(key - 178), nullptr);
      }
      return;
    case 182:
      GmViewToggleDialog(frame, DLG_MAP_WINDOW, nullptr);
      return;
    case 184:
      GmViewToggleDialog(frame, DLG_INV_AGGREGATE, nullptr);
      return;
    case 185:
      GmViewToggleDialog(frame, DLG_FRIENDS, nullptr);
      return;
    case 186:
      GmViewToggleDialog(frame, DLG_GUILD, nullptr);
      return;
    case 188:
      if (IsGameMap())
        AvSelectNearest(MissionCliIsObserver() ? 0x08000093 : 0x0A000093);
      else
        AvSelectNearest(160);
      return;
    case 189:
      GmViewToggleDialog(frame, DLG_SCORE_CHART, nullptr);
      return;
    case 190: {
      SendToChild(frame, CONTROL_CHAT, 74);
      const char16_t* name = ChatEditGetLastWhisper();
      SendToChild(frame, CONTROL_CHAT, 75, const_cast<char16_t*>(name ? name : u""));
      return;
    }
    case 191:
      if (IsOutpost())
        GmViewToggleDialog(frame, DLG_PARTY_SEARCH, nullptr);
      else if (IsGameMap())
        GmViewToggleParty(frame);
      return;
    case 194:
      if (MissionCliIsObserver())
        GmViewConfirmReturn(frame);
      else
        GmViewToggleDialog(frame, DLG_OBSERVE_SELECT, nullptr);
      return;
    case 195:
      AvSelectNearest(0x1000600);
      return;
    case 196:
      shift ? AvSelectNextRight(0x1000600) : AvSelectNext(0x1000600);
      return;
    case 197:
      shift ? AvSelectNext(0x1000600) : AvSelectNextRight(0x1000600);
      return;
    case 198: case 199: case 200: case 201:
      GmViewTargetPartySlot(key - 190);
      return;
    case 202:
      GmViewCyclePartyTarget(!shift);
      return;
    case 203:
      GmViewCyclePartyTarget(shift);
      return;
    case 204:
      GmViewActOnAgent(AvSelectGetTarget(), true, 0);
      return;
    case 205:
      CharCliDropBundle();
      return;
    case 206:
      GmCamInputWheel(1);
      return;
    case 207:
      GmCamInputWheel(-1);
      return;
    case GMVIEW_KEY_CALL_MODIFIER:
      SetFlag(GMVIEW_FLAG_TARGET_CALL, true);
      return;
    case 209: case 212:
      if (CharCliIsPvpCharacter())
        TemplateKey(key - 207);
      return;
    case 210: case 211: case 213:
      TemplateKey(key - 207);
      return;
    case 214: case 215: case 216: case 217: case 219:
    case 258: case 259: case 260: case 261:
      GmViewCompassCommand(frame, key);
      return;
    case 218:
      if (CharCliIsPvpCharacter() && IsOutpost())
        GmViewToggleDialog(frame, DLG_PVP_ITEM_CREATE, nullptr);
      return;
    case 220: case 221: case 222:
      HeroCommanderKey(key - 220);
      return;
    case 294: case 295: case 296: case 297:
      HeroCommanderKey(key - 291);
      return;
    case 223:
      PetCommanderKey();
      return;
    case 224: case 225: case 226:
      PetCommanderKeyOf(SlotAgent(key - 224));
      return;
    case 254: case 255: case 256: case 257:
      PetCommanderKeyOf(SlotAgent(key - 251));
      return;
    case 227:
      AvSelectSetManual(0);
      return;
    case 228:
      GmViewToggleDialog(frame, DLG_HELP_GUIDE, nullptr);
      return;
    case 253:
      GmViewToggleDialog(frame, DLG_PARTY_MINIONS, nullptr);
      return;
    case 300: {
      const u32 manual = AvSelectGetManual(), automatic = AvSelectGetAuto();
      if (manual && AvAgentTestFilter(manual, mask))
        AvSelectNext(mask);
      else if (automatic && AvAgentTestFilter(automatic, mask))
        AvSelectSetManual(automatic);
      else
        AvSelectNearest(mask);
      return;
    }
    case 301: {
      u32 agent = AvSelectGetManual();
      if (!agent) {
        agent = AvSelectGetAuto();
        if (agent)
          AvSelectSetManual(agent);
      }
      GmCamSetLookAtAgent(agent);
      return;
    }
    case 302:
      if (AvSelectGetManual())
        AvSelectClear();
      else
        GmViewCloseAll(frame);
      return;
    case 304:
      SetFlag(GMVIEW_FLAG_NAMES_A | GMVIEW_FLAG_NAMES_B, true);
      GmViewUpdateNameFilter();
      return;
    case 305:
      AvSelectNext(mask);
      return;
    case 306:
      AvSelectPrevious(mask);
      return;
    case 303:
      if (const u32 bar = FrameGetChild(frame, CONTROL_START_MENU_BAR))
        if (FrameGetChild(bar, GM_START_MENU_CHILD_MENU))
          GmStartMenuToggle(bar);
      return;
    default:
      // Hero skills: eight keys a commander slot, slots 0..2 from 229 and
      // slots 3..6 from 262.
      if (key >= 229 && key <= 252)
        GmViewHeroUseSkill((key - 229) / 8, (key - 229) % 8);
      else if (key >= 262 && key <= 293)
        GmViewHeroUseSkill(3 + (key - 262) / 8, (key - 262) % 8);
      return;
  }
}

}  // namespace gmviewkey_impl

bool GmIsCallKeyDown() {
  if (MissionCliIsObserver())
    return false;
  return GmWalkIsActionKeyDown(GMVIEW_KEY_CALL_TARGET);
}

// ======================= selection =======================

void GmViewSetCoreActions(const GmViewCoreActions* actions) {
  using namespace gmviewkey_impl;
  s_coreActions = actions;
}

u32 GmViewChooseWorldAction(const GmActInputs& in) {
  const bool single = in.selectFlags == UiMsgGameSelect::FLAG_DUE_TO_CLICK;
  if ((in.viewFlags & GMVIEW_FLAG_TARGET_CALL) ||
      (single && (in.viewFlags & GMVIEW_FLAG_NO_SINGLE_CLICK)))
    return GMVIEW_WORLD_ACTION_NONE;
  if (!in.hasControlled || in.controlledDead || in.isControlled)
    return GMVIEW_WORLD_ACTION_NONE;
  if (single && in.kind == AV_KIND_CHAR &&
      (in.allegiance == 1 || in.allegiance == 2 || in.allegiance == 4 || in.allegiance == 5))
    return GMVIEW_WORLD_ACTION_NONE;
  u32 action = in.defaultAction;
  // An attack-only order never talks, picks up or uses a gadget: those
  // become an approach; attacking, approaching and trading stay.
  if (in.attackOnly && action < GMVIEW_WORLD_ACTION_NONE && action != 0 && action != 1 &&
      action != 4)
    action = 1;
  return action;
}

void GmViewCountAttackOrder() {
  using namespace gmviewkey_impl;
  if ((MissionCliGetMapFlags() & 0x40000) != 0)
    return;
  const u32 type = MissionCliGetMapType();
  if (type != 7 && type != 11)
    return;
  GmViewState& s = State();
  s.attackHint += 1.0f;
  if (s.attackHint < ATTACK_HINT_ORDERS)
    return;
  if (!GmViewIsHiddenBy(CONTROL_HINT, GMVIEW_SHOW_CUSTOMIZE)) {
    UiMsgHint hint{HINT_ATTACK, TextEncode(TEXT_ATTACK_HINT), 0, 15000, 18};
    FrameBroadcastMessage(UI_MSG_HINT, &hint, nullptr);
  }
  s.attackHint = 0.0f;
}

void GmViewActOnAgent(u32 agent, bool attackOnly, u32 selectFlags) {
  using namespace gmviewkey_impl;
  using F = UiMsgGameSelect;
  ASSERTMSG(!(selectFlags & F::FLAG_NO_INTERACT),
            "!(selectFlags & UiMsgGameSelect::FLAG_NO_INTERACT)");
  ASSERTMSG(!((selectFlags & F::FLAG_DBL_CLICK) && !(selectFlags & F::FLAG_DUE_TO_CLICK)),
            "!( (selectFlags & UiMsgGameSelect::FLAG_DBL_CLICK) && !(selectFlags & "
            "UiMsgGameSelect::FLAG_DUE_TO_CLICK) )");
  const bool single = selectFlags == F::FLAG_DUE_TO_CLICK;
  if (!AvValidate(agent) || MissionCliIsObserver())
    return;
  const u32 own = CharCliAgentGetControlled();
  GmActInputs in;
  in.viewFlags = State().flags;
  in.selectFlags = selectFlags;
  in.attackOnly = attackOnly;
  in.hasControlled = own != 0;
  in.controlledDead = own && (AvCharGetStatusFlags(own) & STATUS_DEAD) != 0;
  in.isControlled = agent == own;
  in.kind = AvGetKind(agent);
  in.allegiance = AvCharGetAllegiance(agent);
  in.defaultAction = GMVIEW_WORLD_ACTION_NONE;
  // The default is asked only when it can matter.
  if (!(in.viewFlags & GMVIEW_FLAG_TARGET_CALL) && in.hasControlled && !in.controlledDead &&
      !in.isControlled && s_coreActions && s_coreActions->getDefault)
    in.defaultAction = s_coreActions->getDefault(agent);
  const u32 action = GmViewChooseWorldAction(in);
  if (action >= GMVIEW_WORLD_ACTION_NONE) {
    if (single)
      return;
    if (GmIsCallKeyDown()) {
      const bool knownDead =
          AvCharIsKnown(agent) && (AvCharGetStatusFlags(agent) & STATUS_DEAD) != 0;
      CharCliCallTarget(knownDead ? 0 : 10, agent);
    }
    return;
  }
  if (action == 0)
    GmViewCountAttackOrder();
  if (selectFlags & F::FLAG_DUE_TO_CLICK)
    GmCamNoteSelect();
  if (s_coreActions && s_coreActions->doWorld)
    s_coreActions->doWorld(action, agent, attackOnly ? 1 : 0);
}

void GmViewSelectAgent(const UiMsgGameSelect& msg) {
  using namespace gmviewkey_impl;
  const u32 agent = msg.agentId;
  if (AvValidate(agent))
    AvSelectSetManual(agent);
  SendInteraction(agent, agent ? AvCharGetPlayerId(agent) : 0);
  if (msg.selectFlags & UiMsgGameSelect::FLAG_DUE_TO_CLICK)
    GmCamNoteTarget();
  if (!(msg.selectFlags & UiMsgGameSelect::FLAG_NO_INTERACT))
    GmViewActOnAgent(agent, false, msg.selectFlags);
}

void GmViewInteractPlayer(u32 agent, u32 player) {
  using namespace gmviewkey_impl;
  if (AvValidate(agent))
    AvSelectSetManual(agent);
  SendInteraction(agent, player);
}

void GmViewSelectPlayer(const UiMsgGameSelect& msg) {
  const u32 agent = CharCliPlayerGetAgent(msg.agentId);
  GmViewInteractPlayer(agent, msg.agentId);
  if (msg.selectFlags & UiMsgGameSelect::FLAG_DUE_TO_CLICK)
    GmCamNoteTarget();
  if (!(msg.selectFlags & UiMsgGameSelect::FLAG_NO_INTERACT))
    GmViewActOnAgent(agent, false, msg.selectFlags);
}

bool GmCheckPlayerAccess(u32 player) {
  using namespace gmviewkey_impl;
  if (MissionCliIsObserver())
    return true;
  const u32 local = MissionCliGetPlayerId();
  if (!local)
    return false;
  if (player == local)
    return true;
  u32 index = 0;
  return ControlledDead() && CharCliAgentGetControlled() &&
         PartyCliFindPlayer(OwnParty(), player, &index);
}

bool GmCheckAgentAccess(u32 agent) {
  using namespace gmviewkey_impl;
  if (!agent)
    return false;
  if (MissionCliIsObserver())
    return true;
  if (const u32 player = AvCharGetPlayerId(agent))
    return GmCheckPlayerAccess(player);
  const u32 own = CharCliAgentGetControlled();
  if (!own)
    return false;
  if (agent == own)
    return true;
  if (!(AvCharGetStatusFlags(own) & STATUS_DEAD))
    return false;
  u32 index = 0, owner = 0;
  return PartyCliFindHenchman(OwnParty(), agent, &index) ||
         PartyCliFindHeroOwner(OwnParty(), agent, &owner);
}

// ======================= party =======================

void GmViewTargetPartySlot(u32 position) {
  using namespace gmviewkey_impl;
  const PartyMember* member = PartyCliGetMemberAt(OwnParty(), position);
  if (!member)
    return;
  if (member->kind == 0)
    Select(UI_MSG_GAME_SELECT_PLAYER, UiMsgGameSelect::FLAG_NO_INTERACT, member->id);
  else if (member->kind == 1)
    Select(UI_MSG_GAME_SELECT, UiMsgGameSelect::FLAG_NO_INTERACT, member->id);
}

void GmViewCyclePartyTarget(bool forward) {
  using namespace gmviewkey_impl;
  const u32 party = OwnParty();
  const bool everyone = ControlledDead();
  const u32 start = everyone ? AvGetControlledAgent() : AvSelectGetTarget();
  const u32 n = PartyCliGetPlayerCount(party) + PartyCliGetHenchmanCount(party) +
                PartyCliGetHeroCount(party) + PartyCliGetMinionCount(party);
  if (n == 0)
    return;
  u32 current = n;
  const u32 player = start ? AvCharGetPlayerId(start) : 0;
  const PartyMember* at = player ? PartyCliFindPlayerMember(party, player)
                                 : (start ? PartyCliFindAgentMember(party, start) : nullptr);
  if (at && at->position < n)
    current = at->position;
  u32 pos = current;
  for (u32 step = 0; step < n; ++step) {
    if (forward)
      pos = pos + 1 >= n ? 0 : pos + 1;
    else
      pos = (pos == 0 || pos >= n) ? n - 1 : pos - 1;
    const PartyMember* slot = PartyCliGetMemberAt(party, pos);
    ASSERTMSG(slot, "slot");
    if (!slot)
      continue;
    const u32 agent = slot->kind == 0 ? CharCliPlayerGetAgent(slot->id) : slot->id;
    if (!everyone && !AvValidate(agent))
      continue;
    if (slot->kind == 0)
      Select(UI_MSG_GAME_SELECT_PLAYER, UiMsgGameSelect::FLAG_NO_INTERACT, slot->id);
    else
      Select(UI_MSG_GAME_SELECT, UiMsgGameSelect::FLAG_NO_INTERACT, agent);
    return;
  }
}

void GmViewShowParty(u32 frame, bool show) {
  using namespace gmviewkey_impl;
  const bool observer = MissionCliIsObserver();
  if (show && !(observer ? PartyCliIsStateBit8() : OwnParty() != 0))
    return;
  const u32 window = FrameGetChild(frame, CONTROL_PARTY_MAIN);
  if (!show) {
    if (window)
      FrameDestroy(window);
    return;
  }
  if (window) {
    FrameActivate(window);
    return;
  }
  // Its placement is the one the player left it at (window preference 72);
  // until then the view's form places it by its name, "Party" (a window
  // remade later, when a party forms, is bound to that form anew).
  if (const u32 created =
          FrameCreate(frame, PARTY_WINDOW_STYLES, CONTROL_PARTY_MAIN, &PtFrameProc, nullptr, u"Party")) {
    // A window remade while the party is hidden stays hidden.
    if (GmViewGetState()->hideMask[CONTROL_PARTY_MAIN])
      FrameShow(created, false);
    // The mission choice already open holds the formation's enter button.
    if (DialogGetFrame(frame, DLG_SELECT_MISSION))
      FrameSendMessage(created, PT_FRAME_MSG_CHOICE_OPEN, FrameMsgValue(1), nullptr);
    GmViewApplyWindowPref(created, false, false, GMVIEW_PREF_PARTY_WINDOW);
    FrameBindToParentForm(created);
  }
}

void GmViewToggleParty(u32 frame) {
  using namespace gmviewkey_impl;
  const u32 window = FrameGetChild(frame, CONTROL_PARTY_MAIN);
  if (!MissionCliIsObserver()) {
    if (IsGameMap())
      GmViewShowParty(frame, window == 0);
    else if (IsOutpost() && window)
      FrameActivate(window);
    return;
  }
  const bool shown = GmViewIsHiddenBy(CONTROL_PARTY_MAIN, GMVIEW_SHOW_STATE);
  GmViewSetControlHidden(frame, CONTROL_PARTY_MAIN, shown, GMVIEW_SHOW_STATE);
  // Spawned party frames share one child id: walk the view's children.
  for (u32 child = FrameGetRelative(frame, FRAME_RELATION_FIRST_CHILD, 0); child;
       child = FrameGetRelative(frame, FRAME_RELATION_NEXT_SIBLING, child))
    if (FrameGetChildId(child) == CONTROL_PARTY_SPAWNED)
      FrameShow(child, shown);
  PrefSetFlag(PREF_PARTY_SHOWN, shown ? 1 : 0);
  if (shown && !window && !FrameGetChild(frame, CONTROL_PARTY_SPAWNED))
    GmViewShowParty(frame, true);
}

// ======================= keys =======================

void GmViewBindKeys(u32 frame) {
  using namespace gmviewkey_impl;
  static const u16 playerKeys[] = {
      175, 204, 129, 130, 131, 132, 178, 179, 180, 181, 205, 134, 143, 138, 139, 194, 253, 142,
      202, 203, 184, 301, 164, 165, 166, 167, 168, 169, 170, 171};
  static const u16 alwaysKeys[] = {
      128, 176, 206, 207, 133, 140, 185, 186, 228, 194, 191, 189, 182, 302, 303, 209, 210, 211,
      212, 213, 144, 208, 218, 136, 190, 161, 137, 148, 304, 150, 151, 152, 153, 154, 155, 156,
      157, 198, 199, 200, 201, 147, 188, 195, 149, 227, 158, 196, 197, 159, 160, 300, 305, 306,
      214, 215, 216, 217, 258, 259, 260, 261, 219, 220, 221, 222, 294, 295, 296, 297, 223, 224,
      225, 226, 254, 255, 256, 257};
  if (!MissionCliIsObserver()) {
    for (u16 key : playerKeys)
      FrameAddKeyBinding(frame, key, KEY_BINDING_FLAGS);
    for (u32 key = 229; key <= 252; ++key)
      FrameAddKeyBinding(frame, key, KEY_BINDING_FLAGS);
    for (u32 key = 262; key <= 293; ++key)
      FrameAddKeyBinding(frame, key, KEY_BINDING_FLAGS);
    GmWalkAddKeyBindings(frame);
  }
  for (u16 key : alwaysKeys)
    FrameAddKeyBinding(frame, key, KEY_BINDING_FLAGS);
  if (MissionCliIsGameMaster())
    GmViewBindDevKeys(frame);
  if (GmCamIsModeActive(2))
    GmCamBindFreeKeys(frame);
}

void GmViewBindDevKeys(u32 frame) {
  using namespace gmviewkey_impl;
  static const u8 devKeys[] = {65, 68, 69, 70, 75, 76, 79, 80, 82, 83, 84, 86, 90,
                               33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 26, 27};
  for (u8 key : devKeys)
    FrameAddKeyBinding(frame, key, DEV_BINDING_FLAGS);
}

u32 GmViewOnKeyDown(u32 frame, const FrameKeyMsg* key) {
  using namespace gmviewkey_impl;
  if (!key)
    return 0;
  if (MissionCliIsGameMaster() && GmViewDevCommand(frame, key->key, key->modifiers))
    return 1;
  if (GmCamIsModeActive(2)) {
    u32 handled = 0;
    GmCamFreeKeyDown(key->key, &handled);
    if (handled)
      return 1;
  }
  if (CinematicCliIsRunning())
    return 0;
  // A key bound to start-menu items does nothing while none of them is
  // offered; its own action below runs the item.
  {
    u32 index = 0, bound = 0;
    bool offered = false;
    for (u32 item; (item = GmStartMenuFindItemByKey(key->key, &index)) < START_MENU_ITEMS; ++bound)
      offered = offered || GmStartMenuIsItemAvailable(item);
    if (bound && !offered)
      return 0;
  }
  if (key->key == 140) {
    GmViewToggleWorldMap(frame);
    return 1;
  }
  if (GmViewIsWorldMapOpen(frame))
    return 0;
  if (!MissionCliIsObserver() && !GmCamIsModeActive(2)) {
    u32 handled = 0;
    GmWalkKeyDown(key->key, &handled);
    if (handled) {
      GmViewCloseNpcDialogs(frame);
      return 1;
    }
  }
  RunAction(frame, key->key, key->modifiers);
  return 1;
}

u32 GmViewOnKeyUp(u32 frame, const FrameKeyMsg* key) {
  using namespace gmviewkey_impl;
  if (!key)
    return 0;
  GmViewState& s = State();
  if (MissionCliIsGameMaster() && key->key == 68 && (s.flags & GMVIEW_FLAG_DEV_CONCISE)) {
    LogPrintfAnsi(0, "Disengaging quick-toggle of concise skill descriptions.");
    PrefSetFlag(PREF_CONCISE, !PrefGetFlag(PREF_CONCISE));
    s.flags &= ~GMVIEW_FLAG_DEV_CONCISE;
    FrameRemoveKeyBinding(frame, 68, DEV_QUICK_FLAGS);
    FrameAddKeyBinding(frame, 68, DEV_BINDING_FLAGS);
    return 1;
  }
  switch (key->key) {
    case 137:
      SetFlag(GMVIEW_FLAG_NAMES_A, PrefGetFlag(PREF_NAMES_A) != 0);
      GmViewUpdateNameFilter();
      break;
    case 148:
      SetFlag(GMVIEW_FLAG_NAMES_B, PrefGetFlag(PREF_NAMES_B) != 0);
      GmViewUpdateNameFilter();
      break;
    case 304:
      if (!PrefGetFlag(PREF_NAMES_A))
        SetFlag(GMVIEW_FLAG_NAMES_A, false);
      if (!PrefGetFlag(PREF_NAMES_B))
        SetFlag(GMVIEW_FLAG_NAMES_B, false);
      GmViewUpdateNameFilter();
      break;
    case 144:
      GmCamSetReverseView(false);
      break;
    case 176:
      GmCamSetFreeLook(false);
      break;
    case GMVIEW_KEY_CALL_MODIFIER:
      SetFlag(GMVIEW_FLAG_TARGET_CALL, false);
      break;
    default:
      break;
  }
  u32 handled = 0;
  GmCamFreeKeyUp(key->key, &handled);
  if (!MissionCliIsObserver())
    GmWalkKeyUp(key->key, &handled);
  return 1;
}

u32 GmViewNameFilterFor(u32 viewFlags, bool gameMap, bool observer) {
  u32 filter = 0;
  if (viewFlags & GMVIEW_FLAG_NAMES_B)
    filter |= gameMap ? 8200 : 0x2000001;
  if (viewFlags & GMVIEW_FLAG_NAMES_A)
    filter |= gameMap ? (observer ? 0x08000693 : 0x0A000693) : 1696;
  return filter;
}

void GmViewUpdateNameFilter() {
  using namespace gmviewkey_impl;
  AvSetNameFilter(GmViewNameFilterFor(State().flags, IsGameMap(), MissionCliIsObserver()));
}

void GmViewCompassCommand(u32 frame, u32 key) {
  const u32 compass = FrameGetChild(frame, CONTROL_COMPASS);
  if (!compass)
    return;
  u32 avFlag;
  switch (key) {
    case 214:
      avFlag = 0;
      break;
    case 215: case 216: case 217:
      avFlag = key - 214;
      break;
    case 258: case 259: case 260: case 261:
      avFlag = key - 254;
      break;
    case 175:
      avFlag = 8;
      break;
    case 219:
      FrameSendMessage(compass, 75, FrameMsgValue(0), nullptr);
      return;
    default:
      ASSERTMSG(false, "avFlag < AV_FLAGS || key == CONST_KEY_ACTION_CANCEL");
      return;
  }
  FrameSendMessage(compass, 74, FrameMsgValue(avFlag), nullptr);
}

void GmViewHeroUseSkill(u32 slot, u32 hotKey) {
  using namespace gmviewkey_impl;
  // The active hero of the commander slot; an empty slot orders nobody.
  const CharActiveHero* hero = CharCliHeroFindByAgent(SlotAgent(slot));
  if (!hero || !hero->agent)
    return;
  u32 skill = 0, copy = 0;
  CharCliSkillBarGetSlot(hero->agent, hotKey, &skill, &copy);
  if (!skill)
    return;
  // With the call modifier held the hero uses the skill at once; otherwise
  // the key sets the hero's next skill on the target, or takes back the one
  // already set.
  if (GmViewHasFlag(GMVIEW_FLAG_TARGET_CALL)) {
    CharCliHeroUseSkill(hero->agent, hotKey);
    return;
  }
  if (!IsGameMap())
    return;
  if (CharCliSkillBarIsActiveSlot(hero->agent, hotKey))
    CharCliSkillBarClearSkill(hero->agent, hotKey);
  else
    CharCliSkillBarSetSkill(hero->agent, hotKey, AvSelectGetTarget());
}

// ======================= developer commands =======================

namespace gmviewkey_impl {

// F5 and F6: the developer sound and text dialogs, closed when open.
void ToggleDevDialog(u32 frame, bool sound) {
  const u32 id = sound ? CONTROL_DEV_SOUND : CONTROL_DEV_TEXT;
  if (const u32 open = FrameGetChild(frame, id)) {
    FrameDestroy(open);
    return;
  }
  if (sound) {
    const u32 dialog = FrameCreate(frame, 32, id, &DlgDevSoundProc, nullptr, u"DlgDevSound");
    if (dialog)
      FrameAddClass(dialog, &UiCtlDlgProc, 65);
  } else {
    const u32 dialog = FrameCreate(frame, 0, id, &DlgDevTextProc, nullptr, u"DevText");
    if (dialog)
      FrameSetForm(dialog, u"GmView-Dialog");
  }
}

}  // namespace gmviewkey_impl

bool GmViewDevCommand(u32 frame, u32 key, u32 modifiers) {
  using namespace gmviewkey_impl;
  ASSERTMSG(MissionCliIsGameMaster(), "MissionCliIsGameMaster()");
  if (modifiers != (MOD_CTRL | MOD_SHIFT))
    return false;
  GmViewState& s = State();
  switch (key) {
    case 26:
    case 27: {
      // The next or previous entry (wrapping at both ends) for walking's
      // jump.
      const u32 count = MapGetMissionCount(1);
      if (count) {
        s.devMapDataIndex = key == 27 ? (s.devMapDataIndex + 1) % count
                                      : (s.devMapDataIndex + count - 1) % count;
        GmWalkMoveToMissionEntry(s.devMapDataIndex);
      }
      return true;
    }
    case 84:
      GmWalkClickToMove(s.pointer);
      return true;
    case 34:
      s_devFullAnimation = !s_devFullAnimation;
      ModelSetFullAnimationRate(s_devFullAnimation);
      ModelSetAlwaysAnimate(s_devFullAnimation);
      return true;
    case 35:
      ModelToggleDebug();
      return true;
    case 38: {
      const s32 next = s.devPreset + 1;
      if (next >= s32(GMVIEW_SCREEN_EFFECT_PRESETS)) {
        s.devPreset = -1;
        GmViewApplyScreenEffect(0, 0.0f);
      } else {
        s.devPreset = next;
        GmViewApplyScreenEffect(u32(next), 1.0f);
      }
      return true;
    }
    case 40:
      s_devCloth = !s_devCloth;
      GrClothEnable(s_devCloth);
      return true;
    case 41:
      CommCliSendChat(u"/.write", 0);
      return true;
    case 65:
      AvLogSave();
      return true;
    case 68:
      if (!(s.flags & GMVIEW_FLAG_DEV_CONCISE)) {
        LogPrintfAnsi(0, "Engaging quick-toggle of concise skill descriptions.");
        PrefSetFlag(PREF_CONCISE, !PrefGetFlag(PREF_CONCISE));
        s.flags |= GMVIEW_FLAG_DEV_CONCISE;
        FrameRemoveKeyBinding(frame, 68, DEV_BINDING_FLAGS);
        FrameAddKeyBinding(frame, 68, DEV_QUICK_FLAGS);
      }
      return true;
    case 69:
      return true;
    case 70:
      GmCamSetModeActive(2, !GmCamIsModeActive(2));
      FrameClearKeyState(frame);
      GmViewBindKeys(frame);
      return true;
    case 75:
      MapToggleTerrainDebug();
      return true;
    case 76:
      s.flags ^= GMVIEW_FLAG_SKILL_EVENT_LOG;
      for (u32 id = 0x10000023; id <= 0x10000027; ++id) {
        if (s.flags & GMVIEW_FLAG_SKILL_EVENT_LOG)
          FrameRegisterMessage(frame, id);
        else
          FrameUnregisterMessage(frame, id);
      }
      return true;
    case 79:
      MapRenderPathDebug();
      return true;
    case 80:
      MapTogglePathDebug(true);
      return true;
    case 83:
      AgentResyncAll();
      return true;
    case 86:
      MapSetPref(0, MapGetPref(0) != 1);
      return true;
    case 90:
      CommCliSendChat(u"/.hotkey 1 4", 0);
      return true;
    case 36:
    case 37:
      ToggleDevDialog(frame, key == 36);
      return true;
    default:
      // F2 (map debug), F8 (prop command),
      // F11 (prop intersection) belong to modules still to come; 82 goes
      // on to the normal handling.
      return false;
  }
}

// ======================= salvage =======================

void GmViewSalvageItem(u32 frame, const GmSalvageRecord& record) {
  using namespace gmviewkey_impl;
  // The record comes with a UI message: an item the client does not know
  // is refused here, before its data is asked for.
  const ItemCliData* data = ItemCliValidate(record.item) ? ItemCliGetData(record.item) : nullptr;
  if (!data) {
    LogPrintfAnsi(1, "Game view: salvage of unknown item %u cancelled", record.item);
    ItemCliSalvageCancel();
    return;
  }
  const u32 flags = data->flags;
  const bool usable = ItemCliGetFormula(record.item) != ITEM_FORMULA_NONE && !(flags & 0x1100);
  if (!usable && !(flags & 0x4110000)) {
    CommCliPostText(COMM_TYPE_UNLOGGED, TextEncode(2516));
    ItemCliSalvageCancel();
    return;
  }
  auto confirm = [&](u32 child, u32 text) {
    // An item whose details have not come has no name yet: an empty one.
    const char16_t* known =
        ItemCliIsDetailed(record.item) ? ItemCliGetName(record.item, 0, 0) : nullptr;
    const std::u16string name = known ? known : u"";
    const char16_t* coded = TextEncodeParams(text, 10u, name.c_str());
    UiCtlDlgAskYesNo(frame, 0x254030, child, coded);
  };
  // The kit's kind is in its details, which the server may not have sent.
  const u32 kit = State().salvage[1];
  if (ItemCliIsDetailed(kit) && ItemCliGetCode606(kit) == 3) {
    if (flags & 0x420000)
      confirm(CONTROL_SALVAGE_CONFIRM, 31618);
    else
      ItemCliSalvageDone();
    return;
  }
  if (!usable || (flags & (0x4110000 | 0x800000 | 0x420000))) {
    if (flags & 0x800000) {
      confirm(CONTROL_SALVAGE_START, 44178);
    } else {
      // The window names the offered item and lists its materials; the
      // context is the target and the kit the inventory sent.
      InvSalvageCreate create = {record.item,
                                 {record.materials[0], record.materials[1], record.materials[2]},
                                 State().salvage[0], State().salvage[1]};
      GmViewShowDialog(frame, DLG_SALVAGE, true, &create);
    }
    return;
  }
  ItemCliSalvageDone();
}
