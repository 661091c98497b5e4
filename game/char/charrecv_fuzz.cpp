// Fuzz target of the received character rows: the input is a run of rows,
// each a byte choosing the row (48..99), then its struct image, with the
// agent clock moving between them. Character agents are created through the
// agent world so views, names and skill bars have records to change, and
// the map is built so every view path runs; at the end the getters read
// back what the rows left.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "game/agent/agent.h"
#include "game/agent/agentint.h"
#include "engine/frame/frame.h"
#include "engine/text/text.h"
#include "game/char/charint.h"
#include "net/gamemsg/agentmsg.h"
#include "net/gamemsg/charmsg.h"
#include "net/gamemsg/gamemsgfuzz.h"
#include "net/msg/msgchannel.h"

namespace {

// Reads back what the rows of progress, heroes, pets, quests, dialogues and
// vendors left, through the getters the windows use.
void IWalkGetters() {
  u32 iterator = 0;
  while (const CharHeroData* data = CharCliHeroEnumData(&iterator))
    CharCliHeroIsFlagSet(data->hero);
  iterator = 0;
  while (const CharActiveHero* hero = CharCliHeroEnumActive(&iterator))
    CharCliHeroFindByAgent(hero->agent);
  iterator = 0;
  CharPetInfo pet;
  for (u32 agent; (agent = CharCliPetFind(&iterator)) != 0;)
    CharCliPetGetInfo(agent, &pet);
  iterator = 0;
  CharQuestText text;
  CharQuestDescription description;
  for (u32 quest; (quest = CharCliChallengeEnum(&iterator)) != CHAR_QUEST_NONE;) {
    CharCliChallengeGetText(quest, &text);
    CharCliChallengeGetDescription(quest, &description);
  }
  u32 quest;
  AgentPoint marker;
  u32 mission;
  CharCliChallengeGetActive(&quest, &marker, &mission);
  iterator = 0;
  CharQuestObjective objective;
  for (u32 entry; (entry = CharCliQuestMissionEnum(&iterator)) != CHAR_QUEST_NONE;)
    CharCliQuestMissionGet(entry, &objective);
  u32 index = 0;
  MapMarker record;
  while (CharCliMarkerEnum(&index, &record)) {
  }
  index = 0;
  CharNoticeLine line;
  while (CharCliEnumNoticeLines(&index, &line)) {
  }
  iterator = 0;
  for (u32 title; (title = CharCliTitleEnum(&iterator)) != CHAR_TITLE_NONE;) {
    CharCliTitleGetCurrentName(title);
    CharCliTitleGetNextName(title);
  }
  iterator = 0;
  std::vector<u8> series;
  for (u32 team; (team = CharCliScoreEnumTeams(&iterator)) != 0;)
    CharCliScoreEnumSeries(team, 0, &series);
  CharCliGetMissionStatus(MISSIONS - 1);
  CharCliObserverUpdate();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One context for every input, current only while an input runs. A failed
  // assertion aborts, so the fuzzer keeps the input that raised it.
  GameFuzzEnter([] {
    ErrorSetAssertHook([](const char*, const char*, unsigned) { std::abort(); });
    FrameInitialize(1024, 768);
  });
  IAgentWorldReset();
  CharCliReset();
  // The rows go into channel 0 afresh for each input: registering them
  // over rows already there is a programming error.
  MsgChannelUnregister(GAMEMSG_CHANNEL, 0);
  AgentRegisterDef(AGENT_KIND_CHARACTER, nullptr);
  CharCliInitialize();
  CharCliMapLoaded(CHAR_MAP_GAME);
  const GameMsgRows rows = CharMsgRows();
  GameFuzzRows(data, size, rows, CHARMSG_PLAYER, rows.recv[rows.recvCount - 1].id,
               [&](const u8* msg, u32 id, size_t at) {
                 ICharMsgDispatch(msg, nullptr);
                 if (id == CHARMSG_CHAR_AGENT) {
                   // The agent the record announces, as the server follows it.
                   u32 agent;
                   std::memcpy(&agent, msg + 4, 4);
                   if (agent && agent <= AGENT_ID_MAX) {
                     AgentMsgAdd add{AGENT_ADD,  agent,     AGENT_KIND_CHARACTER,
                                     0x20000001, {0, 0, 0}, {1, 0},
                                     0.0f,       0};
                     IAgentMsgDispatch(&add, nullptr);
                   }
                 }
                 AgentUpdate(at % 700);
               });
  IWalkGetters();
  TextFreeScratchBuffers();
  AgentDestroyAll(1);
  CharCliReset();
  GameFuzzLeave();
  return 0;
}
