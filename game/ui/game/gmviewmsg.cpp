// The game view's UI messages: one table in the order of the families
// (agent texts and monologues, camera, cinematics, screen effects,
// selection and world interaction, chat and notices, HUD controls and
// popups, floating dialogs, party, preferences, the rest), registered at
// creation and dispatched by id.
#include "game/ui/game/score/score.h"
#include "game/ui/game/book/book.h"
#include "game/ui/game/party/ptredirect.h"
#include "game/ui/game/gmviewmsg.h"
#include "game/ui/game/credits/credits.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frame.h"
#include "engine/frame/frametext.h"
#include "engine/gr/grpostproc.h"
#include "engine/sound/sndsound.h"
#include "engine/text/text.h"
#include "game/agentview/av.h"
#include "game/agentview/avapi.h"
#include "game/agentview/avselect.h"
#include "game/ui/game/agenttext/atbase.h"
#include "game/cinematic/cinecli.h"
#include "game/char/charcli.h"
#include "game/comm/commcli.h"
#include "game/const/const.h"
#include "game/const/schema/consttables.h"
#include "game/item/cli/itemcli.h"
#include "game/mission/missioncli.h"
#include "game/guild/cli/guildcli.h"
#include "game/party/cli/partycli.h"
#include "game/pref/pref.h"
#include "game/trade/cli/tradecli.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/camera/gmcamera.h"
#include "game/ui/game/gmheroslots.h"
#include "game/ui/game/gmitemhelpers.h"
#include "game/ui/game/gmblurb.h"
#include "game/ui/game/gmcompletion.h"
#include "game/ui/game/gmnotify.h"
#include "game/ui/game/gmskilldlg.h"
#include "game/ui/uiframequeue.h"
#include "game/friend/friend.h"
#include "game/ui/game/gmdialogue.h"
#include "game/ui/game/gmperson.h"
#include "game/ui/game/gmview.h"
#include "game/ui/game/controls/gmctlsklistcontext.h"
#include "game/ui/game/gmviewkey.h"
#include "game/ui/game/gmwalk.h"
#include "game/ui/game/gmunlock.h"
#include "game/ui/uiapi.h"
#include "game/ui/uiframequeue.h"
#include "game/ui/uierror.h"
#include "game/ui/uiicon.h"
#include "game/uimsg/uimsg.h"

// Named after the file: the library's files compile in batches.
namespace gmviewmsg_impl {

// ---- message ids the table names that no module header declares ----
constexpr u32 MSG_MONOLOGUE = 0x10000017;
constexpr u32 MSG_SKILL_EVENT_FIRST = 0x10000023;
constexpr u32 MSG_SKILL_EVENT_LAST = 0x10000027;
constexpr u32 MSG_SPEECH_UPDATE = 0x1000001c;
constexpr u32 MSG_NOTIFY_TEXT = 0x100000a0;
constexpr u32 MSG_HERO_COMMANDER_CLOSE = 0x10000197;
constexpr u32 MSG_HERO_COMMANDER_OPEN = 0x10000198;
constexpr u32 MSG_HERO_COMMANDER_TOGGLE = 0x10000199;
constexpr u32 MSG_PET_COMMANDER_QUERY = 0x100001ac;

// Texts and sounds.
constexpr u32 TEXT_LITERAL = 8;
constexpr u32 TEXT_NO_NAME = 3;
constexpr u32 TEXT_HERO_NOTICE = 1643;
constexpr u32 TEXT_CHALLENGE_NOTICE = 1735;
constexpr u32 SOUND_ERROR_TEXT = 230194;
constexpr u32 SOUND_TRADE_PROMPT = 134899;
constexpr u32 UI_MSG_MAP_UNLOCKED = 0x100000c0;  // {mission, shown}
constexpr u32 SOUND_DEATH_IN = 265625;
constexpr u32 SOUND_DEATH_OUT = 265626;
constexpr u32 SOUND_FLAGS_WORLD = 0x41;
constexpr u32 COLOUR_ERROR_TEXT = 0xFFFC423B;

// Parameter kinds of coded texts: numbers, literal texts, coded texts.
constexpr u32 P_NUM = 1, P_LIT = 7, P_CODED = 10, P_CODED2 = 11;

constexpr u32 MAP_FLAG_NO_MONOLOGUE = 0x40000;
// Skill and effect ids fit 24 bits; the client never makes larger ones.
constexpr u32 EFFECT_ID_MAX = 0xFFFFFF;

// ---- payload access ----
u32 Word(const void* msg, u32 n) {
  u32 w;
  std::memcpy(&w, static_cast<const u8*>(msg) + 4 * n, 4);
  return w;
}
float Float(const void* msg, u32 n) {
  float f;
  std::memcpy(&f, static_cast<const u8*>(msg) + 4 * n, 4);
  return f;
}
template <class T>
const T& Rec(const void* msg) {
  return *static_cast<const T*>(msg);
}
unsigned_ptr Value(const void* msg) {
  return reinterpret_cast<unsigned_ptr>(msg);
}

void Drop(u32 msgId, const char* what, u32 value) {
  LogPrintfAnsi(2, "Game view: UI message 0x%08x dropped: %s %u is out of range", msgId, what,
                value);
}
// An agent id that becomes part of a ranged child id.
bool AgentFits(u32 msgId, u32 agent) {
  if (agent < GMVIEW_RANGE_SIZE)
    return true;
  Drop(msgId, "agent", agent);
  return false;
}

GmViewState& State() {
  return *GmViewGetState();
}
bool IsGameMap() {
  return MissionCliGetMap() == 1;
}
bool IsOutpost() {
  return MissionCliGetMap() == 0;
}
bool InParty() {
  return PartyCliGetOwnPartyId() != 0;
}

void PostToChat(u32 channel, const char16_t* coded) {
  if (coded && *coded)
    CommCliPostText(channel, coded);
}

void PlayFile(u32 fileId, u32 flags) {
  char16_t name[8];
  FileIdToName(fileId, name);
  SndPlay(name, flags);
}
void PlayUiFile(u32 fileId) {
  char16_t name[8];
  FileIdToName(fileId, name);
  UiPlaySound(name, false);
}

// Destroys every child with the id (agent texts may repeat an id).
void DestroyChildren(u32 frame, u32 childId) {
  for (u32 guard = 0; guard < 64; ++guard) {
    const u32 child = FrameGetChild(frame, childId);
    if (!child)
      return;
    FrameDestroy(child);
  }
}
u32 SendToChild(u32 frame, u32 childId, u32 msgId, void* msg, void* param = nullptr) {
  const u32 child = FrameGetChild(frame, childId);
  return child ? FrameSendMessage(child, msgId, msg, param) : 0;
}
bool DialogOpen(u32 frame, u32 dialog) {
  return DialogGetFrame(frame, dialog) != 0;
}
void DestroyDialog(u32 frame, u32 dialog) {
  GmViewShowDialog(frame, dialog, false, nullptr);
}

std::u16string AgentName(u32 agent) {
  const char16_t* name = CharCliAgentGetName(agent);
  return name ? name : TextEncode(TEXT_NO_NAME);
}


using Handler = u32 (*)(u32 frame, u32 msgId, void* msg, void* param);

// ======================= agent texts and monologues =======================

// The agent view names the agent in parameter 2 of its agent messages.
u32 OnAgentCreated(u32 frame, u32, void*, void* param) {
  const u32 player = AvCharGetPlayerId(u32(Value(param)));
  if (player)
    GmViewCreatePartyText(frame, player);
  return 0;
}
u32 OnAgentRemoved(u32, u32, void*, void* param) {
  GmCamOnAgentRemoved(u32(Value(param)));
  return 0;
}
u32 OnAgentStatus(u32 frame, u32 msgId, void* msg, void*) {
  if (s32(Word(msg, 2)) >= 0 || !AgentFits(msgId, Word(msg, 0)))
    return 0;
  SendToChild(frame, GmViewChildCode(GMVIEW_RANGE_SPEECH, Word(msg, 0)), msgId, msg);
  return 0;
}
// An NPC dialogue line {text, …, speaker kind in word 4}: to chat when its
// dialogue control is switched off, else into that control's queue.
struct NpcDialogueLine {
  const char16_t* text;  // coded
  u32 word;
  u32 agent;
  u32 word3;
  u32 speakerKind;
};
u32 OnNpcDialogueLine(u32 frame, u32, void* msg, void*) {
  const auto& line = Rec<NpcDialogueLine>(msg);
  const u32 control = line.speakerKind == 0 ? CONTROL_NPC_DIALOGUE_2 : CONTROL_NPC_DIALOGUE_1;
  if (GmViewIsHiddenBy(control, GMVIEW_SHOW_CUSTOMIZE)) {
    UiMsgChatSpeech chat{11, line.text, line.word, line.agent, 0, CharCliAgentGetName(line.agent)};
    FrameBroadcastMessage(UI_MSG_CHAT_SPEECH, &chat, nullptr);
    return 0;
  }
  // Into the dialogue control's queue as a bubble named by the agent; a
  // line without the control is dropped.
  const u32 queue = FrameGetChild(frame, control);
  if (!queue) {
    LogPrintfAnsi(1, "Game view: NPC dialogue line dropped, no dialogue control %u", control);
    return 0;
  }
  const char16_t* speaker = CharCliAgentGetName(line.agent);
  GmAgentDialogueCreate create = {line.agent, speaker ? speaker : u"", line.text ? line.text : u"",
                                  0, line.speakerKind};
  UiPlacementChild child = {line.speakerKind ? 0u : GM_DIALOGUE_STYLE_PORTRAIT_RIGHT, line.agent,
                            &GmAgentDialogueProc, &create};
  u32 bubble = 0;
  FrameSendMessage(queue, UI_FRAME_QUEUE_MSG_ADD, &child, &bubble);
  return 0;
}
u32 OnAgentTextDestroy(u32 frame, u32 msgId, void* msg, void*) {
  const u32 agent = u32(Value(msg));
  if (AgentFits(msgId, agent))
    DestroyChildren(frame, GmViewChildCode(GMVIEW_RANGE_AGENT_TEXT, agent));
  return 0;
}
// Rising texts, model numbers and model texts over an agent (several may
// share the agent's id), and name plates.
u32 OnAgentTextCreate(u32 frame, u32 msgId, void* msg, void*) {
  if (!AgentFits(msgId, Word(msg, 0)))
    return 0;
  FrameProc proc = &AtFloatProc;
  u32 range = GMVIEW_RANGE_AGENT_TEXT;
  u32 styles = 0;
  if (msgId == UI_MSG_AGENT_FLOAT_SKILL) {
    proc = &AtModelNumberProc;
  } else if (msgId == UI_MSG_AGENT_FLOAT_NOTICE) {
    proc = &AtModelTextProc;
  } else if (msgId == UI_MSG_AGENT_NAMEPLATE_ADDED) {
    proc = &AtNameProc;
    range = GMVIEW_RANGE_SPEECH;
    styles = 0x100;
    // An agent has one plate: a plate announced again replaces the old one.
    DestroyChildren(frame, GmViewChildCode(range, Word(msg, 0)));
  }
  if (const u32 text = FrameCreate(frame, styles, GmViewChildCode(range, Word(msg, 0)), proc, msg,
                                   nullptr))
    FrameSetLayer(text, AT_FRAME_LAYER);
  return 0;
}
u32 OnMonologue(u32 frame, u32 msgId, void* msg, void*) {
  if (!AgentFits(msgId, Word(msg, 0)))
    return 0;
  GmViewCreateMonologue(frame, Rec<GmMonologue>(msg));
  return 0;
}
u32 OnMonologueDestroy(u32 frame, u32 msgId, void* msg, void*) {
  const u32 agent = u32(Value(msg));
  if (AgentFits(msgId, agent))
    DestroyChildren(frame, GmViewChildCode(GMVIEW_RANGE_MONOLOGUE, agent));
  return 0;
}
// The agent view names the agent of a removed plate in the parameter.
u32 OnSpeechDestroy(u32 frame, u32 msgId, void*, void* param) {
  const u32 agent = u32(Value(param));
  if (AgentFits(msgId, agent))
    DestroyChildren(frame, GmViewChildCode(GMVIEW_RANGE_SPEECH, agent));
  return 0;
}
u32 OnSpeechChanged(u32 frame, u32 msgId, void* msg, void*) {
  if (AgentFits(msgId, Word(msg, 0)))
    SendToChild(frame, GmViewChildCode(GMVIEW_RANGE_SPEECH, Word(msg, 0)), MSG_SPEECH_UPDATE, msg);
  return 0;
}
bool MonologuesAllowed() {
  return !(IsGameMap() && (MissionCliGetMapFlags() & MAP_FLAG_NO_MONOLOGUE));
}
u32 OnChatSpeech(u32 frame, u32 msgId, void* msg, void*) {
  const auto& m = Rec<UiMsgChatSpeech>(msg);
  if ((m.kind != 1 && m.kind != 11) || m.suppress || !MonologuesAllowed())
    return 0;
  if (!AgentFits(msgId, m.agent))
    return 0;
  GmViewCreateMonologue(frame, {m.agent, m.text, 3000, 0});
  return 0;
}
u32 OnChatPlayer(u32 frame, u32 msgId, void* msg, void*) {
  const auto& m = Rec<UiMsgChatPlayer>(msg);
  if ((m.kind != 3 && m.kind != 1 && m.kind != 11) || !MonologuesAllowed())
    return 0;
  const u32 agent = CharCliPlayerGetAgent(m.player);
  if (!agent || !AgentFits(msgId, agent))
    return 0;
  GmViewCreateMonologue(frame, {agent, m.text, 3000, 1});
  return 0;
}

// ======================= camera =======================

u32 OnCameraAgent(u32, u32, void*, void* param) {
  GmCamSetAgent(u32(Value(param)));
  return 0;
}
u32 OnEffectAdded(u32, u32 msgId, void* msg, void*) {
  const auto& m = Rec<UiMsgEffectAdded>(msg);
  if (!m.record || m.agent != CharCliAgentGetControlled())
    return 0;
  if (m.record->skill >= SKILLS) {
    Drop(msgId, "skill", m.record->skill);
    return 0;
  }
  if (m.record->buff > EFFECT_ID_MAX) {
    Drop(msgId, "effect", m.record->buff);
    return 0;
  }
  const u32 record[3] = {m.record->skill, m.record->level, m.record->buff};
  GmCamAddEffect(record);
  return 0;
}
u32 OnEffectRemoved(u32, u32 msgId, void* msg, void*) {
  if (Word(msg, 0) > EFFECT_ID_MAX) {
    Drop(msgId, "effect", Word(msg, 0));
    return 0;
  }
  GmCamRemoveEffect(Word(msg, 0));
  return 0;
}
// A query: the three words point to the eye, the look-at point and the
// field of view to fill.
u32 OnGetView(u32, u32, void* msg, void*) {
  float* const* out = static_cast<float* const*>(msg);
  if (out[0] && out[1] && out[2])
    GmCamGetView(out[0], out[1], out[2]);
  return 0;
}
u32 OnCameraMarker(u32, u32, void* msg, void*) {
  GmCamSetMarker(Word(msg, 0));
  return 0;
}
u32 OnShakeJitter(u32, u32, void* msg, void*) {
  GmCamShakeJitter(Float(msg, 0), Float(msg, 1));
  return 0;
}
u32 OnShakeSmooth(u32, u32, void* msg, void*) {
  GmCamShakeSmooth(Float(msg, 0), Float(msg, 1), Float(msg, 2));
  return 0;
}
// A pulse at an agent shakes the camera less the farther it is.
u32 OnPulseAtAgent(u32, u32, void* msg, void*) {
  const u32 agent = Word(msg, 2), own = AvGetControlledAgent();
  if (!AvValidate(agent) || !AvValidate(own))
    return 0;
  Coord3f a, b;
  AvGetPosition(&a, agent);
  AvGetPosition(&b, own);
  const float d = std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                            (a.z - b.z) * (a.z - b.z));
  const float amplitude = Float(msg, 0) - 0.0032f * d;
  if (amplitude > 0.0f)
    GmCamShakeJitter(amplitude, Float(msg, 1));
  return 0;
}
u32 OnPulseAtPoint(u32, u32, void* msg, void*) {
  const u32 own = AvGetControlledAgent();
  if (!AvValidate(own))
    return 0;
  Coord3f b;
  AvGetPosition(&b, own);
  const float dx = Float(msg, 2) - b.x, dy = Float(msg, 3) - b.y;
  const float amplitude = Float(msg, 0) - 0.0032f * std::sqrt(dx * dx + dy * dy);
  if (amplitude > 0.0f)
    GmCamShakeJitter(amplitude, Float(msg, 1));
  return 0;
}
u32 OnDeathCamera(u32, u32, void*, void*) {
  GmCamSetModeActive(1, true);
  if (!MissionCliIsObserver()) {
    if (PostProcIsInitialized()) {
      PostProcSetTint(0.0f, 0xFF000000, 0.4f);
      PostProcBlendIn(4.0f);
    }
    PlayFile(SOUND_DEATH_IN, SOUND_FLAGS_WORLD);
  }
  return 0;
}
u32 OnResurrected(u32, u32, void*, void*) {
  GmCamSetModeActive(1, false);
  // The walk of before stops; the keys walk again from the next press.
  GmWalkReset();
  if (!MissionCliIsObserver()) {
    if (PostProcIsInitialized())
      PostProcBlendOut(1.0f);
    PlayFile(SOUND_DEATH_OUT, SOUND_FLAGS_WORLD);
  }
  return 0;
}

// ======================= cinematics =======================

u32 OnCinematicStarted(u32 frame, u32, void*, void*) {
  GmViewState& s = State();
  if (s.flags & GMVIEW_FLAG_OPENED_IN_CINEMATIC) {
    s.flags &= ~GMVIEW_FLAG_OPENED_IN_CINEMATIC;
    FrameInvalidateLayout(frame);
  }
  GmCamSetModeActive(0, true);
  FrameUnregisterMessage(frame, MSG_MONOLOGUE);
  GmWalkStop();
  GmViewSetShowType(frame, GMVIEW_SHOW_CINEMATIC, false);
  AvHideMarkers();
  GmLabelShutdown();
  return 0;
}
u32 OnCinematicStopped(u32 frame, u32, void*, void*) {
  GmViewState& s = State();
  GmCamSetModeActive(0, false);
  FrameRegisterMessage(frame, MSG_MONOLOGUE);
  // Walking stopped with the scene; the player walks again after it.
  if (!MissionCliIsObserver())
    GmWalkStart(MissionCliGetPlayerId());
  GmViewSetShowType(frame, GMVIEW_SHOW_CINEMATIC, true);
  // The match score frame belongs to the match window; the flag records
  // that the view asked for it once.
  s.flags |= GMVIEW_FLAG_MATCH_CREATED;
  AvShowMarkers();
  if (s.flags & GMVIEW_FLAG_TITLE_AFTER_CINEMATIC) {
    s.flags &= ~GMVIEW_FLAG_TITLE_AFTER_CINEMATIC;
    if (!(s.flags & GMVIEW_FLAG_TITLE_AFTER_GUILD))
      GmLabelGetMapTitle(frame, CONTROL_LABEL);
  }
  return 0;
}

// ======================= screen effects =======================

u32 OnScreenEffect(u32, u32 msgId, void* msg, void*) {
  const u32 preset = Word(msg, 0);
  const float amount = Float(msg, 1);
  if (amount != 0.0f && preset >= GMVIEW_SCREEN_EFFECT_PRESETS) {
    Drop(msgId, "screen-effect preset", preset);
    return 0;
  }
  if (!std::isfinite(amount)) {
    Drop(msgId, "screen-effect amount of preset", preset);
    return 0;
  }
  if (PostProcIsInitialized())
    GmViewApplyScreenEffect(preset, amount);
  return 0;
}

// ======================= selection and world interaction =======================

u32 OnSelectionChanged(u32 frame, u32, void* msg, void*) {
  GmViewState& s = State();
  const auto& m = Rec<UiMsgAgentSelection>(msg);
  const u32 agent = m.shown;
  if (FrameGetChild(frame, CONTROL_BTN_TRADE)) {
    // While a trade is under way the button offers no other one.
    u32 trading = 0;
    if (const u32 trade = DialogGetFrame(frame, DLG_TRADE))
      trading = FrameSendMessage(trade, 71, &trading, nullptr) | trading;
    GmViewSetControlHidden(frame, CONTROL_BTN_TRADE, !trading && GmViewIsTradeTarget(agent),
                           GMVIEW_SHOW_STATE);
  }
  if (m.shownChanged) {
    s.flags &= ~GMVIEW_FLAG_POINTER_MOVED;
    AvSelectSetHover(agent);
  }
  if (m.manualChanged)
    GmCamSetLookAtAgent(0);
  if ((s.flags & GMVIEW_FLAG_EXAMINE) && MissionCliIsGameMaster() && AvSelectGetTarget())
    GmViewExamineTarget();
  return 0;
}
u32 OnVendorTargetCheck(u32 frame, u32, void*, void*) {
  if (AvSelectGetTarget() != State().vendorAgent)
    GmViewCloseNpcDialogs(frame);
  GmWalkTargetChanged();
  return 0;
}
// {x, y, plane, word}: walk there (values that are no numbers are dropped).
u32 OnWalkToPoint(u32, u32 msgId, void* msg, void*) {
  const AgentPoint point{Float(msg, 0), Float(msg, 1), Word(msg, 2), Word(msg, 3)};
  if (!std::isfinite(point.x) || !std::isfinite(point.y)) {
    LogPrintfAnsi(2, "Game view: UI message 0x%08x dropped: the point is no number", msgId);
    return 0;
  }
  GmWalkToPoint(point);
  return 0;
}
u32 OnGameSelect(u32, u32, void* msg, void*) {
  GmViewSelectAgent(Rec<UiMsgGameSelect>(msg));
  return 0;
}
u32 OnGameSelectPlayer(u32, u32, void* msg, void*) {
  GmViewSelectPlayer(Rec<UiMsgGameSelect>(msg));
  return 0;
}
u32 OnForcedHover(u32, u32, void* msg, void*) {
  GmViewState& s = State();
  const u32 agent = Word(msg, 0);
  if (agent) {
    s.flags |= GMVIEW_FLAG_HOVER_FORCED;
    AvSelectSetHover(agent);
  } else {
    s.flags &= ~GMVIEW_FLAG_HOVER_FORCED;
  }
  return 0;
}
// A query: parameter 2 points to the word that gets the target-call flag.
u32 OnQuerySuppressing(u32, u32, void*, void* param) {
  ASSERTMSG(param, "suppressingActions");
  if (param)
    *static_cast<u32*>(param) = GmViewHasFlag(GMVIEW_FLAG_TARGET_CALL) ? 1 : 0;
  return 0;
}
// {item, agent}: an item window uses the item on an agent.
u32 OnUseItem(u32, u32 msgId, void* msg, void*) {
  const u32 item = Word(msg, 0), agent = Word(msg, 1);
  if (!item || !agent) {
    Drop(msgId, item ? "agent" : "item", 0);
    return 0;
  }
  GmItemUseOnAgent(item, agent);
  return 0;
}
u32 OnMoveItem(u32 frame, u32, void* msg, void*) {
  GmViewMoveItem(frame, Rec<GmMoveItem>(msg));
  return 0;
}
// Trade with an agent: ask the server, or re-ask the running trade's partner,
// or end a trade with someone else first.
u32 OnTradeWith(u32 frame, u32 msgId, void* msg, void*) {
  const u32 agent = u32(Value(msg));
  if (!AvValidate(agent)) {
    Drop(msgId, "agent without a view", agent);
    return 0;
  }
  const u32 dialog = DialogGetFrame(frame, DLG_TRADE);
  if (!dialog) {
    CharCliSendMsg71(agent);
    return 0;
  }
  u32 partner = 0;
  FrameSendMessage(dialog, 72, &partner, nullptr);
  if (partner && partner == AvCharGetPlayerId(agent)) {
    FrameSendMessage(dialog, 70, nullptr, nullptr);
    return 0;
  }
  DestroyDialog(frame, DLG_TRADE);
  TradeCliCancel();
  CharCliSendMsg71(agent);
  return 0;
}
u32 OnTradeOpened(u32 frame, u32, void* msg, void*) {
  if (DialogOpen(frame, DLG_TRADE)) {
    // A second trade while one is open: the open one stays.
    LogPrintfAnsi(1, "Game view: trade opened while the trade window is open");
    return 0;
  }
  if (Word(msg, 0) == 0) {
    GmViewShowDialog(frame, DLG_INVENTORY, true, nullptr);
    GmViewSetControlHidden(frame, CONTROL_BTN_TRADE, false, GMVIEW_SHOW_STATE);
    FrameSetForm(frame, u"GmView-Trade");
  } else {
    PlayUiFile(SOUND_TRADE_PROMPT);
    FrameSetForm(frame, u"GmView-Trade-Prompt");
  }
  GmViewShowDialog(frame, DLG_TRADE, true, msg);
  return 0;
}

// ======================= chat and notices =======================

u32 OnAccountFeature(u32, u32 msgId, void* msg, void*) {
  // The feature's type and name belong to the account windows; the value
  // from the server is still checked.
  constexpr u32 ACCOUNT_FEATURES = 132;
  if (Word(msg, 0) >= ACCOUNT_FEATURES)
    Drop(msgId, "account feature", Word(msg, 0));
  return 0;
}
// A friend (category 1) who came online or went offline: a person notice
// of type 1 or 0 with the record's two names. A record whose status was
// still unknown (just listed) and now reads offline went nowhere.
u32 OnFriendChanged(u32, u32, void* msg, void*) {
  const auto& change = Rec<UiMsgFriendChanged>(msg);
  const auto* record = static_cast<const FriendRecord*>(change.record);
  if (!record || record->category != 1)
    return 0;
  char16_t friendName[FRIEND_NAME_CHARS + 1] = {};
  char16_t characterName[FRIEND_NAME_CHARS + 1] = {};
  std::copy(record->friendName, record->friendName + FRIEND_NAME_CHARS, friendName);
  std::copy(record->characterName, record->characterName + FRIEND_NAME_CHARS, characterName);
  if (change.status == 0 && record->status != 0)
    PersonFriendNotice1(friendName, characterName);
  else if (change.status != 0 && change.status != FRIEND_STATUS_UNKNOWN && record->status == 0)
    PersonFriendNotice0(friendName, characterName);
  return 0;
}
u32 OnAnnouncement(u32 frame, u32, void* msg, void*) {
  DestroyDialog(frame, DLG_ANNOUNCEMENT);
  GmViewShowDialog(frame, DLG_ANNOUNCEMENT, true, msg);
  return 0;
}
u32 OnHeroActivated(u32 frame, u32, void* msg, void*) {
  const auto& hero = Rec<CharActiveHero>(msg);
  GmViewNotifyHeroAttributes(frame, hero.agent);
  if (hero.hero == 16 && (MissionCliGetMapFlags() & MAP_FLAG_NO_MONOLOGUE))
    PostToChat(COMM_TYPE_NOTICE, TextEncodeParams(82876, P_CODED, TextEncode(82779)));
  return 0;
}
u32 OnHeroMode(u32, u32 msgId, void* msg, void*) {
  const auto& hero = Rec<CharActiveHero>(msg);
  static const u32 modeTexts[3] = {56359, 56360, 56361};
  if (hero.mode >= 3) {
    Drop(msgId, "hero behaviour mode", hero.mode);
    return 0;
  }
  const std::u16string name = AgentName(hero.agent);
  const std::u16string mode = TextEncode(modeTexts[hero.mode]);
  PostToChat(11, TextEncodeParams(TEXT_HERO_NOTICE, P_CODED, name.c_str(), P_CODED2, mode.c_str()));
  return 0;
}
u32 OnConfirmQuit(u32, u32, void*, void*) {
  FrameBroadcastMessage(UI_MSG_CONFIRM_QUIT, FrameMsgValue(1), nullptr);
  return 0;
}
// Chat lines of channel 7 are shown over the view for 1.5 s.
u32 OnChatText(u32 frame, u32, void* msg, void*) {
  const auto& m = Rec<UiMsgChatText>(msg);
  if (m.commType != COMM_TYPE_UNLOGGED || !m.text)
    return 0;
  DestroyChildren(frame, CONTROL_ERROR_TEXT);
  FrameKillTimer(frame, 0);
  const u32 text = FrameCreate(frame, 0x24020, CONTROL_ERROR_TEXT, &CtlTextProc,
                               const_cast<char16_t*>(m.text), u"TxtError");
  if (!text)
    return 0;
  FrameSetLayer(text, 1);
  FrameSetTextStyle(text, 8);
  const u32 colour = COLOUR_ERROR_TEXT;
  FrameSendMessage(text, CTLTEXT_MSG_SET_COLOR, const_cast<u32*>(&colour), nullptr);
  FrameSendMessage(text, CTLTEXT_MSG_SET_TEXT_FLAGS, FrameMsgValue(8), nullptr);
  FrameSetTimer(frame, 0, 1.5f);
  PlayUiFile(SOUND_ERROR_TEXT);
  FrameSetForm(frame, u"GmView-Popup");
  return 0;
}
u32 OnChatControl(u32 frame, u32, void* msg, void*) {
  SendToChild(frame, CONTROL_CHAT, 75, msg);
  return 0;
}
// The guild invitation's record {…, kind 0 alliance, 1 guest, 2 member}.
u32 OnGuildInvite(u32, u32 msgId, void* msg, void*) {
  const auto* invite = static_cast<const GuildInvite*>(Rec<UiMsgRecord>(msg).record);
  if (!invite)
    return 0;
  switch (invite->kind) {
    case 0:
      PostToChat(COMM_TYPE_NOTICE,
                 TextEncodeParams(32919, P_LIT, TextLiteral(invite->guildName).c_str()));
      break;
    case 1:
      PostToChat(COMM_TYPE_NOTICE,
                 TextEncodeParams(1844, P_LIT, TextLiteral(invite->inviter).c_str(), 8u,
                                  TextLiteral(invite->guildName).c_str()));
      break;
    case 2:
      PostToChat(COMM_TYPE_NOTICE,
                 TextEncodeParams(32920, P_LIT, TextLiteral(invite->inviter).c_str(), 8u,
                                  TextLiteral(invite->guildName).c_str()));
      break;
    default:
      Drop(msgId, "guild invitation kind", invite->kind);
  }
  return 0;
}
u32 OnHint(u32 frame, u32, void* msg, void*) {
  if (GmViewIsHiddenBy(CONTROL_HINT, GMVIEW_SHOW_CUSTOMIZE))
    return 0;
  const u32 queue = FrameGetChild(frame, CONTROL_HINT);
  if (!queue)
    return 0;  // the hint queue belongs to the HUD; without it the hint is dropped
  auto& hint = const_cast<UiMsgHint&>(Rec<UiMsgHint>(msg));
  // A hint already in line stays as it is (the id comes from the server:
  // looked up, never asserted).
  if (FrameGetChild(queue, hint.hint))
    return 0;
  UiPlacementChild child{0, hint.hint, &GmHintEntryProc, &hint};
  FrameSendMessage(queue, UI_FRAME_QUEUE_MSG_ADD, &child, nullptr);
  return 0;
}
u32 OnNotifyText(u32 frame, u32, void* msg, void*) {
  const u32 queue = FrameGetChild(frame, CONTROL_NOTIFY_TEXT);
  const auto& m = Rec<UiMsgText>(msg);
  if (!queue || !m.text || !*m.text)
    return 0;
  UiPlacementChild child{0, 0, &GmNotifyEntryProc, const_cast<UiMsgText*>(&m)};
  FrameSendMessage(queue, UI_FRAME_QUEUE_MSG_ADD, &child, nullptr);
  return 0;
}
u32 OnMonitoredAgent(u32 frame, u32 msgId, void* msg, void*) {
  // While the monitor exists it hears the message itself.
  if (FrameGetChild(frame, CONTROL_ANIM_MONITOR))
    return 0;
  const u32 monitor =
      FrameCreate(frame, 0, CONTROL_ANIM_MONITOR, &GmAnimMonitorProc, nullptr, u"AnimMonitor");
  if (!monitor)
    return 0;
  FrameSetForm(frame, u"GmView");
  FrameSendMessage(monitor, msgId, msg, nullptr);
  return 0;
}
u32 OnGuildNameLabel(u32 frame, u32, void* msg, void*) {
  GmLabelCreateGuildName(frame, CONTROL_LABEL, &Rec<GmGuildNameLabel>(msg));
  return 0;
}
u32 OnHintRemove(u32 frame, u32, void* msg, void*) {
  if (!GmViewIsHiddenBy(CONTROL_HINT, GMVIEW_SHOW_CUSTOMIZE))
    SendToChild(frame, CONTROL_HINT, 74, FrameMsgValue(Word(msg, 0)));
  return 0;
}
u32 OnPartyError(u32, u32, void* msg, void*) {
  const auto& m = Rec<UiMsgPartyCode>(msg);
  PostToChat(COMM_TYPE_UNLOGGED, m.text);
  return 0;
}
u32 OnPartySearchIncoming(u32, u32 msgId, void* msg, void*) {
  // The entry index comes from the server: an unknown one is dropped.
  const PartySearchEntry* entry = PartyCliSearchGetEntry(Word(msg, 0));
  if (!entry) {
    Drop(msgId, "party search entry", Word(msg, 0));
    return 0;
  }
  PostToChat(
      COMM_TYPE_NOTICE,
      TextEncodeParams(57793, P_LIT, TextLiteral(entry->text1, std::size(entry->text1)).c_str()));
  return 0;
}
u32 OnQuestAdded(u32, u32, void* msg, void*) {
  CharQuestText text{};
  if (!CharCliChallengeGetText(Rec<QuestMarkerMsg>(msg).quest, &text) || !text.name ||
      !*text.name)
    return 0;
  const std::u16string notice = TextEncodeParams(TEXT_CHALLENGE_NOTICE, P_CODED, text.name);
  UiMsgText m{notice.c_str()};
  FrameBroadcastMessage(MSG_NOTIFY_TEXT, &m, nullptr);
  return 0;
}
u32 OnExamine(u32, u32, void*, void*) {
  if (MissionCliIsGameMaster())
    GmViewExamineTarget();
  return 0;
}
u32 OnExamineToggle(u32, u32, void*, void*) {
  if (!MissionCliIsGameMaster())
    return 0;
  GmViewState& s = State();
  s.flags ^= GMVIEW_FLAG_EXAMINE;
  const char16_t* text =
      (s.flags & GMVIEW_FLAG_EXAMINE) ? u"Examine mode enabled." : u"Examine mode disabled.";
  PostToChat(COMM_TYPE_NOTICE, TextEncodeParams(TEXT_LITERAL, P_LIT, text));
  return 0;
}

// ======================= HUD controls and popups =======================

u32 OnDistrict(u32 frame, u32, void* msg, void*) {
  const u32 district = FrameGetChild(frame, CONTROL_DISTRICT);
  if (!district)
    return 0;
  unsigned_ptr record[4] = {MissionCliGetMissionId(), unsigned_ptr(MissionCliGetDistrict()),
                            MissionCliGetDistrictLanguage(), Value(msg)};
  FrameSendMessage(district, 70, record, nullptr);
  return 0;
}
u32 OnGuildArrived(u32 frame, u32, void*, void*) {
  GmViewState& s = State();
  if (s.flags & GMVIEW_FLAG_TITLE_AFTER_GUILD) {
    s.flags &= ~GMVIEW_FLAG_TITLE_AFTER_GUILD;
    if (!(s.flags & GMVIEW_FLAG_TITLE_AFTER_CINEMATIC))
      GmLabelGetMapTitle(frame, CONTROL_LABEL);
  }
  return 0;
}
u32 OnBook(u32 frame, u32, void* msg, void*) {
  GmViewCloseNpcDialogs(frame);
  u32 book = FrameGetChild(frame, CONTROL_BOOK);
  if (!book)
    book = FrameCreate(frame, 0x20, CONTROL_BOOK, &BookWindowProc, nullptr, u"Book");
  if (book)
    FrameSetForm(frame, u"GmView");
  SendToChild(frame, CONTROL_BOOK, 70, msg);
  return 0;
}
u32 OnQuestComplete(u32 frame, u32 msgId, void* msg, void*) {
  // While the display exists it hears the message itself.
  if (FrameGetChild(frame, CONTROL_QUEST_COMPLETE))
    return 0;
  const u32 display =
      FrameCreate(frame, 0x80, CONTROL_QUEST_COMPLETE, &GmQuestCompleteProc, nullptr, nullptr);
  if (!display)
    return 0;
  FrameSetLayer(display, 6);
  FrameSendMessage(display, msgId, msg, nullptr);
  return 0;
}
// The credits: the roll of the chapter the server names (child 2, behind
// the HUD) and the browsing dialog (child 3), each only while absent.
u32 OnCreditsRoll(u32 frame, u32, void* msg, void*) {
  if (!msg || FrameGetChild(frame, CONTROL_FEAT_NOTICE))
    return 0;
  const u32 roll = FrameCreate(frame, 0x80, CONTROL_FEAT_NOTICE, &CreditsProc, nullptr, nullptr);
  if (!roll)
    return 0;
  FrameSetLayer(roll, -4);
  FrameSendMessage(roll, CREDITS_MSG_CHAPTER,
                   FrameMsgValue(static_cast<const UiMsgValue*>(msg)->value), nullptr);
  return 0;
}
u32 OnCreditsBrowse(u32 frame, u32, void*, void*) {
  if (FrameGetChild(frame, CONTROL_FEAT_NOTICE_2))
    return 0;
  const u32 dialog = FrameCreate(frame, 0x1020, CONTROL_FEAT_NOTICE_2, &CreditsProc, nullptr,
                                 nullptr);
  if (!dialog)
    return 0;
  FrameAddClass(dialog, &UiCtlDlgProc, 0x59);
  const u32 size[2] = {u32(CREDITS_BROWSE_SIZE), u32(CREDITS_BROWSE_SIZE)};
  FrameSetDefSize(dialog, size);
  const float pos[2] = {CREDITS_BROWSE_X, CREDITS_BROWSE_Y};
  const float dims[2] = {CREDITS_BROWSE_SIZE, CREDITS_BROWSE_SIZE};
  FrameSetRect(dialog, pos, dims);
  FrameSendMessage(dialog, CREDITS_MSG_CHAPTER, FrameMsgValue(CREDITS_CHAPTERS), nullptr);
  return 0;
}

// The first record makes the summary line; later ones go to it.
u32 OnScoreSummary(u32 frame, u32, void* msg, void*) {
  if (!msg)
    return 0;
  if (FrameGetChild(frame, CONTROL_SCORE_SUMMARY)) {
    SendToChild(frame, CONTROL_SCORE_SUMMARY, SCORE_SUMMARY_MSG_SET, msg);
    return 0;
  }
  if (const u32 summary = FrameCreate(frame, SCORE_SUMMARY_STYLES, CONTROL_SCORE_SUMMARY,
                                      &ScoreSummaryProc, msg, nullptr)) {
    FrameSetLayer(summary, SCORE_SUMMARY_LAYER);
    FrameInvalidateLayout(frame);
  }
  return 0;
}
u32 OnRedirect(u32 frame, u32, void*, void*) {
  // The party may go on: the redirect panel, made anew.
  DestroyChildren(frame, CONTROL_PARTY_REDIRECT);
  if (const u32 panel = FrameCreate(frame, 0, CONTROL_PARTY_REDIRECT, &PtRedirectProc, nullptr,
                                    u"DlgRedirect")) {
    FrameAddClass(panel, &UiCtlTipProc, 0);
    FrameSetLayer(panel, 2);
  }
  return 0;
}
u32 OnPartyTravelRefused(u32 frame, u32, void* msg, void*) {
  const auto& m = Rec<UiMsgPartyTravelRefused>(msg);
  if (InParty() && m.notice == PARTY_NOTICE_NONE && m.text)
    UiMessageDialogCreate(frame, 6, m.text, m.code == 0x50, false);
  return 0;
}

// ======================= floating dialogs =======================

u32 OnInvAccount(u32 frame, u32, void* msg, void*) {
  DestroyDialog(frame, DLG_INV_ACCOUNT);
  GmViewShowDialog(frame, DLG_INV_ACCOUNT, true, msg);
  return 0;
}
u32 OnAutoTourn(u32 frame, u32, void* msg, void*) {
  GmViewShowDialog(frame, DLG_AUTO_TOURN, true, msg);
  return 0;
}
u32 OnFeatBoard(u32 frame, u32 msgId, void* msg, void*) {
  if (DialogOpen(frame, DLG_FEAT_BOARD))
    return 0;
  const u32 board = GmViewShowDialog(frame, DLG_FEAT_BOARD, true, nullptr);
  if (board)
    FrameSendMessage(board, msgId, msg, nullptr);
  return 0;
}
u32 OnHairStyle(u32 frame, u32, void*, void*) {
  GmViewShowDialog(frame, DLG_HAIR_STYLE, true, nullptr);
  return 0;
}
u32 OnMercenaries(u32 frame, u32, void*, void*) {
  GmViewShowDialog(frame, DLG_MERCENARY_ROSTER, true, nullptr);
  return 0;
}
// The character client's record (packed as the UI messages are) read into
// the window's own.
u32 OnSkillCapture(u32 frame, u32, void* msg, void*) {
  DestroyDialog(frame, DLG_SKILL_CAPTURE);
  const auto& rec = Rec<UiMsgSkillCaptureOffer>(msg);
  GmSkillCaptureOffer offer{rec.bossCount, rec.bosses, rec.skillCount, rec.skills};
  GmViewShowDialog(frame, DLG_SKILL_CAPTURE, true, &offer);
  return 0;
}
u32 OnStatChanged(u32 frame, u32, void* msg, void*) {
  if (Word(msg, 0) == 9 && !(MissionCliGetMapFlags() & MAP_FLAG_NO_MONOLOGUE) &&
      MissionCliGetMissionId() != 212 && CharCliGetStat(9) == 2)
    GmViewShowDialog(frame, DLG_DECK_BUILDER, true, nullptr);
  return 0;
}
// The report's record goes to the vote window whole: its name is a pointer.
u32 OnVote(u32 frame, u32, void* msg, void*) {
  const auto& report = Rec<UiMsgReportPlayer>(msg);
  if (report.name && *report.name)
    GmViewShowDialog(frame, DLG_VOTE, true, msg);
  return 0;
}
u32 OnSkillPlace(u32 frame, u32, void* msg, void*) {
  GmViewCloseNpcDialogs(frame);
  GmViewShowDialog(frame, DLG_SKILL_PLACE, true, msg);
  State().vendorAgent = Word(msg, 1);
  return 0;
}
u32 OnNpcDialog(u32 frame, u32, void* msg, void*) {
  const auto& m = Rec<UiMsgDialog>(msg);
  if (m.text && *m.text) {
    GmViewCloseNpcDialogs(frame);
    GmViewShowDialog(frame, DLG_NPC_INTERACT, true, msg);
    State().vendorAgent = m.agent;
  } else {
    DestroyDialog(frame, DLG_NPC_INTERACT);
  }
  return 0;
}
u32 OnVendor(u32 frame, u32, void* msg, void*) {
  GmViewOpenVendor(frame, static_cast<const VnTransaction*>(msg));
  return 0;
}
u32 OnIconDropTaken(u32, u32, void* msg, void*) {
  UiIconDrop(Word(msg, 1));
  return 0;
}
u32 OnIconDropRemoved(u32, u32, void* msg, void*) {
  UiIconDrop(Word(msg, 0));
  return 0;
}
u32 OnItemPickedUp(u32 frame, u32, void* msg, void*) {
  constexpr u32 PREF_OPEN_ON_PICKUP = 48;
  if (!PrefGetFlag(PREF_OPEN_ON_PICKUP))
    return 0;
  if (!IsGameMap()) {
    PrefSetFlag(PREF_OPEN_ON_PICKUP, 0);
    return 0;
  }
  const ItemCliData* data = ItemCliGetData(Word(msg, 0));
  if (!data || data->type == 6 || data->type == 20)
    return 0;
  const u32 inventory = GmViewShowDialog(frame, DLG_INVENTORY, true, nullptr);
  if (inventory)
    FrameSendMessage(inventory, 72, nullptr, nullptr);
  PrefSetFlag(PREF_OPEN_ON_PICKUP, 0);
  return 0;
}
u32 OnSalvage(u32 frame, u32, void* msg, void*) {
  GmViewSalvageItem(frame, Rec<GmSalvageRecord>(msg));
  return 0;
}
u32 OnSalvageClose(u32 frame, u32, void*, void*) {
  DestroyDialog(frame, DLG_SALVAGE);
  return 0;
}
u32 OnSalvageStart(u32, u32, void*, void*) {
  ItemCliSalvageStart();
  return 0;
}
u32 OnSalvageContext(u32, u32, void* msg, void*) {
  State().salvage[0] = Word(msg, 0);
  State().salvage[1] = Word(msg, 1);
  return 0;
}
u32 OnSkillTome(u32 frame, u32, void* msg, void*) {
  DestroyDialog(frame, DLG_SKILL_TOME);
  const u32 item = Word(msg, 0);
  if (!ItemCliValidate(item))
    return 0;
  if (Word(msg, 1) >= CHAR_PROFESSIONS) {
    LogPrintfAnsi(2, "Skill tome %u: profession %u from the server, not opened", item,
                  Word(msg, 1));
    return 0;
  }
  u32 words[3] = {item, Word(msg, 1), Word(msg, 2)};
  const u32 tome = GmViewShowDialog(frame, DLG_SKILL_TOME, true, words);
  // An item whose details have not arrived has no name yet: no title.
  const char16_t* name = tome ? ItemCliGetName(item, 0, 0) : nullptr;
  if (name)
    FrameSetTitle(tome, name);
  return 0;
}
u32 OnIconInvalidate(u32, u32, void* msg, void*) {
  UiIconInvalidate(Word(msg, 0));
  return 0;
}
u32 OnUpgradeApply(u32, u32, void* msg, void*) {
  GmViewState& s = State();
  s.upgrade[2] = Word(msg, 1);
  // The server's row may come when no upgrade was chosen here.
  if (!s.upgrade[3]) {
    LogPrintfAnsi(2, "Item message 361: no upgrade item was chosen; dropped");
    return 0;
  }
  ItemCliApplyUpgrade(s.upgrade[1], s.upgrade[3]);
  return 0;
}
u32 OnUpgradeOpen(u32 frame, u32, void*, void*) {
  GmViewShowDialog(frame, DLG_INV_UPGRADE, true, State().upgrade);
  return 0;
}
u32 OnUpgradeClose(u32 frame, u32, void*, void*) {
  DestroyDialog(frame, DLG_INV_UPGRADE);
  return 0;
}
u32 OnUpgradeContext(u32, u32, void* msg, void*) {
  GmViewState& s = State();
  s.upgrade[0] = Word(msg, 2);
  s.upgrade[1] = Word(msg, 1);
  s.upgrade[3] = Word(msg, 3);
  ItemCliGiveItemToAgent(ItemCliGetItemInventoryId(s.upgrade[0]), s.upgrade[0]);
  return 0;
}
u32 OnCustomizeQuery(u32 frame, u32, void*, void* param) {
  if (param)
    GmViewGetCustomizeTable(frame, static_cast<GmViewCustomizeTable*>(param));
  return 0;
}
u32 OnAutoTournToggle(u32 frame, u32, void*, void*) {
  GmViewToggleDialog(frame, DLG_AUTO_TOURN, nullptr);
  return 0;
}
u32 OnAutoTournShow(u32 frame, u32, void* msg, void*) {
  const u32 dialog = GmViewShowDialog(frame, DLG_AUTO_TOURN, true, nullptr);
  if (dialog)
    FrameSendMessage(dialog, 70, msg, nullptr);
  return 0;
}
// A click on the outpost skill bar: the pointer to the bar's agent is the
// deck builder's create parameter, so the dialog opens on that agent.
u32 OnDeckBuilderToggle(u32 frame, u32, void* msg, void*) {
  GmViewToggleDialog(frame, DLG_DECK_BUILDER, msg);
  return 0;
}
u32 OnDye(u32 frame, u32, void* msg, void*) {
  GmViewShowDialog(frame, DLG_DYE, true, msg);
  return 0;
}
u32 OnHelpGuide(u32 frame, u32, void*, void*) {
  GmViewShowDialog(frame, DLG_HELP_GUIDE, true, nullptr);
  return 0;
}
// The hero commander of a hero (by hero id, as a value): the dialog of its
// agent's commander slot. 0x10000198 opens it and tells it the agent,
// 0x10000197 closes it, 0x10000199 toggles. A hero without an agent or a
// slot is logged and left.
u32 OnHeroCommander(u32 frame, u32 msgId, void* msg, void*) {
  const u32 hero = u32(Value(msg));
  const CharHeroData* data =
      hero >= CHAR_HERO_FIRST && hero <= CHAR_HERO_LAST ? CharCliHeroGetData(hero) : nullptr;
  if (!data || !data->agent) {
    Drop(msgId, "hero", hero);
    return 0;
  }
  const GmHeroCommanderEntry* entry = GmHeroCommanderFindSlot(data->agent);
  if (!entry || entry->slot >= DLG_AGENT_COMMANDERS) {
    Drop(msgId, "hero without a commander slot", hero);
    return 0;
  }
  const u32 dialog = DLG_AGENT_COMMANDER_0 + entry->slot;
  const u32 open = DialogGetFrame(frame, dialog);
  const bool show = msgId == MSG_HERO_COMMANDER_OPEN || (msgId == MSG_HERO_COMMANDER_TOGGLE && !open);
  if (!show) {
    if (open)
      FrameClose(open);
    return 0;
  }
  if (const u32 window = GmViewShowDialog(frame, dialog, true, nullptr))
    FrameSendMessage(window, 70, FrameMsgValue(data->agent), nullptr);
  return 0;
}
u32 OnPartyBattleShow(u32 frame, u32, void* msg, void*) {
  if (InParty())
    GmViewShowDialog(frame, DLG_PARTY_BATTLE, Value(msg) != 0, nullptr);
  return 0;
}
u32 OnPartySearchToggle(u32 frame, u32, void*, void*) {
  GmViewToggleDialog(frame, DLG_PARTY_SEARCH, nullptr);
  return 0;
}
u32 OnPetCommanderClose(u32 frame, u32, void* msg, void*) {
  GmViewClosePetCommander(frame, u32(Value(msg)));
  return 0;
}
u32 OnPetCommanderOpen(u32 frame, u32, void* msg, void*) {
  GmViewOpenPetCommander(frame, u32(Value(msg)));
  return 0;
}
u32 OnPetCommanderToggle(u32 frame, u32, void* msg, void*) {
  const u32 pet = u32(Value(msg));
  u32 open = 0;
  FrameBroadcastMessage(MSG_PET_COMMANDER_QUERY, msg, &open);
  if (open)
    GmViewClosePetCommander(frame, pet);
  else
    GmViewOpenPetCommander(frame, pet);
  return 0;
}
bool TemplateKindOk(u32 msgId, u32 kind) {
  if (kind < 7)
    return true;
  Drop(msgId, "template dialog kind", kind);
  return false;
}
u32 OnTemplateClose(u32 frame, u32 msgId, void* msg, void*) {
  const u32 kind = u32(Value(msg));
  if (!TemplateKindOk(msgId, kind))
    return 0;
  const u32 dialog = GmViewTemplateDialog(kind);
  ASSERTMSG(DialogOpen(frame, dialog), "DialogGetFrame(frame, dialog)");
  DestroyDialog(frame, dialog);
  return 0;
}
u32 OnTemplateQuery(u32 frame, u32 msgId, void* msg, void* param) {
  const u32 kind = u32(Value(msg));
  ASSERTMSG(param, "isShown");
  if (!param || !TemplateKindOk(msgId, kind))
    return 0;
  *static_cast<u32*>(param) = DialogOpen(frame, GmViewTemplateDialog(kind)) ? 1 : 0;
  return 0;
}
u32 OnTemplateLoad(u32 frame, u32 msgId, void* msg, void*) {
  if (IsGameMap())
    return 0;
  const u32 which = Word(msg, 0);
  if (which > 1) {
    Drop(msgId, "template type", which);
    return 0;
  }
  const u32 dialog = GmViewTemplateDialog(which == 0 ? 3 : 2);
  if (!DialogOpen(frame, dialog))
    GmViewShowDialog(frame, dialog, true, msg);
  return 0;
}
u32 OnTemplateManage(u32 frame, u32, void* msg, void*) {
  ASSERTMSG(!DialogOpen(frame, DLG_TEMPLATES_MANAGE), "!DialogGetFrame(frame, DLG_TEMPLATES_MANAGE)");
  GmViewShowDialog(frame, DLG_TEMPLATES_MANAGE, true, msg);
  return 0;
}
u32 OnTemplateSave(u32 frame, u32 msgId, void* msg, void*) {
  const u32 which = Word(msg, 0);
  if (which > 1) {
    Drop(msgId, "template type", which);
    return 0;
  }
  const u32 dialog = GmViewTemplateDialog(which == 0 ? 6 : 5);
  if (!DialogOpen(frame, dialog))
    GmViewShowDialog(frame, dialog, true, msg);
  return 0;
}
u32 OnTemplateCode(u32 frame, u32 msgId, void* msg, void*) {
  const u32 which = Word(msg, 1);
  if (which > 1) {
    Drop(msgId, "template type", which);
    return 0;
  }
  const u32 dialog = GmViewTemplateDialog(which == 0 ? 1 : 0);
  DestroyDialog(frame, dialog);
  GmViewShowDialog(frame, dialog, true, msg);
  return 0;
}

// ======================= party =======================

u32 OnPartyText(u32 frame, u32, void* msg, void*) {
  GmViewCreatePartyText(frame, Word(msg, 0));
  return 0;
}
u32 OnPartyFormed(u32 frame, u32, void*, void*) {
  if (FrameGetChild(frame, CONTROL_PARTY_MAIN))
    FrameDestroy(FrameGetChild(frame, CONTROL_PARTY_MAIN));
  GmViewShowParty(frame, true);
  GmHeroCommanderRebuild();
  return 0;
}
u32 OnPartyLocked(u32 frame, u32, void* msg, void*) {
  if (Word(msg, 0) == 0 && InParty())
    DestroyDialog(frame, DLG_PARTY_BATTLE);
  return 0;
}
// A hero of the local player left: its commander closes and its slot is
// freed.
u32 OnHeroLeftParty(u32, u32, void* msg, void*) {
  if (Word(msg, 2) == MissionCliGetPlayerId()) {
    FrameBroadcastMessage(MSG_HERO_COMMANDER_CLOSE, FrameMsgValue(Word(msg, 3)), nullptr);
    GmHeroCommanderRemove(Word(msg, 1));
  }
  return 0;
}
u32 OnMembershipLock(u32 frame, u32, void* msg, void*) {
  if (Word(msg, 0)) {
    PrefSetWindowVisible(73, false);
    DestroyDialog(frame, DLG_PARTY_SEARCH);
  }
  return 0;
}
void ShowPartyWindow(u32 frame, bool shown) {
  GmViewSetControlHidden(frame, CONTROL_PARTY_MAIN, shown, GMVIEW_SHOW_STATE);
}
u32 OnPartyObserved(u32 frame, u32, void*, void*) {
  if (const u32 window = FrameGetChild(frame, CONTROL_PARTY_MAIN))
    FrameDestroy(window);
  GmViewShowParty(frame, true);
  ShowPartyWindow(frame, PrefGetFlag(36) != 0);
  GmViewShowDialog(frame, DLG_MAP_WINDOW, true, nullptr);
  return 0;
}
u32 OnPartyTravel(u32 frame, u32, void* msg, void*) {
  if (!IsOutpost() || !(MissionCliGetMapFlags() & 0x80000))
    return 0;
  const u32 began = Word(msg, 0);
  ShowPartyWindow(frame, began == 0);
  if (began == 0 && PartyCliIsStateBit6() && !FrameGetChild(frame, 6) && InParty())
    GmViewShowDialog(frame, DLG_PARTY_BATTLE, true, nullptr);
  return 0;
}

// ======================= preferences =======================

u32 OnPrefFlag(u32, u32, void* msg, void*) {
  GmViewState& s = State();
  const auto& m = Rec<UiMsgPref>(msg);
  auto setFlag = [&](u32 flag, bool on) { s.flags = on ? (s.flags | flag) : (s.flags & ~flag); };
  switch (m.pref) {
    case 21:
      setFlag(GMVIEW_FLAG_NO_SINGLE_CLICK, !m.value);
      break;
    case 22:
      GmCamSetInvertPitch(m.value != 0);
      break;
    case 23:
      setFlag(GMVIEW_FLAG_NO_CLICK_MOVE, !m.value);
      break;
    case 57:
      AvSelectSetHighlightA(m.value);
      break;
    case 58:
      AvSelectSetHighlightB(m.value);
      break;
    case 59:
      GmViewUpdateMarkerFilter();
      break;
    case 66:
      GmWalkSetDoubleTap(m.value != 0);
      break;
    case 89:
      setFlag(GMVIEW_FLAG_NAMES_A, m.value != 0);
      GmViewUpdateNameFilter();
      break;
    case 90:
      setFlag(GMVIEW_FLAG_NAMES_B, m.value != 0);
      GmViewUpdateNameFilter();
      break;
    default:
      break;
  }
  return 0;
}
u32 OnPrefWindow(u32 frame, u32, void* msg, void*) {
  const u32 pref = Rec<UiMsgPrefWindow>(msg).pref;
  GmViewCustomizeTable table{};
  GmViewGetCustomizeTable(frame, &table);
  for (u32 i = table.codeCount; i-- > 0;) {
    if (table.windowPrefs[i] == pref) {
      GmViewApplyCustomize(frame, i);
      break;
    }
  }
  return 0;
}

// ======================= the rest =======================

// The payload points to the moved dialog's frame id.
u32 OnDialogMoved(u32 frame, u32, void* msg, void*) {
  GmViewOnDialogMoved(frame, Word(msg, 0));
  return 0;
}
u32 OnPlayerFlags(u32 frame, u32, void*, void*) {
  FrameClearKeyState(frame);
  GmViewBindKeys(frame);
  if (!MissionCliIsGameMaster())
    State().flags &= ~GMVIEW_FLAG_EXAMINE;
  return 0;
}
// The developer log of skill events: "<name> used <skill>" to channel 5.
u32 OnSkillEvent(u32, u32 msgId, void* msg, void*) {
  static const char16_t* const words[] = {u" canceled ", u" executed ", u" used ",
                                          u" was interrupted while using ", u" is warming up "};
  const u32 agent = Word(msg, 0), skill = Word(msg, 1);
  if (skill >= SKILLS) {
    Drop(msgId, "skill", skill);
    return 0;
  }
  TextBuffer text;
  const char16_t* name = CharCliAgentGetName(agent);
  TextConcatCoded(&text, name ? name : TextEncode(TEXT_NO_NAME));
  TextAppendToBufferParams(&text, TEXT_LITERAL, P_LIT, words[msgId - MSG_SKILL_EVENT_FIRST]);
  TextAppendToBuffer(&text, ConstSkillGetData(skill)->name);
  if (text.words.size() > 100)
    return 0;  // the line holds at most 100 characters
  UiMsgChatText line{5, text.Ptr()};
  FrameBroadcastMessage(UI_MSG_CHAT_TEXT, &line, nullptr);
  return 0;
}
u32 NoAction(u32, u32, void*, void*) {
  return 0;
}
// Unlock notices of kinds 0 to 3: the "UnlockBlurb" queue (child 97) made
// when absent, the announcement added to it. Values from the server are
// checked where they enter: an unknown hero, skill or mission is logged.
u32 OnUnlock(u32 frame, u32 msgId, void* msg, void*) {
  GmUnlockCreate create = {};
  GmUnlockHero hero = {};
  GmUnlockItem item = {};
  std::u16string name, description;
  u32 value = Word(msg, 0);
  switch (msgId) {
    case UI_MSG_HERO_UNLOCKED:
      if (value >= HEROES)
        return Drop(msgId, "hero", value), 0;
      hero = {value, Word(msg, 2), Word(msg, 3)};
      create = {GM_UNLOCK_HERO, &hero};
      break;
    case UI_MSG_PVP_UNLOCK_ADDED:
      name = TextEncode(Word(msg, 1));
      if (Word(msg, 2))
        description = TextEncode(Word(msg, 2));
      item = {name.c_str(), description.empty() ? nullptr : description.c_str(), Word(msg, 3)};
      create = {GM_UNLOCK_ITEM, &item};
      break;
    case UI_MSG_MAP_UNLOCKED:
      if (!Word(msg, 1))
        return 0;
      if (value >= MISSIONS)
        return Drop(msgId, "mission", value), 0;
      create = {GM_UNLOCK_MAP, &value};
      break;
    default:
      if (value >= SKILLS)
        return Drop(msgId, "skill", value), 0;
      create = {GM_UNLOCK_SKILL, &value};
      break;
  }
  u32 queue = FrameGetChild(frame, CONTROL_UNLOCK_BLURB);
  if (!queue) {
    UiFrameQueueParams params = {1};
    queue = FrameCreate(frame, UI_FRAME_QUEUE_STYLE_TRANSIENT, CONTROL_UNLOCK_BLURB,
                        &UiFrameQueueProc, &params, u"UnlockBlurb");
    FrameSetForm(frame, u"GmView-Popup");
  }
  UiPlacementChild child = {0, 0, &GmUnlockBlurbEntryProc, &create};
  u32 notice = 0;
  if (queue)
    FrameSendMessage(queue, UI_FRAME_QUEUE_MSG_ADD, &child, &notice);
  return 0;
}
// The skill lists' attribute groups: {agent, attribute}, and {agent,
// pointer to the attribute's record}.
u32 OnAttribRemoved(u32, u32, void* msg, void*) {
  const auto* m = static_cast<const UiMsgAgentWord*>(msg);
  SkillListContextSyncAttribute(m->agent, m->value);
  return 0;
}
u32 OnAttribChanged(u32, u32, void* msg, void*) {
  const auto* m = static_cast<const UiMsgAttrib*>(msg);
  if (m->record)
    SkillListContextSyncAttribute(m->agent, m->record->attribute);
  return 0;
}
// A hero joined: the skill lists' states of a local player's hero, and
// its hero commander slot.
u32 OnHeroAdded(u32, u32, void* msg, void*) {
  const auto* m = static_cast<const UiMsgPartyRecord*>(msg);
  SkillListContextSyncAgent(m);
  if (m && m->record) {
    PartyHero hero;
    std::memcpy(&hero, m->record, sizeof(hero));
    if (hero.owner == MissionCliGetPlayerId() && hero.agent)
      GmHeroCommanderAddHero(hero.agent);
  }
  return 0;
}

// Registration: at creation, never (run time), or by the message's owner.
enum Reg : u8 { REG_CREATE, REG_RUNTIME };

struct Row {
  u32 id;
  Handler handler;
  u8 words;  // payload words the handler reads; 0 for none or a value
  Reg reg = REG_CREATE;
};

// Payload sizes in 32-bit words (a pointer counts as two).
const Row s_rows[] = {
    // agent texts and monologues
    {UI_MSG_AGENT_CHAR_CREATED, OnAgentCreated, 0},
    {UI_MSG_AGENT_CHAR_DESTROYED, OnAgentRemoved, 0},
    {0x10000009, OnAgentStatus, 3},
    {0x1000000c, OnNpcDialogueLine, 5},
    {0x1000000d, OnAgentTextCreate, 1},
    {0x1000000e, OnAgentTextDestroy, 0},
    {0x1000000f, OnAgentTextCreate, 1},
    {0x10000010, OnAgentTextDestroy, 0},
    {0x10000011, OnAgentTextCreate, 1},
    {0x10000012, OnAgentTextDestroy, 0},
    {MSG_MONOLOGUE, OnMonologue, 4, REG_RUNTIME},
    {0x10000018, OnMonologueDestroy, 0},
    {0x10000019, OnAgentTextCreate, 1},
    {0x1000001a, OnSpeechDestroy, 0},
    {0x1000001b, OnSpeechChanged, 1},
    {UI_MSG_CHAT_SPEECH, OnChatSpeech, 6},
    {UI_MSG_CHAT_PLAYER_MESSAGE, OnChatPlayer, 5},
    // camera
    {UI_MSG_AGENT_CONTROLLED_CHANGED, OnCameraAgent, 0},
    {UI_MSG_AGENT_EFFECT_ADDED, OnEffectAdded, 4},
    {UI_MSG_EFFECT_REMOVED, OnEffectRemoved, 1},
    {0x1000006e, OnGetView, 6},
    {0x1000006f, OnCameraMarker, 1},
    {0x10000070, OnShakeJitter, 2},
    {0x10000071, OnShakeSmooth, 3},
    {0x10000072, OnPulseAtAgent, 3},
    {0x10000073, OnPulseAtPoint, 4},
    {0x1000008b, OnDeathCamera, 0},
    {0x1000008c, OnResurrected, 0},
    // cinematics
    {UI_MSG_CINEMATIC, OnCinematicStarted, 0},
    {UI_MSG_CINE_ENDED, OnCinematicStopped, 0},
    // screen effects
    {0x10000034, OnScreenEffect, 2},
    // selection and world interaction
    {0x10000020, OnSelectionChanged, 6},
    {0x10000021, OnWalkToPoint, 4},
    {0x1000004f, OnVendorTargetCheck, 0},
    {UI_MSG_GAME_SELECT, OnGameSelect, 2},
    {UI_MSG_GAME_SELECT_PLAYER, OnGameSelectPlayer, 2},
    {0x10000185, OnForcedHover, 1},
    {0x1000019b, OnQuerySuppressing, 0},
    {UI_MSG_INV_EQUIP_ITEM, OnUseItem, 2},
    {UI_MSG_INV_MOVE_ITEM, OnMoveItem, 4},
    {0x100001a0, OnTradeWith, 0},
    {UI_MSG_TRADE_OPENED, OnTradeOpened, 2},
    // chat and notices
    {UI_MSG_ACCOUNT_FEATURE_COUNT, OnAccountFeature, 1},
    {0x10000028, OnAnnouncement, 0},
    {0x10000029, OnGuildNameLabel, 1},
    {UI_MSG_HERO_ACTIVATED, OnHeroActivated, 2},
    {UI_MSG_HERO_AI_MODE_CHANGED, OnHeroMode, 4},
    {0x10000045, OnConfirmQuit, 0},
    {UI_MSG_CHAT_TEXT, OnChatText, 4},
    {UI_MSG_FRIEND_CHANGED, OnFriendChanged, 3},
    {0x10000090, OnChatControl, 0},
    {MSG_NOTIFY_TEXT, OnNotifyText, 1},
    {UI_MSG_GUILD_INVITE_ADD, OnGuildInvite, 2},
    {UI_MSG_GUILD_MEMBER_UPDATE, NoAction, 0},  // member notices: the guild window's
    {UI_MSG_HINT, OnHint, 1},
    {0x100000e0, OnHintRemove, 1},
    {UI_MSG_PARTY_ERROR, OnPartyError, 4},
    {UI_MSG_PARTY_SEARCH_INCOMING, OnPartySearchIncoming, 1},
    {UI_MSG_QUEST_ADDED, OnQuestAdded, 1},
    {0x10000191, OnExamine, 0},
    {0x10000192, OnExamineToggle, 0},
    // HUD controls and popups
    {UI_MSG_MONITORED_AGENT_UPDATE, OnMonitoredAgent, 1},
    {0x1000001f, NoAction, 0},  // overlay: the HUD's
    {UI_MSG_CREDITS_ROLL, OnCreditsRoll, 0},
    {UI_MSG_CREDITS_BROWSE, OnCreditsBrowse, 0},
    {UI_MSG_HERO_UNLOCKED, OnUnlock, 4},  // unlock blurbs: the "UnlockBlurb" queue
    {UI_MSG_PVP_UNLOCK_ADDED, OnUnlock, 4},
    {UI_MSG_MAP_UNLOCKED, OnUnlock, 2},
    {UI_MSG_SKILL_UNLOCKED, OnUnlock, 1},
    {0x100000c3, OnDistrict, 0},
    {UI_MSG_GUILD_OWN_GUILD, OnGuildArrived, 0},
    {UI_MSG_GUILD_LEFT, OnGuildArrived, 0},
    {UI_MSG_ITEM_310, OnBook, 0},
    {UI_MSG_COMPLETION_REWARD_QUIET, OnQuestComplete, 1},
    {UI_MSG_COMPLETION_REWARD, OnQuestComplete, 1},
    {UI_MSG_QUEST_COMPLETE_MEDAL, OnQuestComplete, 1},
    {UI_MSG_QUEST_COMPLETE_MISSION_NON_MEDAL, OnQuestComplete, 1},
    {UI_MSG_COMPLETION_OTHER, OnQuestComplete, 1},
    {0x10000158, OnScoreSummary, 0},
    {UI_MSG_PARTY_REDIRECT, OnRedirect, 0},
    {UI_MSG_PARTY_TRAVEL_REFUSED, OnPartyTravelRefused, 4},
    // floating dialogs
    {0x10000040, OnInvAccount, 0},
    {0x10000041, OnAutoTourn, 0},
    {0x10000042, OnFeatBoard, 0},
    {0x10000043, OnHairStyle, 0},
    {0x10000193, OnHairStyle, 0},
    {0x10000044, OnMercenaries, 0},
    {UI_MSG_SKILL_CAPTURE_OFFER, OnSkillCapture, 6},
    {UI_MSG_CHAR_STAT_CHANGED, OnStatChanged, 1},
    {UI_MSG_REPORT_PLAYER, OnVote, 2},
    {0x100000a2, NoAction, 0},
    {UI_MSG_SKILL_PLACE_OFFER, OnSkillPlace, 2},
    {UI_MSG_NPC_DIALOG, OnNpcDialog, 4},
    {UI_MSG_VENDOR_TRANSACTION, OnVendor, 0},
    {UI_MSG_ITEM_BAG_ATTACHED, NoAction, 0},  // the bag type's preference flag: the inventory's
    {UI_MSG_ITEM_TAKEN, OnIconDropTaken, 2},
    {UI_MSG_ITEM_REMOVED, OnIconDropRemoved, 1},
    {UI_MSG_ITEM_PICKED_UP, OnItemPickedUp, 1},
    {UI_MSG_ITEM_354, OnSalvage, 5},
    {UI_MSG_ITEM_355, OnSalvageClose, 0},
    {UI_MSG_ITEM_357, OnSalvageStart, 0},
    {UI_MSG_ITEM_358, OnSalvageStart, 0},
    {UI_MSG_SALVAGE, OnSalvageContext, 2},
    {UI_MSG_ITEM_339, OnSkillTome, 3},
    {UI_MSG_ITEM_CHANGED, OnIconInvalidate, 1},
    {UI_MSG_ITEM_FILES_READY, OnIconInvalidate, 1},
    {UI_MSG_ITEM_361, OnUpgradeApply, 2},
    {UI_MSG_ITEM_360, OnUpgradeOpen, 0},
    {UI_MSG_ITEM_362, OnUpgradeClose, 0},
    {UI_MSG_INV_APPLY_ITEM, OnUpgradeContext, 4},
    {0x10000169, OnCustomizeQuery, 0},
    {0x1000016a, OnAutoTournToggle, 0},
    {0x10000187, OnAutoTournShow, 0},
    {UI_MSG_DECK_BUILDER_OPEN, OnDeckBuilderToggle, 0},
    {UI_MSG_INV_DYE_ITEM, OnDye, 0},
    {0x10000196, OnHelpGuide, 0},
    {MSG_HERO_COMMANDER_CLOSE, OnHeroCommander, 0},
    {MSG_HERO_COMMANDER_OPEN, OnHeroCommander, 0},
    {MSG_HERO_COMMANDER_TOGGLE, OnHeroCommander, 0},
    {0x100001a3, OnPartyBattleShow, 0},
    {0x100001a8, OnPartySearchToggle, 0},
    {0x100001aa, OnPetCommanderClose, 0},
    {0x100001ad, OnPetCommanderOpen, 0},
    {0x100001af, OnPetCommanderToggle, 0},
    {0x100001b4, OnTemplateClose, 0},
    {0x100001b5, OnTemplateQuery, 0},
    {0x100001b6, OnTemplateLoad, 1},
    {0x100001b7, OnTemplateManage, 0},
    {0x100001b8, OnTemplateSave, 1},
    {0x100001b9, OnTemplateCode, 2},
    // party
    {0x10000048, OnPartyText, 1},
    {UI_MSG_PARTY_OWN_PARTY, OnPartyFormed, 0},
    {UI_MSG_PARTY_LOCKED, OnPartyLocked, 1},
    {UI_MSG_PARTY_HERO_ADD, OnHeroAdded, 4},
    {UI_MSG_PARTY_HERO_REMOVE, OnHeroLeftParty, 4},
    {UI_MSG_PARTY_PLAYER_ADD, NoAction, 0},  // recent contacts: the friends window's
    {UI_MSG_PARTY_MEMBERSHIP_LOCK, OnMembershipLock, 1},
    {UI_MSG_PARTY_OBSERVED, OnPartyObserved, 0},
    {UI_MSG_PARTY_TRAVEL, OnPartyTravel, 1},
    // preferences
    {UI_MSG_PREF_FLAG_CHANGED, OnPrefFlag, 2},
    {UI_MSG_PREF_WINDOW_CHANGED, OnPrefWindow, 1},
    // the rest
    {UI_MSG_ATTRIB_REMOVED, OnAttribRemoved, 2},
    {UI_MSG_ATTRIB_CHANGED, OnAttribChanged, 3},
    {UI_MSG_DIALOG_MOVED, OnDialogMoved, 1},
    {UI_MSG_PLAYER_FLAGS_CHANGED, OnPlayerFlags, 0},
    {0x10000023, OnSkillEvent, 2, REG_RUNTIME},
    {0x10000024, OnSkillEvent, 2, REG_RUNTIME},
    {0x10000025, OnSkillEvent, 2, REG_RUNTIME},
    {0x10000026, OnSkillEvent, 2, REG_RUNTIME},
    {0x10000027, OnSkillEvent, 2, REG_RUNTIME},
    {UI_MSG_ITEM_356, NoAction, 0},
    {UI_MSG_PARTY_NOTICE, NoAction, 0},
    {0x1000019f, NoAction, 0},
};

const Row* FindRow(u32 msgId) {
  for (const Row& row : s_rows)
    if (row.id == msgId)
      return &row;
  return nullptr;
}

// The screen-effect presets: levels low and high, blur and its two radii,
// tint, colour.
const GmScreenEffectPreset s_presets[GMVIEW_SCREEN_EFFECT_PRESETS] = {
    {0.6f, 1.01f, 0.015f, 3.4f, 2.0f, 0.75f, {0, 92, 255}},
    {0.8f, 1.02f, 0.04f, 0.75757f, 1.0f, 0.0f, {255, 255, 255}},
    {0.6f, 1.01f, 0.01f, 2.5757f, 0.5f, 1.0f, {67, 149, 0}},
    {0.6f, 1.01f, 0.01f, 1.7575f, 0.5f, 1.0f, {120, 120, 252}},
    {0.8f, 1.02f, 0.04f, 1.2f, 2.0f, 1.0f, {28, 240, 248}},
    {0.9f, 1.04f, 0.04f, 0.75757f, 1.0f, 0.0f, {255, 255, 255}},
    {0.7f, 1.04f, 0.02f, 1.6f, 1.0f, 0.75f, {18, 95, 237}},
    {0.6f, 1.01f, 0.01f, 0.75757f, 0.5f, 1.0f, {67, 149, 0}},
    {0.6f, 1.01f, 0.01f, 0.75757f, 0.5f, 1.0f, {120, 120, 252}},
};

}  // namespace gmviewmsg_impl

void GmViewRegisterMessages(u32 frame) {
  using namespace gmviewmsg_impl;
  for (const Row& row : s_rows)
    if (row.reg == REG_CREATE)
      FrameRegisterMessage(frame, row.id);
  if (!CinematicCliIsRunning())
    FrameRegisterMessage(frame, MSG_MONOLOGUE);
}

u32 GmViewOnUiMessage(u32 frame, u32 msgId, void* msg, void* param) {
  using namespace gmviewmsg_impl;
  const Row* row = FindRow(msgId);
  if (!row)
    return 0;
  if (row->words && !msg) {
    LogPrintfAnsi(2, "Game view: UI message 0x%08x without its record, dropped", msgId);
    return 0;
  }
  return row->handler(frame, msgId, msg, param);
}

bool GmViewHandlesUiMessage(u32 msgId) {
  using namespace gmviewmsg_impl;
  return FindRow(msgId) != nullptr;
}
u32 GmViewUiMessageCount() {
  using namespace gmviewmsg_impl;
  return u32(sizeof(s_rows) / sizeof(s_rows[0]));
}
u32 GmViewUiMessageAt(u32 index) {
  using namespace gmviewmsg_impl;
  return index < GmViewUiMessageCount() ? s_rows[index].id : 0;
}

void GmViewCreateMonologue(u32 frame, const GmMonologue& record) {
  using namespace gmviewmsg_impl;
  const u32 child = GmViewChildCode(GMVIEW_RANGE_MONOLOGUE, record.agent);
  DestroyChildren(frame, child);
  AtMonologRecord bubble{record.agent, record.text, record.ms, record.kind};
  if (const u32 text = FrameCreate(frame, 0, child, &AtMonologProc, &bubble, nullptr))
    FrameSetLayer(text, AT_FRAME_LAYER);
}

void GmViewFormatExamine(char16_t (&out)[GMVIEW_EXAMINE_CHARS], u32 agent) {
  StrPrintf(out, GMVIEW_EXAMINE_CHARS, u"/.examine %u", agent);
}

void GmViewExamineTarget() {
  const u32 target = AvSelectGetTarget();
  if (!target)
    return;
  char16_t command[GMVIEW_EXAMINE_CHARS];
  GmViewFormatExamine(command, target);
  CommCliSendChat(command, 0);
}

const GmScreenEffectPreset& GmViewScreenEffectPreset(u32 preset) {
  using namespace gmviewmsg_impl;
  ASSERTMSG(preset < GMVIEW_SCREEN_EFFECT_PRESETS, "preset < arrsize(s_presets)");
  return s_presets[preset < GMVIEW_SCREEN_EFFECT_PRESETS ? preset : 0];
}

GmScreenEffect GmViewScreenEffectValues(u32 preset, float amount) {
  const GmScreenEffectPreset& p = GmViewScreenEffectPreset(preset);
  const float a = preset != 0 ? amount * amount : amount;
  GmScreenEffect e;
  e.levels[0] = p.low * a;
  e.levels[1] = 1.0f + (p.high - 1.0f) * a;
  e.tint = p.tint * a;
  e.colour = 0xFF000000u | (u32(p.colour[0]) << 16) | (u32(p.colour[1]) << 8) | p.colour[2];
  e.blur[0] = p.blur * a;
  e.blur[1] = p.radius1;
  e.blur[2] = p.radius2;
  return e;
}

void GmViewApplyScreenEffect(u32 preset, float amount) {
  if (amount == 0.0f) {
    PostProcBlendOut(1.0f);
    return;
  }
  const GmScreenEffect e = GmViewScreenEffectValues(preset, amount);
  // The graphics core has no levels or blur pass; the tint carries the
  // preset's colour.
  PostProcSetTint(e.tint, e.colour, 1.0f);
  PostProcBlendIn(1.0f);
}

void GmViewMoveItem(u32 frame, const GmMoveItem& record) {
  using namespace gmviewmsg_impl;
  if (!ItemCliValidate(record.item)) {
    LogPrintfAnsi(1, "Game view: move of unknown item %u dropped", record.item);
    return;
  }
  if (!record.split) {
    if (record.bag >= ITEM_BAG_SLOTS) {
      LogPrintfAnsi(1, "Game view: move of item %u to bag slot %u dropped", record.item,
                    record.bag);
      return;
    }
    GmItemMoveToBag(record.item, ItemCliGetQuantity(record.item), record.bag, record.slot);
    return;
  }
  DestroyChildren(frame, CONTROL_SPLIT_TO_BAG);
  const FrameProc split = GmViewGetChildProcs()->itemSplit;
  if (!split)
    return;
  u32 create[3] = {record.item, 32942, 32945};
  const u32 dialog = FrameCreate(frame, 48, CONTROL_SPLIT_TO_BAG, split, create, nullptr);
  if (!dialog)
    return;
  FrameAddClass(dialog, &UiCtlDlgProc, 0);
  u32 place[2] = {record.bag, record.slot};
  FrameSendMessage(dialog, 71, place, nullptr);
}
