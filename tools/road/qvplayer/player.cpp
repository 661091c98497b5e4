// The headless player: start-up of the network client and the game layer
// in an event context, the road from log-in to the map, the script, and
// the printed lines.
#include "tools/road/qvplayer/player.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/os/exe/io.h"
#include "base/os/exe/time.h"
#include "base/rtl/bytes.h"
#include "base/rtl/propctx.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"
#include "game/agent/agent.h"
#include "engine/event/event.h"
#include "engine/frame/frame.h"
#include "engine/text/text.h"
#include "game/const/const.h"
#include "game/char/avdriver.h"
#include "game/char/charcli.h"
#include "game/cinematic/cinecli.h"
#include "game/gadget/gadgetcli.h"
#include "game/item/cli/itemcli.h"
#include "game/mission/missioncli.h"
#include "game/uimsg/uimsg.h"
#include "net/cli/netcli.h"
#include "net/gamemsg/charmsg.h"
#include "platform/window/window.h"
#include "tools/road/qvplayer/playersocial.h"

namespace {

enum EPhase : u32 {
  PHASE_HELLO,     // waiting for the login server
  PHASE_LOGIN,     // waiting for the log-in
  PHASE_CREATE,    // on the creation map
  PHASE_PLAY,      // waiting for the character's record
  PHASE_ENTER,     // on the way to the map
  PHASE_SCRIPT,    // on the map
  PHASE_DONE,
};

struct Player {
  PlayerOptions* options = nullptr;
  std::FILE* out = nullptr;
  u32 phase = PHASE_HELLO;
  int status = 0;
  size_t step = 0;
  u32 stepStart = 0;
  bool stepStarted = false;
  // The UI messages raised since the last wait was met: a wait is met by
  // one raised before it began as well.
  std::vector<u32> raised;
  u8 characterId[16] = {};
  u32 startMission = 0;  // of a character just created
  bool started = false;
  u32 start = 0;
  bool quitting = false;
  // The agents the game layer made views for: true for gadgets.
  std::map<u32, bool> agents;
  // The players of the agents that are players' characters.
  std::map<u32, u32> players;
  // Their names as the text engine gave them, the agents whose names are
  // still being decoded, and the status words the server gave them.
  std::map<u32, std::string> names;
  std::set<u32> naming;
  std::map<u32, u32> statuses;
  // Map changes begun (a travel under way ends a walk).
  u32 mapChanges = 0;
  u32 stepMap = 0;
  u32 lastUse = 0;     // when a repeated use last asked
  bool acted = false;  // the acting step now running has acted
  // The gadgets whose state changed since an open step began.
  std::vector<u32> gadgetChanged;
  u32 dialogKind = 1;  // of the dialogue shown last: 1 an NPC's, 0 a gadget's
  u32 stepTarget = 0;
};

Player s_player;

// The allegiances of the character record the targets go by.
constexpr u32 ALLEGIANCE_ENEMY = 3;
constexpr u32 ALLEGIANCE_NPC = 6;
// How long an acting step waits for names still being decoded.
constexpr u32 PLAYER_NAME_WAIT_MS = 10000;
// The dye a created character's chest piece (equipment slot 2) asks for.
constexpr u32 CREATE_DYE_SLOT = 2, CREATE_DYE = 5;
// The context's steps a second. Without a rate the event pump steps an
// interactive context again as soon as a step ends, a whole core's worth;
// the player draws nothing, so a few steps a second keep its clocks and
// script going.
constexpr u32 PLAYER_STEPS_PER_SECOND = 20;

void Finish(int status, const char* why) {
  if (s_player.phase == PHASE_DONE)
    return;
  s_player.phase = PHASE_DONE;
  s_player.status = status;
  std::fprintf(s_player.out, "end %d %s\n", status, why);
}

// ---- what the player prints ----

// The leading words of a payload worth printing (its pointers are not).
u32 WordsOf(u32 id) {
  switch (id) {
    case UI_MSG_MAP_REQUEST_RESULT:
      return 8;
    case UI_MSG_LOADING_START:
    case UI_MSG_UPDATE_SUMMARY:
    case UI_MSG_AGENT_PROFESSIONS:
      return 3;
    case UI_MSG_SKILL_USED:
    case UI_MSG_AGENT_NAME_CHANGED:
    case UI_MSG_ATTRIBS_CHANGED:
    case UI_MSG_CINE_SKIP_COUNT:
    case UI_MSG_NPC_DIALOG:
    case UI_MSG_MORALE:
    case UI_MSG_VENDOR_TRANSACTION_FAILED:
      return 2;
    case UI_MSG_GAME_DISCONNECTED:
    case UI_MSG_CHAR_CREATE_FAILED:
    case UI_MSG_CHAR_STAT_CHANGED:
    case UI_MSG_EFFECT_REMOVED:
    case UI_MSG_MAP_MARKER_CHANGED:
    case UI_MSG_QUEST_ADDED:
    case UI_MSG_QUEST_REMOVED:
    case UI_MSG_QUEST_MISSION_COMPLETED:
    case UI_MSG_VENDOR_TRANSACTION_DONE:
    case UI_MSG_MISSION_PROGRESS_ADDED:
    case UI_MSG_MISSION_PROGRESS_REMOVED:
    case UI_MSG_MISSION_PROGRESS_CHANGED:
    case UI_MSG_CINEMATIC:
    case UI_MSG_CINE_BARS:
    case UI_MSG_AGENT_EFFECT_ADDED:
    case UI_MSG_SKILLBAR_ACTIVE_CHANGED:
    case UI_MSG_SKILLBAR_RECHARGE_STARTED:
    case UI_MSG_SKILLBAR_CHANGED:
      return 1;
    default:
      return PlayerSocialUiWords(id);
  }
}

void OnCreated(const UiMsgCharCreated& created);
void OnTick(const EventHeader& header, const void* record);
void RequestName(u32 agent);

u32 PlayerFrameProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  const char* name = PlayerUiName(hdr->msgId);
  if (!name)
    return FrameCallBaseProc(hdr, msg, param);
  std::fprintf(s_player.out, "ui %s", name);
  const u32 words = msg ? WordsOf(hdr->msgId) : 0;
  for (u32 i = 0; i < words; ++i)
    std::fprintf(s_player.out, " %u", ByteGet32(static_cast<const u8*>(msg) + 4 * i));
  std::fprintf(s_player.out, "\n");
  if (s_player.raised.size() < 65536)
    s_player.raised.push_back(hdr->msgId);
  PlayerSocialOnUi(hdr->msgId, msg);
  switch (hdr->msgId) {
    case UI_MSG_MAP_LOAD: {
      // No interface builds the map: the player takes it as built, so the
      // server goes on; agents walk without the map's paths.
      UiMsgMapLoad load;
      std::memcpy(&load, msg, sizeof(load));
      load.map = 1;
      std::memcpy(msg, &load, sizeof(load));
      break;
    }
    case UI_MSG_CHAR_CREATE_PREPARE:
      if (s_player.phase == PHASE_CREATE) {
        // As the creation screen does: the profession's preview, a dye for
        // the chest piece, then the name.
        CharCliSendCreateCharacter(1, 1);
        ItemCliSetEquipColor(CREATE_DYE_SLOT, CREATE_DYE);
        const u32 words2[2] = {CharCliAppearancePack(CHAR_LOOK_PROFESSION, 1), 0};
        MissionCliSendCharacterNameQuery(s_player.options->character.c_str(), words2);
      }
      break;
    case UI_MSG_CHAR_CREATE_SUCCESS: {
      UiMsgCharCreated created;
      std::memcpy(&created, msg, sizeof(created));
      OnCreated(created);
      break;
    }
    case UI_MSG_CHAR_CREATE_FAILED:
      Finish(1, "character creation refused");
      break;
    case UI_MSG_MAP_REQUEST_RESULT:
      if (ByteGet32(static_cast<const u8*>(msg)) != 0)
        Finish(1, "map request refused");
      break;
    case UI_MSG_NPC_DIALOG:
      s_player.dialogKind = ByteGet32(static_cast<const u8*>(msg));
      break;
    case UI_MSG_AGENT_NAME_CHANGED:
      RequestName(ByteGet32(static_cast<const u8*>(msg)));
      break;
    case UI_MSG_LOADING_START:
      ++s_player.mapChanges;
      break;
    case UI_MSG_PLAYER_AGENT_SET:
      // On the first map the script starts; after a travel it goes on.
      if (s_player.phase == PHASE_ENTER)
        s_player.phase = PHASE_SCRIPT;
      break;
    case UI_MSG_GAME_DISCONNECTED:
      // The creation map's connection may end before a map is entered.
      if (s_player.phase != PHASE_CREATE && s_player.phase != PHASE_PLAY)
        Finish(1, "game connection lost");
      break;
    default:
      break;
  }
  return 0;
}

// ---- names ----

// A decoded text as one line of UTF-8 (control characters become '?').
std::string Utf8(const char16_t* text) {
  std::u16string line(text ? text : u"");
  for (char16_t& c : line)
    if (c < u' ')
      c = u'?';
  std::string out(StrUtf8Bytes(line.c_str()), '\0');
  out.resize(StrToUtf8(out.data(), line.c_str(), unsigned(out.size())));
  return out;
}

void OnName(unsigned_ptr param, const char16_t* text) {
  const u32 agent = u32(param);
  s_player.naming.erase(agent);
  if (!s_player.agents.count(agent))
    return;
  std::string& name = s_player.names[agent];
  name = Utf8(text);
  std::fprintf(s_player.out, "agent %u name %s\n", agent, name.c_str());
}

// Asks the text engine for the agent's name: its coded name (a string id
// of the string files, or a player's literal name) as the client shows it.
void RequestName(u32 agent) {
  auto it = s_player.agents.find(agent);
  if (it == s_player.agents.end())
    return;
  const char16_t* coded = it->second ? GadgetCliAgentGetName(agent) : CharCliAgentGetName(agent);
  TextCancelDecode(&OnName, agent);
  if (!coded || !*coded) {
    s_player.naming.erase(agent);
    return;
  }
  s_player.naming.insert(agent);
  TextDecode(coded, &OnName, agent);
}

void ForgetAgent(u32 agent) {
  TextCancelDecode(&OnName, agent);
  s_player.agents.erase(agent);
  s_player.players.erase(agent);
  s_player.names.erase(agent);
  s_player.naming.erase(agent);
  s_player.statuses.erase(agent);
  std::fprintf(s_player.out, "agent %u removed\n", agent);
}

// The agent views the game layer asks for, as lines.
const AvDriver& PrintingDriver() {
  static const AvDriver driver = [] {
    AvDriver d{};
    d.AvCharCreate = [](u32 agent, u32 classId) {
      s_player.agents[agent] = false;
      std::fprintf(s_player.out, "agent %u character class 0x%x\n", agent, classId);
      RequestName(agent);
    };
    d.AvCharCreateEx = [](u32 agent, u32 classId, u32 player) {
      s_player.agents[agent] = false;
      s_player.players[agent] = player;
      std::fprintf(s_player.out, "agent %u player %u class 0x%x\n", agent, player, classId);
      RequestName(agent);
    };
    d.AvCharDestroy = [](u32 agent) { ForgetAgent(agent); };
    // The server's word on a character's state (dead or not) and health.
    d.AvCharSetStatus = [](u32 agent, u32 status) {
      s_player.statuses[agent] = status;
      std::fprintf(s_player.out, "agent %u status 0x%x%s\n", agent, status,
                   status & CHARMSG_STATUS_DEAD ? " dead" : "");
    };
    d.AvCharSetStatRates = [](u32 agent, u32 stat, float value, float) {
      // The reported value of a stat; the view's stat 1 is the health (0
      // the energy).
      if (stat == 1)
        std::fprintf(s_player.out, "agent %u health %.3f\n", agent, double(value));
    };
    d.AvSetControlledAgent = [](u32 agent) {
      std::fprintf(s_player.out, "agent %u controlled\n", agent);
    };
    d.AvGadgetCreate = [](u32 agent, u32 index) {
      s_player.agents[agent] = true;
      std::fprintf(s_player.out, "agent %u gadget %u\n", agent, index);
      RequestName(agent);
    };
    d.AvGadgetDestroy = [](u32 agent) { ForgetAgent(agent); };
    d.AvGadgetSetState = [](u32 agent, u32 flags) {
      if (s_player.gadgetChanged.size() < 4096)
        s_player.gadgetChanged.push_back(agent);
      std::fprintf(s_player.out, "agent %u gadget state %u\n", agent, flags);
    };
    return d;
  }();
  return driver;
}

// ---- the road to the map ----

void EnterMap(u32 mission) {
  s_player.phase = PHASE_ENTER;
  MissionCliSetCharacterId(s_player.characterId);
  MissionCliSetCharacterName(s_player.options->character.c_str());
  MissionCliRedirectMission(1, mission, -3, 0, -1);
}

// A new character is played as one the account had: the login service
// names it and its record, then the map it starts on.
void OnCreated(const UiMsgCharCreated& created) {
  if (s_player.phase != PHASE_CREATE)
    return;
  s_player.startMission = created.startMission < MISSION_NONE ? created.startMission : 0;
  s_player.phase = PHASE_PLAY;
  NetCliPlayCharacter(s_player.options->character.c_str());
}

// Whether the account the player logged in with has its character.
bool HasCharacter() {
  u8 record[NET_CHARACTER_RECORD_BYTES];
  return NetCliGetCharacterByName(s_player.options->character.c_str(), record);
}

void OnPosted(const EventHeader& header, const void* record) {
  if (header.bytes < 12)
    return;
  u32 words[3];
  std::memcpy(words, record, sizeof(words));
  const u8* data = static_cast<const u8*>(record) + 12;
  const s32 error = words[2] >= 4 ? static_cast<s32>(ByteGet32(data)) : 0;
  switch (words[1]) {
    case NET_EVENT_SERVER_HELLO:
      if (s_player.phase == PHASE_HELLO) {
        s_player.phase = PHASE_LOGIN;
        NetCliLogin(s_player.options->email.c_str(), s_player.options->password.c_str(), u"");
        std::fill(s_player.options->password.begin(), s_player.options->password.end(), u'\0');
      }
      break;
    case NET_EVENT_LOGIN:
      if (s_player.phase != PHASE_LOGIN)
        break;
      std::fprintf(s_player.out, "login %d\n", error);
      if (error) {
        Finish(1, "log-in refused");
      } else if (s_player.options->create && !HasCharacter()) {
        s_player.phase = PHASE_CREATE;
        MissionCliRequestDefaultMap(0);
      } else {
        s_player.phase = PHASE_PLAY;
        NetCliPlayCharacter(s_player.options->character.c_str());
      }
      break;
    case NET_EVENT_PLAY_CHARACTER:
      if (s_player.phase != PHASE_PLAY)
        break;
      std::fprintf(s_player.out, "play %d\n", error);
      if (error || words[2] < 60) {
        Finish(1, "no such character");
        break;
      }
      std::memcpy(s_player.characterId, data + 44, 16);
      EnterMap(s_player.startMission);
      break;
    default:
      break;
  }
}

void OnStart(const EventHeader&, const void*) {
  EventRegisterHandler(EVENT_POST, &OnPosted);
  // The texts in English from the string files of the player's archive, as
  // the client reads them (nothing is fetched: without an archive only
  // names that need no string file resolve).
  TextSetDownloadFunc([](u32) {}, CONST_TEXT_STRINGS_PER_FILE);
  TextSetLanguageFiles(TEXT_LANG_ENGLISH, CONST_TEXT_FILES, ConstTextGetFile(TEXT_LANG_ENGLISH));
  TextSetLanguage(TEXT_LANG_ENGLISH);
  NetCliInitialize(6112);
  FrameInitialize(1024, 768);
  const u32 frame = FrameCreate(0, 0, 0, &PlayerFrameProc, nullptr, nullptr);
  for (u32 id : PlayerUiIds())
    FrameRegisterMessage(frame, id);
  AgentInitialize();
  CharCliInitialize();
  CinematicCliInitialize();
  GadgetCliInitialize();
  PlayerSocialInitialize(s_player.out);
  MissionCliInitialize();
  MissionCliRegisterEvents();
  CharCliSetAvDriver(&PrintingDriver());
  EventRegisterHandler(EVENT_TICK, &OnTick);
}

// ---- the script ----

// The agent a step names: the nearest of its class to the character, or
// the nearest of its name; 0 when there is none. A sighting with a point
// takes only agents that stand within PLAYER_SEE_NEAR units of it.
u32 FindTarget(const PlayerStep& step) {
  const u32 self = CharCliAgentGetControlled();
  float here[2] = {};
  if (self)
    AgentGetPosition(here, self);
  u32 best = 0;
  float bestDistance = 0;
  for (const auto& [agent, gadget] : s_player.agents) {
    if (agent == self || !AgentExists(agent))
      continue;
    bool match = false;
    switch (step.target) {
      case PLAYER_TARGET_HOSTILE:
        match = !gadget && CharCliAgentGetAllegiance(agent) == ALLEGIANCE_ENEMY;
        break;
      case PLAYER_TARGET_NPC:
        match = !gadget && CharCliAgentGetAllegiance(agent) == ALLEGIANCE_NPC;
        break;
      case PLAYER_TARGET_GADGET:
        match = gadget;
        break;
      case PLAYER_TARGET_NAME: {
        auto name = s_player.names.find(agent);
        match = name != s_player.names.end() && name->second == step.name;
        break;
      }
      default:
        break;
    }
    if (!match)
      continue;
    float there[2] = {};
    AgentGetPosition(there, agent);
    if (step.kind == PLAYER_STEP_SEE && step.at &&
        std::hypot(there[0] - step.x, there[1] - step.y) > PLAYER_SEE_NEAR)
      continue;
    const float distance = std::hypot(there[0] - here[0], there[1] - here[1]);
    if (!best || distance < bestDistance) {
      best = agent;
      bestDistance = distance;
    }
  }
  return best;
}

// Uses the step's hot key on its target when the key is ready; a repeated
// use asks at most every PLAYER_USE_RETRY_MS (a refusal costs nothing).
constexpr u32 PLAYER_USE_RETRY_MS = 250;
void UseSkill(const PlayerStep& step, u32 now) {
  const u32 self = CharCliAgentGetControlled();
  if (step.untilDead && (now - s_player.lastUse < PLAYER_USE_RETRY_MS ||
                         CharCliSkillBarGetRechargeMs(self, step.value) != 0 ||
                         CharCliSkillBarIsActiveSlot(self, step.value)))
    return;
  s_player.lastUse = now;
  CharCliSkillUse(self, step.value, s_player.stepTarget, 0);
}

bool Dead(u32 agent) {
  auto it = s_player.statuses.find(agent);
  return it != s_player.statuses.end() && (it->second & CHARMSG_STATUS_DEAD);
}

// Starts a step that acts on the map; false when its target is missing.
bool StartAction(const PlayerStep& step, u32 now) {
  if (step.kind == PLAYER_STEP_WALK) {
    CharCliMoveToPoint(AgentPoint{step.x, step.y, 0, 0});
    return true;
  }
  if (step.kind == PLAYER_STEP_CHOOSE) {
    // The dialogue shown last decides who hears the choice.
    if (s_player.dialogKind == 0)
      CharCliSendMsg81(step.value);
    else
      CharCliDialogSelect(step.value);
    return true;
  }
  if (step.kind == PLAYER_STEP_SOCIAL && !PlayerSocialNeedsTarget(step)) {
    PlayerSocialRun(step, 0, s_player.out);
    return true;
  }
  const u32 target = FindTarget(step);
  if (!target)
    return false;
  s_player.stepTarget = target;
  std::fprintf(s_player.out, "target %u\n", target);
  switch (step.kind) {
    case PLAYER_STEP_USE:
      if (!(step.untilDead && Dead(target))) {
        s_player.lastUse = now - PLAYER_USE_RETRY_MS;
        UseSkill(step, now);
      }
      break;
    case PLAYER_STEP_TALK:
      CharCliWorldActionTalk(target, 0);
      break;
    case PLAYER_STEP_OPEN:
      s_player.gadgetChanged.clear();
      CharCliWorldActionGadget(target, 0);
      break;
    case PLAYER_STEP_SOCIAL:
      PlayerSocialRun(step, target, s_player.out);
      break;
    default:
      break;
  }
  return true;
}

void RunScript(u32 now) {
  const std::vector<PlayerStep>& script = s_player.options->script;
  while (s_player.phase == PHASE_SCRIPT) {
    if (s_player.step >= script.size()) {
      Finish(0, "script done");
      return;
    }
    const PlayerStep& step = script[s_player.step];
    if (!s_player.stepStarted) {
      s_player.stepStarted = true;
      s_player.stepStart = now;
      s_player.stepMap = s_player.mapChanges;
      std::fprintf(s_player.out, "step %u\n", step.line);
      switch (step.kind) {
        case PLAYER_STEP_SKIP:
          CinematicCliRequestSkip();
          break;
        case PLAYER_STEP_TRAVEL:
          // The next step runs once the new map's agent is announced.
          ++s_player.step;
          s_player.stepStarted = false;
          s_player.phase = PHASE_ENTER;
          MissionCliRedirectMission(1, step.value, -3, 0, -1);
          return;
        case PLAYER_STEP_LEAVE:
          MissionCliLeaveMap();
          Finish(0, "left the map");
          return;
        case PLAYER_STEP_WALK:
        case PLAYER_STEP_USE:
        case PLAYER_STEP_TALK:
        case PLAYER_STEP_CHOOSE:
        case PLAYER_STEP_OPEN:
        case PLAYER_STEP_SOCIAL:
          s_player.acted = false;
          break;
        case PLAYER_STEP_QUESTS: {
          u32 iterator = 0;
          for (u32 quest; (quest = CharCliChallengeEnum(&iterator)) != CHAR_QUEST_NONE;)
            std::fprintf(s_player.out, "quest %u\n", quest);
          break;
        }
        default:
          break;
      }
    }
    const u32 since = now - s_player.stepStart;
    const bool acting = step.kind == PLAYER_STEP_WALK || step.kind == PLAYER_STEP_USE ||
                        step.kind == PLAYER_STEP_TALK || step.kind == PLAYER_STEP_CHOOSE ||
                        step.kind == PLAYER_STEP_OPEN || step.kind == PLAYER_STEP_SOCIAL;
    if (acting && !s_player.acted) {
      if (!StartAction(step, now)) {
        // A name may still be on its way from the string files.
        if (step.target == PLAYER_TARGET_NAME && !s_player.naming.empty() &&
            since < PLAYER_NAME_WAIT_MS)
          return;
        Finish(1, "no agent for the step's target");
        return;
      }
      s_player.acted = true;
    }
    if (step.kind == PLAYER_STEP_WAIT) {
      auto& raised = s_player.raised;
      const auto met = std::find(raised.begin(), raised.end(), step.value);
      if (met == raised.end()) {
        if (since >= step.ms)
          Finish(2, "a wait ran out");
        return;
      }
      raised.erase(raised.begin(), met + 1);
    }
    if (step.kind == PLAYER_STEP_SLEEP && since < step.value)
      return;
    if (step.kind == PLAYER_STEP_WALK && s_player.mapChanges == s_player.stepMap) {
      float here[2] = {};
      AgentGetPosition(here, CharCliAgentGetControlled());
      if (std::hypot(here[0] - step.x, here[1] - step.y) > PLAYER_WALK_NEAR) {
        if (since >= step.ms)
          Finish(2, "a walk ran out");
        return;
      }
    }
    if (step.kind == PLAYER_STEP_USE && step.untilDead && !Dead(s_player.stepTarget)) {
      if (!s_player.agents.count(s_player.stepTarget)) {
        Finish(1, "the fight's target is gone");
        return;
      }
      if (since >= step.ms) {
        Finish(2, "a fight ran out");
        return;
      }
      UseSkill(step, now);
      return;
    }
    if (step.kind == PLAYER_STEP_SEE) {
      const u32 seen = FindTarget(step);
      if (!seen) {
        if (since >= step.ms)
          Finish(2, "a sighting ran out");
        return;
      }
      std::fprintf(s_player.out, "target %u\n", seen);
    }
    // A name still being decoded may yet be the one the step waits on.
    if (step.kind == PLAYER_STEP_GONE &&
        (FindTarget(step) || (step.target == PLAYER_TARGET_NAME && !s_player.naming.empty()))) {
      if (since >= step.ms)
        Finish(2, "a departure ran out");
      return;
    }
    if (step.kind == PLAYER_STEP_OPEN) {
      const auto& changed = s_player.gadgetChanged;
      if (std::find(changed.begin(), changed.end(), s_player.stepTarget) == changed.end()) {
        if (since >= step.ms)
          Finish(2, "an opening ran out");
        return;
      }
    }
    ++s_player.step;
    s_player.stepStarted = false;
  }
}

// Every step of the context: the agent clock, the cut-scene camera, the
// script, the time limit; at the end the game modules go and the context
// quits.
void OnTick(const EventHeader&, const void* record) {
  u32 elapsed = 0;
  std::memcpy(&elapsed, record, sizeof(elapsed));
  const u32 now = ExeTimeGetMs();
  if (!s_player.started) {
    s_player.started = true;
    s_player.start = now;
  }
  if (s_player.phase != PHASE_DONE) {
    NetCliSetMsgQueueFlushMs(0);
    TextUpdate(elapsed);
    AgentUpdate(elapsed);
    CineCamera camera;
    CinematicCliUpdateCamera(&camera);
    RunScript(now);
    if (now - s_player.start >= s_player.options->timeLimitMs)
      Finish(2, "time limit");
  }
  // The lines still being decoded are printed before the end.
  if (s_player.phase == PHASE_DONE && !s_player.quitting && PlayerSocialDecoding() &&
      now - s_player.start < s_player.options->timeLimitMs)
    TextUpdate(elapsed);
  std::fflush(s_player.out);
  if (s_player.phase == PHASE_DONE && !s_player.quitting &&
      (!PlayerSocialDecoding() || now - s_player.start >= s_player.options->timeLimitMs)) {
    s_player.quitting = true;
    MissionCliLeaveMap();
    MissionCliUnregisterEvents();
    CharCliSetAvDriver(nullptr);
    AgentDestroyAll(0);
    MissionCliShutdown();
    GadgetCliShutdown();
    PlayerSocialShutdown();
    CinematicCliShutdown();
    CharCliShutdown();
    AgentShutdown();
    NetCliShutdown();
    FrameShutdown();
    EventContextQuit();
  }
}

}  // namespace

int PlayerRun(PlayerOptions* options, std::FILE* out) {
  s_player = Player();
  s_player.options = options;
  s_player.out = out;
  if (!WinInitialize(WIN_BACKEND_HEADLESS)) {
    std::fprintf(out, "end 1 no window system\n");
    return 1;
  }
  // The I/O workers pump the context, as in the client, until it quits.
  EventSetFrameRate(PLAYER_STEPS_PER_SECOND);
  if (!EventContextCreate(&OnStart, 0, nullptr, nullptr)) {
    std::fprintf(out, "end 1 no event context\n");
    WinShutdown();
    return 1;
  }
  IoInitialize();
  IoWaitForShutdown();
  WinShutdown();
  std::fflush(out);
  return s_player.status;
}
