// Fuzz target of the game service: what a client's game messages and a
// scene file can hold. The first byte chooses: 0, the rest is a scene for
// the scene reader; otherwise the rest is a run of a player's session on a
// small world (the outpost or the game map, by the first byte's low bit):
// records of {u8 what, u8 row, u16 clock step, then as many bytes as the
// row's struct image}, each a decoded message of any send row with any
// field values, or a step of the service's clock that runs its timers.
// The session may be refused, ended or flooded; the service must stay
// whole and never assert.
#include <unistd.h>

#include <algorithm>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/rtl/propctx.h"
#include "game/const/constqct.h"
#include "net/gamemsg/missionmsg.h"
#include "tools/server/srvdb.h"
#include "tools/server/srvfile.h"
#include "tools/server/srvgame.h"
#include "tools/server/srvgame_testutil.h"

namespace {

struct World {
  std::string dir;
  CSrvDb db;
  CSrvFileStore files;
  std::int64_t gameAccount = 0;
  std::uint8_t character[16] = {};
  std::vector<u32> sendIds;
};

class CNullLink : public ISrvGameLink {
 public:
  void Send(std::uint32_t bytes, const void* msg) override {
    sent += bytes;
    (void)msg;
  }
  void Close(const char*) override { closed = true; }
  const char* Name() const override { return "fuzz"; }
  std::uint64_t sent = 0;
  bool closed = false;
};

World* MakeWorld() {
  auto* w = new World;
  char dir[] = "/tmp/srvgamefuzzXXXXXX";
  if (!::mkdtemp(dir))
    std::abort();
  w->dir = dir;
  const std::string scene0 =
      "scene 0\nbounds 0 0 10000 10000\nspawn 5000 5000 0\nportal 5000 6000 200 1\n"
      "npc 1 quest 5100 5000 dialogue=3402 speech=3404\nnpc 2 vendor 4900 5000 stock=1:5,2:600\n"
      "npc 3 companion 5050 5050 player=Wren\n"
      "gadget 1 chest 5000 5100 model=1\ngadget 2 door 5100 5100 model=1 prop=3\n"
      "quest 1 giver=1 goal=5000:5500:100\n";
  const std::string scene1 =
      "scene 1\nbounds 0 0 10000 10000\nspawn 5000 5000 0\ncinematic 9 3000\nclock 9000 5\n"
      "npc 3 hostile 5200 5000 health=40 patrol=5200:5000,5200:5400\n"
      "npc 1 quest 5100 5000 dialogue=3402\nquest 1 giver=1 goal=5000:5500:100 defeat=3\n";
  const std::map<u32, std::vector<u8>> files = {
      {ConstTableFileId(CONST_TABLE_MISSION),
       SrvTestTable("mission", "row\tgameX1\tgameY1\n1\t10000\t10000\n")},
      {ConstTableFileId(CONST_TABLE_SKILL),
       SrvTestTable("skill", "row\tid\tprofession\tenergy\tactivation\trecharge\tvalueA0\tvalueB0\n"
                             "1\t1\t1\t1\t0.5\t1\t30\t2\n2\t2\t1\t2\t0\t1\t5\t1\n")},
      {ConstTableFileId(CONST_TABLE_SKILL_ENERGY), SrvTestTable("skillenergy", "row\tcost\n1\t1\n2\t5\n")},
      {SRV_SCENE_BASE_ID + 0, SrvTestBytes(scene0)},
      {SRV_SCENE_BASE_ID + 1, SrvTestBytes(scene1)},
  };
  std::string error;
  if (!SrvTestWriteArchive(w->dir + "/qv.dat", files) || !w->files.Load(w->dir + "/qv.dat", &error))
    std::abort();
  std::uint8_t key[SRVDB_KEY_BYTES] = {1};
  if (!w->db.Open(w->dir + "/qvserver.db", key, &error) ||
      !w->db.AddAccount(u"fuzz@example.org", u"words", 0, 1, 1, 8192, &error))
    std::abort();
  SrvAccount account;
  w->db.FindAccount(u"fuzz@example.org", &account);
  w->gameAccount = w->db.FindGameAccount(account.id, w->db.GameAccounts(account.id).at(0));
  SrvCharacter ch;
  ch.id[0] = 7;
  ch.name = u"Fuzz Player";
  ch.summary = SrvTestSummary(1);
  w->db.AddCharacter(w->gameAccount, ch);
  std::memcpy(w->character, ch.id, 16);
  for (const auto& [id, row] : SrvTestRows(true))
    w->sendIds.push_back(id);
  return w;
}

World* s_world = nullptr;
std::uint64_t s_clock = 0;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!size)
    return 0;
  if (data[0] == 0) {
    SrvScene scene;
    std::string error;
    SrvSceneParse(std::string(reinterpret_cast<const char*>(data + 1), size - 1), &scene, &error);
    return 0;
  }
  if (!s_world) {
    s_world = MakeWorld();
    std::atexit([] { std::filesystem::remove_all(s_world->dir); });
  }
  World& w = *s_world;
  CSrvGame game(&w.db, &w.files, [] { return s_clock; });
  game.LoadTables();
  const std::uint32_t mission = data[0] & 1;
  CNullLink link;
  SrvGameHello hello;
  hello.gameType = (data[0] & 2) ? SRV_GAME_TYPE_CREATE : 1;
  hello.mission = mission;
  hello.gameAccountId = w.gameAccount;
  std::memcpy(hello.characterId, w.character, 16);
  if (game.Admit(&link, hello) == 0) {
    game.Start(&link);
    const MissionMsgMapReady ready{MISSIONMSG_SEND_MAP_READY, mission, QV_GAME_PROTO};
    game.OnMessage(&link, &ready);
    std::vector<std::uint8_t> image(MSG_MAX_BUFFER_SIZE);
    std::size_t at = 1;
    while (at + 4 <= size && !link.closed) {
      const std::uint8_t what = data[at];
      const std::uint32_t id = w.sendIds[data[at + 1] % w.sendIds.size()];
      s_clock += std::uint32_t(data[at + 2]) | std::uint32_t(data[at + 3]) << 8;
      at += 4;
      if (what & 1) {
        game.Tick();
        continue;
      }
      const SrvTestRow& row = SrvTestRows(true).at(id);
      std::fill(image.begin(), image.end(), 0);
      const std::size_t take = std::min<std::size_t>(row.bytes - 4, size - at);
      std::memcpy(image.data() + 4, data + at, take);
      std::memcpy(image.data(), &id, 4);
      at += take;
      // Any image at all: stricter than the decoder, which ends every
      // string within its field and keeps counts within their bounds.
      game.OnMessage(&link, image.data());
    }
    game.Tick();
  }
  game.Leave(&link);
  ConstTablesReset();
  return 0;
}
