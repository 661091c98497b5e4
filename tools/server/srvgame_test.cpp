// The game service over loopback: the services run in the test's thread
// (CSrvLoop) on a small world, raw clients speak the shared rows, and the
// service's clock is the test's, so every timer runs without waiting.
#include "tools/server/srvgame.h"

#include "game/const/conststartup.h"

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sodium.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>

#include "base/rtl/bytes.h"
#include "engine/text/text.h"
#include "game/const/const.h"
#include "game/const/constqct.h"
#include "game/mission/missioncli.h"
#include "net/gamemsg/accountmsg.h"
#include "net/gamemsg/agentmsg.h"
#include "net/gamemsg/charmsg.h"
#include "net/gamemsg/cinemsg.h"
#include "net/gamemsg/commmsg.h"
#include "net/gamemsg/gadgetmsg.h"
#include "net/gamemsg/guildmsg.h"
#include "net/gamemsg/itemmsg.h"
#include "tools/server/srvitem.h"
#include "tools/server/srvsocial.h"
#include "net/gamemsg/missionmsg.h"
#include "net/gamemsg/partymsg.h"
#include "net/gamemsg/trademsg.h"
#include "tools/server/qvserver.h"
#include "tools/server/srvfile.h"
#include "tools/server/srvgame_testutil.h"

namespace {

std::uint64_t s_clock = 5000000;

// Missions 0 (an outpost), 1 (a game map) and 3 and 4 (game maps whose
// scenes are damaged or missing), on world 0. World 1's places for the
// map's markers and exploration: 7 an outpost at map pixels (100, 200)-(228,
// 328), 8 a game map of the same world, 9 an outpost with a location only;
// 10 a game map of world 2 (9's quest points there and its scene is
// refused). 11 to 13 lie on the contested world 2 without maps, 11 and 12
// with territory thresholds (3 and 8), 13 without.
const char* const MISSIONS_TSV =
    "row\tworld\ttype\tkind\toutpostX0\toutpostY0\toutpostX1\toutpostY1\tgameX0\tgameY0"
    "\tgameX1\tgameY1\tmapX\tmapY\tmapFile\tprogressBit\tterritory\n"
    "0\t0\t1\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t32769\t0\t0\n"
    "1\t0\t2\t5\t0\t0\t0\t0\t0\t0\t10000\t10000\t0\t0\t32769\t33\t0\n"
    "3\t0\t2\t5\t0\t0\t0\t0\t0\t0\t10000\t10000\t0\t0\t32769\t3\t0\n"
    "4\t0\t2\t5\t0\t0\t0\t0\t0\t0\t10000\t10000\t0\t0\t32769\t4\t0\n"
    "5\t0\t2\t5\t0\t0\t0\t0\t0\t0\t10000\t10000\t0\t0\t32769\t5\t0\n"
    "6\t0\t1\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t32769\t0\t0\n"
    "7\t1\t1\t0\t100\t200\t228\t328\t0\t0\t0\t0\t0\t0\t32769\t7\t0\n"
    "8\t1\t2\t5\t0\t0\t0\t0\t400\t400\t528\t528\t0\t0\t32769\t8\t0\n"
    "9\t1\t1\t0\t0\t0\t0\t0\t0\t0\t0\t0\t300\t300\t32769\t9\t0\n"
    "10\t2\t2\t5\t0\t0\t0\t0\t0\t0\t100\t100\t0\t0\t32769\t10\t0\n"
    "11\t2\t1\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t11\t3\n"
    "12\t2\t5\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t12\t8\n"
    "13\t2\t1\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t13\t0\n"
    "14\t0\t1\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t32769\t0\t0\n"
    "15\t0\t4\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t32769\t15\t0\n";
// Worlds 1 and 2, 1024 map pixels a side: 32 x 32 blocks.
const char* const WORLDS_TSV = "row\tx0\ty0\tx1\ty1\n1\t0\t0\t1024\t1024\n2\t0\t0\t1024\t1024\n";
// Profession 1's skills: 1 takes a second to cast and four to recharge,
// 2 acts at once and shoots effect 3; 3 belongs to another profession.
const char* const SKILLS_TSV =
    "row\tid\tprofession\tattribute\tenergy\tactivation\trecharge\tvalueA0\tvalueA15\tvalueB0"
    "\tvalueB15\tprojectile\tflags\n"
    "1\t1\t1\t17\t2\t1.0\t4\t10\t40\t2\t8\t2077\t0\n"
    "2\t2\t1\t20\t1\t0\t2\t5\t5\t1\t1\t3\t0\n"
    "3\t3\t2\t22\t2\t0.5\t8\t8\t30\t0\t0\t2077\t0\n"
    // Profession 3's, which no account of the tests has, for the unlock
    // vendor: skills 5, 9 and 10 are elite.
    "5\t5\t3\t22\t2\t0.5\t8\t8\t30\t0\t0\t2077\t4\n"
    "6\t6\t3\t22\t2\t0.5\t8\t8\t30\t0\t0\t2077\t0\n"
    "7\t7\t3\t22\t2\t0.5\t8\t8\t30\t0\t0\t2077\t0\n"
    "8\t8\t3\t22\t2\t0.5\t8\t8\t30\t0\t0\t2077\t0\n"
    "9\t9\t3\t22\t2\t0.5\t8\t8\t30\t0\t0\t2077\t4\n"
    "10\t10\t3\t22\t2\t0.5\t8\t8\t30\t0\t0\t2077\t4\n";
// Heroes 3 and 4 of the unlock vendor (1 the accounts have).
const char* const HEROES_TSV =
    "row\tid\tprice\tprofession\tname\tmodel\tdescription\n"
    "1\t1\t100\t1\t3406\t20481\t3407\n"
    "3\t3\t1200\t2\t3406\t20481\t3407\n"
    "4\t4\t5000\t3\t3407\t20481\t3406\n";
const char* const ENERGY_TSV = "row\tcost\n0\t0\n1\t1\n2\t5\n3\t10\n4\t15\n";
// Starter pieces of chapter 1's profession 3 (rows (1 x 11 + 3) x 6 +
// type): a chest piece of colour variant 3, hands, a head piece, and one
// of type 5, which nobody wears.
const char* const STARTER_TSV =
    "row\titem\tflags\n84\t20\t3\n86\t22\t0\n88\t24\t0\n89\t25\t0\n";

// The colours of dyes 5, 7 and 9 (material 0 of item colours 5, 7, 9):
// distinct hues, so a piece dyed in one shows that one.
// Profession 1's looks: eight hair styles for one sex and six for the
// other, three faces a sex in chapter 0 (race 0, rows 2 and 3) and two more
// in chapter 1 (race 1, rows 24 and 25); its hair and skin colour counts
// are compiled in.
const char* const PROFESSION_TSV = "row\thairStyles0\thairStyles1\n1\t8\t6\n";
const char* const APPEARANCE_TSV =
    "row\tfaces\thairColors\thairStyles\tskinColors\n"
    "2\t3\t5\t8\t3\n3\t3\t5\t6\t3\n24\t2\t0\t0\t0\n25\t2\t0\t0\t0\n";

const char* const ITEMCOLOR_TSV =
    "row\tname\tmaterial0\tmaterial1\tdye0\tdye1\tdyeUsed\n"
    "250\t0\t0x30D0E8\t0\t0\t0\t0\n350\t0\t0x2078E8\t0\t0\t0\t0\n"
    "450\t0\t0xC03880\t0\t0\t0\t0\n";

// Formula 0: 100 gold, two of element 0 and one of element 1.
const char* const FORMULA_TSV = "row\titem\tgold\tskillPoints\trequirements\n0\t1\t100\t0\t0;2;1;1\n";
// PvP items: a sword of profession 9 and a shield of any profession.
const char* const PVPITEM_TSV =
    "row\tenabled\tname\titemType\tprofession\tprofessionMask\tfile\n"
    "1\t1\t3474\t27\t9\t1\t20482\n"
    "2\t1\t3476\t24\t11\t1\t20483\n";

const char* const NOTICES =
    "notice map 3420\nnotice recharge 3421\nnotice energy 3422\nnotice range 3423\n"
    "notice target 3424\nnotice opened 3425\n";
const std::string SCENE_0 = std::string(
                                "scene 0\n"
                                "bounds 0 0 10000 10000\n"
                                "spawn 5000 5000 90\n"
                                "portal 5000 7000 200 1\n"
                                "npc 1 quest 5100 5000 name=3401 dialogue=3402,3403 speech=3404\n"
                                "npc 2 vendor 4900 5000 name=3405 stock=101:50,102:600\n"
                                "gadget 1 chest 5000 5200 model=20482 name=3407 text=3408 button=3409\n"
                                "gadget 2 door 5200 5200 model=20488 prop=7 layer=0 name=3410\n"
                                "quest 9 giver=1 name=3411 location=3412 description=3413 "
                                "objective=3414 goal=8000:8000:100 accept=3417 decline=3418 "
                                "guide=3419:5 reward=100:0:5\n"
                                "pet 3430\n") +
                            NOTICES;
const std::string SCENE_1 = std::string(
                                "scene 1\n"
                                "bounds 0 0 10000 10000\n"
                                "spawn 5000 5000 0\n"
                                "cinematic 36865 5000\n"
                                "clock 600000 3415\n"
                                "progress 3416\n"
                                "npc 3 hostile 5300 5000 name=3406 health=50 "
                                "patrol=5300:5000,5300:5800\n") +
                            NOTICES;
// Mission 5, a game map to fight on: the quest to defeat a hostile of 30
// health (its patrol's first leg goes north, 900 units), and a peaceful NPC.
const std::string SCENE_5 = std::string(
                                "scene 5\n"
                                "bounds 0 0 10000 10000\n"
                                "spawn 5000 5000 0\n"
                                "npc 1 quest 5100 5000 name=3401 dialogue=3402\n"
                                "npc 2 hostile 5300 5000 name=3406 health=30 "
                                "patrol=5300:5900,5300:5000\n"
                                "npc 3 plain 4900 5000 name=3405\n"
                                "quest 9 giver=1 name=3411 location=3412 description=3413 "
                                "objective=3414 goal=8000:8000:100 defeat=2 accept=3417 "
                                "decline=3418\n"
                                "scores 3440 3441 3442 3443\n") +
                            NOTICES;

// Mission 6, an outpost with the companion (agent 1) beside the spawn.
const std::string SCENE_6 = std::string(
                                "scene 6\n"
                                "bounds 0 0 10000 10000\n"
                                "spawn 5000 5000 0\n"
                                "npc 1 companion 5100 5000 name=3432 player=Wren profession=2\n"
                                "npc 2 registrar 4900 5000 name=3405\n"
                                "npc 3 faction 5000 4900 name=3405 faction=0\n") +
                            NOTICES;
constexpr u32 COMPANION = 1;
constexpr u32 REGISTRAR = 2;
constexpr u32 REPRESENTATIVE = 3;

// Mission 7, an outpost of world 1 whose map is laid on its rectangle: two
// markers (one always shown, in a team colour) and the quest of a goal on
// mission 8's map. Mission 9's quest points to another world.
const std::string SCENE_7 = std::string(
                                "scene 7\n"
                                "bounds 0 0 12288 12288\n"
                                "spawn 5000 5000 0\n"
                                "map 0 0 12288 12288\n"
                                "npc 1 quest 5100 5000 name=3401 dialogue=3402\n"
                                "quest 4 giver=1 name=3411 location=3412 description=3413 "
                                "objective=3414 goal=6000:6000:200 goalMission=8 accept=3417 "
                                "decline=3418\n"
                                "marker 2 5200 5400 image=265536 tip=3419\n"
                                "marker 3 9000 9000 shown team=3 image=8957\n") +
                            NOTICES;
// Mission 14, an outpost with a trader of common materials (agent 1) in
// bundles of 10: 8 and 30 gold an item; a trainer of skills 3 and 1
// (agent 2); a crafter of formula 0 who sells its materials of elements 0
// and 1 (agent 3); a collector who wants 5 of the ware it sells and offers
// two rewards (agent 4); a customizer at 250 gold who also sets the
// account's display name (agent 5); an unlock vendor of five upgrade items
// (target types 0, 2, 0, 0 and 0 for 2000, 1500, 2500, 600 and 3500 reward
// points), skills and heroes 1, 3 and 4 (agent 6).
const std::string SCENE_14 =
    std::string(
        "scene 14\n"
        "bounds 0 0 10000 10000\n"
        "spawn 5000 5000 0\n"
        "npc 1 vendor 5100 5000 name=3405 services=12,13 trader=11:10 "
        "stock=101:8,102:30\n"
        "npc 2 vendor 4900 5000 name=3405 services=10 skills=3,1\n"
        "npc 3 vendor 5000 5100 name=3405 services=1,3 crafts=0:3406 "
        "stock=101:2:0,102:2:1\n"
        "npc 4 vendor 5100 5100 name=3405 services=1,2 stock=105:2 "
        "trophy=105:5 rewards=3406,3407 words=3408\n"
        "npc 5 vendor 5100 4900 name=3405 services=0,4 customize=250\n"
        "npc 6 vendor 4900 4900 name=3405 services=16,15,14 "
        "unlocks=3406:0:2000,3407:2:1500,3406:0:2500,3407:0:600,3406:0:3500 "
        "heroes=1,3,4\n") +
    NOTICES;
constexpr u32 UNLOCKER_14 = 6;
constexpr u32 TRADER_14 = 1, TRAINER_14 = 2, CRAFTER_14 = 3, COLLECTOR_14 = 4, CUSTOMIZER_14 = 5;
const std::string SCENE_9 = std::string(
                                "scene 9\n"
                                "bounds 0 0 12288 12288\n"
                                "spawn 5000 5000 0\n"
                                "npc 1 quest 5100 5000 name=3401\n"
                                "quest 4 giver=1 goal=6000:6000:200 goalMission=10\n") +
                            NOTICES;

// Mission 15, an outpost of map type 4 whose parties queue for battles.
const std::string SCENE_15 =
    std::string("scene 15\nbounds 0 0 10000 10000\nspawn 5000 5000 0\n") + NOTICES;

// Agent ids in the instances: NPCs first, then gadgets, then players (on
// mission 0 each followed by the pet).
constexpr u32 QUEST_GIVER = 1, VENDOR = 2, CHEST = 3, DOOR = 4, FIRST_PLAYER_0 = 5, FIRST_PET_0 = 6;
constexpr u32 HOSTILE = 1, FIRST_PLAYER_1 = 2;
constexpr u32 GIVER_5 = 1, HOSTILE_5 = 2, PLAIN_5 = 3;

const char16_t CHAT_LINE[] = {char16_t(0x100 + 3401), 0};

// The demo's book 0: two pages of item keys 1 and 2 that may be taken out.
const char* const BOOKS_TSV =
    "row\tbook\tbookType\tflags\ttitle\tillustration\tpages\n"
    "0\t0\t1\t0\t3910\t12296\t1;0;4;12296;2;1;4;12297\n";

std::vector<std::vector<u32>> ItemRows(const CSrvTestClient& c, std::size_t from = 0);

class SrvGame : public ::testing::Test {
 protected:
  struct Character {
    std::int64_t gameAccount = 0;
    std::uint8_t id[16] = {};
  };

  void SetUp() override {
    ASSERT_GE(sodium_init(), 0);
    char dir[] = "/tmp/qvsrvgameXXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    m_dir = dir;
    std::map<u32, std::vector<u8>> files = {
        {ConstTableFileId(CONST_TABLE_MISSION), SrvTestTable("mission", MISSIONS_TSV)},
        {ConstTableFileId(CONST_TABLE_SKILL), SrvTestTable("skill", SKILLS_TSV)},
        {ConstTableFileId(CONST_TABLE_SKILL_ENERGY), SrvTestTable("skillenergy", ENERGY_TSV)},
        {ConstTableFileId(CONST_TABLE_STARTER), SrvTestTable("starter", STARTER_TSV)},
        {ConstTableFileId(CONST_TABLE_ITEM_COLOR), SrvTestTable("itemcolor", ITEMCOLOR_TSV)},
        {ConstTableFileId(CONST_TABLE_PROFESSION), SrvTestTable("profession", PROFESSION_TSV)},
        {ConstTableFileId(CONST_TABLE_APPEARANCE), SrvTestTable("appearance", APPEARANCE_TSV)},
        {ConstTableFileId(CONST_TABLE_FORMULA), SrvTestTable("formula", FORMULA_TSV)},
        {SRV_SCENE_BASE_ID + 0, SrvTestBytes(SCENE_0)},
        {SRV_SCENE_BASE_ID + 1, SrvTestBytes(SCENE_1)},
        {SRV_SCENE_BASE_ID + 5, SrvTestBytes(SCENE_5)},
        {SRV_SCENE_BASE_ID + 3, SrvTestBytes("scene 3\nbounds 0 0 10\n")},
        {SRV_SCENE_BASE_ID + 6, SrvTestBytes(SCENE_6)},
        {SRV_SCENE_BASE_ID + 7, SrvTestBytes(SCENE_7)},
        {SRV_SCENE_BASE_ID + 9, SrvTestBytes(SCENE_9)},
        {SRV_SCENE_BASE_ID + 14, SrvTestBytes(SCENE_14)},
        {SRV_SCENE_BASE_ID + 15, SrvTestBytes(SCENE_15)},
        {ConstTableFileId(CONST_TABLE_WORLD), SrvTestTable("world", WORLDS_TSV)},
        {ConstTableFileId(CONST_TABLE_PVP_ITEM), SrvTestTable("pvpitem", PVPITEM_TSV)},
        {ConstTableFileId(CONST_TABLE_BOOK), SrvTestTable("book", BOOKS_TSV)},
        {ConstTableFileId(CONST_TABLE_HERO), SrvTestTable("hero", HEROES_TSV)},
    };
    for (const auto& [id, bytes] : files)
      ASSERT_FALSE(bytes.empty()) << id;
    ASSERT_TRUE(SrvTestWriteArchive(m_dir + "/qv.dat", files));
    std::ofstream(m_dir + "/qvserver.ini")
        << "PortMap = 6112=0, 80=0\nPwhashOpsLimit = 1\nPwhashMemLimit = 8192\n"
           "DemoAccountEmail =\nFileArchive = "
        << m_dir << "/qv.dat\n";
    std::string error;
    ASSERT_TRUE(SrvLoadSettings(m_dir, &m_settings, &error)) << error;
    m_settings.gameClock = [] { return s_clock; };
    std::uint8_t key[SRVDB_KEY_BYTES];
    sodium_hex2bin(key, sizeof(key), m_settings.serverKeyHex.c_str(),
                   m_settings.serverKeyHex.size(), nullptr, nullptr, nullptr);
    ASSERT_TRUE(m_db.Open(m_dir + "/qvserver.db", key, &error)) << error;
    m_ada = AddCharacter(u"ada@example.org", u"Ada One", 1);
    m_bo = AddCharacter(u"bo@example.org", u"Bo Two", 1);
    SrvRegisterRows(nullptr);
    StartLoop();
  }

  // A loop of the settings as they are now, listening.
  void StartLoop() {
    m_loop = std::make_unique<CSrvLoop>(m_settings);
    std::string error;
    std::FILE* out = std::tmpfile();
    ASSERT_TRUE(m_loop->Start(out, &error)) << error;
    std::fclose(out);
  }

  void TearDown() override {
    m_clients.clear();
    m_loop.reset();
    SrvUnregisterRows();
    ConstTablesReset();
    m_db.Close();
    std::filesystem::remove_all(m_dir);
  }

  Character AddCharacter(const std::u16string& email, const std::u16string& name,
                         u32 profession) {
    std::string error;
    EXPECT_TRUE(m_db.AddAccount(email, u"secret words", 0, 1, crypto_pwhash_OPSLIMIT_MIN,
                                crypto_pwhash_MEMLIMIT_MIN, &error))
        << error;
    SrvAccount account;
    EXPECT_TRUE(m_db.FindAccount(email, &account));
    Character c;
    c.gameAccount = m_db.FindGameAccount(account.id, m_db.GameAccounts(account.id).at(0));
    SrvCharacter ch;
    randombytes_buf(ch.id, sizeof(ch.id));
    ch.name = name;
    ch.summary = SrvTestSummary(profession);
    EXPECT_TRUE(m_db.AddCharacter(c.gameAccount, ch));
    std::memcpy(c.id, ch.id, 16);
    return c;
  }

  GcMsgGameHello Hello(const Character& c, u32 mission, u32 gameType = 1) {
    GcMsgGameHello h{};
    h.word = GCGAME_HELLO_WORD;
    h.one = 1;
    h.gameType = gameType;
    h.map = mission;
    randombytes_buf(h.ticket, sizeof(h.ticket));
    m_db.AddTicket(h.ticket, c.gameAccount, std::time(nullptr) + 3600);
    std::memcpy(h.characterId, c.id, 16);
    return h;
  }

  // Turns the loop and reads every client until `done` holds (false after
  // a bounded number of turns).
  bool Until(const std::function<bool()>& done) {
    for (int i = 0; i < 500; ++i) {
      for (auto& c : m_clients)
        c->Pump();
      if (done())
        return true;
      m_loop->Turn(4);
    }
    return false;
  }
  // Everything the server would send for what came before reaches the
  // clients: a chat line of `c` is answered after it.
  void Probe(CSrvTestClient& c) {
    // A bare whisper designator: answered with a ring slot, heard by nobody.
    Say(c, u"\"");
  }
  // An item request of `c` (its id and words; the rest of the row zero),
  // and the item rows it was answered with.
  std::vector<std::vector<u32>> ItemRequest(CSrvTestClient& c, std::vector<u32> request) {
    c.Take();
    SendRow(c, std::move(request));
    Probe(c);
    return ItemRows(c);
  }
  // A chat line of `c`, and everything before it answered.
  void Say(CSrvTestClient& c, const std::u16string& line) {
    const std::size_t before = c.Count(COMMMSG_FORWARD);
    CommMsgChat chat{COMMMSG_SEND_CHAT, 0, {}};
    std::copy_n(line.data(), std::min<std::size_t>(line.size(), COMMMSG_CHAT_CHARS - 1), chat.text);
    c.Send(chat);
    ASSERT_TRUE(Until([&] { return c.Count(COMMMSG_FORWARD) > before || c.Closed(); }));
    for (int i = 0; i < 3; ++i) {
      m_loop->Turn(0);
      for (auto& other : m_clients)
        other->Pump();
    }
  }
  void Advance(std::uint64_t ms) {
    s_clock += ms;
    m_loop->Turn(0);
    Until([] { return true; });
    for (int i = 0; i < 3; ++i) {
      m_loop->Turn(1);
      for (auto& c : m_clients)
        c->Pump();
    }
  }

  CSrvTestClient& Connect(const GcMsgGameHello& hello) {
    m_clients.push_back(std::make_unique<CSrvTestClient>());
    CSrvTestClient& c = *m_clients.back();
    EXPECT_TRUE(c.Connect(m_loop->Port(), hello));
    EXPECT_TRUE(Until([&] { return c.Ready() || c.Refused() || c.Closed(); }));
    return c;
  }
  // Enters a mission as far as the controlled agent.
  CSrvTestClient& Enter(const Character& ch, u32 mission, u32 districtValue = 0) {
    GcMsgGameHello hello = Hello(ch, mission);
    hello.value1 = districtValue;
    CSrvTestClient& c = Connect(hello);
    EXPECT_TRUE(Until([&] { return c.Last(MISSIONMSG_MAP_LOAD) != nullptr; }));
    c.Send(MissionMsgMapReady{MISSIONMSG_SEND_MAP_READY, mission, QV_GAME_PROTO});
    EXPECT_TRUE(Until([&] { return c.Last(CHARMSG_CONTROLLED) != nullptr; }));
    if (const SrvTestMsg* controlled = c.Last(CHARMSG_CONTROLLED))
      m_agents[&c] = controlled->As<GameMsgWord>().value;
    // What the others heard of the newcomer has arrived too.
    for (auto& other : m_clients)
      if (other.get() != &c && m_agents.count(other.get()) && !other->Closed())
        Probe(*other);
    return c;
  }
  u32 Agent(const CSrvTestClient& c) { return m_agents[&c]; }
  // The player number MAP_ENTER gave `c`.
  static u32 Player(const CSrvTestClient& c) {
    return c.Msgs()[0].As<MissionMsgMapEnter>().player;
  }
  // Sends a message of `c` by its id and words, the rest of its send row zero.
  static void SendRow(CSrvTestClient& c, std::vector<u32> row) {
    const u32 bytes = u32(SrvTestRows(true).at(row.at(0)).bytes);
    row.resize(std::max<std::size_t>(row.size(), bytes / 4 + 1), 0);
    c.SendBytes(row.data(), bytes);
  }
  // Clears what `a` and `b` heard, runs `send`, and waits until both have
  // heard everything it caused.
  void Exchange(CSrvTestClient& a, CSrvTestClient& b, const std::function<void()>& send) {
    a.Take();
    b.Take();
    send();
    Probe(a);
    Probe(b);
  }
  // Opens a conversation of `c` with an NPC, answered.
  void Talk(CSrvTestClient& c, u32 npc) {
    c.Send(GameMsgTwoWords{CHARMSG_SEND_ACT_TALK, npc, 0});
    Probe(c);
  }
  // The vendor offers `c` heard, in order.
  static std::vector<CharMsgVendorOffer> VendorOffers(const CSrvTestClient& c) {
    std::vector<CharMsgVendorOffer> offers;
    for (const SrvTestMsg& m : c.Msgs())
      if (m.id == CHARMSG_VENDOR_OFFER)
        offers.push_back(m.As<CharMsgVendorOffer>());
    return offers;
  }
  // `leader` invites `member` into its party and `member` accepts, heard by both.
  void FormParty(CSrvTestClient& leader, CSrvTestClient& member) {
    leader.Send(GameMsgWord{PARTYMSG_SEND_INVITE_PLAYER, Player(member)});
    Probe(member);
    member.Send(GameMsgWord{PARTYMSG_SEND_ACCEPT_INVITE, Player(leader)});
    Probe(member);
    Probe(leader);
  }
  // Talks to mission 5's quest giver and takes its quest, answered.
  void TakeQuest5(CSrvTestClient& c) {
    c.Send(GameMsgTwoWords{CHARMSG_SEND_ACT_TALK, GIVER_5, 0});
    c.Send(GameMsgWord{CHARMSG_SEND_DIALOG_SELECT, 1});
    Probe(c);
  }
  // Strikes mission 5's hostile with skill 0, the recharge waited out each
  // time, until it dies and a capture is offered (three strikes at most).
  void StrikeUntilOffer(CSrvTestClient& c) {
    for (int strike = 0; strike < 3 && !c.Count(CHARMSG_SKILL_OFFER); ++strike) {
      c.Send(CharMsgSkillUse{CHARMSG_SEND_SKILL_USE, Agent(c), 0, HOSTILE_5, 0});
      Probe(c);
      Advance(1000);
      Probe(c);
      s_clock += 4000;
    }
  }
  // Buys a stack of `quantity` of a vendor's item at 2 gold apiece, answered.
  void BuyStack(CSrvTestClient& c, u32 item, u32 quantity) {
    CharMsgTransact buy{};
    buy.id = CHARMSG_SEND_TRANSACT;
    buy.service = 1;
    buy.receiveCount = 1;
    buy.receive[0] = item;
    buy.receiveQtyCount = 1;
    buy.receiveQty[0] = quantity;
    buy.goldPaid = 2 * quantity;
    c.Send(buy);
    Probe(c);
  }
  // The health fractions `c` heard of an agent, in order.
  static std::vector<float> HealthOf(const CSrvTestClient& c, u32 agent) {
    std::vector<float> seen;
    for (const SrvTestMsg& m : c.Msgs())
      if (m.id == CHARMSG_AGENT_STAT && m.As<CharMsgAgentStat>().agent == agent &&
          m.As<CharMsgAgentStat>().stat == 0)
        seen.push_back(m.As<CharMsgAgentStat>().fraction);
    return seen;
  }
  // The agents of the messages of an id (AGENT_ADD, AGENT_REMOVE) in order.
  static std::vector<u32> AgentsOf(const CSrvTestClient& c, u32 id) {
    std::vector<u32> agents;
    for (const SrvTestMsg& m : c.Msgs())
      if (m.id == id)
        agents.push_back(m.As<AgentMsgRemove>().agent);  // the agent follows the id
    return agents;
  }
  // A tracked report at a point (moving, the last placement serial).
  void Track(CSrvTestClient& c, float x, float y, u32 serial, u32 moving = 1) {
    c.Send(AgentMsgTrack{AGENT_TRACK, Agent(c), {x, y, 0}, {1, 0}, 0, moving, serial});
  }
  // Walks in legs the speed bound allows (the clock advances with it).
  void WalkTo(CSrvTestClient& c, float x, float y) {
    float px = m_x.count(&c) ? m_x[&c] : 5000.0f;  // the scenes' spawn
    float py = m_y.count(&c) ? m_y[&c] : 5000.0f;
    for (int i = 0; i < 100; ++i) {
      const float dx = x - px, dy = y - py, d = std::hypot(dx, dy);
      if (d < 1.0f)
        break;
      const float step = std::min(d, 250.0f);
      px += dx / d * step;
      py += dy / d * step;
      s_clock += 1000;
      Track(c, px, py, m_serial[&c]);
      Probe(c);
    }
    m_x[&c] = px;
    m_y[&c] = py;
  }

  std::string m_dir;
  SrvSettings m_settings;
  CSrvDb m_db;
  Character m_ada, m_bo;
  std::unique_ptr<CSrvLoop> m_loop;
  std::vector<std::unique_ptr<CSrvTestClient>> m_clients;
  std::map<const CSrvTestClient*, float> m_x, m_y;
  std::map<const CSrvTestClient*, u32> m_serial;
  std::map<const CSrvTestClient*, u32> m_agents;
};

// ---- hello and sessions ----

TEST_F(SrvGame, HelloChecksTheCharacterAndTheMissionsScene) {
  Character stranger = m_ada;
  stranger.gameAccount = m_bo.gameAccount;  // Ada's character with Bo's ticket
  struct Case {
    const char* what;
    GcMsgGameHello hello;
    u32 refused;
  } cases[] = {
      {"a character of another account", Hello(stranger, 0), SRV_GAME_REFUSE_CHARACTER},
      {"a damaged scene", Hello(m_ada, 3), SRV_GAME_REFUSE_MISSION},
      {"no scene", Hello(m_ada, 4), SRV_GAME_REFUSE_MISSION},
      {"no such mission", Hello(m_ada, 877), SRV_GAME_REFUSE_MISSION},
      {"the character's own account", Hello(m_ada, 0), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CSrvTestClient& client = Connect(c.hello);
    EXPECT_EQ(client.Refused(), c.refused);
    if (!c.refused) {
      ASSERT_TRUE(Until([&] { return client.Last(MISSIONMSG_MAP_LOAD) != nullptr; }));
      EXPECT_EQ(client.Ids(), (std::vector<u32>{MISSIONMSG_MAP_ENTER, MISSIONMSG_MAP_LOAD}));
      const auto enter = client.Msgs()[0].As<MissionMsgMapEnter>();
      EXPECT_EQ(enter.proto, QV_GAME_PROTO);
      EXPECT_EQ(enter.mission, 0u);
      EXPECT_EQ(enter.mapKind, 0u) << "mission 0 is an outpost";
      const auto load = client.Msgs()[1].As<MissionMsgMapLoad>();
      EXPECT_EQ(load.connectFlags, 0u) << "no opening cut-scene";
      EXPECT_EQ(load.spawn[0], 5000.0f);
      EXPECT_NEAR(load.facing, 3.14159265f / 2, 1e-5);
    }
  }
  EXPECT_EQ(m_loop->Game().SessionCount(), 1u);
}

// Each district of a mission is a map of its own: the hello's first value
// names it (as the map transfer's answer gave it), MAP_ENTER repeats it, and
// players of different districts never see each other.
TEST_F(SrvGame, EachDistrictIsAnInstanceOfItsOwn) {
  struct Refusal {
    const char* what;
    u32 value;
  } refusals[] = {
      {"district 0", SrvGameDistrictValue(0, 0)},
      {"a district past the last", SrvGameDistrictValue(0, SRV_GAME_DISTRICTS + 1)},
      {"a language past 10", SrvGameDistrictValue(11, 1)},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.what);
    GcMsgGameHello hello = Hello(m_ada, 0);
    hello.value1 = r.value;
    EXPECT_EQ(Connect(hello).Refused(), SRV_GAME_REFUSE_MISSION);
  }
  CSrvTestClient& ada = Enter(m_ada, 0);  // no district named: district 1 of language 0
  const auto adaEnter = ada.Msgs()[0].As<MissionMsgMapEnter>();
  EXPECT_EQ(adaEnter.district, 1u);
  EXPECT_EQ(adaEnter.districtLanguage, 0u);
  const size_t adaAdds = AgentsOf(ada, AGENT_ADD).size();
  CSrvTestClient& bo = Enter(m_bo, 0, SrvGameDistrictValue(3, 2));
  const auto boEnter = bo.Msgs()[0].As<MissionMsgMapEnter>();
  EXPECT_EQ(boEnter.district, 2u);
  EXPECT_EQ(boEnter.districtLanguage, 3u);
  EXPECT_EQ(m_loop->Game().InstanceCount(), 2u);
  EXPECT_EQ(m_loop->Game().HighestDistrictUp(0, 3), 2u);
  EXPECT_EQ(m_loop->Game().HighestDistrictUp(0, 0), 1u);
  EXPECT_EQ(m_loop->Game().HighestDistrictUp(0, 2), 0u);
  EXPECT_TRUE(m_loop->Game().MapUp(0));
  EXPECT_FALSE(m_loop->Game().MapUp(1));
  Probe(ada);
  EXPECT_EQ(AgentsOf(ada, AGENT_ADD).size(), adaAdds) << "Bo entered another district";
  // Leaving one district keeps the other up.
  ada.Close();
  EXPECT_TRUE(Until([&] { return m_loop->Game().InstanceCount() == 1; }));
  EXPECT_TRUE(m_loop->Game().MapUp(0));
  EXPECT_EQ(m_loop->Game().HighestDistrictUp(0, 0), 0u);
}

TEST_F(SrvGame, ASecondHelloForTheCharacterEndsTheOlderSession) {
  CSrvTestClient& first = Enter(m_ada, 0);
  CSrvTestClient& watcher = Enter(m_bo, 0);
  CSrvTestClient& second = Enter(m_ada, 0);
  EXPECT_TRUE(Until([&] { return first.Closed(); }));
  EXPECT_FALSE(second.Closed());
  EXPECT_EQ(m_loop->Game().SessionCount(), 2u);
  // The watcher saw the first agent go and the second come.
  Probe(watcher);
  const std::vector<u32> removed = AgentsOf(watcher, AGENT_REMOVE);
  const std::vector<u32> added = AgentsOf(watcher, AGENT_ADD);
  EXPECT_EQ(std::vector<u32>(removed.end() - 2, removed.end()),
            (std::vector<u32>{Agent(first), Agent(first) + 1}))
      << "the first agent and its pet";
  EXPECT_EQ(std::vector<u32>(added.end() - 2, added.end()),
            (std::vector<u32>{Agent(second), Agent(second) + 1}));
}

TEST_F(SrvGame, AnotherRevisionOfTheRowsEndsTheSessionWith9001) {
  CSrvTestClient& c = Connect(Hello(m_ada, 0));
  ASSERT_TRUE(Until([&] { return c.Last(MISSIONMSG_MAP_LOAD) != nullptr; }));
  c.Send(MissionMsgMapReady{MISSIONMSG_SEND_MAP_READY, 0, QV_GAME_PROTO + 1});
  ASSERT_TRUE(Until([&] { return c.Closed(); }));
  ASSERT_NE(c.Last(GCGAME_RECV_DISCONNECT), nullptr);
  EXPECT_EQ(c.Last(GCGAME_RECV_DISCONNECT)->As<GameMsgWord>().value, QV_GAME_PROTO_MISMATCH);
  EXPECT_EQ(m_loop->Game().SessionCount(), 0u);
  EXPECT_EQ(m_loop->Game().InstanceCount(), 0u) << "the empty map is dropped";
}

// The test control on the web port: a request from this machine, the
// whole answer read while the loop turns.
std::string SrvGameWebGet(CSrvLoop* loop, const std::string& target) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(loop->WebPort());
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
    ::close(fd);
    return "no connection";
  }
  const std::string request = "GET " + target + " HTTP/1.1\r\nHost: test\r\n\r\n";
  (void)!::send(fd, request.data(), request.size(), 0);
  std::string reply;
  for (int i = 0; i < 500; ++i) {
    loop->Turn(4);
    char buffer[512];
    const ssize_t got = ::recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT);
    if (got == 0)
      break;
    if (got > 0)
      reply.append(buffer, size_t(got));
  }
  ::close(fd);
  return reply;
}

TEST_F(SrvGame, TheTestControlEndsEverySessionWithItsReasonOnlyWhenOn) {
  Enter(m_ada, 0);
  Enter(m_bo, 1);
  // Off by default: refused, nobody leaves.
  EXPECT_EQ(SrvGameWebGet(m_loop.get(), "/test/disconnect?reason=7").rfind("HTTP/1.1 403", 0), 0u);
  EXPECT_EQ(m_loop->Game().SessionCount(), 2u);

  m_clients.clear();
  m_agents.clear();
  m_loop.reset();
  m_settings.testControl = true;
  ASSERT_NO_FATAL_FAILURE(StartLoop());
  CSrvTestClient& a = Enter(m_ada, 0);
  CSrvTestClient& b = Enter(m_bo, 1);
  struct Case {
    const char* target;
    const char* status;
  };
  const Case refused[] = {
      {"/test/disconnect?reason=", "HTTP/1.1 400"},
      {"/test/disconnect?reason=7x", "HTTP/1.1 400"},
      {"/test/disconnect?reason=-7", "HTTP/1.1 400"},
      {"/test/disconnect?reason=4294967296", "HTTP/1.1 400"},
      {"/test/kick", "HTTP/1.1 404"},
  };
  for (const Case& c : refused) {
    EXPECT_EQ(SrvGameWebGet(m_loop.get(), c.target).rfind(c.status, 0), 0u) << c.target;
    EXPECT_EQ(m_loop->Game().SessionCount(), 2u) << c.target;
  }
  // The address page is still the page.
  EXPECT_NE(SrvGameWebGet(m_loop.get(), "/").find("127.0.0.1"), std::string::npos);

  const std::string ended = SrvGameWebGet(m_loop.get(), "/test/disconnect?reason=7");
  EXPECT_EQ(ended.rfind("HTTP/1.1 200", 0), 0u) << ended;
  EXPECT_EQ(ended.substr(ended.size() - 2), "2\n") << ended;
  ASSERT_TRUE(Until([&] { return a.Closed() && b.Closed(); }));
  for (CSrvTestClient* c : {&a, &b}) {
    ASSERT_NE(c->Last(GCGAME_RECV_DISCONNECT), nullptr);
    EXPECT_EQ(c->Last(GCGAME_RECV_DISCONNECT)->As<GameMsgWord>().value, 7u);
  }
  EXPECT_EQ(m_loop->Game().SessionCount(), 0u);
  EXPECT_EQ(m_loop->Game().InstanceCount(), 0u) << "the empty maps are dropped";
  // Back on the map afterwards.
  CSrvTestClient& again = Enter(m_ada, 0);
  EXPECT_FALSE(again.Closed());
  EXPECT_EQ(m_loop->Game().SessionCount(), 1u);
}

// ---- spawning ----

TEST_F(SrvGame, SpawnRunsInTheMapsOrderAndTheOthersSeeTheNewcomer) {
  CSrvTestClient& ada = Enter(m_ada, 0);
  const std::vector<u32> spawn = {
      AGENT_CLOCK,     CHARMSG_PLAYER,                                             // the players
      CHARMSG_CLASS_DEF, CHARMSG_CLASS_DEF, CHARMSG_CLASS_DEF,                     // NPCs, pets
      CHARMSG_CLASS_DEF, CHARMSG_CLASS_DEF,                                        // the heroes
      CHARMSG_CHAR_AGENT, AGENT_ADD, CHARMSG_AGENT_EQUIP, CHARMSG_AGENT_EQUIP,     // the newcomer
      CHARMSG_CHAR_AGENT, AGENT_ADD, CHARMSG_AGENT_STAT,                           // the NPCs
      CHARMSG_CHAR_AGENT, AGENT_ADD, CHARMSG_AGENT_STAT,                           //   with health
      CHARMSG_CHAR_AGENT, AGENT_ADD, CHARMSG_AGENT_STAT,                           // its pet
      GADGETMSG_DEF, AGENT_ADD, GADGETMSG_DEF, AGENT_ADD, GADGETMSG_PROP_PATHING,  // gadgets
      CHARMSG_PROFESSIONS, CHARMSG_ATTRIBUTES, CHARMSG_CHAR_VALUE, CHARMSG_CHAR_VALUE,
      CHARMSG_CHAR_VALUE, CHARMSG_CHAR_VALUE, CHARMSG_CHAR_VALUE,
      CHARMSG_SKILLS_OWNED, CHARMSG_SKILLBAR, CHARMSG_MORALE, CHARMSG_CONTROLLED,
      CHARMSG_PET};
  std::vector<u32> ids = ada.Ids();
  ids.erase(ids.begin(), ids.begin() + 2);  // MAP_ENTER, MAP_LOAD
  // The inventory and the account follow (srvitem_test.cpp).
  ASSERT_GT(ids.size(), spawn.size());
  EXPECT_EQ(ids[spawn.size()], u32(ITEMMSG_INVENTORY_CREATE));
  ids.resize(spawn.size());
  EXPECT_EQ(ids, spawn);
  EXPECT_EQ(Agent(ada), FIRST_PLAYER_0);
  // The kit's chest piece and legs by their composite ids, the chest in
  // its own colour (flags 43).
  std::vector<std::vector<u32>> worn;
  for (const SrvTestMsg& m : ada.Msgs())
    if (m.id == CHARMSG_AGENT_EQUIP) {
      const auto e = m.As<CharMsgAgentEquip>();
      worn.push_back({e.agent, e.slot, e.itemWord & 0xFFFF, e.itemWord >> 16});
    }
  EXPECT_EQ(worn, (std::vector<std::vector<u32>>{{FIRST_PLAYER_0, 0, 9, 43},
                                                  {FIRST_PLAYER_0, 1, 11, 0}}));
  // Whole health, told so that a later loss shows as one.
  for (const SrvTestMsg& m : ada.Msgs()) {
    if (m.id != CHARMSG_AGENT_STAT)
      continue;
    const auto stat = m.As<CharMsgAgentStat>();
    EXPECT_EQ(stat.stat, 0u);
    EXPECT_EQ(stat.fraction, 1.0f) << stat.agent;
    EXPECT_GT(stat.max, 0u);
  }
  const auto bar = ada.Last(CHARMSG_SKILLBAR)->As<CharMsgSkillbar>();
  EXPECT_EQ(bar.key[0].skill, 1u);
  EXPECT_EQ(bar.key[1].skill, 2u);
  EXPECT_EQ(bar.key[2].skill, 0u) << "skill 3 is another profession's";
  const auto door = ada.Last(GADGETMSG_PROP_PATHING)->As<GadgetMsgPropPathing>();
  EXPECT_EQ(door.propId, 7u);
  EXPECT_EQ(door.enable, 0u) << "the door starts closed";

  ada.Take();
  CSrvTestClient& bo = Enter(m_bo, 0);
  Probe(ada);
  std::vector<u32> seen = ada.Ids();
  std::erase(seen, u32(COMMMSG_FORWARD));
  ASSERT_EQ(ada.Count(GUILDMSG_MEMBER_ADD), 1u) << "Bo joins Ada's guild roster";
  EXPECT_EQ(std::u16string(ada.Last(GUILDMSG_MEMBER_ADD)->As<GuildMsgMember>().name), u"Bo Two");
  std::erase(seen, u32(GUILDMSG_MEMBER_ADD));
  EXPECT_EQ(seen, (std::vector<u32>{CHARMSG_PLAYER, CHARMSG_CHAR_AGENT, AGENT_ADD,
                                     CHARMSG_AGENT_EQUIP, CHARMSG_AGENT_EQUIP,
                                     CHARMSG_CHAR_AGENT, AGENT_ADD}));
  EXPECT_EQ(ada.Msgs()[2].As<AgentMsgAdd>().agent, Agent(bo));
  EXPECT_EQ(ada.Msgs()[3].As<CharMsgAgentEquip>().agent, Agent(bo)) << "Bo dressed in his kit";
  EXPECT_EQ(ada.Msgs()[4].As<CharMsgAgentEquip>().itemWord & 0xFFFF, 11u);
  const auto pet = ada.Msgs()[5].As<CharMsgCharAgent>();
  EXPECT_EQ(pet.agent, Agent(bo) + 1);
  EXPECT_EQ(pet.master, Agent(bo)) << "Bo's pet";
  // Bo's spawn names Ada after himself.
  std::vector<u32> players;
  for (const SrvTestMsg& m : bo.Msgs())
    if (m.id == CHARMSG_PLAYER)
      players.push_back(m.As<CharMsgPlayer>().agent);
  EXPECT_EQ(players, (std::vector<u32>{Agent(bo), Agent(ada)}));
}

TEST_F(SrvGame, EntryUnlocksTheServedMapsAndListsTheContestedWorldsHalls) {
  CSrvTestClient& ada = Enter(m_ada, 0);
  // The maps with a good scene (0, 1, 5, 6, 7, 14, 15; 3's is damaged, 9's
  // quest points to another world) are unlocked.
  const SrvTestMsg* unlocked = nullptr;
  for (const SrvTestMsg& m : ada.Msgs())
    if (m.id == CHARMSG_BITS && m.As<CharMsgBits>().set == SRV_GAME_BITS_UNLOCKED)
      unlocked = &m;
  ASSERT_NE(unlocked, nullptr);
  const auto bits = unlocked->As<CharMsgBits>();
  EXPECT_EQ(bits.firstWord, 0u);
  EXPECT_EQ(bits.count, 1u);
  EXPECT_EQ(bits.words[0],
            (1u << 0) | (1u << 1) | (1u << 5) | (1u << 6) | (1u << 7) | (1u << 14) |
                (1u << 15));
  // One hall per contested location with a threshold, its side by the
  // list's value, then the list's end with that value.
  std::vector<std::vector<u32>> halls;
  std::vector<std::u16string> names;
  for (const SrvTestMsg& m : ada.Msgs())
    if (m.id == GUILDMSG_HALL_ENTRY) {
      const auto e = m.As<GuildMsgHallEntry>();
      halls.push_back({e.key, e.kind, e.valueB});
      names.push_back(e.name);
    }
  EXPECT_EQ(halls, (std::vector<std::vector<u32>>{{11, 0, 1}, {12, 1, 2}}));
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Wardens of the Ford", u"Ember Pact"}));
  ASSERT_NE(ada.Last(GUILDMSG_HALL_END), nullptr);
  EXPECT_EQ(ada.Last(GUILDMSG_HALL_END)->As<GameMsgTwoWords>().value1, SRV_GAME_HALL_VALUE);
}

TEST_F(SrvGame, TheCharacterPrefsAreStoredAndSentBeforeControlOnTheNextEntry) {
  struct Case {
    const char* what;
    std::vector<u8> blob;
  };
  std::vector<u8> full(CHARMSG_PREFS_BYTES);
  for (std::size_t i = 0; i < full.size(); ++i)
    full[i] = u8(i * 7 + 1);
  const Case cases[] = {{"a small blob", {5, 0, 'f', 4, 0, 1, 0, 0, 0}},
                        {"the largest blob", full},
                        {"a blob emptied", {}}};
  CSrvTestClient* ada = &Enter(m_ada, 0);
  EXPECT_EQ(ada->Count(CHARMSG_CHAR_PREFS), 0u) << "nothing stored yet";
  u32 mission = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CharMsgPrefs prefs{};
    prefs.id = CHARMSG_SEND_CHAR_PREFS;
    prefs.bytes = u32(c.blob.size());
    std::copy(c.blob.begin(), c.blob.end(), prefs.data);
    ada->Send(prefs);
    Probe(*ada);
    std::vector<u8> stored = {0xEE};
    ASSERT_TRUE(m_db.CharacterPrefs(m_ada.id, &stored));
    EXPECT_EQ(stored, c.blob) << "kept in the store, so a reconnect finds it";
    // The next entry (a new connection, on the other map) gets it back
    // after the character's own records and before control.
    mission ^= 1;
    CSrvTestClient& again = Enter(m_ada, mission);
    ASSERT_TRUE(Until([&] { return ada->Closed(); }));
    ada = &again;
    std::vector<u32> ids = ada->Ids();
    const auto controlled = std::find(ids.begin(), ids.end(), u32(CHARMSG_CONTROLLED));
    ASSERT_NE(controlled, ids.end());
    if (c.blob.empty()) {
      EXPECT_EQ(ada->Count(CHARMSG_CHAR_PREFS), 0u);
      EXPECT_EQ(*(controlled - 1), u32(CHARMSG_MORALE));
      continue;
    }
    ASSERT_EQ(ada->Count(CHARMSG_CHAR_PREFS), 1u);
    EXPECT_EQ(*(controlled - 1), u32(CHARMSG_CHAR_PREFS));
    EXPECT_EQ(*(controlled - 2), u32(CHARMSG_MORALE));
    const auto back = ada->Last(CHARMSG_CHAR_PREFS)->As<CharMsgPrefs>();
    EXPECT_EQ(std::vector<u8>(back.data, back.data + std::min(back.bytes, CHARMSG_PREFS_BYTES)),
              c.blob);
  }
}

// A recording link for driving the service without the loop.
class CSrvTestLink : public ISrvGameLink {
 public:
  void Send(std::uint32_t bytes, const void* msg) override {
    const auto* p = static_cast<const u8*>(msg);
    sent.push_back({ByteGet32(p), std::vector<u8>(p, p + bytes)});
  }
  void Close(const char*) override { closed = true; }
  const char* Name() const override { return "test"; }
  std::vector<SrvTestMsg> sent;
  bool closed = false;
};

TEST_F(SrvGame, APrefsBlobBeyondTheRowsBoundIsRefusedAndNothingStored) {
  CSrvFileStore files;
  std::string error;
  ASSERT_TRUE(files.Load(m_dir + "/qv.dat", &error)) << error;
  CSrvGame game(&m_db, &files, [] { return s_clock; });
  game.LoadTables();
  CSrvTestLink link;
  SrvGameHello hello;
  hello.mission = 0;
  hello.gameAccountId = m_ada.gameAccount;
  std::memcpy(hello.characterId, m_ada.id, 16);
  ASSERT_EQ(game.Admit(&link, hello), 0u);
  game.Start(&link);
  const MissionMsgMapReady ready{MISSIONMSG_SEND_MAP_READY, 0, QV_GAME_PROTO};
  game.OnMessage(&link, &ready);
  CharMsgPrefs prefs{};
  prefs.id = CHARMSG_SEND_CHAR_PREFS;
  prefs.bytes = CHARMSG_PREFS_BYTES + 1;
  prefs.data[0] = 5;
  game.OnMessage(&link, &prefs);
  std::vector<u8> stored = {0xEE};
  ASSERT_TRUE(m_db.CharacterPrefs(m_ada.id, &stored));
  EXPECT_TRUE(stored.empty());
  EXPECT_FALSE(link.closed);
  game.Leave(&link);
}

// ---- movement and chat ----

TEST_F(SrvGame, MovementIsRelayedWithinTheSpeedBoundAndCorrectedBeyondIt) {
  CSrvTestClient& ada = Enter(m_ada, 0);
  CSrvTestClient& bo = Enter(m_bo, 0);
  ada.Take();
  bo.Take();
  const u32 agent = Agent(ada);
  ada.Send(CharMsgPointWord{CHARMSG_SEND_MOVE_TO_POINT, {5600, 5000, 0}, 0});
  ada.Send(CharMsgMoveDir{CHARMSG_SEND_MOVE_DIR, {0, 2}, 100, 1});  // not a unit
  ada.Send(CharMsgMoveDir{CHARMSG_SEND_MOVE_DIR, {0, 1}, 100, 1});
  ada.Send(CharMsgPointWord{CHARMSG_SEND_MOVE_TO_POINT, {-5, 5000, 0}, 0});  // off the map
  // One second allows 288 x 1.25 + 32 = 392 units.
  s_clock += 1000;
  Track(ada, 5390, 5000, 0);
  Probe(ada);
  EXPECT_EQ(ada.Count(AGENT_PLACE), 0u) << "within the bound";
  ASSERT_EQ(bo.Count(AGENT_MOVE_TO), 1u);
  const auto to = bo.Last(AGENT_MOVE_TO)->As<AgentMsgMoveTo>();
  EXPECT_EQ(to.agent, agent);
  EXPECT_EQ(to.goal.x, 5600.0f);
  EXPECT_EQ(to.speed, SRV_GAME_SPEED);
  ASSERT_EQ(bo.Count(AGENT_MOVE_DIR), 1u);
  EXPECT_EQ(bo.Last(AGENT_MOVE_DIR)->As<AgentMsgMoveDir>().dir[1], 1.0f);

  // A jump of 2,000 units is answered with the last accepted point and a
  // new serial; reports with the old serial are ignored after it.
  Track(ada, 7390, 5000, 0);
  Probe(ada);
  ASSERT_EQ(ada.Count(AGENT_PLACE), 1u);
  const auto place = ada.Last(AGENT_PLACE)->As<AgentMsgPlace>();
  EXPECT_EQ(place.point.x, 5390.0f);
  EXPECT_EQ(place.serial, 1u);
  s_clock += 1000;
  Track(ada, 5700, 5000, 0);  // sent before the correction arrived
  Track(ada, 5700, 5000, 1, 0);
  Probe(ada);
  EXPECT_EQ(ada.Count(AGENT_PLACE), 1u);
  ASSERT_EQ(bo.Count(AGENT_PLACE), 1u) << "the stop goes to the others";
  EXPECT_EQ(bo.Last(AGENT_PLACE)->As<AgentMsgPlace>().point.x, 5700.0f);
  // A report off the map is corrected too.
  s_clock += 60000;
  Track(ada, 5700, -20, 1);
  Probe(ada);
  EXPECT_EQ(ada.Count(AGENT_PLACE), 2u);
}

// The speed bound holds over a walk, not per report: reports the loop reads
// together pass when the walk's pace allows them, many reports close
// together share one allowance, and standing still saves no more than
// SRV_GAME_MOVE_CREDIT_MS of walking.
TEST_F(SrvGame, TheSpeedBoundHoldsOverTheWalkNotPerReport) {
  CSrvTestClient& ada = Enter(m_ada, 0);
  ada.Take();
  auto places = [&] { return ada.Count(AGENT_PLACE); };
  // A steady walk (72 units each 250 ms, 1.25 x the speed is 360 a second)
  // whose reports arrive two at once.
  s_clock += 500;
  Track(ada, 5072, 5000, 0);
  Track(ada, 5144, 5000, 0);
  Probe(ada);
  EXPECT_EQ(places(), 0u) << "the second report uses the time the first left";
  // 30-unit steps sent at once: 100 ms of pace and the 32-unit slack carry
  // two of them, the third is corrected to the second.
  for (float x = 5174; x < 5450; x += 30)
    Track(ada, x, 5000, 0);
  Probe(ada);
  ASSERT_EQ(places(), 1u);
  EXPECT_EQ(ada.Last(AGENT_PLACE)->As<AgentMsgPlace>().point.x, 5204.0f);
  // A minute of standing still does not carry 1,500 units; two seconds'
  // worth (720 and the slack) is all it saves.
  s_clock += 60000;
  Track(ada, 6704, 5000, 1);
  Probe(ada);
  ASSERT_EQ(places(), 2u);
  EXPECT_EQ(ada.Last(AGENT_PLACE)->As<AgentMsgPlace>().point.x, 5204.0f);
  Track(ada, 5904, 5000, 2);
  Probe(ada);
  EXPECT_EQ(places(), 2u);
}

TEST_F(SrvGame, ChatIsRelayedAsSpeechAndAnsweredWithTheRingSlot) {
  CSrvTestClient& ada = Enter(m_ada, 0);
  CSrvTestClient& bo = Enter(m_bo, 0);
  bo.Take();
  ada.Take();
  const std::u16string coded(CHAT_LINE);
  for (int i = 0; i < 17; ++i)
    Say(ada, coded);
  ASSERT_EQ(ada.Count(COMMMSG_FORWARD), 17u);
  // Slots follow the client's ring of 16, line by line.
  std::vector<u32> slots;
  for (const SrvTestMsg& m : ada.Msgs())
    if (m.id == COMMMSG_FORWARD)
      slots.push_back(m.As<GameMsgWord>().value);
  for (u32 i = 0; i < 17; ++i)
    EXPECT_EQ(slots[i], (slots[0] + i) % 16) << i;
  // The speaker hears its own line as everyone else does.
  EXPECT_EQ(ada.Count(CHARMSG_SPEECH), 17u);
  ASSERT_EQ(bo.Count(CHARMSG_SPEECH), 17u);
  for (CSrvTestClient* c : {&ada, &bo}) {
    const auto speech = c->Last(CHARMSG_SPEECH)->As<CharMsgSpeech>();
    EXPECT_EQ(speech.kind, 1u);
    EXPECT_EQ(speech.channel, 0u);
    EXPECT_EQ(speech.agent, Agent(ada));
    EXPECT_EQ(std::u16string(speech.sender), u"Ada One");
    EXPECT_EQ(std::u16string(speech.text), coded);
  }
}

TEST_F(SrvGame, TypedChatLinesGoOutOnTheirDesignatorsChannelAsLiteralText) {
  CSrvTestClient& ada = Enter(m_ada, 0);
  CSrvTestClient& bo = Enter(m_bo, 0);
  bo.Take();
  ada.Take();
  const char16_t LITERAL[] = {char16_t(WORD_VALUE_BASE + 2700),
                              char16_t(WORD_VALUE_BASE + TEXT_PARAM_STR1), 0};
  struct Case {
    std::u16string typed;
    bool heard;
    u32 channel;
    std::u16string literal;  // the parameter's words
  };
  const std::u16string longLine = u"!" + std::u16string(136, u'[');
  const Case cases[] = {
      {u"!hello there", true, 3, u"hello there"},
      {u"@party", true, 9, u"party"},
      {u"#trade <c=#ff0000>x", true, 11, u"trade <c=#ff0000>x"},
      {u"$ally", true, 12, u"ally"},
      {u"%guild", true, 0, u"guild"},
      // Brackets and backslashes are escaped; tabs become spaces, other
      // controls go.
      {u"![a;b]\\c\td\x02", true, 3, u"\\[a;b\\]\\\\c d"},
      // Every escape whole: of 136 brackets, 126 fit in the row's 256 words.
      {longLine, true, 3, [] {
         std::u16string s;
         for (int i = 0; i < 126; ++i)
           s += u"\\[";
         return s;
       }()},
      // A designator alone, a slash command and plain words are heard by
      // nobody.
      {u"!", false, 0, u""},
      {u"/wave", false, 0, u""},
      {u"plain words", false, 0, u""},
  };
  for (const Case& c : cases) {
    const std::size_t before = bo.Count(CHARMSG_SPEECH);
    const std::size_t mine = ada.Count(CHARMSG_SPEECH);
    CommMsgChat chat{COMMMSG_SEND_CHAT, 0, {}};
    std::copy_n(c.typed.data(), c.typed.size(), chat.text);
    ada.Send(chat);
    Probe(ada);
    Probe(bo);
    if (!c.heard) {
      EXPECT_EQ(bo.Count(CHARMSG_SPEECH), before) << std::string(c.typed.begin(), c.typed.end());
      EXPECT_EQ(ada.Count(CHARMSG_SPEECH), mine);
      continue;
    }
    ASSERT_EQ(bo.Count(CHARMSG_SPEECH), before + 1);
    ASSERT_EQ(ada.Count(CHARMSG_SPEECH), mine + 1);
    const auto speech = bo.Last(CHARMSG_SPEECH)->As<CharMsgSpeech>();
    EXPECT_EQ(speech.channel, c.channel);
    const std::u16string expected = LITERAL + c.literal + char16_t(TERM_INTERMEDIATE);
    EXPECT_EQ(std::u16string(speech.text), expected);
    EXPECT_TRUE(TextValidateCoded(speech.text));
    EXPECT_EQ(std::u16string(ada.Last(CHARMSG_SPEECH)->As<CharMsgSpeech>().text), expected);
  }
}

// ---- the character sheet ----

// The levels of the last ATTRIBUTES: {attribute, base, refund, cost} and
// the unspent points.
struct SheetLevels {
  std::vector<std::vector<u32>> rows;
  u32 avail = 0;
  bool operator==(const SheetLevels& o) const { return rows == o.rows && avail == o.avail; }
};
SheetLevels Levels(const CSrvTestClient& c) {
  SheetLevels out;
  const SrvTestMsg* m = c.Last(CHARMSG_ATTRIBUTES);
  if (!m)
    return out;
  const auto a = m->As<CharMsgAttributes>();
  out.avail = a.avail;
  for (u32 i = 0; i < a.count && i < CHARMSG_ATTRIBUTE_COUNT; ++i)
    out.rows.push_back({a.item[i].attribute, a.item[i].base, a.item[i].refund, a.item[i].cost});
  return out;
}

TEST_F(SrvGame, AttributesAreRaisedAndLoweredOneLevelAtATime) {
  // Skills 1 and 2 on the bar use attributes 17 and 20, both at level 8:
  // 36 points each spent of 100.
  CSrvTestClient& ada = Enter(m_ada, 0);
  Probe(ada);
  const u32 agent = Agent(ada);
  ASSERT_EQ(Levels(ada), (SheetLevels{{{17, 8, 8, 9}, {20, 8, 8, 9}}, 28}));
  struct Step {
    const char* what;
    u32 agent, attribute, up;
    SheetLevels after;  // empty: no answer
  };
  const Step steps[] = {
      {"raised", agent, 17, 1, {{{17, 9, 9, 10}, {20, 8, 8, 9}}, 19}},
      {"again", agent, 17, 1, {{{17, 10, 10, 11}, {20, 8, 8, 9}}, 9}},
      {"too few points: the levels as they are", agent, 17, 1,
       {{{17, 10, 10, 11}, {20, 8, 8, 9}}, 9}},
      {"lowered", agent, 17, 0, {{{17, 9, 9, 10}, {20, 8, 8, 9}}, 19}},
      {"another agent's", agent + 1, 17, 1, {}},
      {"an attribute the character lacks", agent, 5, 1, {}},
      {"neither up nor down", agent, 20, 2, {}},
  };
  for (const Step& step : steps) {
    ada.Take();
    ada.Send(GameMsgThreeWords{CHARMSG_SEND_ATTRIB_STEP, step.agent, step.attribute, step.up});
    Probe(ada);
    if (step.after.rows.empty())
      EXPECT_EQ(ada.Count(CHARMSG_ATTRIBUTES), 0u) << step.what;
    else
      EXPECT_EQ(Levels(ada), step.after) << step.what;
  }
}

TEST_F(SrvGame, AttributesAreLoweredOnlyInAnOutpost) {
  CSrvTestClient& ada = Enter(m_ada, 1);
  Probe(ada);
  const SheetLevels before = Levels(ada);
  ada.Take();
  ada.Send(GameMsgThreeWords{CHARMSG_SEND_ATTRIB_STEP, Agent(ada), 20, 0});
  Probe(ada);
  EXPECT_EQ(Levels(ada), before) << "refused with the levels as they are";
  ada.Send(GameMsgThreeWords{CHARMSG_SEND_ATTRIB_STEP, Agent(ada), 20, 1});
  Probe(ada);
  EXPECT_EQ(Levels(ada).rows.at(1), (std::vector<u32>{20, 9, 9, 10})) << "raised on the map";
}

TEST_F(SrvGame, TheSheetArrivesAtEntryAndTheDisplayedTitleIsShownToEveryone) {
  CSrvTestClient& ada = Enter(m_ada, 0);
  Probe(ada);
  std::map<u32, u32> values;
  for (const SrvTestMsg& m : ada.Msgs())
    if (m.id == CHARMSG_CHAR_VALUE)
      values[m.As<GameMsgTwoWords>().value1] = m.As<GameMsgTwoWords>().value2;
  for (u32 key : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 9u, 11u, 12u, 13u, 14u, 20u, 21u, 22u, 23u})
    EXPECT_EQ(values.count(key), 1u) << "stat " << key;
  EXPECT_LE(values[13], values[14]) << "unspent skill points of the total";
  std::vector<std::vector<u32>> titles;
  for (const SrvTestMsg& m : ada.Msgs())
    if (m.id == CHARMSG_TITLE) {
      const auto t = m.As<CharMsgTitle>();
      titles.push_back({t.title, t.tier, t.nextTier, t.lowestTier});
    }
  EXPECT_EQ(titles, (std::vector<std::vector<u32>>{{0, 1, 2, 0}, {1, 3, 4, 4}}));
  ASSERT_EQ(ada.Count(CHARMSG_ACCOUNT_HEAD), 1u);
  const auto head = ada.Last(CHARMSG_ACCOUNT_HEAD)->As<CharMsgAccountHead>();
  EXPECT_EQ(std::u16string(head.name), u"Ada One");
  EXPECT_EQ(head.values[3], 0u) << "the fourth value is 0";

  CSrvTestClient& bo = Enter(m_bo, 0);
  Probe(bo);
  struct Case {
    const char* what;
    u32 title;
    u32 tier;      // on display afterwards
    bool others;   // the other player hears of it
  };
  const Case cases[] = {
      {"title 0 at tier 1", 0, 1, true},
      {"title 1 is below its lowest displayable tier", 1, 1, false},
      {"a title not held", 7, 1, false},
      {"none", 0xFFFFFFFF, 0, true},
  };
  for (const Case& c : cases) {
    Exchange(ada, bo, [&] { ada.Send(GameMsgWord{CHARMSG_SEND_TITLE_DISPLAY, c.title}); });
    ASSERT_EQ(ada.Count(CHARMSG_PLAYER), 1u) << c.what;
    EXPECT_EQ(ada.Last(CHARMSG_PLAYER)->As<CharMsgPlayer>().titleTier, c.tier) << c.what;
    EXPECT_EQ(bo.Count(CHARMSG_PLAYER), c.others ? 1u : 0u) << c.what;
  }
}

TEST_F(SrvGame, TournamentsArriveAtEntryAndARoundIsAnsweredWithItsParties) {
  CSrvTestClient& ada = Enter(m_ada, 0);
  Probe(ada);
  std::vector<std::vector<u32>> tournaments;
  for (const SrvTestMsg& m : ada.Msgs())
    if (m.id == MISSIONMSG_TOURNAMENT) {
      const auto t = m.As<MissionMsgTournament>();
      tournaments.push_back({t.tournament, t.type, t.start, t.period, t.currentRound, t.roundCount});
    }
  ASSERT_EQ(tournaments.size(), 3u);
  EXPECT_EQ(tournaments[0][2], tournaments[1][2]) << "two start at the same time";
  EXPECT_EQ(tournaments[1][1], 1u) << "one of type 1";
  EXPECT_EQ(tournaments[2][3], 1u) << "one of period 1";
  struct Case {
    const char* what;
    u32 tournament, round;
    bool answered;
  };
  const Case cases[] = {
      {"round 2 of the running one", 1, 2, true},
      {"round 1", 1, 1, true},
      {"a round beyond the viewable ones", 1, 3, false},
      {"round 0", 1, 0, false},
      {"an unknown tournament", 9, 1, false},
  };
  for (const Case& c : cases) {
    ada.Take();
    ada.Send(GameMsgTwoWords{MISSIONMSG_SEND_TOURNAMENT_REQ, c.tournament, c.round});
    Probe(ada);
    ASSERT_EQ(ada.Count(MISSIONMSG_TOURNAMENT_ROUND), c.answered ? 1u : 0u) << c.what;
    if (!c.answered)
      continue;
    const auto r = ada.Last(MISSIONMSG_TOURNAMENT_ROUND)->As<MissionMsgTournamentRound>();
    EXPECT_EQ(r.tournament, c.tournament);
    EXPECT_EQ(r.round, c.round);
    std::vector<std::vector<u32>> parties;
    for (u32 i = 0; i < r.count && i < MISSIONMSG_ROUND_PARTIES; ++i)
      parties.push_back({r.party[i].opponent, r.party[i].status, r.party[i].state});
    EXPECT_EQ(parties, (std::vector<std::vector<u32>>{
                           {1, 1, 0}, {0, 1, 0}, {0xFFFFFFFF, 0, 0}, {4, 1, 5}, {3, 1, 5}}))
        << "a match, a lone party and a pair both out";
  }
}

TEST_F(SrvGame, AFeatListIsAnsweredWithItsEntriesAndTheirPlayersNames) {
  CSrvTestClient& ada = Enter(m_ada, 0);
  Probe(ada);
  struct Case {
    const char* what;
    u32 feat, category;
    bool answered;
  };
  const Case cases[] = {
      {"feat 1, category 0", 1, 0, true},
      {"feat 12, category 2", 12, 2, true},
      {"feat 0", 0, 0, false},
      {"feat 13", 13, 0, false},
      {"category 3", 1, 3, false},
  };
  for (const Case& c : cases) {
    ada.Take();
    ada.Send(GameMsgTwoWords{MISSIONMSG_SEND_FEATS_REQ, c.feat, c.category});
    Probe(ada);
    ASSERT_EQ(ada.Count(MISSIONMSG_FEAT_LIST), c.answered ? 1u : 0u) << c.what;
    if (!c.answered)
      continue;
    const auto list = ada.Last(MISSIONMSG_FEAT_LIST)->As<MissionMsgFeatList>();
    EXPECT_EQ(list.feat, c.feat);
    EXPECT_EQ(list.category, c.category);
    ASSERT_EQ(list.count, 5u);
    for (u32 i = 0; i < list.count; ++i) {
      EXPECT_EQ(list.item[i].rank, i) << c.what;
      EXPECT_EQ(list.item[i].detail, i < 3 ? 1u : 0u) << c.what;
    }
    std::vector<std::vector<u32>> names;
    for (const SrvTestMsg& m : ada.Msgs())
      if (m.id == MISSIONMSG_FEAT_NAMES) {
        const auto n = m.As<MissionMsgFeatNames>();
        names.push_back({n.feat, n.category, n.index, n.count});
      }
    EXPECT_EQ(names, (std::vector<std::vector<u32>>{{c.feat, c.category, 0, 8},
                                                     {c.feat, c.category, 1, 3},
                                                     {c.feat, c.category, 2, 2}}))
        << "one row of names for each entry with details, eight for the winners";
  }
}

// ---- skills ----

TEST_F(SrvGame, SkillsAreRefusedInAnOutpost) {
  CSrvTestClient& ada = Enter(m_ada, 0);
  ada.Take();
  ada.Send(CharMsgSkillUse{CHARMSG_SEND_SKILL_USE, Agent(ada), 0, 0, 0});
  Probe(ada);
  ASSERT_EQ(ada.Count(CHARMSG_NOTICE), 1u);
  EXPECT_EQ(ada.Last(CHARMSG_NOTICE)->As<CharMsgNotice>().text[0], char16_t(0x100 + 3420));
  EXPECT_EQ(ada.Count(CHARMSG_SKILL_ACTIVE), 0u);
}

TEST_F(SrvGame, ASkillActivatesRechargesAndHitsByTheServersTimers) {
  CSrvTestClient& ada = Enter(m_ada, 1);
  // The hostile arrives with its attack speed.
  ASSERT_EQ(ada.Count(CHARMSG_ATTACK_SPEED), 1u);
  const auto speed = ada.Last(CHARMSG_ATTACK_SPEED)->As<CharMsgAttackSpeed>();
  EXPECT_EQ(speed.agent, HOSTILE);
  EXPECT_EQ(speed.interval, SRV_GAME_HOSTILE_ATTACK_S);
  EXPECT_EQ(speed.modifier, 1.0f);
  ada.Take();
  const u32 agent = Agent(ada);
  ada.Send(CharMsgSkillUse{CHARMSG_SEND_SKILL_USE, agent, 0, HOSTILE, 0});
  Probe(ada);
  ASSERT_EQ(ada.Count(CHARMSG_SKILL_ACTIVE), 1u);
  auto active = ada.Last(CHARMSG_SKILL_ACTIVE)->As<CharMsgSkillActive>();
  EXPECT_EQ(active.hotKey, 0u);
  EXPECT_EQ(active.skill, 1u);
  EXPECT_EQ(active.ms, 1000u);
  auto cast = ada.Last(CHARMSG_AGENT_VALUE)->As<CharMsgAgentValue>();
  EXPECT_EQ(cast.type, 60u);
  EXPECT_EQ(cast.source, HOSTILE);
  ada.Take();

  Advance(999);
  EXPECT_EQ(ada.Count(CHARMSG_SKILL_RECHARGE), 0u) << "still activating";
  Advance(1);
  // The hostile it hurt strikes back: its attack, and its arrow's flight
  // and hit on the caster.
  const std::vector<u32> end = {CHARMSG_AGENT_VALUE,   CHARMSG_SKILL_ACTIVE, CHARMSG_SKILL_RECHARGE,
                                CHARMSG_AGENT_STAT,    CHARMSG_AGENT_VALUE,  CHARMSG_AGENT_STAT,
                                CHARMSG_AGENT_VALUE,   CHARMSG_PROJECTILE,   CHARMSG_PROJECTILE_HIT,
                                CHARMSG_EFFECT_ADD};
  ASSERT_EQ(ada.Ids(), end);
  const std::vector<SrvTestMsg>& m = ada.Msgs();
  EXPECT_EQ(m[0].As<CharMsgAgentValue>().type, 58u);
  EXPECT_EQ(m[1].As<CharMsgSkillActive>().hotKey, 255u);
  EXPECT_EQ(m[2].As<CharMsgSkillActive>().ms, 4000u);
  const auto energy = m[3].As<CharMsgAgentStat>();
  EXPECT_EQ(energy.agent, agent);
  EXPECT_EQ(energy.stat, 1u);
  EXPECT_NEAR(energy.fraction, (25.0f + 1.0f / 3.0f) / 30.0f, 1e-5)
      << "five spent, a third of a point back";
  EXPECT_EQ(m[4].As<CharMsgAgentValue>().type, 46u);
  EXPECT_EQ(m[4].As<CharMsgAgentValue>().agent, HOSTILE);
  const auto health = m[5].As<CharMsgAgentStat>();
  EXPECT_EQ(health.agent, HOSTILE);
  EXPECT_EQ(health.stat, 0u);
  EXPECT_NEAR(health.fraction, 24.0f / 50.0f, 1e-5) << "26 damage at attribute level 8";
  const auto attack = m[6].As<CharMsgAgentValue>();
  EXPECT_EQ(attack.type, 4u);
  EXPECT_EQ(attack.agent, HOSTILE);
  EXPECT_EQ(attack.source, agent);
  const auto arrow = m[7].As<CharMsgProjectile>();
  EXPECT_EQ(arrow.agent, HOSTILE);
  EXPECT_EQ(arrow.effect, SRV_GAME_ARROW_EFFECT);
  EXPECT_GT(arrow.seconds, 0.0f);
  EXPECT_LE(arrow.seconds, SRV_GAME_RANGE / SRV_GAME_ARROW_SPEED) << "from within the range";
  const auto hit = m[8].As<GameMsgThreeWords>();
  EXPECT_EQ(hit.value1, agent) << "the arrow hits the caster";
  EXPECT_EQ(hit.value2, arrow.key);
  const auto effect = m[9].As<CharMsgEffectAdd>();
  EXPECT_EQ(effect.agent, HOSTILE);
  EXPECT_EQ(effect.source, agent);
  EXPECT_EQ(effect.duration, 5.0f);
  ada.Take();

  // A second use within the recharge is refused with a notice.
  Advance(3999);
  ada.Send(CharMsgSkillUse{CHARMSG_SEND_SKILL_USE, agent, 0, HOSTILE, 0});
  Probe(ada);
  EXPECT_EQ(ada.Count(CHARMSG_SKILL_ACTIVE), 0u);
  ASSERT_EQ(ada.Count(CHARMSG_NOTICE), 1u);
  EXPECT_EQ(ada.Last(CHARMSG_NOTICE)->As<CharMsgNotice>().text[0], char16_t(0x100 + 3421));
  EXPECT_EQ(ada.Count(CHARMSG_EFFECT_REMOVE), 0u);
  Advance(1);
  ASSERT_EQ(ada.Count(CHARMSG_SKILLBAR_SLOT), 1u) << "recharged";
  EXPECT_EQ(ada.Last(CHARMSG_SKILLBAR_SLOT)->As<CharMsgSkillbarSlot>().rechargeMs, 0u);
  Advance(1000);
  ASSERT_EQ(ada.Count(CHARMSG_EFFECT_REMOVE), 1u) << "the effect ran five seconds";
  EXPECT_EQ(ada.Last(CHARMSG_EFFECT_REMOVE)->As<GameMsgTwoWords>().value2, effect.buff);

  // The second hit kills (24 - 26), the NPC comes back ten seconds later.
  ada.Take();
  ada.Send(CharMsgSkillUse{CHARMSG_SEND_SKILL_USE, agent, 0, HOSTILE, 0});
  Probe(ada);
  Advance(1000);
  ASSERT_NE(ada.Last(CHARMSG_AGENT_STATUS), nullptr);
  EXPECT_EQ(ada.Last(CHARMSG_AGENT_STATUS)->As<GameMsgTwoWords>().value2, CHARMSG_STATUS_DEAD);
  ada.Take();
  ada.Send(CharMsgSkillUse{CHARMSG_SEND_SKILL_USE, agent, 1, HOSTILE, 0});
  Probe(ada);
  EXPECT_EQ(ada.Count(CHARMSG_NOTICE), 1u) << "a dead target";
  Advance(SRV_GAME_RESPAWN_MS);
  ASSERT_NE(ada.Last(CHARMSG_AGENT_STATUS), nullptr);
  EXPECT_EQ(ada.Last(CHARMSG_AGENT_STATUS)->As<GameMsgTwoWords>().value2, 0u);
  EXPECT_EQ(ada.Last(CHARMSG_AGENT_STAT)->As<CharMsgAgentStat>().fraction, 1.0f);
}

TEST_F(SrvGame, ASkillWithAProjectileShootsItAsItExecutes) {
  CSrvTestClient& ada = Enter(m_ada, 1);
  ada.Take();
  const u32 agent = Agent(ada);
  struct Case {
    const char* what;
    u32 target;
    bool shot;
  };
  const Case cases[] = {
      {"at the hostile", HOSTILE, true},
      {"on itself", 0, false},
  };
  for (const Case& c : cases) {
    Advance(2000);  // skill 2 recharged
    ada.Take();
    ada.Send(CharMsgSkillUse{CHARMSG_SEND_SKILL_USE, agent, 1, c.target, 0});
    Probe(ada);
    std::vector<u32> order;
    for (const SrvTestMsg& m : ada.Msgs())
      if (m.id == CHARMSG_PROJECTILE || m.id == CHARMSG_PROJECTILE_HIT ||
          (m.id == CHARMSG_AGENT_VALUE && m.As<CharMsgAgentValue>().type == 58))
        order.push_back(m.id == CHARMSG_AGENT_VALUE ? 58u : m.id);
    if (!c.shot) {
      EXPECT_EQ(order, std::vector<u32>{58}) << c.what;
      continue;
    }
    // The caster's arrow, then the execution; the hostile's own arrow back
    // follows the hit.
    ASSERT_GE(order.size(), 3u) << c.what;
    EXPECT_EQ(std::vector<u32>(order.begin(), order.begin() + 3),
              (std::vector<u32>{CHARMSG_PROJECTILE, CHARMSG_PROJECTILE_HIT, 58}))
        << c.what;
    const SrvTestMsg* first = nullptr;
    for (const SrvTestMsg& m : ada.Msgs())
      if (m.id == CHARMSG_PROJECTILE) {
        first = &m;
        break;
      }
    ASSERT_NE(first, nullptr);
    const auto arrow = first->As<CharMsgProjectile>();
    EXPECT_EQ(arrow.agent, agent);
    EXPECT_EQ(arrow.effect, 3u);
  }
}

TEST_F(SrvGame, ACancelInterruptsTheActivationAndAnInstantSkillEndsAtOnce) {
  CSrvTestClient& ada = Enter(m_ada, 1);
  ada.Take();
  const u32 agent = Agent(ada);
  ada.Send(CharMsgSkillUse{CHARMSG_SEND_SKILL_USE, agent, 0, HOSTILE, 0});
  ada.Send(GameMsgTwoWords{CHARMSG_SEND_SKILL_CANCEL, agent, 0});
  Probe(ada);
  std::vector<u32> types;
  for (const SrvTestMsg& m : ada.Msgs())
    if (m.id == CHARMSG_AGENT_VALUE)
      types.push_back(m.As<CharMsgAgentValue>().type);
  EXPECT_EQ(types, (std::vector<u32>{60, 59}));
  EXPECT_EQ(ada.Last(CHARMSG_SKILL_ACTIVE)->As<CharMsgSkillActive>().hotKey, 255u);
  Advance(2000);
  EXPECT_EQ(ada.Count(CHARMSG_SKILL_RECHARGE), 0u) << "nothing was executed";
  ada.Take();
  // Skill 2 has no activation: type 48 and the end in the same turn.
  ada.Send(CharMsgSkillUse{CHARMSG_SEND_SKILL_USE, agent, 1, 0, 0});
  Probe(ada);
  types.clear();
  for (const SrvTestMsg& m : ada.Msgs())
    if (m.id == CHARMSG_AGENT_VALUE)
      types.push_back(m.As<CharMsgAgentValue>().type);
  EXPECT_EQ(types, (std::vector<u32>{48, 58, 46})) << "on itself when no target is given";
  EXPECT_EQ(ada.Last(CHARMSG_SKILL_RECHARGE)->As<CharMsgSkillActive>().ms, 2000u);
}

// A use asked for during a cast waits for it, its hot key pending (69
// with the flag), and starts as the cast ends; a cancel of the cast takes
// the waiting use with it; a key still recharging is refused at once.
TEST_F(SrvGame, AUseDuringACastWaitsPendingUntilTheCastEnds) {
  CSrvTestClient& ada = Enter(m_ada, 1);
  ada.Take();
  const u32 agent = Agent(ada);
  // Hot key 1's state rows: their pending flags.
  auto pendingRows = [&] {
    std::vector<u32> rows;
    for (const SrvTestMsg& m : ada.Msgs())
      if (m.id == CHARMSG_SKILLBAR_SLOT && m.As<CharMsgSkillbarSlot>().hotKey == 1)
        rows.push_back(m.As<CharMsgSkillbarSlot>().pending);
    return rows;
  };
  auto activeKeys = [&] {
    std::vector<u32> keys;
    for (const SrvTestMsg& m : ada.Msgs())
      if (m.id == CHARMSG_SKILL_ACTIVE)
        keys.push_back(m.As<CharMsgSkillActive>().hotKey);
    return keys;
  };
  using Rows = std::vector<u32>;

  // Skill 1 casts for a second; skill 2 on itself waits.
  ada.Send(CharMsgSkillUse{CHARMSG_SEND_SKILL_USE, agent, 0, HOSTILE, 0});
  ada.Send(CharMsgSkillUse{CHARMSG_SEND_SKILL_USE, agent, 1, 0, 0});
  Probe(ada);
  EXPECT_EQ(activeKeys(), std::vector<u32>{0});
  EXPECT_EQ(pendingRows(), (Rows{1}));
  EXPECT_EQ(ada.Count(CHARMSG_NOTICE), 0u);
  ada.Take();
  Advance(1000);
  // The cast's end, then the waiting key no longer pending and its use
  // (instant: the end and its recharge in the same turn).
  EXPECT_EQ(activeKeys(), (std::vector<u32>{255, 1, 255}));
  EXPECT_EQ(pendingRows(), (Rows{0}));
  std::vector<u32> recharged;
  for (const SrvTestMsg& m : ada.Msgs())
    if (m.id == CHARMSG_SKILL_RECHARGE)
      recharged.push_back(m.As<CharMsgSkillActive>().hotKey);
  EXPECT_EQ(recharged, (std::vector<u32>{0, 1}));

  // During the next cast (at 5 s, on herself: the hostile is spared)
  // skill 2 recharges from a use at 4 s: refused with a notice, nothing
  // waits.
  Advance(3000);
  ada.Send(CharMsgSkillUse{CHARMSG_SEND_SKILL_USE, agent, 1, 0, 0});
  Probe(ada);
  Advance(1000);
  ada.Take();
  ada.Send(CharMsgSkillUse{CHARMSG_SEND_SKILL_USE, agent, 0, agent, 0});
  ada.Send(CharMsgSkillUse{CHARMSG_SEND_SKILL_USE, agent, 1, 0, 0});
  Probe(ada);
  EXPECT_EQ(activeKeys(), std::vector<u32>{0});
  EXPECT_EQ(pendingRows(), Rows{});
  ASSERT_EQ(ada.Count(CHARMSG_NOTICE), 1u);
  EXPECT_EQ(ada.Last(CHARMSG_NOTICE)->As<CharMsgNotice>().text[0], char16_t(0x100 + 3421));

  // A cancel of the cast (at 10 s, skill 1 recharged) takes the waiting
  // use along: its key no longer pending, and it never starts.
  Advance(1000);
  Advance(4000);
  ada.Take();
  ada.Send(CharMsgSkillUse{CHARMSG_SEND_SKILL_USE, agent, 0, agent, 0});
  ada.Send(CharMsgSkillUse{CHARMSG_SEND_SKILL_USE, agent, 1, 0, 0});
  Probe(ada);
  EXPECT_EQ(pendingRows(), (Rows{1}));
  ada.Send(GameMsgTwoWords{CHARMSG_SEND_SKILL_CANCEL, agent, 0});
  Probe(ada);
  EXPECT_EQ(pendingRows(), (Rows{1, 0}));
  Advance(2000);
  EXPECT_EQ(activeKeys(), (std::vector<u32>{0, 255})) << "the waiting use never started";
  EXPECT_EQ(ada.Count(CHARMSG_SKILL_RECHARGE), 0u);
}

TEST_F(SrvGame, SkillTargetsOutOfRangeAndEnergyRunOutAreRefused) {
  CSrvTestClient& ada = Enter(m_ada, 1);
  const u32 agent = Agent(ada);
  // The hostile walks its patrol away: 8 s after the map began it leaves
  // for (5300, 5800); Ada walks out of range meanwhile.
  WalkTo(ada, 5000, 3800);
  ada.Take();
  ada.Send(CharMsgSkillUse{CHARMSG_SEND_SKILL_USE, agent, 0, HOSTILE, 0});
  Probe(ada);
  ASSERT_EQ(ada.Count(CHARMSG_NOTICE), 1u);
  EXPECT_EQ(ada.Last(CHARMSG_NOTICE)->As<CharMsgNotice>().text[0], char16_t(0x100 + 3423));
  // Skill 1 on herself costs 5 of 30; a use every 5 s (activation and
  // recharge) gives 1.67 back: the ninth use finds too little left.
  u32 uses = 0;
  for (int i = 0; i < 20; ++i) {
    ada.Take();
    ada.Send(CharMsgSkillUse{CHARMSG_SEND_SKILL_USE, agent, 0, agent, 0});
    Probe(ada);
    if (ada.Count(CHARMSG_NOTICE)) {
      EXPECT_EQ(ada.Last(CHARMSG_NOTICE)->As<CharMsgNotice>().text[0], char16_t(0x100 + 3422));
      break;
    }
    ++uses;
    Advance(1000);
    s_clock += 4000;
  }
  EXPECT_EQ(uses, 8u);
}

// Only hostiles are hurt; a killing blow leaves no effect behind, ends the
// ones on the target, stops it where it fell, reports it dead once (the
// status row's dead bit) and ends the quest to defeat it for every player
// on the map who holds it, not only for the one who struck.
TEST_F(SrvGame, AHostileDiesOfItsWoundsAndEveryHolderOfTheQuestIsDone) {
  CSrvTestClient& ada = Enter(m_ada, 5);
  CSrvTestClient& bo = Enter(m_bo, 5);
  const u32 a = Agent(ada), b = Agent(bo);
  for (CSrvTestClient* c : {&ada, &bo}) {
    TakeQuest5(*c);
    ASSERT_NE(c->Last(CHARMSG_QUEST), nullptr);
  }
  ada.Take();
  bo.Take();
  auto use = [&](CSrvTestClient& c, u32 user, u32 key, u32 target) {
    c.Send(CharMsgSkillUse{CHARMSG_SEND_SKILL_USE, user, key, target, 0});
    Probe(c);
  };

  // A peaceful NPC is no target; another player takes the effect alone.
  use(ada, a, 0, PLAIN_5);
  ASSERT_EQ(ada.Count(CHARMSG_NOTICE), 1u);
  EXPECT_EQ(ada.Last(CHARMSG_NOTICE)->As<CharMsgNotice>().text[0], char16_t(0x100 + 3424));
  EXPECT_EQ(ada.Count(CHARMSG_SKILL_ACTIVE), 0u);
  use(ada, a, 1, b);
  ASSERT_EQ(bo.Count(CHARMSG_EFFECT_ADD), 1u);
  EXPECT_EQ(bo.Last(CHARMSG_EFFECT_ADD)->As<CharMsgEffectAdd>().agent, b);
  EXPECT_TRUE(HealthOf(bo, b).empty()) << "no player hurts another";
  ada.Take();
  bo.Take();

  // Ada's skill 1 on the hostile walking its patrol: 26 of 30, with its
  // effect.
  Advance(SRV_GAME_PATROL_MS);
  ASSERT_EQ(ada.Count(AGENT_MOVE_TO), 1u);
  use(ada, a, 0, HOSTILE_5);
  Advance(1000);
  EXPECT_EQ(HealthOf(bo, HOSTILE_5), (std::vector<float>{4.0f / 30.0f}));
  ASSERT_EQ(bo.Count(CHARMSG_EFFECT_ADD), 1u);
  const u32 buff = bo.Last(CHARMSG_EFFECT_ADD)->As<CharMsgEffectAdd>().buff;
  // Someone arriving now sees the wound.
  Character cy = AddCharacter(u"cy@example.org", u"Cy Three", 1);
  CSrvTestClient& c3 = Enter(cy, 5);
  EXPECT_EQ(HealthOf(c3, HOSTILE_5), (std::vector<float>{4.0f / 30.0f}));
  ada.Take();
  bo.Take();

  // Bo strikes the last 4 two seconds into the walk: health 0, no new
  // effect, the old one ends, it stops at 576 units north, dead.
  use(bo, b, 0, HOSTILE_5);
  Advance(1000);
  Probe(ada);
  EXPECT_EQ(HealthOf(ada, HOSTILE_5), (std::vector<float>{0.0f}));
  std::vector<u32> order;
  for (const SrvTestMsg& m : ada.Msgs())
    if (m.id == CHARMSG_EFFECT_ADD || m.id == CHARMSG_EFFECT_REMOVE || m.id == AGENT_PLACE ||
        m.id == CHARMSG_AGENT_STATUS || m.id == CHARMSG_COMPLETION ||
        m.id == CHARMSG_QUEST_REMOVE)
      order.push_back(m.id);
  EXPECT_EQ(order, (std::vector<u32>{CHARMSG_EFFECT_REMOVE, AGENT_PLACE, CHARMSG_AGENT_STATUS,
                                     CHARMSG_COMPLETION, CHARMSG_QUEST_REMOVE}));
  const auto fell = ada.Last(AGENT_PLACE)->As<AgentMsgPlace>();
  EXPECT_EQ(fell.agent, HOSTILE_5);
  EXPECT_EQ(fell.point.x, 5300.0f);
  EXPECT_NEAR(fell.point.y, 5000.0f + 2 * 288.0f, 0.01f);
  EXPECT_EQ(ada.Last(CHARMSG_EFFECT_REMOVE)->As<GameMsgTwoWords>().value2, buff);
  const auto dead = ada.Last(CHARMSG_AGENT_STATUS)->As<GameMsgTwoWords>();
  EXPECT_EQ(dead.value1, HOSTILE_5);
  EXPECT_EQ(dead.value2, CHARMSG_STATUS_DEAD);
  ASSERT_EQ(bo.Count(CHARMSG_QUEST_REMOVE), 1u) << "the striker's quest is done as well";
  EXPECT_EQ(ada.Last(CHARMSG_COMPLETION)->As<CharMsgCompletion>().count, 0u)
      << "a quest without a reward names none";
  EXPECT_EQ(c3.Count(CHARMSG_QUEST_REMOVE), 0u) << "one who never took it has none to end";
  EXPECT_EQ(bo.Count(CHARMSG_AGENT_STATUS), 1u);
  // The dead are no target, and the effect's own end finds nothing to end.
  ada.Take();
  s_clock += 4000;
  use(ada, a, 0, HOSTILE_5);
  EXPECT_EQ(ada.Count(CHARMSG_SKILL_ACTIVE), 0u);
  ASSERT_EQ(ada.Count(CHARMSG_NOTICE), 1u);
  EXPECT_EQ(ada.Last(CHARMSG_NOTICE)->As<CharMsgNotice>().text[0], char16_t(0x100 + 3424));
  Advance(5000);
  EXPECT_EQ(ada.Count(CHARMSG_EFFECT_REMOVE), 0u);
}

// An attack (send 36) is checked like a skill's target: only on a game
// map, only a living hostile, only in range. Then the character strikes
// at once and again every SRV_GAME_ATTACK_MS, each blow shown to the map
// (the attack, the hit, the hostile's health) and answered by the
// hostile's arrow, until the hostile dies; a walk ends it.
TEST_F(SrvGame, AnAttackIsCheckedThenStrikesUntilTheHostileDiesOrTheAttackerWalks) {
  auto notice = [](const CSrvTestClient& c) {
    return c.Count(CHARMSG_NOTICE) ? c.Last(CHARMSG_NOTICE)->As<CharMsgNotice>().text[0] - 0x100
                                   : 0;
  };
  auto attack = [&](CSrvTestClient& c, u32 target) {
    c.Take();
    c.Send(GameMsgTwoWords{CHARMSG_SEND_ACT_ATTACK, target, 0});
    Probe(c);
  };
  auto values = [](const CSrvTestClient& c, u32 type) {
    std::vector<std::pair<u32, u32>> seen;
    for (const SrvTestMsg& m : c.Msgs())
      if (m.id == CHARMSG_AGENT_VALUE && m.As<CharMsgAgentValue>().type == type)
        seen.emplace_back(m.As<CharMsgAgentValue>().agent, m.As<CharMsgAgentValue>().source);
    return seen;
  };

  // In an outpost nobody fights.
  CSrvTestClient& cy = Enter(AddCharacter(u"cy@example.org", u"Cy Three", 1), 0);
  attack(cy, VENDOR);
  EXPECT_EQ(notice(cy), 3420);

  CSrvTestClient& ada = Enter(m_ada, 5);
  CSrvTestClient& bo = Enter(m_bo, 5);
  const u32 a = Agent(ada), b = Agent(bo);
  // No such agent: ignored; a peaceful NPC: no target.
  attack(ada, 99);
  EXPECT_EQ(ada.Count(CHARMSG_NOTICE), 0u);
  EXPECT_FALSE(ada.Closed());
  attack(ada, PLAIN_5);
  EXPECT_EQ(notice(ada), 3424);
  EXPECT_TRUE(values(ada, 4).empty());

  // Bo strikes at once: 15 of 30, seen by Ada, and the hostile shoots back.
  bo.Take();
  attack(bo, HOSTILE_5);
  Probe(ada);
  EXPECT_EQ(HealthOf(ada, HOSTILE_5), (std::vector<float>{0.5f}));
  EXPECT_EQ(values(ada, 4), (std::vector<std::pair<u32, u32>>{{b, HOSTILE_5}, {HOSTILE_5, b}}));
  EXPECT_EQ(values(ada, 46), (std::vector<std::pair<u32, u32>>{{HOSTILE_5, b}}));
  EXPECT_EQ(bo.Count(CHARMSG_PROJECTILE), 1u);
  // The same attack again adds no blow; a walk ends it before the next.
  attack(bo, HOSTILE_5);
  EXPECT_TRUE(HealthOf(bo, HOSTILE_5).empty());
  bo.Send(CharMsgMoveDir{CHARMSG_SEND_MOVE_DIR, {0, 1}, 100, 1});
  Probe(bo);
  ada.Take();
  Advance(SRV_GAME_ATTACK_MS);
  EXPECT_TRUE(HealthOf(ada, HOSTILE_5).empty());

  // Ada's attack: the first blow leaves 0; the hostile dies, no more blows
  // follow and the dead are no target.
  attack(ada, HOSTILE_5);
  EXPECT_EQ(HealthOf(ada, HOSTILE_5), (std::vector<float>{0.0f}));
  ASSERT_NE(ada.Last(CHARMSG_AGENT_STATUS), nullptr);
  EXPECT_EQ(ada.Last(CHARMSG_AGENT_STATUS)->As<GameMsgTwoWords>().value2, CHARMSG_STATUS_DEAD);
  EXPECT_EQ(ada.Count(CHARMSG_PROJECTILE), 0u) << "the dead shoot no arrow";
  ada.Take();
  Advance(2 * SRV_GAME_ATTACK_MS);
  EXPECT_TRUE(HealthOf(ada, HOSTILE_5).empty());
  attack(ada, HOSTILE_5);
  EXPECT_EQ(notice(ada), 3424);
  (void)a;
}

// An attack ends when the attacker walks out of range (tracked, not by
// keys), and one from out of range is refused.
TEST_F(SrvGame, AnAttackEndsOutOfRangeAndOutOfRangeIsRefused) {
  CSrvTestClient& ada = Enter(m_ada, 1);
  auto blows = [](const CSrvTestClient& c) {
    u32 n = 0;
    for (const SrvTestMsg& m : c.Msgs())
      n += m.id == CHARMSG_AGENT_STAT && m.As<CharMsgAgentStat>().agent == HOSTILE;
    return n;
  };
  // Beside the hostile (300 units, health 50): the first blow at once,
  // then those that fall while Ada is still within 1000 units.
  ada.Take();
  ada.Send(GameMsgTwoWords{CHARMSG_SEND_ACT_ATTACK, HOSTILE, 0});
  Probe(ada);
  EXPECT_EQ(blows(ada), 1u);
  WalkTo(ada, 5000, 3500);
  const u32 struck = blows(ada);
  EXPECT_GE(struck, 2u);
  EXPECT_LE(struck, 3u);
  EXPECT_EQ(ada.Count(CHARMSG_AGENT_STATUS), 0u);
  ada.Take();
  for (int i = 0; i < 4; ++i)
    Advance(SRV_GAME_ATTACK_MS);
  EXPECT_EQ(blows(ada), 0u);
  ada.Send(GameMsgTwoWords{CHARMSG_SEND_ACT_ATTACK, HOSTILE, 0});
  Probe(ada);
  ASSERT_EQ(ada.Count(CHARMSG_NOTICE), 1u);
  EXPECT_EQ(ada.Last(CHARMSG_NOTICE)->As<CharMsgNotice>().text[0], char16_t(0x100 + 3423));
  EXPECT_EQ(blows(ada), 0u);
}

TEST_F(SrvGame, TheHostilePatrolsEveryEightSeconds) {
  CSrvTestClient& ada = Enter(m_ada, 1);
  ada.Take();
  Advance(SRV_GAME_PATROL_MS);
  ASSERT_EQ(ada.Count(AGENT_MOVE_TO), 1u);
  auto move = ada.Last(AGENT_MOVE_TO)->As<AgentMsgMoveTo>();
  EXPECT_EQ(move.agent, HOSTILE);
  EXPECT_EQ(move.goal.y, 5000.0f);
  Advance(SRV_GAME_PATROL_MS);
  ASSERT_EQ(ada.Count(AGENT_MOVE_TO), 2u);
  move = ada.Last(AGENT_MOVE_TO)->As<AgentMsgMoveTo>();
  EXPECT_EQ(move.goal.y, 5800.0f);
  // A newcomer sees the walk under way.
  CSrvTestClient& bo = Enter(m_bo, 1);
  ASSERT_EQ(bo.Count(AGENT_MOVE_TO), 1u);
  EXPECT_EQ(bo.Last(AGENT_MOVE_TO)->As<AgentMsgMoveTo>().startTime, move.startTime);
}

// With NpcsStill the hostile keeps the place the scene gives it.
TEST_F(SrvGame, StillNpcsWalkNoPatrol) {
  m_loop->Game().SetNpcsStill(true);
  CSrvTestClient& ada = Enter(m_ada, 1);
  ada.Take();
  Advance(SRV_GAME_PATROL_MS);
  Advance(SRV_GAME_PATROL_MS);
  Probe(ada);
  EXPECT_EQ(ada.Count(AGENT_MOVE_TO), 0u);
}

// A seed repeats the ids the service hands out from one start to the next;
// without one they are fresh on every draw.
TEST(SrvGameSeed, ASeedRepeatsTheDrawsAndNoSeedDrawsFresh) {
  const CSrvGame::Clock clock = [] { return std::uint64_t(0); };
  auto draws = [&](std::uint64_t seed) {
    CSrvGame game(nullptr, nullptr, clock);
    game.SetSeed(seed);
    std::vector<std::vector<u8>> out(3, std::vector<u8>(16));
    for (auto& id : out)
      game.Draw(id.data(), id.size());
    return out;
  };
  const auto first = draws(54);
  EXPECT_EQ(draws(54), first);
  EXPECT_NE(first[0], first[1]);
  EXPECT_NE(first[1], first[2]);
  EXPECT_NE(draws(55)[0], first[0]);
  const auto fresh = draws(0);
  EXPECT_NE(fresh[0], fresh[1]);
  EXPECT_NE(draws(0)[0], fresh[0]);
  // An odd length is filled to its last byte.
  CSrvGame game(nullptr, nullptr, clock);
  game.SetSeed(54);
  std::vector<u8> odd(11, 0);
  game.Draw(odd.data(), odd.size());
  EXPECT_EQ(odd, std::vector<u8>(first[0].begin(), first[0].begin() + 11));
}

// tx 19 sets the behaviour mode of the sender's own pet, and of nothing else.
TEST_F(SrvGame, BehaviourModesAreSetForTheSendersOwnPetOnly) {
  CSrvTestClient& ada = Enter(m_ada, 0);
  CSrvTestClient& bo = Enter(m_bo, 0);
  const auto pet = ada.Last(CHARMSG_PET)->As<CharMsgPet>();
  EXPECT_EQ(pet.agent, FIRST_PET_0);
  EXPECT_EQ(pet.owner, Agent(ada));
  EXPECT_EQ(pet.mode, 0u);
  const u32 bosPet = bo.Last(CHARMSG_PET)->As<CharMsgPet>().agent;
  ada.Take();
  for (const GameMsgTwoWords& m : {GameMsgTwoWords{CHARMSG_SEND_PET_MODE, bosPet, 1},
                                   GameMsgTwoWords{CHARMSG_SEND_PET_MODE, Agent(ada), 1},
                                   GameMsgTwoWords{CHARMSG_SEND_PET_MODE, FIRST_PET_0, 3},
                                   GameMsgTwoWords{CHARMSG_SEND_PET_MODE, FIRST_PET_0, 2}})
    ada.Send(m);
  Probe(ada);
  ASSERT_EQ(ada.Count(CHARMSG_PET), 1u);
  EXPECT_EQ(ada.Last(CHARMSG_PET)->As<CharMsgPet>().agent, FIRST_PET_0);
  EXPECT_EQ(ada.Last(CHARMSG_PET)->As<CharMsgPet>().mode, 2u);
  // The pet goes with its owner.
  bo.Take();
  ada.Send(GameMsgEmpty{GCGAME_SEND_GOODBYE});
  ASSERT_TRUE(Until([&] { return ada.Closed(); }));
  Probe(bo);
  std::vector<u32> removed;
  for (const SrvTestMsg& m : bo.Msgs())
    if (m.id == AGENT_REMOVE)
      removed.push_back(m.As<AgentMsgRemove>().agent);
  EXPECT_EQ(removed, (std::vector<u32>{FIRST_PLAYER_0, FIRST_PET_0}));
}

// ---- NPCs, vendor, gadgets ----

TEST_F(SrvGame, TheQuestGiversDialogueGivesTheQuestAndReachingTheGoalEndsIt) {
  CSrvTestClient& ada = Enter(m_ada, 0);
  Probe(ada);
  ada.Take();
  // Before the quest is done the party is not offered to go on.
  ada.Send(GameMsgEmpty{PARTYMSG_SEND_REDIRECT});
  Probe(ada);
  ASSERT_NE(ada.Last(PARTYMSG_TRAVEL_RESULT), nullptr);
  EXPECT_EQ(ada.Last(PARTYMSG_TRAVEL_RESULT)->As<GameMsgWord>().value, SRV_PARTY_REFUSED);
  ada.Take();
  Talk(ada, QUEST_GIVER);
  // The pieces, "show", then the buttons the open window takes: accept, the
  // guide with its web page, decline in the bottom row.
  std::vector<std::vector<u32>> dialog;  // op, type, value, extra
  for (const SrvTestMsg& m : ada.Msgs())
    if (m.id == CHARMSG_DIALOG) {
      const auto d = m.As<CharMsgDialog>();
      dialog.push_back({d.op, d.buttonType, d.value, d.extra});
    }
  EXPECT_EQ(dialog, (std::vector<std::vector<u32>>{{0, 0, 0, 0},
                                                  {0, 0, 0, 0},
                                                  {2, 0, 0, 0},
                                                  {1, 1, 1, 0},
                                                  {1, 28, 3, 5},
                                                  {1, 12, 2, 0}}));
  ASSERT_NE(ada.Last(CHARMSG_SPEECH), nullptr);
  EXPECT_EQ(ada.Last(CHARMSG_SPEECH)->As<CharMsgSpeech>().kind, 11u);
  ada.Take();
  ada.Send(GameMsgWord{CHARMSG_SEND_DIALOG_SELECT, 1});
  Probe(ada);
  EXPECT_EQ(ada.Ids(), (std::vector<u32>{CHARMSG_QUEST, CHARMSG_QUEST_DESC, CHARMSG_QUEST_ACTIVE,
                                         CHARMSG_MARKER, CHARMSG_QUEST_OBJECTIVE,
                                         COMMMSG_FORWARD}));
  const auto quest = ada.Msgs()[0].As<CharMsgQuest>();
  EXPECT_EQ(quest.quest, 9u);
  EXPECT_EQ(quest.marker.x, 8000.0f);
  EXPECT_EQ(ada.Msgs()[2].As<GameMsgWord>().value, 9u);
  // A second selection without a dialogue does nothing.
  ada.Take();
  ada.Send(GameMsgWord{CHARMSG_SEND_DIALOG_SELECT, 1});
  Probe(ada);
  EXPECT_EQ(ada.Count(CHARMSG_QUEST), 0u);
  // Reaching the goal: done, completion, removed, the mission's bit.
  WalkTo(ada, 8000, 8000);
  ASSERT_EQ(ada.Count(CHARMSG_COMPLETION), 1u);
  // Its reward as one simple row.
  const auto done = ada.Last(CHARMSG_COMPLETION)->As<CharMsgCompletion>();
  EXPECT_EQ(done.kind, 1u);
  ASSERT_EQ(done.count, 1u);
  EXPECT_EQ(done.row[0].kind, 4u);
  EXPECT_EQ(done.row[0].v1, 100u);
  EXPECT_EQ(done.row[0].v2, 0u);
  EXPECT_EQ(done.row[0].v3, 5u);
  ASSERT_NE(ada.Last(CHARMSG_QUEST_REMOVE), nullptr);
  EXPECT_EQ(ada.Last(CHARMSG_QUEST_REMOVE)->As<GameMsgWord>().value, 9u);
  EXPECT_EQ(ada.Last(CHARMSG_QUEST_OBJECTIVE)->As<CharMsgQuestObjective>().flags, 1u);
  const auto bits = ada.Last(CHARMSG_BITS)->As<CharMsgBits>();
  EXPECT_EQ(bits.set, 0u);
  EXPECT_EQ(bits.words[0], 1u) << "mission 0's progress bit 0";
  // Done on a map with a way on: the party may go on, and its leader sends
  // it to the portal's mission, once.
  EXPECT_EQ(ada.Count(PARTYMSG_REDIRECT), 1u);
  ada.Take();
  ada.Send(GameMsgEmpty{PARTYMSG_SEND_REDIRECT});
  Probe(ada);
  ASSERT_EQ(ada.Count(MISSIONMSG_TRAVEL), 1u);
  EXPECT_EQ(ada.Last(MISSIONMSG_TRAVEL)->As<MissionMsgTravel>().mission, 1u);
  ada.Send(GameMsgEmpty{PARTYMSG_SEND_REDIRECT});
  Probe(ada);
  EXPECT_EQ(ada.Count(MISSIONMSG_TRAVEL), 1u);
  EXPECT_EQ(ada.Count(PARTYMSG_TRAVEL_RESULT), 1u) << "no second offer";
}

// The quest log's requests: each answered by a quest row; the log kept
// across maps and sent at spawn with the active quest; abandoning removes
// the quest from the log for good. Requests for quests not held are
// ignored.
TEST_F(SrvGame, QuestRequestsAreAnsweredAndTheLogFollowsTheCharacterAcrossMaps) {
  CSrvTestClient& ada = Enter(m_ada, 0);
  Talk(ada, QUEST_GIVER);
  ada.Send(GameMsgWord{CHARMSG_SEND_DIALOG_SELECT, 1});
  Probe(ada);
  ASSERT_EQ(ada.Count(CHARMSG_QUEST), 1u);
  struct Case {
    const char* what;
    std::vector<u8> request;
    u32 answer;  // the row id, 0 none
    u32 value;   // its first word
  };
  const auto bytes = [](const auto& m) {
    const u8* b = reinterpret_cast<const u8*>(&m);
    return std::vector<u8>(b, b + sizeof m);
  };
  const Case cases[] = {
      {"clear", bytes(GameMsgEmpty{CHARMSG_SEND_QUEST_CLEAR_ACTIVE}), CHARMSG_QUEST_ACTIVE,
       0xFFFFFFFFu},
      {"set", bytes(GameMsgTwoWords{CHARMSG_SEND_QUEST_SET_ACTIVE, 9, 1}), CHARMSG_QUEST_ACTIVE, 9},
      {"set unknown", bytes(GameMsgTwoWords{CHARMSG_SEND_QUEST_SET_ACTIVE, 5, 0}), 0, 0},
      {"description", bytes(GameMsgWord{CHARMSG_SEND_QUEST_DESC_REQ, 9}), CHARMSG_QUEST_DESC, 9},
      {"description unknown", bytes(GameMsgWord{CHARMSG_SEND_QUEST_DESC_REQ, 5}), 0, 0},
      {"abandon unknown", bytes(GameMsgWord{CHARMSG_SEND_QUEST_ABANDON, 5}), 0, 0},
  };
  for (const Case& c : cases) {
    ada.Take();
    ada.SendBytes(c.request.data(), u32(c.request.size()));
    Probe(ada);
    for (u32 id : {u32(CHARMSG_QUEST_ACTIVE), u32(CHARMSG_QUEST_DESC), u32(CHARMSG_QUEST_REMOVE)})
      EXPECT_EQ(ada.Count(id), id == c.answer ? 1u : 0u) << c.what << " " << id;
    if (c.answer)
      if (const SrvTestMsg* m = ada.Last(c.answer)) {
        EXPECT_EQ(m->As<GameMsgTwoWords>().value1, c.value) << c.what;
      }
  }
  // The next map: the quest, its description and the active quest at spawn.
  CSrvTestClient& again = Enter(m_ada, 1);
  ASSERT_NE(again.Last(CHARMSG_QUEST), nullptr);
  EXPECT_EQ(again.Last(CHARMSG_QUEST)->As<CharMsgQuest>().quest, 9u);
  EXPECT_EQ(again.Count(CHARMSG_QUEST_DESC), 1u);
  ASSERT_NE(again.Last(CHARMSG_QUEST_ACTIVE), nullptr);
  EXPECT_EQ(again.Last(CHARMSG_QUEST_ACTIVE)->As<GameMsgWord>().value, 9u);
  again.Take();
  again.Send(GameMsgWord{CHARMSG_SEND_QUEST_ABANDON, 9});
  Probe(again);
  ASSERT_NE(again.Last(CHARMSG_QUEST_REMOVE), nullptr);
  EXPECT_EQ(again.Last(CHARMSG_QUEST_REMOVE)->As<GameMsgWord>().value, 9u);
  // Gone for good; the giver offers it again.
  CSrvTestClient& third = Enter(m_ada, 0);
  EXPECT_EQ(third.Count(CHARMSG_QUEST), 0u);
  third.Take();
  Talk(third, QUEST_GIVER);
  EXPECT_GT(third.Count(CHARMSG_DIALOG), 0u);
}

// A scene's match: at spawn both teams' rows, the score box with its
// countdown and the summary line; then every 2 s one sample of each score
// type for each team, to everyone on the map.
TEST_F(SrvGame, AMatchSendsItsTeamsBoxSummaryAndASampleEveryTwoSeconds) {
  CSrvTestClient& ada = Enter(m_ada, 5);
  EXPECT_EQ(ada.Count(MISSIONMSG_TEAM), 2u);
  ASSERT_NE(ada.Last(MISSIONMSG_TEAM), nullptr);
  EXPECT_EQ(ada.Last(MISSIONMSG_TEAM)->As<MissionMsgTeam>().colour, 2u);
  ASSERT_NE(ada.Last(CHARMSG_SCORE_BOX), nullptr);
  const auto box = ada.Last(CHARMSG_SCORE_BOX)->As<CharMsgScoreBox>();
  EXPECT_EQ(box.box, 0u);
  EXPECT_EQ(box.count, 8u);
  EXPECT_EQ(box.word[0], 2u) << "with its countdown";
  ASSERT_NE(ada.Last(MISSIONMSG_SCORE_TIMER), nullptr);
  EXPECT_EQ(ada.Last(MISSIONMSG_SCORE_TIMER)->As<MissionMsgScoreTimer>().countsDown, 1u);
  ASSERT_NE(ada.Last(CHARMSG_SCORE_SUMMARY), nullptr);
  const auto summary = ada.Last(CHARMSG_SCORE_SUMMARY)->As<CharMsgScoreSummary>();
  EXPECT_EQ(summary.colourA, 1u);
  EXPECT_EQ(summary.colourB, 2u);
  EXPECT_EQ(ada.Count(CHARMSG_SCORE_SAMPLE), 0u) << "none before 2 s";
  CSrvTestClient& bo = Enter(m_bo, 5);
  for (u32 round = 1; round <= 2; ++round) {
    ada.Take();
    bo.Take();
    s_clock += 2000;
    Probe(ada);
    Probe(bo);
    for (CSrvTestClient* c : {&ada, &bo}) {
      std::vector<std::vector<u32>> samples;
      for (const SrvTestMsg& m : c->Msgs())
        if (m.id == CHARMSG_SCORE_SAMPLE) {
          const auto sample = m.As<CharMsgScoreSample>();
          samples.push_back({sample.team, sample.type});
        }
      EXPECT_EQ(samples, (std::vector<std::vector<u32>>{{1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}}))
          << "round " << round;
    }
  }
}

// ---- the map: markers, exploration, a quest on another map ----

TEST_F(SrvGame, TheScenesMarkersArriveAfterControlWithFlagsTeamsAndTexts) {
  CSrvTestClient& ada = Enter(m_ada, 7);
  Probe(ada);
  struct Case {
    u32 marker;
    float x, y;
    u32 flags, team, image;
    char16_t tip;  // the coded text's first unit, 0 for none
  };
  const Case cases[] = {
      {2, 5200, 5400, 0, 0, 265536, char16_t(0x100 + 3419)},
      {3, 9000, 9000, SRV_SCENE_MARKER_SHOWN, 3, 8957, 0},
  };
  std::vector<CharMsgMarker> markers;
  bool controlled = false;
  for (const SrvTestMsg& m : ada.Msgs()) {
    controlled |= m.id == CHARMSG_CONTROLLED;
    if (m.id == CHARMSG_MARKER) {
      EXPECT_TRUE(controlled) << "markers follow the controlled agent";
      markers.push_back(m.As<CharMsgMarker>());
    }
  }
  ASSERT_EQ(markers.size(), std::size(cases));
  for (std::size_t i = 0; i < markers.size(); ++i) {
    SCOPED_TRACE(cases[i].marker);
    EXPECT_EQ(markers[i].op, 1u);
    EXPECT_EQ(markers[i].marker, cases[i].marker);
    EXPECT_EQ(markers[i].pos[0], cases[i].x);
    EXPECT_EQ(markers[i].pos[1], cases[i].y);
    EXPECT_EQ(markers[i].flags, cases[i].flags);
    EXPECT_EQ(markers[i].teamColour, cases[i].team);
    EXPECT_EQ(markers[i].imageFile, cases[i].image);
    EXPECT_EQ(markers[i].tooltip[0], cases[i].tip);
  }
  // A map without markers sends none.
  CSrvTestClient& bo = Enter(m_bo, 0);
  EXPECT_EQ(bo.Count(CHARMSG_MARKER), 0u);
  EXPECT_EQ(bo.Count(CHARMSG_EXPLORE), 0u) << "a scene without its map explores nothing";
}

// World 1 is 32 x 32 blocks of 32 map pixels, one word a row; mission 7's
// map lies on map pixels (100, 200)-(228, 328), so the spawn (5000, 5000)
// is map pixel (152.1, 275.9), in block 4 of row 8. Block 5 begins 5760
// units east, row 7 6912 units north.
TEST_F(SrvGame, ExplorationGrowsAsThePlayerWalksAndIsKeptForTheCharacter) {
  std::vector<u32> grid;  // the client's copy, row by row
  u32 messages = 0;
  auto apply = [&](const CSrvTestClient& c) {
    messages = 0;
    for (const SrvTestMsg& m : c.Msgs()) {
      if (m.id != CHARMSG_EXPLORE)
        continue;
      const auto e = m.As<CharMsgExplore>();
      EXPECT_EQ(e.across, 32u);
      EXPECT_EQ(e.across % 32, 0u);
      EXPECT_EQ(e.down, 32u);
      ASSERT_LE(e.firstWord + e.count, 32u);
      if (grid.size() != 32)
        grid.assign(32, 0);
      std::copy(e.words, e.words + e.count, grid.begin() + e.firstWord);
      ++messages;
    }
  };
  CSrvTestClient& ada = Enter(m_ada, 7);
  Probe(ada);
  apply(ada);
  EXPECT_EQ(messages, 1u) << "the whole grid on entry";
  std::vector<u32> want(32, 0);
  want[8] = 0x10;
  EXPECT_EQ(grid, want);
  struct Case {
    const char* what;
    float x, y;
    std::vector<std::pair<u32, u32>> rows;  // row, its word after the walk
    bool message;
  };
  const Case cases[] = {
      {"a step within the explored block", 5500, 5000, {{7, 0}, {8, 0x10}}, false},
      {"east into block 5", 8000, 5000, {{7, 0}, {8, 0x30}}, true},
      {"north into row 7", 8000, 8000, {{7, 0x20}, {8, 0x30}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ada.Take();
    WalkTo(ada, c.x, c.y);
    apply(ada);
    EXPECT_EQ(messages, c.message ? 1u : 0u);
    for (const auto& [row, word] : c.rows)
      EXPECT_EQ(grid[row], word) << "row " << row;
    // Only the row that changed travels.
    for (const SrvTestMsg& m : ada.Msgs())
      if (m.id == CHARMSG_EXPLORE) {
        EXPECT_EQ(m.As<CharMsgExplore>().count, 1u);
      }
  }
  // The character keeps what it explored on its next entry.
  ada.Send(GameMsgEmpty{GCGAME_SEND_GOODBYE});
  ASSERT_TRUE(Until([&] { return ada.Closed(); }));
  grid.clear();
  CSrvTestClient& again = Enter(m_ada, 7);
  Probe(again);
  apply(again);
  EXPECT_EQ(grid[7], 0x20u);
  EXPECT_EQ(grid[8], 0x30u);
}

TEST_F(SrvGame, AQuestsGoalOnAnotherMapOfTheWorldIsItsMarkerMission) {
  CSrvTestClient& ada = Enter(m_ada, 7);
  Talk(ada, 1);
  ada.Take();
  ada.Send(GameMsgWord{CHARMSG_SEND_DIALOG_SELECT, 1});
  Probe(ada);
  ASSERT_NE(ada.Last(CHARMSG_QUEST), nullptr);
  const auto quest = ada.Last(CHARMSG_QUEST)->As<CharMsgQuest>();
  EXPECT_EQ(quest.quest, 4u);
  EXPECT_EQ(quest.markerMission, 8u);
  EXPECT_EQ(quest.marker.x, 6000.0f);
  EXPECT_EQ(ada.Count(CHARMSG_MARKER), 0u) << "no marker for a goal on another map";
  // Its goal point on this map is no goal.
  WalkTo(ada, 6000, 6000);
  EXPECT_EQ(ada.Count(CHARMSG_COMPLETION), 0u);
  // A quest that points to another world's map refuses its scene.
  CSrvTestClient& bo = Connect(Hello(m_bo, 9));
  EXPECT_EQ(bo.Refused(), SRV_GAME_REFUSE_MISSION);
}

TEST_F(SrvGame, TheVendorOffersQuotesAndSellsWhileTheGoldLasts) {
  CSrvTestClient& ada = Enter(m_ada, 0);
  ada.Take();
  const u32 second = SRV_VENDOR_ITEM_FIRST + 1;  // the stock's 102:600
  CharMsgTransact buy{};
  buy.id = CHARMSG_SEND_TRANSACT;
  buy.service = 1;
  buy.goldPaid = 600;
  buy.receiveCount = 1;
  buy.receive[0] = second;
  ada.Send(buy);  // no offer open
  Talk(ada, VENDOR);
  ASSERT_EQ(ada.Count(CHARMSG_VENDOR_OFFER), 2u);
  EXPECT_EQ(ada.Count(CHARMSG_VENDOR_RESULT), 0u);
  // The offered items come first, worth half their prices.
  ASSERT_EQ(ada.Count(ITEMMSG_FULL), 2u);
  EXPECT_EQ(ada.Last(ITEMMSG_FULL)->As<ItemMsgFull>().item, second);
  EXPECT_EQ(ada.Last(ITEMMSG_FULL)->As<ItemMsgFull>().value, 300u);
  const std::vector<CharMsgVendorOffer> offers = VendorOffers(ada);
  EXPECT_EQ(offers[0].service, 1u);
  EXPECT_EQ(offers[0].isNew, 1u) << "a new conversation";
  ASSERT_EQ(offers[0].count, 2u);
  EXPECT_EQ(offers[0].word[0], SRV_VENDOR_ITEM_FIRST);
  EXPECT_EQ(offers[0].word[1], second);
  float multiplier = 0;
  std::memcpy(&multiplier, &offers[0].a, 4);
  EXPECT_EQ(multiplier, 1.0f);
  EXPECT_EQ(offers[1].service, 11u);
  ada.Take();
  CharMsgQuote quote{};
  quote.id = CHARMSG_SEND_QUOTE;
  quote.service = 1;
  quote.receiveCount = 1;
  quote.receive[0] = second;
  ada.Send(quote);
  Probe(ada);
  auto stock = ada.Last(CHARMSG_VENDOR_STOCK)->As<CharMsgVendorStock>();
  EXPECT_EQ(stock.quote, 1u);
  ASSERT_EQ(stock.count, 1u);
  EXPECT_EQ(stock.item[0].price, 600u);
  // 1000 gold buys one at 600, not a second; a price other than the
  // merchant's and an item it does not offer are refused.
  ada.Take();
  ada.Send(buy);
  ada.Send(buy);
  buy.goldPaid = 599;
  ada.Send(buy);
  buy.goldPaid = 0;
  buy.receive[0] = 102;
  ada.Send(buy);
  Probe(ada);
  std::vector<u32> reasons;
  for (const SrvTestMsg& m : ada.Msgs())
    if (m.id == CHARMSG_VENDOR_RESULT)
      reasons.push_back(m.As<GameMsgTwoWords>().value2);
  EXPECT_EQ(reasons, (std::vector<u32>{0, SRV_VENDOR_NO_GOLD, SRV_VENDOR_PRICE,
                                       SRV_VENDOR_UNKNOWN_ITEM}));
  ASSERT_EQ(ada.Count(ITEMMSG_GOLD_CARRIED_SUB), 1u) << "the item client hears of the price";
  EXPECT_EQ(ada.Last(ITEMMSG_GOLD_CARRIED_SUB)->As<GameMsgTwoWords>().value2, 600u);
  // The item bought arrives in a bag under an id of the player's own.
  ASSERT_EQ(ada.Count(ITEMMSG_FULL_NEW), 1u);
  const auto got = ada.Last(ITEMMSG_FULL_NEW)->As<ItemMsgFull>();
  EXPECT_LT(got.item, SRV_VENDOR_ITEM_FIRST);
  EXPECT_EQ(got.value, 300u);
  EXPECT_EQ(ada.Count(ITEMMSG_PUT), 1u);
}

TEST_F(SrvGame, TheVendorBuysThePlayersOwnItemsForTheirValue) {
  CSrvTestClient& ada = Enter(m_ada, 0);
  Talk(ada, VENDOR);
  ada.Take();
  // The starter stack of 5 is worth 10 each; the weapon is worn.
  struct Case {
    u32 item, quantities, quantity, gold, reason;
  } cases[] = {
      {SRV_ITEM_STACK, 1, 6, 60, SRV_VENDOR_NOT_YOURS},  // more than the stack
      {SRV_ITEM_STACK, 1, 2, 30, SRV_VENDOR_PRICE},
      {SRV_ITEM_WEAPON, 0, 0, 10, SRV_VENDOR_NOT_YOURS},  // worn
      {999, 0, 0, 10, SRV_VENDOR_NOT_YOURS},
      {SRV_ITEM_STACK, 1, 2, 20, 0},
      {SRV_ITEM_STACK, 0, 0, 30, 0},  // the rest, whole
      {SRV_ITEM_STACK, 0, 0, 10, SRV_VENDOR_NOT_YOURS},  // gone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    CharMsgTransact sell{};
    sell.id = CHARMSG_SEND_TRANSACT;
    sell.service = 11;
    sell.giveCount = 1;
    sell.give[0] = c.item;
    sell.giveQtyCount = c.quantities;
    sell.giveQty[0] = c.quantity;
    sell.goldGot = c.gold;
    ada.Send(sell);
    Probe(ada);
    const SrvTestMsg* result = ada.Last(CHARMSG_VENDOR_RESULT);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->As<GameMsgTwoWords>().value1, 11u);
    EXPECT_EQ(result->As<GameMsgTwoWords>().value2, c.reason);
    EXPECT_EQ(ada.Count(ITEMMSG_GOLD_CARRIED_ADD), c.reason ? 0u : 1u);
    if (!c.reason) {
      EXPECT_EQ(ada.Last(ITEMMSG_GOLD_CARRIED_ADD)->As<GameMsgTwoWords>().value2, c.gold);
    }
    ada.Take();
  }
}

TEST_F(SrvGame, TheTraderSellsAndBuysBundlesAtItsQuotes) {
  CSrvTestClient& ada = Enter(m_ada, 14);
  Talk(ada, TRADER_14);
  const std::vector<CharMsgVendorOffer> offers = VendorOffers(ada);
  ASSERT_EQ(offers.size(), 2u);
  EXPECT_EQ(offers[0].service, 12u);
  EXPECT_EQ(offers[0].isNew, 1u);
  EXPECT_EQ(offers[1].service, 13u);
  for (const CharMsgVendorOffer& o : offers) {
    EXPECT_EQ(o.a, 11u) << "the trader's kind";
    EXPECT_EQ(o.b, 10u) << "its bundle";
  }
  // The stock comes as a price list of bundles.
  auto list = ada.Last(CHARMSG_VENDOR_STOCK)->As<CharMsgVendorStock>();
  EXPECT_EQ(list.service, 12u);
  EXPECT_EQ(list.quote, 0u);
  ASSERT_EQ(list.count, 2u);
  EXPECT_EQ(list.item[0].item, SRV_VENDOR_ITEM_FIRST);
  EXPECT_EQ(list.item[0].price, 80u);
  EXPECT_EQ(list.item[1].price, 300u);
  ada.Take();

  auto reason = [&](u32 service) {
    Probe(ada);
    const SrvTestMsg* r = ada.Last(CHARMSG_VENDOR_RESULT);
    const u32 got = r && r->As<GameMsgTwoWords>().value1 == service ? r->As<GameMsgTwoWords>().value2
                                                                     : 0xFFFFFFFF;
    return got;
  };
  auto quote = [&](u32 service, u32 item) {
    CharMsgQuote q{};
    q.id = CHARMSG_SEND_QUOTE;
    q.service = service;
    (service == 12 ? q.receiveCount : q.giveCount) = 1;
    (service == 12 ? q.receive : q.give)[0] = item;
    ada.Send(q);
  };
  auto transact = [&](u32 service, u32 item, u32 gold) {
    CharMsgTransact t{};
    t.id = CHARMSG_SEND_TRANSACT;
    t.service = service;
    if (service == 12) {
      t.receiveCount = 1;
      t.receive[0] = item;
      t.goldPaid = gold;
    } else {
      t.giveCount = 1;
      t.give[0] = item;
      t.goldGot = gold;
    }
    ada.Send(t);
  };

  // Buying: only at a quote held, at its price.
  transact(12, SRV_VENDOR_ITEM_FIRST, 80);
  EXPECT_EQ(reason(12), SRV_VENDOR_PRICE) << "no quote held";
  ada.Take();
  quote(12, SRV_VENDOR_ITEM_FIRST + 5);
  EXPECT_EQ(reason(12), SRV_VENDOR_GONE) << "not the trader's";
  ada.Take();
  quote(12, SRV_VENDOR_ITEM_FIRST);
  Probe(ada);
  auto q = ada.Last(CHARMSG_VENDOR_STOCK)->As<CharMsgVendorStock>();
  EXPECT_EQ(q.quote, 1u);
  ASSERT_EQ(q.count, 1u);
  EXPECT_EQ(q.item[0].price, 80u);
  ada.Take();
  transact(12, SRV_VENDOR_ITEM_FIRST, 79);
  EXPECT_EQ(reason(12), SRV_VENDOR_PRICE);
  ada.Take();
  transact(12, SRV_VENDOR_ITEM_FIRST, 80);
  EXPECT_EQ(reason(12), 0u);
  ASSERT_EQ(ada.Count(ITEMMSG_FULL_NEW), 1u);
  const auto bundle = ada.Last(ITEMMSG_FULL_NEW)->As<ItemMsgFull>();
  EXPECT_EQ(bundle.quantity, 10u);
  EXPECT_EQ(bundle.flags & 0x20, 0x20u) << "a common material the trader takes back";
  EXPECT_EQ(ada.Last(ITEMMSG_GOLD_CARRIED_SUB)->As<GameMsgTwoWords>().value2, 80u);
  ada.Take();
  transact(12, SRV_VENDOR_ITEM_FIRST, 80);
  EXPECT_EQ(reason(12), SRV_VENDOR_PRICE) << "the quote was used";
  ada.Take();

  // Selling: the price list names only what the trader takes.
  CharMsgQuote prices{};
  prices.id = CHARMSG_SEND_QUOTE;
  prices.service = 13;
  prices.priceList = 1;
  prices.giveCount = 2;
  prices.give[0] = bundle.item;
  prices.give[1] = SRV_ITEM_STACK;  // a material of no trader's
  ada.Send(prices);
  Probe(ada);
  list = ada.Last(CHARMSG_VENDOR_STOCK)->As<CharMsgVendorStock>();
  EXPECT_EQ(list.service, 13u);
  EXPECT_EQ(list.quote, 0u);
  ASSERT_EQ(list.count, 1u);
  EXPECT_EQ(list.item[0].item, bundle.item);
  EXPECT_EQ(list.item[0].price, 40u) << "ten of value 4";
  ada.Take();
  quote(13, SRV_ITEM_STACK);
  EXPECT_EQ(reason(13), SRV_VENDOR_GONE);
  ada.Take();
  quote(13, bundle.item);
  ada.Send(GameMsgWord{CHARMSG_SEND_QUOTE_CANCEL, 13});
  transact(13, bundle.item, 40);
  EXPECT_EQ(reason(13), SRV_VENDOR_PRICE) << "the quote was dropped";
  ada.Take();
  quote(13, bundle.item);
  transact(13, bundle.item, 40);
  EXPECT_EQ(reason(13), 0u);
  EXPECT_EQ(ada.Last(ITEMMSG_GOLD_CARRIED_ADD)->As<GameMsgTwoWords>().value2, 40u);
  EXPECT_EQ(ada.Count(ITEMMSG_ADD_REMOVE), 1u) << "the whole bundle went";
  ada.Take();
  quote(13, bundle.item);
  EXPECT_EQ(reason(13), SRV_VENDOR_GONE);
}

TEST_F(SrvGame, TheTrainerTeachesASkillForAPointAndItsPrice) {
  EXPECT_EQ(SrvSkillPrice(5, 5), 50u);
  EXPECT_EQ(SrvSkillPrice(25, 5), 1000u);
  EXPECT_EQ(SrvSkillPrice(6, 5), 60u);
  EXPECT_EQ(SrvSkillPrice(4, 5), 1000u) << "more points than the step";
  CSrvTestClient& ada = Enter(m_ada, 14);
  u32 points = 0;
  for (const SrvTestMsg& m : ada.Msgs())
    if (m.id == CHARMSG_CHAR_VALUE && m.As<GameMsgTwoWords>().value1 == 13)
      points = m.As<GameMsgTwoWords>().value2;
  EXPECT_EQ(points, SRV_GAME_SKILL_POINTS) << "stat 13 at entry";
  ada.Take();
  const GameMsgWord learn3{CHARMSG_SEND_DIALOG_SELECT, 0x0A000003};
  ada.Send(learn3);  // nobody talked to
  Talk(ada, TRAINER_14);
  EXPECT_EQ(ada.Count(CHARMSG_VENDOR_RESULT), 0u);
  EXPECT_EQ(ada.Count(CHARMSG_SKILLS_OWNED), 0u);
  const auto offer = ada.Last(CHARMSG_VENDOR_OFFER)->As<CharMsgVendorOffer>();
  EXPECT_EQ(offer.service, 10u);
  ASSERT_EQ(offer.count, 2u);
  EXPECT_EQ(offer.word[0], 3u | 0x80000000u) << "offered: not owned";
  EXPECT_EQ(offer.word[1], 1u) << "skill 1 is on the bar";
  ada.Take();
  struct Case {
    u32 request, reason;
  } cases[] = {{0x0A000001, SRV_VENDOR_KNOWN_SKILL}, {0x0A000005, SRV_VENDOR_UNKNOWN_ITEM},
               {0x0A000003, 0}, {0x0A000003, SRV_VENDOR_KNOWN_SKILL}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    ada.Send(GameMsgWord{CHARMSG_SEND_DIALOG_SELECT, c.request});
    Probe(ada);
    if (c.reason) {
      ASSERT_NE(ada.Last(CHARMSG_VENDOR_RESULT), nullptr);
      EXPECT_EQ(ada.Last(CHARMSG_VENDOR_RESULT)->As<GameMsgTwoWords>().value1, 10u);
      EXPECT_EQ(ada.Last(CHARMSG_VENDOR_RESULT)->As<GameMsgTwoWords>().value2, c.reason);
      EXPECT_EQ(ada.Count(CHARMSG_SKILLS_OWNED), 0u);
    } else {
      EXPECT_EQ(ada.Count(CHARMSG_VENDOR_RESULT), 0u) << "the skill owned is the answer";
      ASSERT_EQ(ada.Count(CHARMSG_SKILLS_OWNED), 1u);
      const auto owned = ada.Last(CHARMSG_SKILLS_OWNED)->As<CharMsgSkillsOwned>();
      EXPECT_EQ(owned.mode, 1u);
      EXPECT_EQ(owned.item[0].skill, 3u);
      const auto stat = ada.Last(CHARMSG_CHAR_VALUE)->As<GameMsgTwoWords>();
      EXPECT_EQ(stat.value1, 13u);
      EXPECT_EQ(stat.value2, SRV_GAME_SKILL_POINTS - 1);
      EXPECT_EQ(ada.Last(ITEMMSG_GOLD_CARRIED_SUB)->As<GameMsgTwoWords>().value2, 50u);
    }
    ada.Take();
  }
  // Another kind of request to a vendor is ignored.
  ada.Send(GameMsgWord{CHARMSG_SEND_DIALOG_SELECT, 0x0E000001});
  Probe(ada);
  EXPECT_EQ(ada.Count(CHARMSG_VENDOR_RESULT), 0u);
}

TEST_F(SrvGame, TheCrafterTakesTheFormulasGoldAndMaterials) {
  CSrvTestClient& ada = Enter(m_ada, 14);
  Talk(ada, CRAFTER_14);
  const std::vector<CharMsgVendorOffer> offers = VendorOffers(ada);
  ASSERT_EQ(offers.size(), 2u);
  EXPECT_EQ(offers[1].service, 3u);
  ASSERT_EQ(offers[1].count, 1u);
  const u32 craft = offers[1].word[0];
  EXPECT_EQ(craft, SRV_VENDOR_ITEM_FIRST + 2) << "after the stock's ids";
  const auto record = ada.Last(ITEMMSG_FULL)->As<ItemMsgFull>();
  EXPECT_EQ(record.item, craft);
  EXPECT_EQ(record.formulaPlusOne, 1u);
  EXPECT_EQ(record.formulaCount, 1u);
  ada.Take();
  // Materials: stacks of 1 and 2 of element 0, 3 of element 1.
  std::vector<u32> got;
  for (u32 q : {1u, 2u, 3u}) {
    BuyStack(ada, SRV_VENDOR_ITEM_FIRST + (q == 3 ? 1 : 0), q);
    ASSERT_EQ(ada.Last(CHARMSG_VENDOR_RESULT)->As<GameMsgTwoWords>().value2, 0u);
    const auto item = ada.Last(ITEMMSG_FULL_NEW)->As<ItemMsgFull>();
    ASSERT_EQ(item.codeCount, 1u);
    EXPECT_EQ(item.codes[0], (592u << 20) | ((q == 3 ? 1u : 0u) << 8)) << "its element";
    got.push_back(item.item);
    ada.Take();
  }
  auto craftWith = [&](std::vector<u32> stacks, u32 gold, u32 quantity) {
    CharMsgTransact t{};
    t.id = CHARMSG_SEND_TRANSACT;
    t.service = 3;
    t.goldPaid = gold;
    t.giveCount = u32(stacks.size());
    for (size_t i = 0; i < stacks.size(); ++i)
      t.give[i] = stacks[i];
    t.receiveCount = 1;
    t.receive[0] = craft;
    t.receiveQtyCount = 1;
    t.receiveQty[0] = quantity;
    ada.Send(t);
    Probe(ada);
    const SrvTestMsg* r = ada.Last(CHARMSG_VENDOR_RESULT);
    return r ? r->As<GameMsgTwoWords>().value2 : 0xFFFFFFFFu;
  };
  struct Case {
    std::vector<u32> stacks;
    u32 gold, quantity, reason;
  } cases[] = {
      {{got[0], got[1], got[2]}, 99, 1, SRV_VENDOR_PRICE},
      {{got[0], got[2]}, 100, 1, SRV_VENDOR_NO_ITEMS},       // one of element 0
      {{got[0], got[1], got[2]}, 200, 2, SRV_VENDOR_NOT_YOURS},  // element 0 runs out first
      {{got[0], got[1], got[2], SRV_ITEM_STACK}, 100, 1, SRV_VENDOR_NOT_YOURS},  // no element
  };
  for (const Case& c : cases) {
    EXPECT_EQ(craftWith(c.stacks, c.gold, c.quantity), c.reason) << c.gold;
    EXPECT_EQ(ada.Count(ITEMMSG_FULL_NEW), 0u);
    ada.Take();
  }
  // The smallest stack first: 1 and 1 of the 2 for element 0, 1 of the 3.
  EXPECT_EQ(craftWith({got[0], got[1], got[2]}, 100, 1), 0u);
  EXPECT_EQ(ada.Last(ITEMMSG_GOLD_CARRIED_SUB)->As<GameMsgTwoWords>().value2, 100u);
  ASSERT_EQ(ada.Count(ITEMMSG_FULL_NEW), 1u);
  EXPECT_EQ(ada.Last(ITEMMSG_FULL_NEW)->As<ItemMsgFull>().formulaPlusOne, 0u);
  std::map<u32, u32> left;
  for (const SrvTestMsg& m : ada.Msgs())
    if (m.id == ITEMMSG_QUANTITY)
      left[m.As<GameMsgTwoWords>().value1] = m.As<GameMsgTwoWords>().value2;
  EXPECT_EQ(left, (std::map<u32, u32>{{got[1], 1}, {got[2], 2}}));
  EXPECT_FALSE(left.count(got[0])) << "the stack of 1 went whole";
  EXPECT_EQ(ada.Count(ITEMMSG_ADD_REMOVE), 2u) << "the stack's removal and the item made";
}

TEST_F(SrvGame, TheCollectorTradesARewardForTheTrophiesCount) {
  CSrvTestClient& ada = Enter(m_ada, 14);
  Talk(ada, COLLECTOR_14);
  const auto offer = ada.Last(CHARMSG_VENDOR_OFFER)->As<CharMsgVendorOffer>();
  ASSERT_EQ(offer.service, 2u);
  ASSERT_EQ(offer.count, 2u);
  const u32 trophy = offer.a;
  EXPECT_EQ(trophy, SRV_VENDOR_ITEM_FIRST + 3) << "after the ware and the two rewards";
  const auto shown = ada.Last(ITEMMSG_FULL)->As<ItemMsgFull>();
  EXPECT_EQ(shown.item, trophy);
  EXPECT_EQ(shown.quantity, 5u) << "the count wanted";
  ada.Take();
  // Stacks of 3, 1 and 4 of the ware, which shares the trophy's definition.
  std::vector<u32> got;
  for (u32 q : {3u, 1u, 4u}) {
    BuyStack(ada, SRV_VENDOR_ITEM_FIRST, q);
    const auto item = ada.Last(ITEMMSG_FULL_NEW)->As<ItemMsgFull>();
    EXPECT_EQ(item.defId, shown.defId);
    got.push_back(item.item);
    ada.Take();
  }
  auto collect = [&](u32 reward, std::vector<std::pair<u32, u32>> stacks) {
    CharMsgTransact t{};
    t.id = CHARMSG_SEND_TRANSACT;
    t.service = 2;
    t.giveCount = t.giveQtyCount = u32(stacks.size());
    for (size_t i = 0; i < stacks.size(); ++i) {
      t.give[i] = stacks[i].first;
      t.giveQty[i] = stacks[i].second;
    }
    t.receiveCount = 1;
    t.receive[0] = reward;
    ada.Send(t);
    Probe(ada);
    const SrvTestMsg* r = ada.Last(CHARMSG_VENDOR_RESULT);
    return r ? r->As<GameMsgTwoWords>().value2 : 0xFFFFFFFFu;
  };
  const u32 reward = offer.word[1];
  EXPECT_EQ(collect(reward, {{got[1], 1}, {got[0], 3}}), SRV_VENDOR_NO_ITEMS) << "4 of 5";
  EXPECT_EQ(collect(reward, {{got[1], 1}, {got[0], 3}, {SRV_ITEM_STACK, 1}}), SRV_VENDOR_NO_ITEMS);
  EXPECT_EQ(collect(trophy, {{got[1], 1}, {got[0], 3}, {got[2], 1}}), SRV_VENDOR_UNKNOWN_ITEM);
  ada.Take();
  EXPECT_EQ(collect(reward, {{got[1], 1}, {got[0], 3}, {got[2], 1}}), 0u);
  ASSERT_EQ(ada.Count(ITEMMSG_FULL_NEW), 1u);
  EXPECT_EQ(ada.Last(ITEMMSG_FULL_NEW)->As<ItemMsgFull>().type, 27u) << "the second reward";
  std::map<u32, u32> left;
  for (const SrvTestMsg& m : ada.Msgs())
    if (m.id == ITEMMSG_QUANTITY)
      left[m.As<GameMsgTwoWords>().value1] = m.As<GameMsgTwoWords>().value2;
  EXPECT_EQ(left, (std::map<u32, u32>{{got[2], 3}})) << "1 and 3 went whole, 1 of the 4";
}

TEST_F(SrvGame, TheCustomizerMarksAnItemOnceForItsPrice) {
  CSrvTestClient& ada = Enter(m_ada, 14);
  Talk(ada, CUSTOMIZER_14);
  const auto offer = ada.Last(CHARMSG_VENDOR_OFFER)->As<CharMsgVendorOffer>();
  EXPECT_EQ(offer.service, 4u);
  EXPECT_EQ(offer.price, 250u);
  ada.Take();
  struct Case {
    u32 item, gold, reason;
  } cases[] = {
      {SRV_ITEM_WEAPON, 249, SRV_VENDOR_PRICE},
      {SRV_ITEM_OFFHAND, 250, SRV_VENDOR_NOT_YOURS},  // not customizable
      {SRV_ITEM_WEAPON, 250, 0},
      {SRV_ITEM_WEAPON, 250, SRV_VENDOR_NOT_YOURS},  // customized already
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    CharMsgTransact t{};
    t.id = CHARMSG_SEND_TRANSACT;
    t.service = 4;
    t.goldPaid = c.gold;
    t.giveCount = 1;
    t.give[0] = c.item;
    ada.Send(t);
    Probe(ada);
    ASSERT_NE(ada.Last(CHARMSG_VENDOR_RESULT), nullptr);
    EXPECT_EQ(ada.Last(CHARMSG_VENDOR_RESULT)->As<GameMsgTwoWords>().value2, c.reason);
    EXPECT_EQ(ada.Count(ITEMMSG_CUSTOM_NAME), c.reason ? 0u : 1u);
    if (!c.reason) {
      const auto name = ada.Last(ITEMMSG_CUSTOM_NAME)->As<ItemMsgCustomName>();
      EXPECT_EQ(name.item, c.item);
      EXPECT_EQ(std::u16string(name.name), u"Ada One") << "the owner's name";
      EXPECT_EQ(ada.Last(ITEMMSG_GOLD_CARRIED_SUB)->As<GameMsgTwoWords>().value2, 250u);
    }
    ada.Take();
  }
}

TEST_F(SrvGame, TheDisplayNameIsOneOfTheAccountsCharacters) {
  CSrvTestClient& ada = Enter(m_ada, 14);
  Probe(ada);
  ada.Take();  // the account's record at entry
  auto set = [&](const std::u16string& name) {
    CharMsgDisplayName m{};
    m.id = CHARMSG_SEND_DISPLAY_NAME;
    std::copy(name.begin(), name.end(), m.name);
    ada.Send(m);
    Probe(ada);
  };
  set(u"Ada One");  // no vendor talked to
  EXPECT_EQ(ada.Count(CHARMSG_ACCOUNT_HEAD), 0u);
  Talk(ada, CUSTOMIZER_14);
  ada.Take();
  set(u"Ada Two");
  EXPECT_EQ(ada.Count(CHARMSG_ACCOUNT_HEAD), 0u);
  ASSERT_NE(ada.Last(CHARMSG_VENDOR_RESULT), nullptr);
  EXPECT_EQ(ada.Last(CHARMSG_VENDOR_RESULT)->As<GameMsgTwoWords>().value1, 0u);
  EXPECT_EQ(ada.Last(CHARMSG_VENDOR_RESULT)->As<GameMsgTwoWords>().value2, SRV_VENDOR_UNKNOWN_ITEM);
  ada.Take();
  set(u"Ada One");
  ASSERT_EQ(ada.Count(CHARMSG_ACCOUNT_HEAD), 1u);
  EXPECT_EQ(std::u16string(ada.Last(CHARMSG_ACCOUNT_HEAD)->As<CharMsgAccountHead>().name), u"Ada One");
  EXPECT_EQ(ada.Last(CHARMSG_VENDOR_RESULT)->As<GameMsgTwoWords>().value2, 0u);
}

// What an unlock request was answered with: its result's reason, 0xFFFF
// for none.
u32 VendorReason(CSrvTestClient& c) {
  const SrvTestMsg* r = c.Last(CHARMSG_VENDOR_RESULT);
  return r ? r->As<GameMsgTwoWords>().value2 : 0xFFFF;
}
// The credit rows of feature counts the client got since the last Take.
std::vector<u32> CreditsSpent(CSrvTestClient& c) {
  std::vector<u32> keys;
  for (const SrvTestMsg& m : c.Msgs())
    if (m.id == ACCOUNTMSG_FEATURE_COUNT && m.As<GameMsgThreeWords>().value3 == 1)
      keys.push_back(m.As<GameMsgThreeWords>().value1);
  return keys;
}
std::vector<const SrvTestMsg*> Lists(CSrvTestClient& c, u32 service) {
  std::vector<const SrvTestMsg*> out;
  for (const SrvTestMsg& m : c.Msgs())
    if (m.id == CHARMSG_VENDOR_LIST && m.As<CharMsgVendorList>().service == service)
      out.push_back(&m);
  return out;
}

TEST_F(SrvGame, UpgradeItemsAreListedByTypeAndUnlockedForACreditOrRewardPoints) {
  CSrvTestClient& ada = Enter(m_ada, 14);
  Talk(ada, UNLOCKER_14);
  std::vector<u32> services, upgrades;
  for (const SrvTestMsg& m : ada.Msgs()) {
    if (m.id == CHARMSG_VENDOR_OFFER)
      services.push_back(m.As<CharMsgVendorOffer>().service);
    if (m.id == ITEMMSG_FULL && m.As<ItemMsgFull>().type == 8)
      upgrades.push_back(m.As<ItemMsgFull>().item);
  }
  EXPECT_EQ(services, (std::vector<u32>{16, 15, 14}));
  ASSERT_EQ(upgrades.size(), 5u);
  const u32 first = upgrades[0];
  for (const SrvTestMsg& m : ada.Msgs())
    if (m.id == ITEMMSG_FULL && m.As<ItemMsgFull>().item == first + 1) {
      const auto record = m.As<ItemMsgFull>();
      ASSERT_EQ(record.codeCount, 2u);
      EXPECT_EQ(record.codes[0], (603u << 20) | (2u << 8)) << "its target type";
      EXPECT_EQ(record.codes[1], (614u << 20) | 1500u) << "its cost";
    }
  // The offer is followed by the pages' first lists: type 0's upgrades.
  ASSERT_EQ(Lists(ada, 15).size(), 1u);
  const auto offered = Lists(ada, 15)[0]->As<CharMsgVendorList>();
  EXPECT_EQ(std::vector<u32>(offered.words, offered.words + offered.count),
            (std::vector<u32>{first, first + 2, first + 3, first + 4}));
  ada.Take();
  struct Case {
    u32 type;
    std::vector<u32> items;
  } lists[] = {{0, {first, first + 2, first + 3, first + 4}},
               {2, {first + 1}},
               {46, {first, first + 1, first + 2, first + 3, first + 4}},
               {5, {}}};
  for (const Case& c : lists) {
    ada.Send(GameMsgWord{CHARMSG_SEND_DIALOG_SELECT, 0x0F000000u | c.type});
    Probe(ada);
    ASSERT_NE(ada.Last(CHARMSG_VENDOR_LIST), nullptr) << c.type;
    const auto list = ada.Last(CHARMSG_VENDOR_LIST)->As<CharMsgVendorList>();
    EXPECT_EQ(list.service, 15u);
    EXPECT_EQ(list.word, c.type);
    EXPECT_EQ(std::vector<u32>(list.words, list.words + list.count), c.items) << c.type;
    ada.Take();
  }
  auto unlock = [&](u32 item) {
    ada.Take();
    CharMsgTransact t{};
    t.id = CHARMSG_SEND_TRANSACT;
    t.service = 15;
    t.receiveCount = 1;
    t.receive[0] = item;
    ada.Send(t);
    Probe(ada);
    return VendorReason(ada);
  };
  // A credit of the kind is spent before points: type 0 (feature 5), then
  // type 1 (36) for target 0; type 2 (4) for target 2.
  struct Unlock {
    u32 item, reason;
    std::vector<u32> credits;
    u32 points;  // stat 11 after it, 0: not sent
  } unlocks[] = {
      {first, 0, {5}, 0},
      {first, SRV_VENDOR_UNLOCKED, {}, 0},
      {first + 2, 0, {36}, 0},
      {first + 1, 0, {4}, 0},
      {first + 3, 0, {}, SRV_GAME_REWARD_POINTS - 600},
      {first + 4, SRV_VENDOR_NO_REWARD_POINTS, {}, 0},  // 2400 of 3500
      {first + 9, SRV_VENDOR_UNKNOWN_ITEM, {}, 0},
  };
  for (const Unlock& u : unlocks) {
    SCOPED_TRACE(u.item - first);
    EXPECT_EQ(unlock(u.item), u.reason);
    EXPECT_EQ(CreditsSpent(ada), u.credits);
    const SrvTestMsg* points = ada.Last(CHARMSG_CHAR_VALUE);
    EXPECT_EQ(points ? points->As<GameMsgTwoWords>().value2 : 0u, u.points);
    const SrvTestMsg* replaced = ada.Last(CHARMSG_VENDOR_REPLACE);
    ASSERT_EQ(replaced != nullptr, u.reason == 0);
    if (replaced) {
      EXPECT_EQ(replaced->As<GameMsgThreeWords>().value1, 15u);
      EXPECT_EQ(replaced->As<GameMsgThreeWords>().value2, u.item);
      EXPECT_EQ(replaced->As<GameMsgThreeWords>().value3, 0u);
    }
  }
}

TEST_F(SrvGame, AProfessionsSkillsAreListedUnlockedFirstAndUnlockedForACreditOrPoints) {
  CSrvTestClient& ada = Enter(m_ada, 14);
  Talk(ada, UNLOCKER_14);
  ASSERT_EQ(Lists(ada, 16).size(), 1u) << "her own profession's follow the offer";
  EXPECT_EQ(Lists(ada, 16)[0]->As<CharMsgVendorList>().word, 1u);
  ada.Take();
  auto list = [&](u32 profession) {
    ada.Take();
    ada.Send(GameMsgWord{CHARMSG_SEND_DIALOG_SELECT, ((profession & 0xFF) | 0x1000u) << 16});
    Probe(ada);
    const SrvTestMsg* m = ada.Last(CHARMSG_VENDOR_LIST);
    return m ? m->As<CharMsgVendorList>() : CharMsgVendorList{};
  };
  struct Case {
    u32 profession, split, count;
  } cases[] = {
      {1, 2, 2} /* her own */, {2, 1, 1} /* the next: the account's too */, {3, 0, 6}, {11, 0, 0}};
  for (const Case& c : cases) {
    const CharMsgVendorList l = list(c.profession);
    EXPECT_EQ(l.service, 16u) << c.profession;
    EXPECT_EQ(l.word, c.profession);
    EXPECT_EQ(l.split, c.split) << c.profession;
    EXPECT_EQ(l.count, c.count) << c.profession;
  }
  auto unlock = [&](u32 skill) {
    ada.Take();
    ada.Send(GameMsgWord{CHARMSG_SEND_DIALOG_SELECT, 0x10000000u + skill});
    Probe(ada);
    return VendorReason(ada);
  };
  // Normal skills take type-3 credits (features 2 and 44), elite ones
  // type 4 (3 and 45), then 1000 or 3000 points.
  struct Unlock {
    u32 skill, reason;
    std::vector<u32> credits;
    u32 points;
  } unlocks[] = {
      {6, 0, {2}, 0},
      {7, 0, {44}, 0},
      {5, 0, {3}, 0},
      {9, 0, {45}, 0},
      {8, 0, {}, SRV_GAME_REWARD_POINTS - 1000},
      {10, SRV_VENDOR_NO_REWARD_POINTS, {}, 0},  // 2000 of 3000
      {6, SRV_VENDOR_UNLOCKED, {}, 0},
      {1, SRV_VENDOR_UNLOCKED, {}, 0},  // the account's own
      {999, SRV_VENDOR_UNKNOWN_ITEM, {}, 0},
  };
  for (const Unlock& u : unlocks) {
    SCOPED_TRACE(u.skill);
    EXPECT_EQ(unlock(u.skill), u.reason);
    EXPECT_EQ(CreditsSpent(ada), u.credits);
    const SrvTestMsg* points = ada.Last(CHARMSG_CHAR_VALUE);
    EXPECT_EQ(points ? points->As<GameMsgTwoWords>().value2 : 0u, u.points);
    const SrvTestMsg* row = ada.Last(ACCOUNTMSG_SKILL_UNLOCK);
    ASSERT_EQ(row != nullptr, u.reason == 0);
    if (row) {
      EXPECT_EQ(row->As<GameMsgTwoWords>().value1, u.skill);
    }
  }
  const CharMsgVendorList l = list(3);
  EXPECT_EQ(l.split, 5u) << "the unlocked ones first";
  EXPECT_EQ(std::vector<u32>(l.words + 5, l.words + l.count), std::vector<u32>{10});
}

TEST_F(SrvGame, HeroesAreOfferedWithTheirAccountStateAndUnlockedForRewardPoints) {
  CSrvTestClient& ada = Enter(m_ada, 14);
  Talk(ada, UNLOCKER_14);
  ASSERT_EQ(Lists(ada, 14).size(), 1u);
  auto offers = Lists(ada, 14)[0]->As<CharMsgVendorList>();
  ASSERT_EQ(offers.count, 90u) << "three records of 30 words";
  struct Offer {
    u32 hero, profession, model, flags;
  } expected[] = {{1, 1, 20481, 2}, {3, 2, 20481, 0}, {4, 3, 20481, 0}};
  for (u32 i = 0; i < 3; ++i) {
    const u32* r = offers.words + 30 * i;
    EXPECT_EQ(r[0], expected[i].hero);
    EXPECT_EQ(r[3], expected[i].profession);
    EXPECT_EQ(r[5], expected[i].model);
    EXPECT_EQ(r[8], expected[i].flags) << expected[i].hero;
  }
  auto unlock = [&](u32 code) {
    ada.Take();
    ada.Send(GameMsgWord{CHARMSG_SEND_DIALOG_SELECT, code});
    Probe(ada);
    return VendorReason(ada);
  };
  EXPECT_EQ(unlock(0x0E000003), 0u);
  EXPECT_EQ(ada.Last(CHARMSG_CHAR_VALUE)->As<GameMsgTwoWords>().value2,
            SRV_GAME_REWARD_POINTS - 1200);
  ASSERT_NE(ada.Last(ACCOUNTMSG_HERO_UNLOCK), nullptr);
  EXPECT_EQ(ada.Last(ACCOUNTMSG_HERO_UNLOCK)->As<AccountMsgHeroUnlock>().hero, 3u);
  struct Refusal {
    u32 code, reason;
  } refusals[] = {
      {0x0E000003, SRV_VENDOR_UNLOCKED},         {0x0E000001, SRV_VENDOR_UNLOCKED},
      {0x0E000004, SRV_VENDOR_NO_REWARD_POINTS},  // 1800 of 5000
      {0x0E000002, SRV_VENDOR_UNKNOWN_ITEM},     {0x0EFFFFFF, SRV_VENDOR_UNKNOWN_ITEM},
  };
  for (const Refusal& r : refusals) {
    EXPECT_EQ(unlock(r.code), r.reason) << std::hex << r.code;
    EXPECT_EQ(ada.Last(ACCOUNTMSG_HERO_UNLOCK), nullptr);
    EXPECT_EQ(ada.Last(CHARMSG_CHAR_VALUE), nullptr);
  }
  // Talked to again, the vendor shows hero 3 unlocked.
  ada.Take();
  Talk(ada, UNLOCKER_14);
  offers = Lists(ada, 14).at(0)->As<CharMsgVendorList>();
  EXPECT_EQ(offers.words[30 + 8], 2u);
  // Another vendor takes no hero requests.
  ada.Take();
  Talk(ada, TRAINER_14);
  EXPECT_EQ(unlock(0x0E000004), 0xFFFFu) << "ignored";
}

TEST_F(SrvGame, TheChestOpensWithADialogueAndTheDoorTogglesItsLayer) {
  CSrvTestClient& ada = Enter(m_ada, 0);
  // Both gadgets are defined as ones the player picks with the mouse
  // (record flag 0x2), their models at full size.
  u32 defs = 0;
  for (const SrvTestMsg& m : ada.Msgs())
    if (m.id == GADGETMSG_DEF) {
      ++defs;
      EXPECT_EQ(m.As<GadgetMsgDef>().flags & 0x6, 0x2u);
      EXPECT_EQ(m.As<GadgetMsgDef>().scale, 100u);
    }
  EXPECT_EQ(defs, 2u);
  CSrvTestClient& bo = Enter(m_bo, 0);
  ada.Take();
  bo.Take();
  ada.Send(GameMsgTwoWords{CHARMSG_SEND_ACT_GADGET, CHEST, 0});
  Probe(ada);
  EXPECT_EQ(ada.Ids(), (std::vector<u32>{ITEMMSG_FULL_NEW, ITEMMSG_ASSIGN_VIEW, AGENT_ADD,
                                         GADGETMSG_STATE, GADGETMSG_DIALOG, GADGETMSG_DIALOG,
                                         GADGETMSG_DIALOG, COMMMSG_FORWARD}));
  EXPECT_EQ(bo.Count(GADGETMSG_STATE), 1u) << "everyone sees the chest open";
  EXPECT_EQ(bo.Count(GADGETMSG_DIALOG), 0u);
  // The text, "show", then the button, which the window opened by "show" takes.
  EXPECT_EQ(ada.Msgs()[5].As<GadgetMsgDialog>().op, 2u);
  EXPECT_EQ(ada.Msgs()[6].As<GadgetMsgDialog>().op, 1u);
  EXPECT_EQ(ada.Msgs()[6].As<GadgetMsgDialog>().type, 1u);
  EXPECT_EQ(ada.Msgs()[6].As<GadgetMsgDialog>().value, 1u);
  ada.Take();
  ada.Send(GameMsgWord{CHARMSG_SEND_GADGET_ANSWER, 1});
  ada.Send(GameMsgWord{CHARMSG_SEND_GADGET_ANSWER, 1});  // the dialogue is closed
  Probe(ada);
  ASSERT_EQ(ada.Count(CHARMSG_NOTICE), 1u);
  EXPECT_EQ(ada.Last(CHARMSG_NOTICE)->As<CharMsgNotice>().text[0], char16_t(0x100 + 3425));

  bo.Take();
  for (u32 open : {1u, 0u}) {
    ada.Send(GameMsgWord{CHARMSG_SEND_ACT_INTERACT, DOOR});
    Probe(ada);
    const auto pathing = bo.Last(GADGETMSG_PROP_PATHING)->As<GadgetMsgPropPathing>();
    EXPECT_EQ(pathing.propId, 7u);
    EXPECT_EQ(pathing.layer, 0u);
    EXPECT_EQ(pathing.enable, open);
    EXPECT_EQ(bo.Last(GADGETMSG_PROP_ANIM)->As<GadgetMsgPropAnim>().animation, open ? 1u : 2u);
  }
}

// The chest's drop: the item's row, its assignment to the chest's view and
// its agent of kind 4 at the chest, to everyone on the map, before the
// chest opens; once per chest and map, whoever opens it again; a newcomer
// finds the item lying there without the assignment.
// What lies on the ground is picked up from within reach: the chest's
// drop goes into the first free bag slot (its ground record named as
// replaced), dropped gold into the purse, and each is gone for everyone;
// what is gone or never was is ignored, what is out of reach refused.
TEST_F(SrvGame, ItemsOnTheGroundArePickedUpIntoTheBagsAndThePurse) {
  CSrvTestClient& ada = Enter(m_ada, 0);
  CSrvTestClient& bo = Enter(m_bo, 0);
  ada.Send(GameMsgTwoWords{CHARMSG_SEND_ACT_GADGET, CHEST, 0});
  Probe(ada);
  ASSERT_NE(ada.Last(AGENT_ADD), nullptr);
  const auto drop = ada.Last(AGENT_ADD)->As<AgentMsgAdd>();
  ASSERT_EQ(drop.defKind, 4u);
  Probe(bo);
  ada.Take();
  bo.Take();
  ada.Send(GameMsgTwoWords{CHARMSG_SEND_ACT_ITEM, 0xFFFF, 0});
  ada.Send(GameMsgTwoWords{CHARMSG_SEND_ACT_ITEM, drop.agent, 0});
  ada.Send(GameMsgTwoWords{CHARMSG_SEND_ACT_ITEM, drop.agent, 0});  // already taken
  Probe(ada);
  Probe(bo);
  ASSERT_EQ(ada.Count(ITEMMSG_FULL_NEW), 1u);
  const auto got = ada.Last(ITEMMSG_FULL_NEW)->As<ItemMsgFull>();
  EXPECT_LT(got.item, SRV_VENDOR_ITEM_FIRST) << "an id of the inventory";
  EXPECT_EQ(got.fileId, 20489u) << "the iron ingot";
  ASSERT_EQ(ada.Count(ITEMMSG_PUT), 1u);
  ASSERT_EQ(ada.Count(ITEMMSG_ADD_REMOVE), 1u);
  EXPECT_EQ(ada.Last(ITEMMSG_ADD_REMOVE)->As<GameMsgTwoWords>().value2, drop.defData);
  EXPECT_EQ(AgentsOf(bo, AGENT_REMOVE), (std::vector<u32>{drop.agent}));
  EXPECT_EQ(ada.Count(CHARMSG_NOTICE), 0u);

  // Gold dropped beside Bo: out of Ada's reach once she walks away.
  bo.Send(GameMsgWord{CHARMSG_SEND_DROP_GOLD, 100});
  Probe(bo);
  ASSERT_NE(bo.Last(AGENT_ADD), nullptr);
  const u32 coins = bo.Last(AGENT_ADD)->As<AgentMsgAdd>().agent;
  WalkTo(ada, 5000, 3500);
  ada.Take();
  ada.Send(GameMsgTwoWords{CHARMSG_SEND_ACT_ITEM, coins, 0});
  Probe(ada);
  ASSERT_EQ(ada.Count(CHARMSG_NOTICE), 1u);
  EXPECT_EQ(ada.Last(CHARMSG_NOTICE)->As<CharMsgNotice>().text[0], char16_t(0x100 + 3423));
  bo.Take();
  bo.Send(GameMsgTwoWords{CHARMSG_SEND_ACT_ITEM, coins, 0});
  Probe(bo);
  ASSERT_EQ(bo.Count(ITEMMSG_GOLD_CARRIED_ADD), 1u);
  EXPECT_EQ(bo.Last(ITEMMSG_GOLD_CARRIED_ADD)->As<GameMsgTwoWords>().value2, 100u);
  EXPECT_EQ(bo.Count(ITEMMSG_FULL_NEW), 0u);
  EXPECT_EQ(AgentsOf(bo, AGENT_REMOVE), (std::vector<u32>{coins}));
}

TEST_F(SrvGame, TheChestDropsOneItemAssignedToItsViewOncePerMap) {
  CSrvTestClient& ada = Enter(m_ada, 0);
  ada.Take();
  // Requests that open no chest drop nothing.
  ada.Send(GameMsgWord{CHARMSG_SEND_ACT_INTERACT, DOOR});
  ada.Send(GameMsgTwoWords{CHARMSG_SEND_ACT_GADGET, VENDOR, 0});
  ada.Send(GameMsgTwoWords{CHARMSG_SEND_ACT_GADGET, 0xFFFF, 0});
  Probe(ada);
  EXPECT_EQ(ada.Count(ITEMMSG_FULL_NEW) + ada.Count(ITEMMSG_ASSIGN_VIEW), 0u);
  ada.Take();

  ada.Send(GameMsgTwoWords{CHARMSG_SEND_ACT_GADGET, CHEST, 0});
  Probe(ada);
  const std::vector<u32> ids = ada.Ids();
  ASSERT_GE(ids.size(), 4u);
  EXPECT_EQ((std::vector<u32>(ids.begin(), ids.begin() + 4)),
            (std::vector<u32>{ITEMMSG_FULL_NEW, ITEMMSG_ASSIGN_VIEW, AGENT_ADD, GADGETMSG_STATE}))
      << "the item waits in the chest's view before the chest opens";
  const auto full = ada.Msgs()[0].As<ItemMsgFull>();
  EXPECT_GE(full.item, SRV_WORLD_ITEM_FIRST) << "never an id of the inventory";
  EXPECT_LT(full.item, SRV_ITEM_ID_LIMIT);
  EXPECT_EQ(full.fileId, 20489u);
  EXPECT_EQ(full.quantity, 1u);
  EXPECT_EQ(full.baseName[0], char16_t(0x100 + SRV_ITEM_NAME_TEXT + SRV_ITEM_STACK))
      << "an iron ingot";
  const auto add = ada.Msgs()[2].As<AgentMsgAdd>();
  EXPECT_EQ(add.defKind, 4u);
  EXPECT_EQ(add.defData, full.item);
  EXPECT_EQ(add.point.x, 5000.0f);
  EXPECT_EQ(add.point.y, 5200.0f);
  const auto assign = ada.Msgs()[1].As<GameMsgTwoWords>();
  EXPECT_EQ(assign.value1, add.agent) << "the item agent";
  EXPECT_EQ(assign.value2, CHEST);
  EXPECT_NE(add.agent, Agent(ada));
  EXPECT_EQ(ada.Count(GADGETMSG_DIALOG), 3u);

  // A newcomer finds it on the ground; the inventory's own rows name other ids.
  CSrvTestClient& bo = Enter(m_bo, 0);
  EXPECT_EQ(bo.Count(ITEMMSG_ASSIGN_VIEW), 0u);
  u32 fullCount = 0;
  for (const SrvTestMsg& m : bo.Msgs())
    if (m.id == ITEMMSG_FULL_NEW || m.id == ITEMMSG_FULL)
      fullCount += m.As<ItemMsgFull>().item == full.item;
  EXPECT_EQ(fullCount, 1u);
  u32 itemAdds = 0;
  for (const SrvTestMsg& m : bo.Msgs())
    if (m.id == AGENT_ADD && m.As<AgentMsgAdd>().agent == add.agent) {
      ++itemAdds;
      EXPECT_EQ(m.As<AgentMsgAdd>().defKind, 4u);
      EXPECT_EQ(m.As<AgentMsgAdd>().defData, full.item);
    }
  EXPECT_EQ(itemAdds, 1u);
  EXPECT_NE(Agent(bo), add.agent) << "the item's agent id is not handed out again";

  // Opening it again, by anyone, drops nothing more.
  ada.Take();
  bo.Take();
  ada.Send(GameMsgTwoWords{CHARMSG_SEND_ACT_GADGET, CHEST, 0});
  Probe(ada);
  bo.Send(GameMsgWord{CHARMSG_SEND_ACT_INTERACT, CHEST});
  Probe(bo);
  for (CSrvTestClient* c : {&ada, &bo}) {
    EXPECT_EQ(c->Count(GADGETMSG_STATE), 2u);
    EXPECT_EQ(c->Count(ITEMMSG_FULL_NEW) + c->Count(ITEMMSG_ASSIGN_VIEW), 0u);
    EXPECT_EQ(c->Count(AGENT_ADD), 0u);
  }
}

// ---- the portal and the cut-scene ----

TEST_F(SrvGame, ThePortalSendsTravelAndTheGameMapPlaysItsCutScene) {
  CSrvTestClient& ada = Enter(m_ada, 0);
  WalkTo(ada, 5000, 6850);
  ASSERT_EQ(ada.Count(MISSIONMSG_TRAVEL), 1u);
  const auto travel = ada.Last(MISSIONMSG_TRAVEL)->As<MissionMsgTravel>();
  EXPECT_EQ(travel.mission, 1u);
  WalkTo(ada, 5000, 6900);
  EXPECT_EQ(ada.Count(MISSIONMSG_TRAVEL), 1u) << "once";

  // The travel: a new connection names mission 1.
  CSrvTestClient& ada1 = Enter(m_ada, 1);
  EXPECT_TRUE(Until([&] { return ada.Closed(); })) << "the character's older session ends";
  EXPECT_EQ(ada1.Msgs()[0].As<MissionMsgMapEnter>().mapKind, 1u);
  ASSERT_EQ(ada1.Msgs()[1].id, MISSIONMSG_MAP_LOAD);
  EXPECT_EQ(ada1.Msgs()[1].As<MissionMsgMapLoad>().connectFlags, 1u)
      << "arriving into the opening cut-scene";
  ASSERT_TRUE(Until([&] { return ada1.Last(CINEMSG_START) != nullptr; }));
  EXPECT_EQ(ada1.Ids().back(), CINEMSG_START) << "after CONTROLLED";
  EXPECT_EQ(ada1.Last(CINEMSG_START)->As<CineMsgStart>().scriptFileId, 36865u);
  CSrvTestClient& bo = Enter(m_bo, 1);
  ASSERT_NE(bo.Last(CINEMSG_START), nullptr) << "joins the scene under way";
  ada1.Take();
  bo.Take();
  ada1.Send(GameMsgEmpty{CINEMSG_SEND_SKIP});
  ada1.Send(GameMsgEmpty{CINEMSG_SEND_SKIP});  // counted once
  Probe(ada1);
  ASSERT_EQ(bo.Count(CINEMSG_SKIPS), 1u);
  EXPECT_EQ(bo.Last(CINEMSG_SKIPS)->As<CineMsgSkips>().count, 1u);
  EXPECT_EQ(bo.Last(CINEMSG_SKIPS)->As<CineMsgSkips>().total, 2u);
  EXPECT_EQ(bo.Count(CINEMSG_END), 0u);
  bo.Send(GameMsgEmpty{CINEMSG_SEND_SKIP});
  Probe(bo);
  for (CSrvTestClient* c : {&ada1, &bo}) {
    std::vector<u32> ids = c->Ids();
    std::erase(ids, u32(COMMMSG_FORWARD));
    std::erase(ids, u32(CHARMSG_SPEECH));
    ASSERT_GE(ids.size(), 3u);
    EXPECT_EQ(std::vector<u32>(ids.end() - 3, ids.end()),
              (std::vector<u32>{CINEMSG_END, MISSIONMSG_PROGRESS, MISSIONMSG_CLOCK}));
    const auto clock = c->Last(MISSIONMSG_CLOCK)->As<MissionMsgClock>();
    EXPECT_EQ(clock.kind, 1u);
    EXPECT_EQ(clock.durationMs, 600000u);
  }
  // A third player starts a scene of his own, which ends with its script.
  Character cy = AddCharacter(u"cy@example.org", u"Cy Three", 2);
  CSrvTestClient& c3 = Enter(cy, 1);
  ASSERT_NE(c3.Last(CINEMSG_START), nullptr);
  Advance(4999);
  EXPECT_EQ(c3.Count(CINEMSG_END), 0u);
  Advance(1);
  EXPECT_EQ(c3.Count(CINEMSG_END), 1u);
}

// ---- leaving, floods and bad messages ----

TEST_F(SrvGame, LeavingRemovesTheAgentAndPlayerAndDropsTheEmptyMap) {
  CSrvTestClient& ada = Enter(m_ada, 0);
  CSrvTestClient& bo = Enter(m_bo, 0);
  bo.Take();
  ada.Send(GameMsgEmpty{GCGAME_SEND_GOODBYE});
  ASSERT_TRUE(Until([&] { return ada.Closed(); }));
  Probe(bo);
  EXPECT_EQ(AgentsOf(bo, AGENT_REMOVE), (std::vector<u32>{FIRST_PLAYER_0, FIRST_PET_0}));
  ASSERT_NE(bo.Last(CHARMSG_PLAYER_REMOVE), nullptr);
  EXPECT_EQ(m_loop->Game().InstanceCount(), 1u);
  bo.Close();  // a closed socket leaves too
  ASSERT_TRUE(Until([&] { return m_loop->Game().SessionCount() == 0; }));
  EXPECT_EQ(m_loop->Game().InstanceCount(), 0u);
}

TEST_F(SrvGame, AFloodClosesOnlyTheFloodingConnection) {
  CSrvTestClient& ada = Enter(m_ada, 0);
  CSrvTestClient& bo = Enter(m_bo, 0);
  // 200 within a second are served; the 201st closes.
  s_clock += 1000;
  for (u32 i = 0; i < SRV_GAME_FLOOD_MESSAGES; ++i)
    ada.Send(GameMsgWord{CHARMSG_SEND_QUEST_DESC_REQ, i});
  Probe(bo);
  EXPECT_FALSE(ada.Closed());
  s_clock += 1000;  // a new second
  for (u32 i = 0; i <= SRV_GAME_FLOOD_MESSAGES; ++i)
    ada.Send(GameMsgWord{CHARMSG_SEND_QUEST_DESC_REQ, i});
  ASSERT_TRUE(Until([&] { return ada.Closed(); }));
  Probe(bo);
  EXPECT_FALSE(bo.Closed());
  EXPECT_EQ(AgentsOf(bo, AGENT_REMOVE), (std::vector<u32>{FIRST_PLAYER_0, FIRST_PET_0}));
}

// A send row's struct image with random values that the message layer can
// still put on the wire: counts and strings within their fields.
std::vector<u8> RandomImage(std::mt19937& rng, u32 id, const SrvTestRow& row) {
  std::vector<u8> image(row.bytes);
  for (u8& byte : image)
    byte = u8(rng());
  std::memcpy(image.data(), &id, 4);
  u8* p = image.data() + 4;
  u32 varMax = 0;
  const u32* end = row.cmds + row.count;
  for (const u32* cmd = row.cmds + 1; cmd < end; ++cmd) {
    const u32 n = MSG_FIELD_COUNT_GET(*cmd);
    switch (MSG_FIELD_TYPE_GET(*cmd)) {
      case MSG_FIELD_DWORD2:
        p += 8;
        break;
      case MSG_FIELD_DWORD3:
        p += 12;
        break;
      case MSG_FIELD_DATA:
      case MSG_FIELD_DATA_B:
        p += n;
        break;
      case MSG_FIELD_COUNT: {
        const u32 count = rng() % (n + 1);
        std::memcpy(p, &count, 4);
        p += 4;
        varMax = n << MSG_FIELD_INDEX_GET(*cmd);
        break;
      }
      case MSG_FIELD_VARDATA:
      case MSG_FIELD_VARDATA_B:
        p += varMax;
        break;
      case MSG_FIELD_STRING: {
        const u32 length = rng() % n;
        for (u32 i = 0; i < n; ++i) {
          const char16_t unit = i < length ? char16_t(1 + rng() % 0xFFFE) : 0;
          std::memcpy(p + 2 * i, &unit, 2);
        }
        p += 2 * n;
        break;
      }
      case MSG_FIELD_STRUCT_ARRAY: {
        // Always last; the items keep their random words (none of our
        // rows nests strings or counts in them).
        const u32 count = rng() % (n + 1);
        std::memcpy(p, &count, 4);
        cmd = end;
        break;
      }
      default:  // DWORD, DWORD1, INT, INT_B
        p += 4;
        break;
    }
  }
  return image;
}

// 1,000 messages of random rows with random fields, all within a second:
// the sender is cut off at the flood limit; the other player, the map and
// the service go on. (The goodbye and the map-ready of another revision end
// a session by their meaning, so they are left out.)
TEST_F(SrvGame, AThousandRandomMessagesCloseOnlyTheirOwnConnection) {
  CSrvTestClient& ada = Enter(m_ada, 1);
  CSrvTestClient& bo = Enter(m_bo, 1);
  const u32 a = Agent(ada);
  std::vector<u32> ids;
  for (const auto& [id, row] : SrvTestRows(true))
    if (id != GCGAME_SEND_GOODBYE && id != MISSIONMSG_SEND_MAP_READY)
      ids.push_back(id);
  std::mt19937 rng(44);
  s_clock += 1000;
  for (int batch = 0; batch < 10 && !ada.Closed(); ++batch) {
    for (int i = 0; i < 100; ++i) {
      const u32 id = ids[rng() % ids.size()];
      const std::vector<u8> image = RandomImage(rng, id, SrvTestRows(true).at(id));
      ada.SendBytes(image.data(), u32(image.size()));
    }
    for (int turn = 0; turn < 20; ++turn) {
      m_loop->Turn(0);
      ada.Pump();
    }
  }
  ASSERT_TRUE(Until([&] { return ada.Closed(); }));
  Probe(bo);
  EXPECT_FALSE(bo.Closed());
  EXPECT_EQ(m_loop->Game().SessionCount(), 1u);
  const std::vector<u32> removed = AgentsOf(bo, AGENT_REMOVE);
  EXPECT_NE(std::find(removed.begin(), removed.end(), a), removed.end());
  // The map still plays: Bo's skill works, a newcomer enters.
  bo.Take();
  bo.Send(CharMsgSkillUse{CHARMSG_SEND_SKILL_USE, Agent(bo), 1, 0, 0});
  Probe(bo);
  EXPECT_EQ(bo.Count(CHARMSG_SKILL_RECHARGE), 1u);
  Character cy = AddCharacter(u"cy@example.org", u"Cy Three", 1);
  CSrvTestClient& c3 = Enter(cy, 1);
  EXPECT_NE(c3.Last(CHARMSG_CONTROLLED), nullptr);
}

// A report about a player (190) is logged when it names another player of
// the map with a reason below 6, and ignored with its reason otherwise;
// nothing is answered and nobody else hears of it.
TEST_F(SrvGame, AVoteNamesAnotherPlayerOfTheMap) {
  CSrvTestClient& ada = Enter(m_ada, 1);
  CSrvTestClient& bo = Enter(m_bo, 1);
  struct Case {
    const char16_t* name;
    u32 reason;
    const char* line;  // the log line it leaves
  } cases[] = {
      {u"Bo Two", 3, "reports player "},
      {u"bo two", 0, "reports player "},
      {u"Bo Two", 6, "game message 190 ignored: a vote's reason out of range"},
      {u"Cy Three", 1, "game message 190 ignored: a vote about nobody on the map"},
      {u"Ada One", 1, "game message 190 ignored: a vote about oneself"},
      {u"", 1, "game message 190 ignored: a vote without a whole name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ada.Take();
    bo.Take();
    CharMsgVote vote{};
    vote.id = CHARMSG_SEND_VOTE;
    for (u32 i = 0; c.name[i]; ++i)
      vote.name[i] = c.name[i];
    vote.reason = c.reason;
    testing::internal::CaptureStderr();
    ada.Send(vote);
    Probe(ada);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find(c.line), std::string::npos) << log;
    EXPECT_EQ(ada.Ids(), (std::vector<u32>{COMMMSG_FORWARD})) << "answered with nothing";
    std::vector<u32> seen = bo.Ids();
    std::erase(seen, u32(AGENT_MOVE_TO));  // the hostile's patrol
    EXPECT_EQ(seen, std::vector<u32>{});
  }
  EXPECT_FALSE(ada.Closed());
  // The outpost's companion plays as a player: she may be reported too.
  Character cy = AddCharacter(u"cy@example.org", u"Cy Three", 1);
  CSrvTestClient& c3 = Enter(cy, 6);
  CharMsgVote vote{};
  vote.id = CHARMSG_SEND_VOTE;
  std::memcpy(vote.name, u"Wren", 8);
  vote.reason = 5;
  testing::internal::CaptureStderr();
  c3.Send(vote);
  Probe(c3);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("reports the companion for reason 5"), std::string::npos) << log;
}

// Messages with fields out of range or of another agent change nothing and
// answer nothing; the connection stays.
// The client's target (191) is logged and answered with nothing; a target
// that is not an agent of the map is ignored with its reason.
TEST_F(SrvGame, TheShownTargetIsLoggedWhenItIsOnTheMap) {
  CSrvTestClient& ada = Enter(m_ada, 1);
  CSrvTestClient& bo = Enter(m_bo, 1);
  const u32 other = Agent(bo);
  struct Case {
    const char* what;
    u32 shown, secondary;
    bool taken;
  } cases[] = {
      {"the hostile", HOSTILE, 0, true},
      {"another player, the hostile secondary", other, HOSTILE, true},
      {"no target", 0, 0, true},
      {"an agent nobody has", 0xFFFF, 0, false},
      {"a secondary nobody has", HOSTILE, 0xFFFFFFFF, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ada.Take();
    bo.Take();
    testing::internal::CaptureStderr();
    ada.Send(GameMsgTwoWords{CHARMSG_SEND_SELECT, c.shown, c.secondary});
    Probe(ada);
    const std::string log = testing::internal::GetCapturedStderr();
    const std::string line = c.taken ? "targets agent " + std::to_string(c.shown) +
                                           " (secondary " + std::to_string(c.secondary) + ")"
                                     : "game message 191 ignored: a target that is not on the map";
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(ada.Ids(), (std::vector<u32>{COMMMSG_FORWARD})) << "answered with nothing";
    std::vector<u32> seen = bo.Ids();
    std::erase(seen, u32(CHARMSG_SPEECH));
    std::erase(seen, u32(AGENT_MOVE_TO));  // the hostile's patrol
    EXPECT_EQ(seen, std::vector<u32>{}) << "nobody else hears of it";
  }
  EXPECT_FALSE(ada.Closed());
}

// Changes of the skill bar (35 set, 37 swap) are answered with the whole
// bar (68) and each changed hot key's state (69); a request for a skill the
// character lacks, a second copy, another agent or a hot key past the bar
// changes nothing and leaves the connection open.
TEST_F(SrvGame, SkillBarChangesAreCheckedAndAnsweredWithTheBar) {
  CSrvTestClient& ada = Enter(m_ada, 1);
  const u32 agent = Agent(ada), other = 0x7777;
  auto keys = [&] {
    std::vector<u32> out;
    const auto bar = ada.Last(CHARMSG_SKILLBAR)->As<CharMsgSkillbar>();
    for (u32 k = 0; k < 4; ++k)
      out.push_back(bar.key[k].skill);
    return out;
  };
  auto slots = [&] {
    std::vector<u32> out;
    for (const SrvTestMsg& m : ada.Msgs())
      if (m.id == CHARMSG_SKILLBAR_SLOT)
        out.push_back(m.As<CharMsgSkillbarSlot>().hotKey);
    return out;
  };
  ada.Take();
  ada.Send(GameMsgThreeWords{CHARMSG_SEND_SKILLBAR_SWAP, agent, 0, 1});
  Probe(ada);
  ASSERT_EQ(ada.Count(CHARMSG_SKILLBAR), 1u);
  EXPECT_EQ(keys(), (std::vector<u32>{2, 1, 0, 0}));
  EXPECT_EQ(slots(), (std::vector<u32>{0, 1}));

  struct Refused {
    const char* what;
    std::function<void()> send;
  } refused[] = {
      {"a second copy", [&] { ada.Send(CharMsgSkillbarSet{CHARMSG_SEND_SKILLBAR_SET, agent, 5, 1, 0}); }},
      {"copy 1", [&] { ada.Send(CharMsgSkillbarSet{CHARMSG_SEND_SKILLBAR_SET, agent, 2, 1, 1}); }},
      {"a skill not owned", [&] { ada.Send(CharMsgSkillbarSet{CHARMSG_SEND_SKILLBAR_SET, agent, 5, 3, 0}); }},
      {"skill 3433", [&] { ada.Send(CharMsgSkillbarSet{CHARMSG_SEND_SKILLBAR_SET, agent, 5, 3433, 0}); }},
      {"hot key 8", [&] { ada.Send(CharMsgSkillbarSet{CHARMSG_SEND_SKILLBAR_SET, agent, 8, 0, 0}); }},
      {"another agent's bar",
       [&] { ada.Send(CharMsgSkillbarSet{CHARMSG_SEND_SKILLBAR_SET, other, 5, 0, 0}); }},
      {"a swap with hot key 8", [&] { ada.Send(GameMsgThreeWords{CHARMSG_SEND_SKILLBAR_SWAP, agent, 0, 8}); }},
      {"a swap of another agent",
       [&] { ada.Send(GameMsgThreeWords{CHARMSG_SEND_SKILLBAR_SWAP, other, 0, 1}); }},
  };
  for (const Refused& r : refused) {
    ada.Take();
    r.send();
    Probe(ada);
    EXPECT_EQ(ada.Count(CHARMSG_SKILLBAR), 0u) << r.what;
    EXPECT_EQ(ada.Count(CHARMSG_SKILLBAR_SLOT), 0u) << r.what;
  }
  EXPECT_FALSE(ada.Closed());

  // Moving skill 1 from hot key 1 to 3: emptied, then placed.
  ada.Take();
  ada.Send(CharMsgSkillbarSet{CHARMSG_SEND_SKILLBAR_SET, agent, 1, 0, 0});
  Probe(ada);
  EXPECT_EQ(keys(), (std::vector<u32>{2, 0, 0, 0}));
  ada.Take();
  ada.Send(CharMsgSkillbarSet{CHARMSG_SEND_SKILLBAR_SET, agent, 3, 1, 0});
  Probe(ada);
  EXPECT_EQ(keys(), (std::vector<u32>{2, 0, 0, 1}));
  EXPECT_EQ(slots(), (std::vector<u32>{3}));
  EXPECT_EQ(ada.Last(CHARMSG_SKILLBAR_SLOT)->As<CharMsgSkillbarSlot>().pending, 0u);
}

// A loaded template changes the stored character: the secondary
// profession (63, answered by 58), every attribute's points (14, answered
// by 59) and the whole bar (40, answered by 68). Requests for another
// agent, an attribute of no profession of the character, too many points,
// a skill not owned or twice, or the primary as the secondary change
// nothing.
TEST_F(SrvGame, TemplatesChangeTheStoredCharacter) {
  CSrvTestClient& ada = Enter(m_ada, 1);
  const u32 agent = Agent(ada);
  const u32 primary = ada.Last(CHARMSG_PROFESSIONS)->As<CharMsgProfessions>().primary;
  const u32 second = primary % 10 + 1;
  u32 count = 0;
  const ConstAttribRow* const* own = ConstAttribGetForProfession(primary, &count);
  ASSERT_GT(count, 0u);
  const ConstAttribRow* const* other = ConstAttribGetForProfession(second, &count);
  ASSERT_GT(count, 0u);
  const u32 a = own[0]->attribute, b = other[0]->attribute;
  auto setAll = [&](u32 who, std::vector<std::pair<u32, u32>> points) {
    CharMsgAttribSetAll m{};
    m.id = CHARMSG_SEND_ATTRIB_SET_ALL;
    m.agent = who;
    m.count = u32(points.size());
    for (size_t i = 0; i < points.size(); ++i)
      m.item[i] = {points[i].first, points[i].second};
    ada.Send(m);
  };
  auto attributes = [&] {
    std::map<u32, u32> out;
    const auto m = ada.Last(CHARMSG_ATTRIBUTES)->As<CharMsgAttributes>();
    for (u32 i = 0; i < m.count; ++i)
      out[m.item[i].attribute] = m.item[i].base;
    return out;
  };
  struct Refused {
    const char* what;
    std::function<void()> send;
  } refused[] = {
      {"another agent's secondary", [&] { ada.Send(GameMsgTwoWords{CHARMSG_SEND_SECONDARY_PROF, agent + 1, second}); }},
      {"the primary as the secondary", [&] { ada.Send(GameMsgTwoWords{CHARMSG_SEND_SECONDARY_PROF, agent, primary}); }},
      {"profession 11", [&] { ada.Send(GameMsgTwoWords{CHARMSG_SEND_SECONDARY_PROF, agent, 11}); }},
      {"an attribute of no profession of it", [&] { setAll(agent, {{b, 3}}); }},
      {"13 points", [&] { setAll(agent, {{a, 13}}); }},
      {"an attribute twice", [&] { setAll(agent, {{a, 3}, {a, 4}}); }},
      {"attribute 51", [&] { setAll(agent, {{51, 3}}); }},
      {"another agent's attributes", [&] { setAll(agent + 1, {{a, 3}}); }},
      {"a skill not owned", [&] { ada.Send(CharMsgSkillbarLoad{CHARMSG_SEND_SKILLBAR_LOAD, agent, 8, {3}}); }},
      {"a skill twice", [&] { ada.Send(CharMsgSkillbarLoad{CHARMSG_SEND_SKILLBAR_LOAD, agent, 8, {1, 1}}); }},
  };
  for (const Refused& r : refused) {
    ada.Take();
    r.send();
    Probe(ada);
    EXPECT_EQ(ada.Count(CHARMSG_PROFESSIONS) + ada.Count(CHARMSG_ATTRIBUTES) + ada.Count(CHARMSG_SKILLBAR), 0u)
        << r.what;
  }
  EXPECT_FALSE(ada.Closed());
  ada.Take();
  ada.Send(GameMsgTwoWords{CHARMSG_SEND_SECONDARY_PROF, agent, second});
  setAll(agent, {{a, 9}, {b, 4}});
  ada.Send(CharMsgSkillbarLoad{CHARMSG_SEND_SKILLBAR_LOAD, agent, 8, {2, 0, 1}});
  Probe(ada);
  ASSERT_EQ(ada.Count(CHARMSG_PROFESSIONS), 1u);
  EXPECT_EQ(ada.Last(CHARMSG_PROFESSIONS)->As<CharMsgProfessions>().secondary, second);
  EXPECT_EQ(attributes(), (std::map<u32, u32>{{a, 9}, {b, 4}}));
  const auto bar = ada.Last(CHARMSG_SKILLBAR)->As<CharMsgSkillbar>();
  EXPECT_EQ(bar.key[0].skill, 2u);
  EXPECT_EQ(bar.key[2].skill, 1u);
  // Another secondary takes the old one's attributes with it.
  ada.Take();
  ada.Send(GameMsgTwoWords{CHARMSG_SEND_SECONDARY_PROF, agent, 0});
  Probe(ada);
  EXPECT_EQ(attributes(), (std::map<u32, u32>{{a, 9}}));
}

TEST_F(SrvGame, MalformedAndOutOfRangeFieldsAreIgnored) {
  CSrvTestClient& ada = Enter(m_ada, 1);
  CSrvTestClient& bo = Enter(m_bo, 1);
  const u32 agent = Agent(ada), other = Agent(bo);
  const float nan = std::nanf("");
  struct Case {
    const char* what;
    std::function<void()> send;
  } cases[] = {
      {"a skill of another agent",
       [&] { ada.Send(CharMsgSkillUse{CHARMSG_SEND_SKILL_USE, other, 0, HOSTILE, 0}); }},
      {"hot key 8", [&] { ada.Send(CharMsgSkillUse{CHARMSG_SEND_SKILL_USE, agent, 8, 0, 0}); }},
      {"hot key 255",
       [&] { ada.Send(CharMsgSkillUse{CHARMSG_SEND_SKILL_USE, agent, 255, 0, 0}); }},
      {"an empty hot key",
       [&] { ada.Send(CharMsgSkillUse{CHARMSG_SEND_SKILL_USE, agent, 5, 0, 0}); }},
      {"a cancel of another agent",
       [&] { ada.Send(GameMsgTwoWords{CHARMSG_SEND_SKILL_CANCEL, other, 0}); }},
      {"a track of another agent",
       [&] { ada.Send(AgentMsgTrack{AGENT_TRACK, other, {1, 1, 0}, {1, 0}, 0, 1, 0}); }},
      {"a track at no number",
       [&] { ada.Send(AgentMsgTrack{AGENT_TRACK, agent, {nan, 1, 0}, {1, 0}, 0, 1, 0}); }},
      {"a goal at no number",
       [&] { ada.Send(CharMsgPointWord{CHARMSG_SEND_MOVE_TO_POINT, {nan, 0, 0}, 0}); }},
      {"a direction of infinity",
       [&] { ada.Send(CharMsgMoveDir{CHARMSG_SEND_MOVE_DIR, {INFINITY, 0}, 1, 1}); }},
      {"movement kind 9", [&] { ada.Send(CharMsgMoveDir{CHARMSG_SEND_MOVE_DIR, {1, 0}, 1, 9}); }},
      {"a stop far away",
       [&] { ada.Send(CharMsgStop{CHARMSG_SEND_STOP, {9000, 9000, 0}}); }},
      {"talking to a player",
       [&] { ada.Send(GameMsgTwoWords{CHARMSG_SEND_ACT_TALK, other, 0}); }},
      {"talking to agent 0xFFFFFFFF",
       [&] { ada.Send(GameMsgTwoWords{CHARMSG_SEND_ACT_TALK, 0xFFFFFFFF, 0}); }},
      {"a gadget that is an NPC",
       [&] { ada.Send(GameMsgTwoWords{CHARMSG_SEND_ACT_GADGET, HOSTILE, 0}); }},
      {"a dialogue choice with none open",
       [&] { ada.Send(GameMsgWord{CHARMSG_SEND_DIALOG_SELECT, 1}); }},
      {"a pet mode for a player", [&] { ada.Send(GameMsgTwoWords{CHARMSG_SEND_PET_MODE, other, 1}); }},
      {"a behaviour mode of 7", [&] { ada.Send(GameMsgTwoWords{CHARMSG_SEND_PET_MODE, agent, 7}); }},
      {"a quote with no vendor", [&] {
         CharMsgQuote q{};
         q.id = CHARMSG_SEND_QUOTE;
         q.service = 1;
         ada.Send(q);
       }},
      {"a second map-ready",
       [&] { ada.Send(MissionMsgMapReady{MISSIONMSG_SEND_MAP_READY, 1, QV_GAME_PROTO}); }},
      {"a character preview outside character creation",
       [&] { ada.Send(CharMsgCreatePreview{CHARMSG_SEND_CREATE_PREVIEW, 0, 3}); }},
      {"a chat line of a string id beyond any file", [&] {
         CommMsgChat chat{COMMMSG_SEND_CHAT, 0, {char16_t(0x8000), 0}};
         ada.Send(chat);
       }},
  };
  ada.Take();
  bo.Take();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.send();
    Probe(ada);
    std::vector<u32> ids = ada.Ids();
    EXPECT_EQ(ids, (std::vector<u32>{COMMMSG_FORWARD}));
    std::vector<u32> seen = bo.Ids();
    std::erase(seen, u32(CHARMSG_SPEECH));
    std::erase(seen, u32(AGENT_MOVE_TO));  // the hostile's patrol
    EXPECT_EQ(seen, std::vector<u32>{});
    ada.Take();
    bo.Take();
  }
  EXPECT_FALSE(ada.Closed());
  // And the skill still works afterwards.
  ada.Send(CharMsgSkillUse{CHARMSG_SEND_SKILL_USE, agent, 0, HOSTILE, 0});
  Probe(ada);
  EXPECT_EQ(ada.Count(CHARMSG_SKILL_ACTIVE), 1u);
}

// ---- items and the account (srvitem.h) ----

// The item rows of a client after `from`, as {id, words after the id}.
std::vector<std::vector<u32>> ItemRows(const CSrvTestClient& c, std::size_t from) {
  std::vector<std::vector<u32>> rows;
  for (std::size_t i = from; i < c.Msgs().size(); ++i) {
    const SrvTestMsg& m = c.Msgs()[i];
    if (m.id < ITEMMSG_ASSIGN || m.id > ITEMMSG_364 || m.id == ITEMMSG_FULL ||
        m.id == ITEMMSG_FULL_NEW)
      continue;
    std::vector<u32> words(m.bytes.size() / 4);
    std::memcpy(words.data(), m.bytes.data(), words.size() * 4);
    rows.push_back(words);
  }
  return rows;
}

TEST_F(SrvGame, EntryBringsTheInventoryTheStarterKitTheGoldAndTheAccount) {
  CSrvTestClient& ada = Enter(m_ada, 0);
  Probe(ada);
  const u32 me = Agent(ada);
  std::vector<u32> ids;
  for (u32 id : ada.Ids())
    if ((id >= ITEMMSG_ASSIGN && id <= ITEMMSG_364) ||
        (id >= ACCOUNTMSG_FEATURE_COUNT && id <= ACCOUNTMSG_SKILLS))
      ids.push_back(id);
  // No head, hands or feet: profession 1 has no starter rows; the dye and
  // the satchel and the tome.
  const u32 kit = SRV_ITEM_USABLE + 3;
  // The demo books in storage, and the words of their pages.
  const u32 books = u32(std::size(SRV_DEMO_BOOKS));
  const u32 pages = SRV_BOOK_PAGES + SRV_ALMANAC_PAGES + SRV_LETTERS_PAGES + 1;
  std::vector<u32> expected = {ITEMMSG_INVENTORY_CREATE, ITEMMSG_FULL, ITEMMSG_FULL,
                               ITEMMSG_BAG_CREATE, ITEMMSG_BAG_CREATE, ITEMMSG_BAG_CREATE,
                               ITEMMSG_BAG_CREATE};
  expected.insert(expected.end(), kit + books, ITEMMSG_FULL);
  expected.insert(expected.end(), kit + books, ITEMMSG_PUT);
  expected.insert(expected.end(), {ITEMMSG_WEAPON_SET, ITEMMSG_GOLD_CARRIED_ADD});
  expected.insert(expected.end(), pages, ITEMMSG_BOOK_PAGE);
  expected.insert(expected.end(), {ACCOUNTMSG_FEATURE_COUNT});
  // One unlock credit of each kind.
  expected.insert(expected.end(), std::size(SRV_CREDIT_FEATURES), ACCOUNTMSG_FEATURE_COUNT);
  expected.insert(expected.end(), {ACCOUNTMSG_HEROES,
                                   ACCOUNTMSG_PVP_PENDING, ACCOUNTMSG_PVP_COMMIT,
                                   ACCOUNTMSG_SKILLS});
  EXPECT_EQ(ids, expected);
  const std::vector<std::vector<u32>> rows = ItemRows(ada);
  ASSERT_GE(rows.size(), 5u);
  EXPECT_EQ(rows[0], (std::vector<u32>{ITEMMSG_INVENTORY_CREATE, me, 0})) << "the player's own";
  // Two basic bags in bag slots 0 and 1, each naming its bag item, the
  // equipment bag, a storage bag.
  EXPECT_EQ(rows[1], (std::vector<u32>{ITEMMSG_BAG_CREATE, me, 1, 0, SRV_BAG_BACKPACK, 20,
                                       SRV_ITEM_BACKPACK_BAG}));
  EXPECT_EQ(rows[2], (std::vector<u32>{ITEMMSG_BAG_CREATE, me, 1, 1, SRV_BAG_POUCH, 10,
                                       SRV_ITEM_POUCH_BAG}));
  EXPECT_EQ(rows[3][2], 2u);
  EXPECT_EQ(rows[4][2], 4u);
  // The kit wears the demo's dyed chest piece and legs of its profession,
  // carries the costume, a stack of 5 and a book.
  std::map<u32, ItemMsgFull> full;
  for (const SrvTestMsg& m : ada.Msgs())
    if (m.id == ITEMMSG_FULL)
      full[m.As<ItemMsgFull>().item] = m.As<ItemMsgFull>();
  // The bag items come first, as bags (type 3).
  EXPECT_EQ(full[SRV_ITEM_BACKPACK_BAG].type, 3u);
  EXPECT_EQ(full[SRV_ITEM_POUCH_BAG].type, 3u);
  full.erase(SRV_ITEM_BACKPACK_BAG);
  full.erase(SRV_ITEM_POUCH_BAG);
  for (const SrvDemoBook& b : SRV_DEMO_BOOKS) {
    const ItemMsgFull& m = full[b.id];
    ASSERT_EQ(m.codeCount, 2u) << b.id;
    EXPECT_EQ(m.codes[0], (647u << 20) | b.book) << b.id;
    EXPECT_EQ(m.codes[1], (648u << 20) | b.mask) << b.id;
    char16_t name[ITEMMSG_BASE_NAME_CHARS];
    SrvCodedText(name, ITEMMSG_BASE_NAME_CHARS, b.nameText);
    EXPECT_EQ(std::u16string(m.baseName), std::u16string(name)) << b.id;
    full.erase(b.id);
  }
  for (const SrvTestMsg& m : ada.Msgs())
    if (m.id == ITEMMSG_PUT && m.As<ItemMsgAgentItemBag>().item == SRV_DEMO_BOOKS[0].id) {
      EXPECT_EQ(m.As<ItemMsgAgentItemBag>().bagId, SRV_BAG_STORAGE) << "in storage, not carried";
      EXPECT_EQ(m.As<ItemMsgAgentItemBag>().slot, SRV_DEMO_BOOKS[0].slot);
    }
  const SrvTestMsg* lastPage = ada.Last(ITEMMSG_BOOK_PAGE);
  ASSERT_NE(lastPage, nullptr);
  EXPECT_EQ(lastPage->As<ItemMsgBookPage>().book, 3u) << "the notice's page comes last";
  char16_t body[ITEMMSG_BOOK_TEXT_CHARS];
  SrvCodedText(body, ITEMMSG_BOOK_TEXT_CHARS, SRV_BOOK_TEXT_NOTICE + 1);
  const ItemMsgBookPage notice = lastPage->As<ItemMsgBookPage>();
  EXPECT_EQ(std::u16string(notice.text[2]), std::u16string(body));
  ASSERT_EQ(full.size(), size_t(kit));
  EXPECT_EQ(full[SRV_ITEM_CHEST].fileId, 9u) << "profession 1's chest piece";
  EXPECT_EQ(full[SRV_ITEM_CHEST].flags, 0x20000004u) << "composite, with its own colour";
  EXPECT_NE(full[SRV_ITEM_CHEST].color, 0u);
  EXPECT_EQ(full[SRV_ITEM_LEGS].fileId, 11u);
  EXPECT_EQ(full[SRV_ITEM_WEAPON].flags & 0x2000000u, 0x2000000u) << "the sword attacks";
  EXPECT_EQ(full[SRV_ITEM_OFFHAND].flags & 0x2000000u, 0u) << "the shield does not";
  EXPECT_EQ(full[SRV_ITEM_COSTUME].fileId, 2801u);
  EXPECT_EQ(full[SRV_ITEM_STACK].quantity, 5u);
  EXPECT_EQ(full[SRV_ITEM_STACK].type, 11u) << "the stack of 5 is a material";
  EXPECT_EQ(full[SRV_ITEM_USABLE].quantity, SRV_USABLE_QUANTITY) << "the usable stack";
  ASSERT_EQ(full[SRV_ITEM_BOOK].codeCount, 2u);
  EXPECT_EQ(full[SRV_ITEM_BOOK].codes[0] >> 20, 647u) << "book 0";
  EXPECT_EQ(full[SRV_ITEM_BOOK].codes[1], (648u << 20) | 0x3u) << "both pages bound";
  EXPECT_EQ(full[SRV_ITEM_DYE].type, 10u) << "a dye";
  EXPECT_EQ(full[SRV_ITEM_DYE].color, SRV_DYE_COLOR_WORD) << "its colour word";
  EXPECT_EQ(full[SRV_ITEM_DYE].quantity, SRV_DYE_QUANTITY);
  EXPECT_EQ(full[SRV_ITEM_SATCHEL].type, 3u) << "a bag item, not equipped";
  for (const auto& [item, m] : full) {
    EXPECT_NE(m.fileId, 0u) << item;
    const u32 name = item == SRV_ITEM_DYE       ? SRV_DYE_NAME_TEXT
                     : item == SRV_ITEM_SATCHEL ? SRV_SATCHEL_NAME_TEXT
                     : item == SRV_ITEM_TOME    ? SRV_TOME_NAME_TEXT
                                                : SRV_ITEM_NAME_TEXT + item;
    EXPECT_EQ(m.baseName[0], char16_t(0x100 + name)) << item;
  }
  const auto set = ada.Last(ITEMMSG_WEAPON_SET)->As<ItemMsgWeaponSet>();
  EXPECT_EQ(set.weapon, u32(SRV_ITEM_WEAPON));
  EXPECT_EQ(set.offhand, u32(SRV_ITEM_OFFHAND));
  EXPECT_EQ(ada.Last(ITEMMSG_GOLD_CARRIED_ADD)->As<GameMsgTwoWords>().value2,
            SRV_GAME_START_GOLD);
  const auto skills = ada.Last(ACCOUNTMSG_SKILLS)->As<AccountMsgSkills>();
  EXPECT_EQ(skills.words[0], 0x1Eu) << "skills 1 and 2 of profession 1, 3 and 4 of the next";
  // The account's two heroes, neither in the party.
  std::vector<u32> heroes;
  for (const SrvTestMsg& m : ada.Msgs())
    if (m.id == CHARMSG_HERO_DATA) {
      heroes.push_back(m.As<CharMsgHeroData>().hero);
      EXPECT_EQ(m.As<CharMsgHeroData>().agent, 0u);
    }
  EXPECT_EQ(heroes, (std::vector<u32>{1, 2}));
}

TEST_F(SrvGame, ItemRequestsAreCheckedAndAnsweredWithTheirRows) {
  CSrvTestClient& ada = Enter(m_ada, 0);
  Probe(ada);
  const u32 me = Agent(ada);
  using Rows = std::vector<std::vector<u32>>;
  struct Case {
    const char* what;
    std::vector<u32> request;  // id and words
    Rows answer;
  } cases[] = {
      {"a move between bags", {ITEMMSG_SEND_MOVE, SRV_ITEM_STACK, SRV_BAG_POUCH, 3},
       {{ITEMMSG_MOVE, me, SRV_ITEM_STACK, SRV_BAG_POUCH, 3}}},
      {"onto its own place", {ITEMMSG_SEND_MOVE, SRV_ITEM_STACK, SRV_BAG_POUCH, 3}, {}},
      {"onto an occupied slot", {ITEMMSG_SEND_MOVE, SRV_ITEM_STACK, SRV_BAG_BACKPACK, 0}, {}},
      {"outside the bag", {ITEMMSG_SEND_MOVE, SRV_ITEM_STACK, SRV_BAG_POUCH, 10}, {}},
      {"into no bag", {ITEMMSG_SEND_MOVE, SRV_ITEM_STACK, 9, 0}, {}},
      {"an item not the player's", {ITEMMSG_SEND_MOVE, 77, SRV_BAG_POUCH, 4}, {}},
      {"into another equipment slot", {ITEMMSG_SEND_MOVE, SRV_ITEM_STACK, SRV_BAG_EQUIPMENT, 4},
       {}},
      {"into storage", {ITEMMSG_SEND_MOVE, SRV_ITEM_BOOK, SRV_BAG_STORAGE, 19},
       {{ITEMMSG_MOVE, me, SRV_ITEM_BOOK, SRV_BAG_STORAGE, 19}}},
      {"the weapon unequipped",
       {ITEMMSG_SEND_UNEQUIP, SRV_ITEM_WEAPON},
       {{ITEMMSG_MOVE, me, SRV_ITEM_WEAPON, SRV_BAG_BACKPACK, 1},
        {ITEMMSG_WEAPON_SET, me, 0, 0, SRV_ITEM_OFFHAND}}},
      {"an item not worn unequipped", {ITEMMSG_SEND_UNEQUIP, SRV_ITEM_WEAPON}, {}},
      {"the weapon equipped again",
       {ITEMMSG_SEND_MOVE, SRV_ITEM_WEAPON, SRV_BAG_EQUIPMENT, 0},
       {{ITEMMSG_MOVE, me, SRV_ITEM_WEAPON, SRV_BAG_EQUIPMENT, 0},
        {ITEMMSG_WEAPON_SET, me, 0, SRV_ITEM_WEAPON, SRV_ITEM_OFFHAND}}},
      {"weapon set 3 selected", {CHARMSG_SEND_WEAPON_SET, 2},
       {{ITEMMSG_WEAPON_SET_SELECT, me, 2}}},
      {"a set past the four", {CHARMSG_SEND_WEAPON_SET, 4}, {}},
      {"set 3 given the weapon alone", {CHARMSG_SEND_WEAPON_SWAP, me, SRV_ITEM_WEAPON, 0},
       {{ITEMMSG_WEAPON_SET, me, 2, SRV_ITEM_WEAPON, 0}}},
      {"a shield in the weapon hand", {CHARMSG_SEND_WEAPON_SWAP, me, SRV_ITEM_OFFHAND, 0}, {}},
      {"an item not the player's in a set", {CHARMSG_SEND_WEAPON_SWAP, me, 77, 0}, {}},
      {"another character's sets", {CHARMSG_SEND_WEAPON_SWAP, me + 1, SRV_ITEM_WEAPON, 0}, {}},
      {"back to set 1", {CHARMSG_SEND_WEAPON_SET, 0}, {{ITEMMSG_WEAPON_SET_SELECT, me, 0}}},
      {"two of the stack split off",
       {ITEMMSG_SEND_MOVE_QUANTITY, SRV_ITEM_STACK, 2, SRV_BAG_POUCH, 5},
       {{ITEMMSG_QUANTITY, SRV_ITEM_STACK, 3},
        {ITEMMSG_PUT, me, SRV_ITEM_STARTER_END, SRV_BAG_POUCH, 5}}},
      {"more than the stack", {ITEMMSG_SEND_MOVE_QUANTITY, SRV_ITEM_STACK, 4, SRV_BAG_POUCH, 6},
       {}},
      {"none of it", {ITEMMSG_SEND_MOVE_QUANTITY, SRV_ITEM_STACK, 0, SRV_BAG_POUCH, 6}, {}},
      {"the whole stack moves",
       {ITEMMSG_SEND_MOVE_QUANTITY, SRV_ITEM_STACK, 3, SRV_BAG_POUCH, 6},
       {{ITEMMSG_MOVE, me, SRV_ITEM_STACK, SRV_BAG_POUCH, 6}}},
      {"the split destroyed",
       {ITEMMSG_SEND_DESTROY, SRV_ITEM_STARTER_END},
       {{ITEMMSG_ADD_REMOVE, 0, SRV_ITEM_STARTER_END}}},
      {"destroyed twice", {ITEMMSG_SEND_DESTROY, SRV_ITEM_STARTER_END}, {}},
      {"gold into storage",
       {ITEMMSG_SEND_MOVE_GOLD, 400, 600},
       {{ITEMMSG_GOLD_CARRIED_SUB, me, 600}, {ITEMMSG_GOLD_STORED_ADD, me, 600}}},
      {"gold back", {ITEMMSG_SEND_MOVE_GOLD, 900, 100},
       {{ITEMMSG_GOLD_STORED_SUB, me, 500}, {ITEMMSG_GOLD_CARRIED_ADD, me, 500}}},
      {"gold made from nothing", {ITEMMSG_SEND_MOVE_GOLD, 900, 900}, {}},
      {"gold that wraps", {ITEMMSG_SEND_MOVE_GOLD, 0xFFFFFFFFu, 1001}, {}},
      {"a request not served", {ITEMMSG_SEND_IDENTIFY, SRV_ITEM_STACK}, {}},
      {"a combine without a kit", {ITEMMSG_SEND_COMBINE, SRV_ITEM_STACK, SRV_ITEM_USABLE}, {}},
      {"a dye outside character creation", {ITEMMSG_SEND_EQUIP_COLOR, SRV_EQUIP_CHEST, 5}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ItemRequest(ada, c.request), c.answer);
    EXPECT_FALSE(ada.Closed());
    if (c.request[0] == ITEMMSG_SEND_MOVE_QUANTITY && c.answer.size() == 2) {
      ASSERT_EQ(ada.Count(ITEMMSG_FULL_NEW), 1u) << "the part split off is a new item";
      const auto part = ada.Last(ITEMMSG_FULL_NEW)->As<ItemMsgFull>();
      EXPECT_EQ(part.quantity, 2u);
      EXPECT_EQ(part.baseName[0], char16_t(0x100 + SRV_ITEM_NAME_TEXT + SRV_ITEM_STACK));
    }
  }
}

// Salvage with the demo items: a kit on an item opens an offer of two
// materials; each request is checked; the chosen material takes the item's
// place and the kit loses a use; the rune instead; cancel drops the offer.
TEST_F(SrvGame, SalvageOffersMaterialsAndTheChosenOneTakesTheItemsPlace) {
  m_loop->Game().SetDemoItems(true);
  CSrvTestClient& ada = Enter(m_ada, 0);
  Probe(ada);
  const u32 me = Agent(ada);
  // The kit came at entry (the setting's demo items): a tool of kind 2.
  bool kitSeen = false;
  for (const SrvTestMsg& m : ada.Msgs())
    if (m.id == ITEMMSG_FULL && m.As<ItemMsgFull>().item == SRV_ITEM_SALVAGE_KIT) {
      kitSeen = true;
      EXPECT_EQ(m.As<ItemMsgFull>().type, SRV_TYPE_TOOL);
      EXPECT_EQ(m.As<ItemMsgFull>().quantity, SRV_SALVAGE_KIT_USES);
      EXPECT_EQ(m.As<ItemMsgFull>().codes[0], (SRV_CODE_TOOL_KIND << 20) | (2u << 8));
    }
  EXPECT_TRUE(kitSeen);
  using Rows = std::vector<std::vector<u32>>;
  constexpr u32 KIT = SRV_ITEM_SALVAGE_KIT, EXPERT = SRV_ITEM_EXPERT_KIT,
                AXE = SRV_ITEM_SALVAGEABLE, IRON = SRV_SALVAGE_OFFER_FIRST,
                LINEN = SRV_SALVAGE_OFFER_FIRST + 1;
  const u32 axeSlot = SRV_DEMO_FIRST_SLOT + (AXE - KIT);
  const std::vector<u32> offer = {ITEMMSG_354, 2, AXE, 3, IRON, LINEN, 0};
  const std::vector<u32> dropOffer[2] = {{ITEMMSG_ADD_REMOVE, 0, IRON},
                                         {ITEMMSG_ADD_REMOVE, 0, LINEN}};
  const std::vector<u32> ended = {ITEMMSG_355};
  struct Case {
    const char* what;
    std::vector<u32> request;  // id and words
    Rows answer;
    u32 records = 0;  // material records sent (353)
  } cases[] = {
      {"no session: a choice", {ITEMMSG_SEND_SALVAGE_CHOOSE, 0}, {}},
      {"no session: done", {ITEMMSG_SEND_SALVAGE_DONE}, {}},
      {"no session: start", {ITEMMSG_SEND_SALVAGE_START}, {}},
      {"another's inventory", {ITEMMSG_SEND_TRANSFER, me + 1, KIT, AXE}, {}},
      {"a kit not the player's", {ITEMMSG_SEND_TRANSFER, me, 77, AXE}, {}},
      {"an item not the player's", {ITEMMSG_SEND_TRANSFER, me, KIT, 77}, {}},
      {"not a kit", {ITEMMSG_SEND_TRANSFER, me, SRV_ITEM_STACK, AXE}, {}},
      {"a kit on itself", {ITEMMSG_SEND_TRANSFER, me, KIT, KIT}, {}},
      {"a worn item", {ITEMMSG_SEND_TRANSFER, me, KIT, SRV_ITEM_WEAPON}, {}},
      {"an item without materials", {ITEMMSG_SEND_TRANSFER, me, KIT, SRV_ITEM_BOOK}, {}},
      {"the kit on the axe", {ITEMMSG_SEND_TRANSFER, me, KIT, AXE}, {offer}, 2},
      {"started again: the offer again", {ITEMMSG_SEND_SALVAGE_START}, {offer}, 2},
      {"a material not offered", {ITEMMSG_SEND_SALVAGE_CHOOSE, 2}, {}},
      {"an option past the three", {ITEMMSG_SEND_SALVAGE_CHOOSE, 7}, {}},
      {"cancelled", {ITEMMSG_SEND_SALVAGE_CANCEL}, {dropOffer[0], dropOffer[1], ended}},
      {"cancelled twice", {ITEMMSG_SEND_SALVAGE_CANCEL}, {}},
      {"the expert kit on the axe", {ITEMMSG_SEND_TRANSFER, me, EXPERT, AXE},
       {{ITEMMSG_354, 6, AXE, 3, IRON, LINEN, 0}}, 2},
      {"the expert kit keeps no rune", {ITEMMSG_SEND_SALVAGE_DONE}, {}},
      {"the axe into storage meanwhile", {ITEMMSG_SEND_MOVE, AXE, SRV_BAG_STORAGE, 0},
       {{ITEMMSG_MOVE, me, AXE, SRV_BAG_STORAGE, 0}}},
      {"a material for an item in storage", {ITEMMSG_SEND_SALVAGE_CHOOSE, 0}, {}},
      {"the axe back", {ITEMMSG_SEND_MOVE, AXE, SRV_BAG_BACKPACK, axeSlot},
       {{ITEMMSG_MOVE, me, AXE, SRV_BAG_BACKPACK, axeSlot}}},
      {"the kit replaces the session", {ITEMMSG_SEND_TRANSFER, me, KIT, AXE},
       {dropOffer[0], dropOffer[1], ended, offer}, 2},
      {"linen chosen: the axe becomes linen",
       {ITEMMSG_SEND_SALVAGE_CHOOSE, 1},
       {{ITEMMSG_QUANTITY, KIT, 1},
        {ITEMMSG_ADD_REMOVE, 0, AXE},
        {ITEMMSG_PUT, me, SRV_ITEM_DEMO_END, SRV_BAG_BACKPACK, axeSlot},
        {ITEMMSG_ADD_REMOVE, SRV_ITEM_DEMO_END, LINEN},
        dropOffer[0],
        ended},
       1},
      {"the axe is gone", {ITEMMSG_SEND_TRANSFER, me, KIT, AXE}, {}},
      {"linen has nothing to salvage", {ITEMMSG_SEND_TRANSFER, me, KIT, SRV_ITEM_DEMO_END}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ItemRequest(ada, c.request), c.answer);
    EXPECT_EQ(ada.Count(ITEMMSG_FULL_NEW), c.records);
    EXPECT_FALSE(ada.Closed());
    if (c.request[0] == ITEMMSG_SEND_SALVAGE_CHOOSE && c.records) {
      // The linen is a material of its element, named as the element.
      const auto linen = ada.Last(ITEMMSG_FULL_NEW)->As<ItemMsgFull>();
      EXPECT_EQ(linen.item, u32(SRV_ITEM_DEMO_END));
      EXPECT_EQ(linen.type, 11u);
      ASSERT_EQ(linen.codeCount, 1u);
      EXPECT_EQ(linen.codes[0], SrvElementCode(2));
      EXPECT_EQ(linen.baseName[0], char16_t(0x100 + 3902));
    }
  }
}

// The rune taken instead of a material takes the item's place; an item
// without materials opens no offer.
TEST_F(SrvGame, SalvagingTheRuneTakesTheItemsPlace) {
  m_loop->Game().SetDemoItems(true);
  CSrvTestClient& ada = Enter(m_ada, 0);
  Probe(ada);
  const u32 me = Agent(ada);
  using Rows = std::vector<std::vector<u32>>;
  const u32 slot = SRV_DEMO_FIRST_SLOT + (SRV_ITEM_SALVAGEABLE - SRV_ITEM_SALVAGE_KIT);
  // The usable stack has no materials: no offer; then the axe's.
  for (u32 use = 0; use < 2; ++use) {
    ada.Take();
    ada.Send(ItemMsgSendTransfer{ITEMMSG_SEND_TRANSFER, me, SRV_ITEM_SALVAGE_KIT,
                                 use ? u32(SRV_ITEM_SALVAGEABLE) : u32(SRV_ITEM_USABLE)});
    Probe(ada);
    EXPECT_EQ(ada.Count(ITEMMSG_354), use) << use;
  }
  ada.Take();
  ada.Send(GameMsgEmpty{ITEMMSG_SEND_SALVAGE_DONE});
  Probe(ada);
  const u32 rune = SRV_ITEM_DEMO_END;
  EXPECT_EQ(ItemRows(ada),
            (Rows{{ITEMMSG_QUANTITY, SRV_ITEM_SALVAGE_KIT, 1},
                  {ITEMMSG_ADD_REMOVE, 0, SRV_ITEM_SALVAGEABLE},
                  {ITEMMSG_PUT, me, rune, SRV_BAG_BACKPACK, slot},
                  {ITEMMSG_ADD_REMOVE, rune, 0},
                  {ITEMMSG_ADD_REMOVE, 0, SRV_SALVAGE_OFFER_FIRST},
                  {ITEMMSG_ADD_REMOVE, 0, SRV_SALVAGE_OFFER_FIRST + 1},
                  {ITEMMSG_355}}));
  ASSERT_EQ(ada.Count(ITEMMSG_FULL_NEW), 1u);
  const auto made = ada.Last(ITEMMSG_FULL_NEW)->As<ItemMsgFull>();
  EXPECT_EQ(made.type, SRV_TYPE_UPGRADE);
  EXPECT_EQ(made.baseName[0], char16_t(0x100 + SRV_RUNE_NAME_TEXT));
}

// The upgrade offer with the demo rune and axe: each request checked; the
// result shown as a record; declined, or accepted: the rune used and the
// axe worth the rune more.
TEST_F(SrvGame, TheUpgradeOfferIsCheckedThenDeclinedOrAccepted) {
  m_loop->Game().SetDemoItems(true);
  CSrvTestClient& ada = Enter(m_ada, 0);
  Probe(ada);
  const u32 me = Agent(ada);
  using Rows = std::vector<std::vector<u32>>;
  constexpr u32 AXE = SRV_ITEM_SALVAGEABLE, RUNE = SRV_ITEM_RUNE, OFFER = SRV_UPGRADE_OFFER;
  const std::vector<u32> offered = {ITEMMSG_361, 0, OFFER, 3, 0, 0, 0};
  const std::vector<u32> shown = {ITEMMSG_360, 0, RUNE};
  const Rows declined = {{ITEMMSG_ADD_REMOVE, 0, OFFER}, {ITEMMSG_362}};
  struct Case {
    const char* what;
    std::vector<u32> request;  // id and words
    Rows answer;
    u32 records = 0;  // result records sent (353)
  } cases[] = {
      {"no offer: an upgrade chosen", {ITEMMSG_SEND_APPLY_UPGRADE, 0, RUNE}, {}},
      {"no offer: accepted", {ITEMMSG_SEND_UPGRADE_ACCEPT}, {}},
      {"no offer: declined", {ITEMMSG_SEND_UPGRADE_DECLINE}, {}},
      {"another's inventory", {ITEMMSG_SEND_GIVE_TO_AGENT, me + 1, AXE}, {}},
      {"an item not the player's", {ITEMMSG_SEND_GIVE_TO_AGENT, me, 77}, {}},
      {"an upgrade upgraded", {ITEMMSG_SEND_GIVE_TO_AGENT, me, RUNE}, {}},
      {"a kit upgraded", {ITEMMSG_SEND_GIVE_TO_AGENT, me, SRV_ITEM_SALVAGE_KIT}, {}},
      {"the axe offered", {ITEMMSG_SEND_GIVE_TO_AGENT, me, AXE}, {offered}},
      {"accepted before an upgrade was chosen", {ITEMMSG_SEND_UPGRADE_ACCEPT}, {}},
      {"a mode past 3", {ITEMMSG_SEND_APPLY_UPGRADE, 4, RUNE}, {}},
      {"not an upgrade", {ITEMMSG_SEND_APPLY_UPGRADE, 0, SRV_ITEM_STACK}, {}},
      {"an upgrade not the player's", {ITEMMSG_SEND_APPLY_UPGRADE, 0, 77}, {}},
      {"the rune chosen", {ITEMMSG_SEND_APPLY_UPGRADE, 0, RUNE}, {shown}, 1},
      {"declined", {ITEMMSG_SEND_UPGRADE_DECLINE}, declined},
      {"declined twice", {ITEMMSG_SEND_UPGRADE_DECLINE}, {}},
      {"offered again", {ITEMMSG_SEND_GIVE_TO_AGENT, me, AXE}, {offered}},
      {"a second offer ends the first", {ITEMMSG_SEND_GIVE_TO_AGENT, me, AXE},
       {{ITEMMSG_362}, offered}},
      {"the rune chosen again", {ITEMMSG_SEND_APPLY_UPGRADE, 0, RUNE}, {shown}, 1},
      {"accepted",
       {ITEMMSG_SEND_UPGRADE_ACCEPT},
       {{ITEMMSG_ADD_REMOVE, 0, RUNE}, {ITEMMSG_ADD_REMOVE, 0, OFFER}, {ITEMMSG_362}}},
      {"the rune is gone", {ITEMMSG_SEND_GIVE_TO_AGENT, me, RUNE}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ItemRequest(ada, c.request), c.answer);
    EXPECT_EQ(ada.Count(ITEMMSG_FULL_NEW), c.records);
    if (c.records) {
      const auto result = ada.Last(ITEMMSG_FULL_NEW)->As<ItemMsgFull>();
      EXPECT_EQ(result.item, OFFER);
      EXPECT_EQ(result.type, 27u) << "the axe";
      EXPECT_EQ(result.value, 30u) << "worth the rune more";
    }
    if (c.request[0] == ITEMMSG_SEND_UPGRADE_ACCEPT && !c.answer.empty()) {
      // The axe comes again in full, worth the rune more.
      ASSERT_EQ(ada.Count(ITEMMSG_FULL), 1u);
      const auto axe = ada.Last(ITEMMSG_FULL)->As<ItemMsgFull>();
      EXPECT_EQ(axe.item, AXE);
      EXPECT_EQ(axe.value, 30u);
    }
    EXPECT_FALSE(ada.Closed());
  }
}

// The demo bags: created at entry; the auxiliary bag's items taken into
// the backpack's free slots; the material storage takes a material only in
// its element's slot, where stacks join; the third storage pane takes
// items.
TEST_F(SrvGame, TheDemoBagsComeAtEntryAndTakeWhatTheyMayHold) {
  m_loop->Game().SetDemoItems(true);
  CSrvTestClient& ada = Enter(m_ada, 0);
  Probe(ada);
  const u32 me = Agent(ada);
  std::vector<std::vector<u32>> bags;
  for (const auto& row : ItemRows(ada))
    if (row[0] == ITEMMSG_BAG_CREATE && row[4] >= SRV_BAG_AUX && row[4] <= SRV_BAG_STORAGE_3)
      bags.push_back(row);
  using Rows = std::vector<std::vector<u32>>;
  EXPECT_EQ(bags, (Rows{{ITEMMSG_BAG_CREATE, me, 4, 8, SRV_BAG_STORAGE_2, SRV_BAG_STORAGE_SLOTS, 0},
                        {ITEMMSG_BAG_CREATE, me, 4, 9, SRV_BAG_STORAGE_3, SRV_BAG_STORAGE_SLOTS, 0},
                        {ITEMMSG_BAG_CREATE, me, 5, 5, SRV_BAG_MATERIAL, SRV_ELEMENTS, 0},
                        {ITEMMSG_BAG_CREATE, me, 3, 6, SRV_BAG_AUX, SRV_BAG_AUX_SLOTS, 0}}));
  constexpr u32 IRON = SRV_ITEM_AUX_IRON, LINEN = SRV_ITEM_AUX_LINEN;
  struct Case {
    const char* what;
    std::vector<u32> request;  // id and words
    Rows answer;
  } cases[] = {
      {"a move into the auxiliary bag", {ITEMMSG_SEND_MOVE, SRV_ITEM_STACK, SRV_BAG_AUX, 2}, {}},
      {"another bag taken as the auxiliary", {ITEMMSG_SEND_ACCEPT_ALL_AUX, SRV_BAG_BACKPACK}, {}},
      {"the auxiliary bag taken",
       {ITEMMSG_SEND_ACCEPT_ALL_AUX, SRV_BAG_AUX},
       {{ITEMMSG_MOVE, me, IRON, SRV_BAG_BACKPACK, 4}, {ITEMMSG_MOVE, me, LINEN, SRV_BAG_BACKPACK, 9}}},
      {"taken twice", {ITEMMSG_SEND_ACCEPT_ALL_AUX, SRV_BAG_AUX}, {}},
      {"iron into linen's slot", {ITEMMSG_SEND_MOVE, IRON, SRV_BAG_MATERIAL, 2}, {}},
      {"iron into its element's slot", {ITEMMSG_SEND_MOVE, IRON, SRV_BAG_MATERIAL, 0},
       {{ITEMMSG_MOVE, me, IRON, SRV_BAG_MATERIAL, 0}}},
      {"a material without element", {ITEMMSG_SEND_MOVE, SRV_ITEM_STACK, SRV_BAG_MATERIAL, 1}, {}},
      {"linen into its slot", {ITEMMSG_SEND_MOVE, LINEN, SRV_BAG_MATERIAL, 2},
       {{ITEMMSG_MOVE, me, LINEN, SRV_BAG_MATERIAL, 2}}},
      {"linen out again", {ITEMMSG_SEND_MOVE, LINEN, SRV_BAG_BACKPACK, 9},
       {{ITEMMSG_MOVE, me, LINEN, SRV_BAG_BACKPACK, 9}}},
      {"past the material storage", {ITEMMSG_SEND_MOVE, LINEN, SRV_BAG_MATERIAL, SRV_ELEMENTS}, {}},
      {"into the third storage pane", {ITEMMSG_SEND_MOVE, LINEN, SRV_BAG_STORAGE_3, 0},
       {{ITEMMSG_MOVE, me, LINEN, SRV_BAG_STORAGE_3, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ItemRequest(ada, c.request), c.answer);
    EXPECT_FALSE(ada.Closed());
  }
  // Iron salvaged from the axe joins the iron stored in its slot.
  ada.Send(ItemMsgSendTransfer{ITEMMSG_SEND_TRANSFER, me, SRV_ITEM_SALVAGE_KIT,
                               SRV_ITEM_SALVAGEABLE});
  Probe(ada);
  ada.Send(GameMsgWord{ITEMMSG_SEND_SALVAGE_CHOOSE, 0});
  Probe(ada);
  ada.Take();
  ada.Send(ItemMsgSendMove{ITEMMSG_SEND_MOVE, SRV_ITEM_DEMO_END, SRV_BAG_MATERIAL, 0});
  Probe(ada);
  EXPECT_EQ(ItemRows(ada), (Rows{{ITEMMSG_ADD_REMOVE, 0, SRV_ITEM_DEMO_END},
                                 {ITEMMSG_QUANTITY, IRON, 4}}));
}

// Combining: the kit gathers the stacks of the target's definition into it.
// The iron taken from the auxiliary bag and the iron the axe salvages into
// share one; the salvaged one goes into the first.
TEST_F(SrvGame, TheCombiningKitGathersStacksOfOneDefinition) {
  m_loop->Game().SetDemoItems(true);
  CSrvTestClient& ada = Enter(m_ada, 0);
  Probe(ada);
  const u32 me = Agent(ada);
  using Rows = std::vector<std::vector<u32>>;
  constexpr u32 KIT = SRV_ITEM_COMBINE_KIT, IRON = SRV_ITEM_AUX_IRON, SALVAGED = SRV_ITEM_DEMO_END;
  auto send = [&](std::vector<u32> request) {
    return ItemRequest(ada, std::move(request));
  };
  EXPECT_EQ(send({ITEMMSG_SEND_COMBINE, KIT, IRON}), Rows{}) << "iron still waits in the aux bag";
  send({ITEMMSG_SEND_ACCEPT_ALL_AUX, SRV_BAG_AUX});
  EXPECT_EQ(send({ITEMMSG_SEND_COMBINE, KIT, IRON}), Rows{}) << "no other iron yet";
  send({ITEMMSG_SEND_TRANSFER, me, SRV_ITEM_SALVAGE_KIT, SRV_ITEM_SALVAGEABLE});
  send({ITEMMSG_SEND_SALVAGE_CHOOSE, 0});
  ASSERT_EQ(ada.Count(ITEMMSG_355), 1u) << "the axe salvaged into iron";
  EXPECT_EQ(send({ITEMMSG_SEND_COMBINE, SRV_ITEM_SALVAGE_KIT, IRON}), Rows{}) << "not a combining kit";
  EXPECT_EQ(send({ITEMMSG_SEND_COMBINE, KIT, KIT}), Rows{}) << "the kit on itself";
  EXPECT_EQ(send({ITEMMSG_SEND_COMBINE, KIT, 77}), Rows{}) << "a stack not the player's";
  EXPECT_EQ(send({ITEMMSG_SEND_COMBINE, KIT, IRON}),
            (Rows{{ITEMMSG_ADD_REMOVE, 0, SALVAGED},
                  {ITEMMSG_QUANTITY, IRON, 4},
                  {ITEMMSG_ADD_REMOVE, 0, KIT}}))
      << "the salvaged iron gathered in; the kit's only use";
  EXPECT_EQ(send({ITEMMSG_SEND_COMBINE, KIT, IRON}), Rows{}) << "the kit is gone";
}

// ---- parties, trades and the companion (srvsocial.h) ----

// The rows of a client in [first, last] after `from`, as {id, words}.
std::vector<std::vector<u32>> RowsIn(const CSrvTestClient& c, u32 first, u32 last) {
  std::vector<std::vector<u32>> rows;
  for (const SrvTestMsg& m : c.Msgs()) {
    if (m.id < first || m.id > last)
      continue;
    std::vector<u32> words(m.bytes.size() / 4);
    std::memcpy(words.data(), m.bytes.data(), words.size() * 4);
    rows.push_back(words);
  }
  return rows;
}

TEST_F(SrvGame, TheCompanionIsAPlayerOfTheMapInAPartyOfItsOwn) {
  CSrvTestClient& ada = Enter(m_ada, 6);
  Probe(ada);
  const SrvTestMsg* player = nullptr;
  for (const SrvTestMsg& m : ada.Msgs())
    if (m.id == CHARMSG_PLAYER && m.As<CharMsgPlayer>().player == SRV_COMPANION_PLAYER)
      player = &m;
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->As<CharMsgPlayer>().agent, COMPANION);
  EXPECT_EQ(std::u16string(player->As<CharMsgPlayer>().name), u"Wren");
  const u32 me = Player(ada);
  const u32 C = SRV_COMPANION_PLAYER;
  using Rows = std::vector<std::vector<u32>>;
  EXPECT_EQ(RowsIn(ada, PARTYMSG_OWN_PARTY, PARTYMSG_NOTICE_BOX),
            (Rows{{PARTYMSG_BUILD_BEGIN, C}, {PARTYMSG_PLAYER_ADD, C, C, 1},
                  {PARTYMSG_BUILD_END, C}, {PARTYMSG_BUILD_BEGIN, me},
                  {PARTYMSG_PLAYER_ADD, me, me, 1}, {PARTYMSG_BUILD_END, me},
                  {PARTYMSG_OWN_PARTY, me, 1}}));
}

TEST_F(SrvGame, PartyRequestsAreCheckedAndTheCompanionAcceptsInvitations) {
  CSrvTestClient& ada = Enter(m_ada, 6);
  Probe(ada);
  const u32 me = Player(ada);
  const u32 C = SRV_COMPANION_PLAYER;
  using Rows = std::vector<std::vector<u32>>;
  const Rows joined = {{PARTYMSG_INVITE_OUT_ADD, C},         {PARTYMSG_INVITE_OUT_REMOVE, C},
                       {PARTYMSG_PLAYER_REMOVE, C, C},       {PARTYMSG_BUILD_BEGIN, me},
                       {PARTYMSG_PLAYER_ADD, me, me, 1},     {PARTYMSG_PLAYER_ADD, me, C, 1},
                       {PARTYMSG_BUILD_END, me},             {PARTYMSG_OWN_PARTY, me, 1}};
  const Rows back = {{PARTYMSG_PLAYER_REMOVE, me, C}, {PARTYMSG_BUILD_BEGIN, C},
                     {PARTYMSG_PLAYER_ADD, C, C, 1}, {PARTYMSG_BUILD_END, C}};
  struct Case {
    const char* what;
    std::vector<u32> request;  // id and words
    Rows answer;
  } cases[] = {
      {"a player not on the map invited", {PARTYMSG_SEND_INVITE_PLAYER, 77}, {}},
      {"the companion invited by its agent", {PARTYMSG_SEND_INVITE_AGENT, COMPANION}, joined},
      {"invited again", {PARTYMSG_SEND_INVITE_PLAYER, C}, {}},
      {"ready", {PARTYMSG_SEND_READY, 1}, {{PARTYMSG_PLAYER_READY, me, me, 1}}},
      {"a ready flag of 2", {PARTYMSG_SEND_READY, 2}, {}},
      {"a stranger kicked", {PARTYMSG_SEND_KICK_PLAYER, 77}, {}},
      {"the companion kicked", {PARTYMSG_SEND_KICK_PLAYER, C}, back},
      {"kicked again", {PARTYMSG_SEND_KICK_AGENT, COMPANION}, {}},
      {"leaving alone", {PARTYMSG_SEND_LEAVE}, {}},
      {"a request not served", {PARTYMSG_SEND_SEARCH_REFRESH}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ada.Take();
    SendRow(ada, c.request);
    Probe(ada);
    EXPECT_EQ(RowsIn(ada, PARTYMSG_OWN_PARTY, PARTYMSG_NOTICE_BOX), c.answer);
  }
  // By name, in any case; leaving the company sends the companion home.
  ada.Take();
  PartyMsgSendName byName{PARTYMSG_SEND_INVITE_NAME, {}};
  std::u16string name = u"wREN";
  std::copy(name.begin(), name.end(), byName.name);
  ada.Send(byName);
  Probe(ada);
  EXPECT_EQ(RowsIn(ada, PARTYMSG_OWN_PARTY, PARTYMSG_NOTICE_BOX), joined);
  ada.Take();
  ada.Send(GameMsgEmpty{PARTYMSG_SEND_LEAVE});
  Probe(ada);
  EXPECT_EQ(RowsIn(ada, PARTYMSG_OWN_PARTY, PARTYMSG_NOTICE_BOX), back);
}

// Two players in one party: a leader invites another player (by name, in
// any case, or by player id), who joins on accepting; each request is
// checked, and both hear the party again.
TEST_F(SrvGame, PlayersInviteEachOtherAndTheInvitedJoinsOnAccepting) {
  CSrvTestClient& ada = Enter(m_ada, 5);
  CSrvTestClient& bo = Enter(m_bo, 5);
  Probe(ada);
  Probe(bo);
  const u32 a = Player(ada);
  const u32 b = Player(bo);
  using Rows = std::vector<std::vector<u32>>;
  const Rows party = {{PARTYMSG_BUILD_BEGIN, a}, {PARTYMSG_PLAYER_ADD, a, a, 1},
                      {PARTYMSG_PLAYER_ADD, a, b, 1}, {PARTYMSG_BUILD_END, a}};
  struct Case {
    const char* what;
    CSrvTestClient* from;
    std::vector<u32> request;  // id and words (a name request: "Bo" spelled in the words)
    Rows toAda, toBo;
  } cases[] = {
      {"accepted without an invitation", &bo, {PARTYMSG_SEND_ACCEPT_INVITE, a}, {}, {}},
      {"oneself invited", &ada, {PARTYMSG_SEND_INVITE_PLAYER, a}, {}, {}},
      {"Bo invited by id: each learns the other's party", &ada, {PARTYMSG_SEND_INVITE_PLAYER, b},
       {{PARTYMSG_BUILD_BEGIN, b}, {PARTYMSG_PLAYER_ADD, b, b, 1}, {PARTYMSG_BUILD_END, b},
        {PARTYMSG_INVITE_OUT_ADD, b}},
       {{PARTYMSG_BUILD_BEGIN, a}, {PARTYMSG_PLAYER_ADD, a, a, 1}, {PARTYMSG_BUILD_END, a},
        {PARTYMSG_INVITE_IN_ADD, a}}},
      {"invited twice", &ada, {PARTYMSG_SEND_INVITE_PLAYER, b}, {}, {}},
      {"another party's invitation accepted", &bo, {PARTYMSG_SEND_ACCEPT_INVITE, b}, {}, {}},
      {"accepted", &bo, {PARTYMSG_SEND_ACCEPT_INVITE, a},
       [&] {
         Rows r = {{PARTYMSG_INVITE_OUT_REMOVE, b}};
         r.insert(r.end(), party.begin(), party.end());
         r.push_back({PARTYMSG_OWN_PARTY, a, 1});
         return r;
       }(),
       [&] {
         Rows r = {{PARTYMSG_INVITE_IN_REMOVE, a}};
         r.insert(r.end(), party.begin(), party.end());
         r.push_back({PARTYMSG_OWN_PARTY, a, 0});
         return r;
       }()},
      {"accepted again", &bo, {PARTYMSG_SEND_ACCEPT_INVITE, a}, {}, {}},
      {"a member invites", &bo, {PARTYMSG_SEND_INVITE_PLAYER, a}, {}, {}},
      {"a member of the party invited", &ada, {PARTYMSG_SEND_INVITE_PLAYER, b}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Exchange(ada, bo, [&] { SendRow(*c.from, c.request); });
    EXPECT_EQ(RowsIn(ada, PARTYMSG_OWN_PARTY, PARTYMSG_NOTICE_BOX), c.toAda);
    EXPECT_EQ(RowsIn(bo, PARTYMSG_OWN_PARTY, PARTYMSG_NOTICE_BOX), c.toBo);
  }
  // Bo leaves: a party of its own again, and Ada's shrinks to her.
  Exchange(ada, bo, [&] { bo.Send(GameMsgEmpty{PARTYMSG_SEND_LEAVE}); });
  EXPECT_EQ(RowsIn(bo, PARTYMSG_OWN_PARTY, PARTYMSG_NOTICE_BOX),
            (Rows{{PARTYMSG_PLAYER_REMOVE, a, b}, {PARTYMSG_BUILD_BEGIN, b},
                  {PARTYMSG_PLAYER_ADD, b, b, 1}, {PARTYMSG_BUILD_END, b},
                  {PARTYMSG_OWN_PARTY, b, 1}}));
  EXPECT_EQ(RowsIn(ada, PARTYMSG_OWN_PARTY, PARTYMSG_NOTICE_BOX),
            (Rows{{PARTYMSG_PLAYER_REMOVE, a, b}, {PARTYMSG_BUILD_BEGIN, a},
                  {PARTYMSG_PLAYER_ADD, a, a, 1}, {PARTYMSG_BUILD_END, a},
                  {PARTYMSG_OWN_PARTY, a, 1}}));
  // By name, in any case; the invitation ends when the inviter leaves.
  ada.Take();
  bo.Take();
  PartyMsgSendName byName{PARTYMSG_SEND_INVITE_NAME, {}};
  const std::u16string name = u"bO tWO";
  std::copy(name.begin(), name.end(), byName.name);
  ada.Send(byName);
  Probe(bo);
  EXPECT_EQ(RowsIn(bo, PARTYMSG_OWN_PARTY, PARTYMSG_NOTICE_BOX),
            (Rows{{PARTYMSG_BUILD_BEGIN, a}, {PARTYMSG_PLAYER_ADD, a, a, 1},
                  {PARTYMSG_BUILD_END, a}, {PARTYMSG_INVITE_IN_ADD, a}}));
  bo.Take();
  ada.Send(GameMsgEmpty{GCGAME_SEND_GOODBYE});
  ASSERT_TRUE(Until([&] { return ada.Closed(); }));
  Probe(bo);
  EXPECT_EQ(RowsIn(bo, PARTYMSG_OWN_PARTY, PARTYMSG_NOTICE_BOX),
            (Rows{{PARTYMSG_INVITE_IN_REMOVE, a}}));
}

// Compass drawings go to the other players of the sender's party as they
// came; the party flag (on a game map, within it, or taken away) is
// answered to every player of the party.
TEST_F(SrvGame, CompassDrawingsAndThePartyFlagReachTheParty) {
  CSrvTestClient& ada = Enter(m_ada, 5);
  CSrvTestClient& bo = Enter(m_bo, 5);
  Probe(ada);
  Probe(bo);
  const u32 a = Player(ada);
  const u32 b = Player(bo);
  auto drawing = [](u32 stroke, u32 count) {
    CharMsgCompassDraw d{};
    d.id = CHARMSG_SEND_COMPASS_DRAW;
    d.stroke = stroke;
    d.count = count;
    for (u32 i = 0; i < count && i < CHARMSG_COMPASS_KNOTS; ++i)
      d.knot[i] = (u32(-3 - s32(i)) << 16) | (u32(40 + i) & 0xFFFF);
    return d;
  };
  // Not yet in one party: Bo hears nothing of Ada's drawing.
  ada.Send(drawing(1, 1));
  Probe(bo);
  EXPECT_EQ(bo.Last(CHARMSG_COMPASS), nullptr);
  ada.Send(GameMsgWord{PARTYMSG_SEND_INVITE_PLAYER, b});
  Probe(bo);
  bo.Send(GameMsgWord{PARTYMSG_SEND_ACCEPT_INVITE, a});
  Probe(ada);
  Probe(bo);
  struct Case {
    const char* what;
    CharMsgCompassDraw sent;
    bool relayed;
  } cases[] = {
      {"a click: one knot", drawing(2, 1), true},
      {"a stroke of 16 knots", drawing(3, 16), true},
      {"no knots", drawing(4, 0), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Exchange(ada, bo, [&] { ada.Send(c.sent); });
    EXPECT_EQ(ada.Last(CHARMSG_COMPASS), nullptr) << "not back to the sender";
    const SrvTestMsg* got = bo.Last(CHARMSG_COMPASS);
    ASSERT_EQ(got != nullptr, c.relayed);
    if (!got)
      continue;
    const CharMsgCompass m = got->As<CharMsgCompass>();
    EXPECT_EQ(m.kind, 0u);
    EXPECT_EQ(m.sender, a);
    EXPECT_EQ(m.stroke, c.sent.stroke);
    ASSERT_EQ(m.count, c.sent.count);
    for (u32 i = 0; i < m.count; ++i)
      EXPECT_EQ(m.knot[i], c.sent.knot[i]) << i;
  }
  constexpr float INF = std::numeric_limits<float>::infinity();
  struct Flag {
    const char* what;
    float x, y;
    u32 plane;
    bool answered;
  } flags[] = {
      {"within the map", 5200, 5400, 0, true},
      {"outside the map", -5, 5400, 0, false},
      {"not a number", std::nanf(""), 5400, 0, false},
      {"no such plane", 5200, 5400, 4096, false},
      {"taken away", INF, INF, 0, true},
      {"half infinite", INF, 5400, 0, false},
  };
  for (const Flag& f : flags) {
    SCOPED_TRACE(f.what);
    Exchange(ada, bo, [&] {
      ada.Send(CharMsgPointWord{CHARMSG_SEND_PARTY_FLAG, {f.x, f.y, f.plane}, 0});
    });
    for (CSrvTestClient* c : {&ada, &bo}) {
      const SrvTestMsg* got = c->Last(CHARMSG_PARTY_FLAG);
      ASSERT_EQ(got != nullptr, f.answered);
      if (!got)
        continue;
      const CharMsgPointWord m = got->As<CharMsgPointWord>();
      EXPECT_EQ(m.point.x, f.x);
      EXPECT_EQ(m.point.y, f.y);
    }
  }
  // In an outpost there is no party flag.
  CSrvTestClient& outpost = Enter(m_ada, 6);
  Probe(outpost);
  outpost.Take();
  outpost.Send(CharMsgPointWord{CHARMSG_SEND_PARTY_FLAG, {5, 5, 0}, 0});
  Probe(outpost);
  EXPECT_EQ(outpost.Last(CHARMSG_PARTY_FLAG), nullptr);
}

// A hero's flag (24) on a game map comes back to its owner in the hero's
// active row (75) with the flag, the behaviour mode asked for kept; a bad
// point, another's hero or an outpost answer nothing.
TEST_F(SrvGame, AHerosFlagComesBackInItsActiveRow) {
  CSrvTestClient& ada = Enter(m_ada, 1);
  Probe(ada);
  ada.Take();
  ada.Send(GameMsgWord{CHARMSG_SEND_HERO_ADD, 2});
  Probe(ada);
  ASSERT_NE(ada.Last(CHARMSG_HERO_ACTIVE), nullptr);
  const u32 hero = ada.Last(CHARMSG_HERO_ACTIVE)->As<CharMsgHeroActive>().agent;
  ada.Send(GameMsgTwoWords{CHARMSG_SEND_PET_MODE, hero, 1});
  constexpr float INF = std::numeric_limits<float>::infinity();
  struct Flag {
    const char* what;
    u32 agent;
    float x, y;
    u32 plane;
    bool answered;
  } flags[] = {
      {"within the map", hero, 5200, 5400, 2, true},
      {"outside the map", hero, -5, 5400, 0, false},
      {"not a number", hero, std::nanf(""), 5400, 0, false},
      {"no such plane", hero, 5200, 5400, 4096, false},
      {"not the sender's hero", Agent(ada), 5200, 5400, 0, false},
      {"no agent", 0, 5200, 5400, 0, false},
      {"taken away", hero, INF, INF, 0, true},
      {"half infinite", hero, INF, 5400, 0, false},
  };
  for (const Flag& f : flags) {
    SCOPED_TRACE(f.what);
    ada.Take();
    ada.Send(CharMsgHeroFlag{CHARMSG_SEND_HERO_FLAG, f.agent, {f.x, f.y, f.plane}, 7});
    Probe(ada);
    const SrvTestMsg* got = ada.Last(CHARMSG_HERO_ACTIVE);
    ASSERT_EQ(got != nullptr, f.answered);
    if (!got)
      continue;
    const auto m = got->As<CharMsgHeroActive>();
    EXPECT_EQ(m.hero, 2u);
    EXPECT_EQ(m.agent, hero);
    EXPECT_EQ(m.inventory, hero);
    EXPECT_EQ(m.mode, 1u) << "the mode asked for";
    EXPECT_EQ(m.flag.x, f.x);
    EXPECT_EQ(m.flag.y, f.y);
    EXPECT_EQ(m.flag.plane, f.plane);
    EXPECT_EQ(m.flagWord, std::isinf(f.x) ? 0u : 7u);
  }
  // In an outpost a hero has no flag.
  CSrvTestClient& outpost = Enter(m_bo, 6);
  Probe(outpost);
  outpost.Send(GameMsgWord{CHARMSG_SEND_HERO_ADD, 1});
  Probe(outpost);
  ASSERT_NE(outpost.Last(CHARMSG_HERO_ACTIVE), nullptr);
  const u32 other = outpost.Last(CHARMSG_HERO_ACTIVE)->As<CharMsgHeroActive>().agent;
  outpost.Take();
  outpost.Send(CharMsgHeroFlag{CHARMSG_SEND_HERO_FLAG, other, {5, 5, 0}, 0});
  Probe(outpost);
  EXPECT_EQ(outpost.Last(CHARMSG_HERO_ACTIVE), nullptr);
}

// The heroes of a party follow the player from map to map: the next map's
// session adds them again (agents of its own, the flag placeable there), a
// hero kicked on the way stays behind, and none come to a party without.
TEST_F(SrvGame, ThePartysHeroesFollowItOntoTheNextMap) {
  // The heroes (number -> agent) whose active rows carry an agent.
  auto activeHeroes = [](const CSrvTestClient& c) {
    std::map<u32, u32> heroes;
    for (const SrvTestMsg& m : c.Msgs())
      if (m.id == CHARMSG_HERO_ACTIVE) {
        const auto row = m.As<CharMsgHeroActive>();
        if (row.agent)
          heroes[row.hero] = row.agent;
        else
          heroes.erase(row.hero);
      }
    return heroes;
  };
  CSrvTestClient& outpost = Enter(m_ada, 6);
  outpost.Send(GameMsgWord{CHARMSG_SEND_HERO_ADD, 2});
  outpost.Send(GameMsgWord{CHARMSG_SEND_HERO_ADD, 1});
  Probe(outpost);
  ASSERT_EQ(activeHeroes(outpost).size(), 2u);
  struct Leg {
    const char* what;
    u32 mission;
    u32 kick;  // kicked before leaving (0: none)
    std::vector<u32> heroes;
  } legs[] = {
      {"onto the game map", 1, 0, {1, 2}},
      {"back, hero 2 kicked", 6, 2, {1}},
      {"again, the last one kicked", 1, 1, {}},
      {"and back with none", 6, 0, {}},
  };
  CSrvTestClient* from = &outpost;
  for (const Leg& leg : legs) {
    SCOPED_TRACE(leg.what);
    if (leg.kick) {
      from->Send(GameMsgWord{CHARMSG_SEND_HERO_KICK, leg.kick});
      Probe(*from);
    }
    CSrvTestClient& to = Enter(m_ada, leg.mission);
    EXPECT_TRUE(Until([&] { return from->Closed(); })) << "the older session ended";
    Probe(to);
    const std::map<u32, u32> heroes = activeHeroes(to);
    std::vector<u32> numbers;
    for (const auto& [hero, agent] : heroes) {
      numbers.push_back(hero);
      EXPECT_NE(agent, Agent(to));
    }
    EXPECT_EQ(numbers, leg.heroes);
    EXPECT_EQ(to.Count(PARTYMSG_HERO_ADD), leg.heroes.size()) << "the party hears each";
    if (leg.mission == 1 && !heroes.empty()) {
      // The carried hero takes a flag on the game map.
      const u32 hero = heroes.begin()->second;
      to.Take();
      to.Send(CharMsgHeroFlag{CHARMSG_SEND_HERO_FLAG, hero, {5200, 5400, 0}, 0});
      Probe(to);
      ASSERT_NE(to.Last(CHARMSG_HERO_ACTIVE), nullptr);
      EXPECT_EQ(to.Last(CHARMSG_HERO_ACTIVE)->As<CharMsgHeroActive>().flag.x, 5200.0f);
    }
    from = &to;
  }
}

TEST_F(SrvGame, TheCompanionTradesGoldAndAnItemAfterEachRequestIsChecked) {
  CSrvTestClient& ada = Enter(m_ada, 6);
  Probe(ada);
  const u32 me = Agent(ada);
  using Rows = std::vector<std::vector<u32>>;
  ada.Take();
  ada.Send(GameMsgEmpty{TRADEMSG_SEND_SUBMIT});  // no trade open
  Talk(ada, COMPANION);
  EXPECT_EQ(RowsIn(ada, TRADEMSG_OPENED_BY_PARTNER, TRADEMSG_CLOSED),
            (Rows{{TRADEMSG_OPENED_BY_PARTNER, COMPANION},
                  {TRADEMSG_PARTNER_ITEM, SRV_COMPANION_ITEM, 1},
                  {TRADEMSG_PARTNER_GOLD, SRV_COMPANION_GOLD}}))
      << "her offer submitted at once: the gold last";
  ASSERT_NE(ada.Last(ITEMMSG_FULL), nullptr) << "the offered item is named";
  EXPECT_EQ(ada.Last(ITEMMSG_FULL)->As<ItemMsgFull>().item, SRV_COMPANION_ITEM);
  const std::vector<u32> done = {TRADEMSG_RESULT, SRV_TRADE_DONE};
  const std::vector<u32> refused = {TRADEMSG_RESULT, SRV_TRADE_REFUSED};
  struct Case {
    const char* what;
    std::vector<u32> request;
    std::vector<u32> result;
  } cases[] = {
      {"an equipped item", {TRADEMSG_SEND_ADD_ITEM, SRV_ITEM_WEAPON, 1}, refused},
      {"an item not the player's", {TRADEMSG_SEND_ADD_ITEM, 77, 1}, refused},
      {"more than the stack", {TRADEMSG_SEND_ADD_ITEM, SRV_ITEM_STACK, 6}, refused},
      {"two of the stack", {TRADEMSG_SEND_ADD_ITEM, SRV_ITEM_STACK, 2}, done},
      {"the stack again", {TRADEMSG_SEND_ADD_ITEM, SRV_ITEM_STACK, 1}, refused},
      {"the book", {TRADEMSG_SEND_ADD_ITEM, SRV_ITEM_BOOK, 1}, done},
      {"the book taken back", {TRADEMSG_SEND_REMOVE_ITEM, SRV_ITEM_BOOK, 1}, done},
      {"taken back twice", {TRADEMSG_SEND_REMOVE_ITEM, SRV_ITEM_BOOK, 1}, refused},
      {"accepting before offering", {TRADEMSG_SEND_SUBMIT}, refused},
      {"withdrawing an acceptance never made", {TRADEMSG_SEND_ACCEPT}, refused},
      {"more gold than carried", {TRADEMSG_SEND_GOLD, SRV_GAME_START_GOLD + 1}, refused},
      {"100 gold: the offer submitted", {TRADEMSG_SEND_GOLD, 100}, done},
      {"gold twice", {TRADEMSG_SEND_GOLD, 50}, refused},
      {"adding after submitting", {TRADEMSG_SEND_ADD_ITEM, SRV_ITEM_BOOK, 1}, refused},
      {"the gold retracted", {TRADEMSG_SEND_RETRACT_GOLD}, done},
      {"retracted twice", {TRADEMSG_SEND_RETRACT_GOLD}, refused},
      {"100 gold again", {TRADEMSG_SEND_GOLD, 100}, done},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ada.Take();
    SendRow(ada, c.request);
    Probe(ada);
    EXPECT_EQ(RowsIn(ada, TRADEMSG_OPENED_BY_PARTNER, TRADEMSG_CLOSED), Rows{c.result});
  }
  // Accepted (she has accepted already): the stack shrinks, the gold
  // changes hands, the companion's item joins the backpack in place of the
  // offer's record, the trade ends.
  ada.Take();
  ada.Send(GameMsgEmpty{TRADEMSG_SEND_SUBMIT});
  Probe(ada);
  const u32 received = SRV_ITEM_STARTER_END;
  EXPECT_EQ(RowsIn(ada, TRADEMSG_OPENED_BY_PARTNER, TRADEMSG_CLOSED),
            (Rows{done, {TRADEMSG_CLOSED}}));
  EXPECT_EQ(ItemRows(ada), (Rows{{ITEMMSG_QUANTITY, SRV_ITEM_STACK, 3},
                                 {ITEMMSG_GOLD_CARRIED_SUB, me, 100},
                                 {ITEMMSG_GOLD_CARRIED_ADD, me, SRV_COMPANION_GOLD},
                                 {ITEMMSG_PUT, me, received, SRV_BAG_BACKPACK, 4},
                                 {ITEMMSG_ADD_REMOVE, received, SRV_COMPANION_ITEM}}));
  ASSERT_NE(ada.Last(ITEMMSG_FULL_NEW), nullptr);
  EXPECT_EQ(ada.Last(ITEMMSG_FULL_NEW)->As<ItemMsgFull>().item, received);
  // A second trade, asked for by the trade request, ends by cancelling;
  // nothing moves.
  ada.Take();
  ada.Send(GameMsgWord{CHARMSG_SEND_TRADE_REQUEST, COMPANION});
  ada.Send(GameMsgEmpty{TRADEMSG_SEND_CANCEL});
  Probe(ada);
  const Rows rows = RowsIn(ada, TRADEMSG_OPENED_BY_PARTNER, TRADEMSG_CLOSED);
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows.front(), (std::vector<u32>{TRADEMSG_OPENED_BY_PARTNER, COMPANION}));
  EXPECT_EQ(Rows(rows.end() - 2, rows.end()), (Rows{done, {TRADEMSG_CLOSED}}));
  EXPECT_TRUE(ItemRows(ada).empty());
}

// Two players trade: the request opens it for both, offers are relayed,
// an acceptance withdrawn or annulled by a change, and the exchange once
// both have accepted.
TEST_F(SrvGame, TwoPlayersTradeOnceBothHaveAccepted) {
  CSrvTestClient& ada = Enter(m_ada, 6);
  CSrvTestClient& bo = Enter(m_bo, 6);
  Probe(ada);
  Probe(bo);
  const u32 a = Player(ada);
  const u32 b = Player(bo);
  const u32 adaAgent = Agent(ada), boAgent = Agent(bo);
  using Rows = std::vector<std::vector<u32>>;
  const std::vector<u32> done = {TRADEMSG_RESULT, SRV_TRADE_DONE};
  const std::vector<u32> refused = {TRADEMSG_RESULT, SRV_TRADE_REFUSED};
  const u32 shown = SRV_COMPANION_ITEM + 1;  // the first offered item, as the other sees it
  struct Case {
    const char* what;
    CSrvTestClient* from;
    std::vector<u32> request;
    Rows toAda, toBo;
  } cases[] = {
      {"a request for oneself", &ada, {CHARMSG_SEND_TRADE_REQUEST, adaAgent}, {}, {}},
      {"a request for an agent of no one", &ada, {CHARMSG_SEND_TRADE_REQUEST, 0xFFF0}, {}, {}},
      {"Ada asks Bo", &ada, {CHARMSG_SEND_TRADE_REQUEST, boAgent},
       {{TRADEMSG_OPENED, b}}, {{TRADEMSG_OPENED_BY_PARTNER, a}}},
      {"asked again while trading", &bo, {CHARMSG_SEND_TRADE_REQUEST, adaAgent}, {}, {}},
      {"Bo's answer is the opening's echo", &bo, {TRADEMSG_SEND_ANSWER, a}, {}, {}},
      {"Ada puts the book in: Bo hears the count", &ada,
       {TRADEMSG_SEND_ADD_ITEM, SRV_ITEM_BOOK, 1}, {done}, {{TRADEMSG_STATUS, 0, 1}}},
      {"Ada accepts before offering", &ada, {TRADEMSG_SEND_SUBMIT}, {refused}, {}},
      {"Ada offers 100 gold: Bo sees the book and the gold", &ada, {TRADEMSG_SEND_GOLD, 100},
       {done}, {{TRADEMSG_PARTNER_ITEM, shown, 1}, {TRADEMSG_PARTNER_GOLD, 100}}},
      {"Ada accepts before Bo offered", &ada, {TRADEMSG_SEND_SUBMIT}, {refused}, {}},
      {"Bo offers 30 gold", &bo, {TRADEMSG_SEND_GOLD, 30}, {{TRADEMSG_PARTNER_GOLD, 30}}, {done}},
      {"Ada accepts: Bo is told", &ada, {TRADEMSG_SEND_SUBMIT}, {done},
       {{TRADEMSG_PARTNER_NOTICE}}},
      {"Ada withdraws the acceptance and the offer", &ada, {TRADEMSG_SEND_ACCEPT}, {done},
       {{TRADEMSG_PARTNER_WITHDRAWN}}},
      {"withdrawn twice", &ada, {TRADEMSG_SEND_ACCEPT}, {refused}, {}},
      {"Ada offers again", &ada, {TRADEMSG_SEND_GOLD, 100}, {done},
       {{TRADEMSG_PARTNER_ITEM, shown, 1}, {TRADEMSG_PARTNER_GOLD, 100}}},
      {"Bo accepts", &bo, {TRADEMSG_SEND_SUBMIT}, {{TRADEMSG_PARTNER_NOTICE}}, {done}},
      {"Ada retracts her gold: Bo's acceptance is annulled", &ada, {TRADEMSG_SEND_RETRACT_GOLD},
       {done}, {{TRADEMSG_PARTNER_RESET}}},
      {"Ada offers once more", &ada, {TRADEMSG_SEND_GOLD, 100}, {done},
       {{TRADEMSG_PARTNER_ITEM, shown, 1}, {TRADEMSG_PARTNER_GOLD, 100}}},
      {"Bo accepts again", &bo, {TRADEMSG_SEND_SUBMIT}, {{TRADEMSG_PARTNER_NOTICE}}, {done}},
      {"Ada accepts: the trade completes", &ada, {TRADEMSG_SEND_SUBMIT},
       {done, {TRADEMSG_CLOSED}}, {{TRADEMSG_PARTNER_NOTICE}, {TRADEMSG_CLOSED}}},
      {"no trade any more", &bo, {TRADEMSG_SEND_SUBMIT}, {}, {}},
  };
  Rows adaItems, boItems;  // the item rows each heard along the way
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Exchange(ada, bo, [&] { SendRow(*c.from, c.request); });
    EXPECT_EQ(RowsIn(ada, TRADEMSG_OPENED_BY_PARTNER, TRADEMSG_CLOSED), c.toAda);
    EXPECT_EQ(RowsIn(bo, TRADEMSG_OPENED_BY_PARTNER, TRADEMSG_CLOSED), c.toBo);
    for (auto [client, rows] : {std::pair{&ada, &adaItems}, std::pair{&bo, &boItems}}) {
      const Rows heard = ItemRows(*client);
      rows->insert(rows->end(), heard.begin(), heard.end());
    }
  }
  // The book moved from Ada to Bo (named by the offer's record it
  // replaces), the gold both ways.
  EXPECT_NE(std::find(adaItems.begin(), adaItems.end(),
                      std::vector<u32>{ITEMMSG_ADD_REMOVE, 0, SRV_ITEM_BOOK}),
            adaItems.end());
  EXPECT_NE(std::find(adaItems.begin(), adaItems.end(),
                      std::vector<u32>{ITEMMSG_GOLD_CARRIED_SUB, adaAgent, 100}),
            adaItems.end());
  EXPECT_NE(std::find(adaItems.begin(), adaItems.end(),
                      std::vector<u32>{ITEMMSG_GOLD_CARRIED_ADD, adaAgent, 30}),
            adaItems.end());
  bool bookArrived = false;
  for (const std::vector<u32>& r : boItems)
    bookArrived = bookArrived || (r.size() == 3 && r[0] == ITEMMSG_ADD_REMOVE && r[2] == shown);
  EXPECT_TRUE(bookArrived);
  EXPECT_NE(std::find(boItems.begin(), boItems.end(),
                      std::vector<u32>{ITEMMSG_GOLD_CARRIED_SUB, boAgent, 30}),
            boItems.end());
  // A new trade ends for Bo when Ada cancels, and when Ada leaves.
  Exchange(ada, bo, [&] {
    ada.Send(GameMsgWord{CHARMSG_SEND_TRADE_REQUEST, boAgent});
    ada.Send(GameMsgEmpty{TRADEMSG_SEND_CANCEL});
  });
  EXPECT_EQ(RowsIn(ada, TRADEMSG_OPENED_BY_PARTNER, TRADEMSG_CLOSED),
            (Rows{{TRADEMSG_OPENED, b}, done}));
  EXPECT_EQ(RowsIn(bo, TRADEMSG_OPENED_BY_PARTNER, TRADEMSG_CLOSED),
            (Rows{{TRADEMSG_OPENED_BY_PARTNER, a}, {TRADEMSG_RESULT, SRV_TRADE_ENDED}}));
}

TEST_F(SrvGame, EveryoneIsInTheDemoGuildAndAnAnnouncementReachesTheMembers) {
  CSrvTestClient& ada = Enter(m_ada, 6);
  Probe(ada);
  std::vector<u32> ids;
  // (The contested world's hall list has a case of its own.)
  for (u32 id : ada.Ids())
    if (id >= GUILDMSG_ALLIANCE_ADD && id <= GUILDMSG_REFRESH && id != GUILDMSG_HALL_ENTRY &&
        id != GUILDMSG_HALL_END)
      ids.push_back(id);
  EXPECT_EQ(ids, (std::vector<u32>{GUILDMSG_INFO, GUILDMSG_OWN_GUILD, GUILDMSG_MEMBER_ADD,
                                   GUILDMSG_MEMBER_ADD, GUILDMSG_ROSTER_LOADED}))
      << "the companion and Ada; no announcement yet";
  const auto info = ada.Last(GUILDMSG_INFO)->As<GuildMsgInfo>();
  const auto own = ada.Last(GUILDMSG_OWN_GUILD)->As<GuildMsgOwnGuild>();
  EXPECT_EQ(own.guild, info.guild);
  EXPECT_EQ(std::memcmp(own.key, info.key, 16), 0);
  EXPECT_LT(own.rank, 6u);
  CSrvTestClient& bo = Enter(m_bo, 6);
  struct Case {
    const char* what;
    std::u16string text;
    u32 result;
  } cases[] = {
      {"an announcement", u"Meet at the gate", SRV_GUILD_DONE},
      {"a control character", u"bell\a", SRV_GUILD_REFUSED},
      {"two lines", u"first\nsecond", SRV_GUILD_DONE},
  };
  u32 transaction = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ada.Take();
    bo.Take();
    GuildMsgSendAnnouncement a{GUILDMSG_SEND_ANNOUNCEMENT, ++transaction, {}};
    std::copy(c.text.begin(), c.text.end(), a.text);
    ada.Send(a);
    Probe(ada);
    Probe(bo);
    ASSERT_NE(ada.Last(GUILDMSG_RESULT), nullptr);
    EXPECT_EQ(ada.Last(GUILDMSG_RESULT)->As<GameMsgTwoWords>().value1, transaction);
    EXPECT_EQ(ada.Last(GUILDMSG_RESULT)->As<GameMsgTwoWords>().value2, c.result);
    EXPECT_EQ(bo.Count(GUILDMSG_RESULT), 0u);
    for (CSrvTestClient* member : {&ada, &bo}) {
      if (c.result != SRV_GUILD_DONE) {
        EXPECT_EQ(member->Count(GUILDMSG_ANNOUNCEMENT), 0u);
        continue;
      }
      ASSERT_EQ(member->Count(GUILDMSG_ANNOUNCEMENT), 1u);
      const auto heard = member->Last(GUILDMSG_ANNOUNCEMENT)->As<GuildMsgAnnouncement>();
      EXPECT_EQ(std::u16string(heard.text), c.text);
      EXPECT_EQ(std::u16string(heard.author), u"Ada One");
    }
  }
  // Kicking the leader (above an officer) is refused.
  ada.Take();
  GuildMsgSendName kick{GUILDMSG_SEND_KICK, 7, {u'W', u'r', u'e', u'n'}};
  ada.Send(kick);
  Probe(ada);
  ASSERT_NE(ada.Last(GUILDMSG_RESULT), nullptr);
  EXPECT_EQ(ada.Last(GUILDMSG_RESULT)->As<GameMsgTwoWords>().value2, SRV_GUILD_TARGET_RANK);
  // The next member hears the announcement at entry.
  ada.Take();
  CSrvTestClient& again = Enter(m_bo, 6);
  ASSERT_NE(again.Last(GUILDMSG_ANNOUNCEMENT), nullptr);
  EXPECT_EQ(std::u16string(again.Last(GUILDMSG_ANNOUNCEMENT)->As<GuildMsgAnnouncement>().text),
            u"first\nsecond");
}


// ---- founded guilds (srvguild.h) ----

namespace {

CharMsgGuildRegister Registration(const std::u16string& name, const std::u16string& tag,
                                  u32 price = SRV_GUILD_REGISTER_PRICE) {
  CharMsgGuildRegister r{};
  r.id = CHARMSG_SEND_GUILD_REGISTER;
  r.price = price;
  std::copy(name.begin(), name.end(), r.name);
  std::copy(tag.begin(), tag.end(), r.tag);
  return r;
}

GuildMsgSendName NameRequest(u32 id, u32 transaction, const std::u16string& name) {
  GuildMsgSendName r{id, transaction, {}};
  std::copy(name.begin(), name.end(), r.name);
  return r;
}

GuildMsgSendInvite Invitation(u32 transaction, const std::u16string& name, u32 kind) {
  GuildMsgSendInvite r{GUILDMSG_SEND_INVITE, transaction, {}, kind};
  std::copy(name.begin(), name.end(), r.name);
  return r;
}

std::vector<u32> Offered(const CSrvTestClient& c) {
  std::vector<u32> services;
  for (const SrvTestMsg& m : c.Msgs())
    if (m.id == CHARMSG_VENDOR_OFFER)
      services.push_back(m.As<CharMsgVendorOffer>().service);
  return services;
}

}  // namespace

TEST_F(SrvGame, TheRegistrarFoundsAGuildForAPlayerOutsideOne) {
  CSrvTestClient& ada = Enter(m_ada, 6);
  CSrvTestClient& bo = Enter(m_bo, 6);
  ada.Take();
  ada.Send(Registration(u"Lantern Keepers", u"LK"));  // no offer open
  Talk(ada, REGISTRAR);
  EXPECT_EQ(ada.Count(CHARMSG_VENDOR_RESULT), 0u);
  EXPECT_EQ(Offered(ada), (std::vector<u32>{8})) << "registration (the page names the guild)";
  ASSERT_EQ(ada.Count(CHARMSG_VENDOR_OFFER), 1u);
  EXPECT_EQ(ada.Last(CHARMSG_VENDOR_OFFER)->As<CharMsgVendorOffer>().price,
            SRV_GUILD_REGISTER_PRICE);
  struct Case {
    const char* what;
    CharMsgGuildRegister request;
    u32 reason;
  } refused[] = {
      {"a member of the demo guild", Registration(u"Lantern Keepers", u"LK"), SRV_VENDOR_IN_GUILD},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    ada.Take();
    ada.Send(c.request);
    Probe(ada);
    EXPECT_EQ(VendorReason(ada), c.reason);
  }
  // Leaving the demo guild (185): the others see the roster shrink.
  Exchange(ada, bo, [&] { ada.Send(GameMsgWord{GUILDMSG_SEND_TRANSACTION, 3}); });
  ASSERT_NE(ada.Last(GUILDMSG_RESULT), nullptr);
  EXPECT_EQ(ada.Last(GUILDMSG_RESULT)->As<GameMsgTwoWords>().value2, SRV_GUILD_DONE);
  EXPECT_EQ(ada.Count(GUILDMSG_LEFT), 1u);
  ASSERT_EQ(bo.Count(GUILDMSG_MEMBER_REMOVE), 1u);
  EXPECT_EQ(std::u16string(bo.Last(GUILDMSG_MEMBER_REMOVE)->As<GuildMsgName>().name), u"Ada One");
  Case cases[] = {
      {"a price not the registrar's", Registration(u"Lantern Keepers", u"LK", 1), SRV_VENDOR_PRICE},
      {"a name against the rules", Registration(u"x", u"LK"), SRV_VENDOR_BAD_NAME},
      {"an empty tag", Registration(u"Lantern Keepers", u""), SRV_VENDOR_BAD_NAME},
      {"the demo guild's name", Registration(u"wardens of the vale", u"LK"), SRV_VENDOR_BAD_NAME},
      {"a good one", Registration(u"Lantern Keepers", u"LK"), SRV_VENDOR_DONE},
      {"a second one", Registration(u"Other Keepers", u"OK"), SRV_VENDOR_IN_GUILD},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ada.Take();
    ada.Send(c.request);
    Probe(ada);
    EXPECT_EQ(VendorReason(ada), c.reason);
    if (c.reason == SRV_VENDOR_DONE) {
      ASSERT_EQ(ada.Count(ITEMMSG_GOLD_CARRIED_SUB), 1u);
      EXPECT_EQ(ada.Last(ITEMMSG_GOLD_CARRIED_SUB)->As<GameMsgTwoWords>().value2,
                SRV_GUILD_REGISTER_PRICE);
      ASSERT_NE(ada.Last(GUILDMSG_INFO), nullptr);
      EXPECT_EQ(std::u16string(ada.Last(GUILDMSG_INFO)->As<GuildMsgInfo>().name),
                u"Lantern Keepers");
      ASSERT_NE(ada.Last(GUILDMSG_OWN_GUILD), nullptr);
      EXPECT_EQ(ada.Last(GUILDMSG_OWN_GUILD)->As<GuildMsgOwnGuild>().rank, SRV_GUILD_RANK_LEADER);
      EXPECT_NE(ada.Last(GUILDMSG_OWN_GUILD)->As<GuildMsgOwnGuild>().guild, SRV_GUILD_INDEX);
      EXPECT_EQ(ada.Count(GUILDMSG_ROSTER_LOADED), 1u);
    } else {
      EXPECT_EQ(ada.Count(ITEMMSG_GOLD_CARRIED_SUB), 0u);
    }
  }
  // The leader is offered the tabard and the services, and dresses it.
  ada.Take();
  Talk(ada, REGISTRAR);
  EXPECT_EQ(Offered(ada), (std::vector<u32>{9, 5}));
  EXPECT_EQ(ada.Last(CHARMSG_VENDOR_OFFER)->As<CharMsgVendorOffer>().a, SRV_GUILD_SERVICES_OFFERED);
  EXPECT_EQ(ada.Last(CHARMSG_VENDOR_OFFER)->As<CharMsgVendorOffer>().b, 0u) << "none owned yet";
  CharMsgGuildTabard tabard{CHARMSG_SEND_GUILD_TABARD, SRV_GUILD_TABARD_PRICE, {1, 2, 3, 4, 5, 6, 7}};
  ada.Take();
  ada.Send(tabard);
  Probe(ada);
  EXPECT_EQ(VendorReason(ada), SRV_VENDOR_DONE);
  ASSERT_NE(ada.Last(GUILDMSG_INFO), nullptr);
  EXPECT_EQ(ada.Last(GUILDMSG_INFO)->As<GuildMsgInfo>().tabard[6], 7u);
  bo.Take();
  bo.Send(GameMsgTwoWords{CHARMSG_SEND_ACT_TALK, REGISTRAR, 0});
  bo.Send(tabard);
  Probe(bo);
  EXPECT_EQ(VendorReason(bo), SRV_VENDOR_NOT_LEADER);
  // Guild services: offered with what the guild owns; each purchase
  // checked (the leader, an offered service, its price, the gold).
  struct Buy {
    const char* what;
    CSrvTestClient* who;
    u32 service, gold, reason;
  } buys[] = {
      {"not the leader", &bo, 1, 10000, SRV_VENDOR_NOT_LEADER},
      {"a service not offered", &ada, 0, 1000, SRV_VENDOR_NOT_LEADER},
      {"a service past the table", &ada, 40, 0, SRV_VENDOR_NOT_LEADER},
      {"a price not the service's", &ada, 1, 1, SRV_VENDOR_PRICE},
      {"too little gold", &ada, 1, 10000, SRV_VENDOR_NO_GOLD},
  };
  for (const Buy& b : buys) {
    SCOPED_TRACE(b.what);
    b.who->Take();
    CharMsgGuildBuy buy{};
    buy.id = CHARMSG_SEND_GUILD_BUY;
    buy.service = b.service;
    buy.gold = b.gold;
    b.who->Send(buy);
    Probe(*b.who);
    ASSERT_NE(b.who->Last(CHARMSG_VENDOR_RESULT), nullptr);
    EXPECT_EQ(b.who->Last(CHARMSG_VENDOR_RESULT)->As<GameMsgTwoWords>().value1, 5u);
    EXPECT_EQ(VendorReason(*b.who), b.reason);
    EXPECT_EQ(b.who->Count(ITEMMSG_GOLD_CARRIED_SUB), 0u);
  }
}

// The faction representative (of faction 0): its page names its faction;
// a request (51) is taken only with its offer open, for its faction, word
// 0 and the amount 5000, from a member of a guild standing with the
// faction who holds the points. The demo guild stands with none; a founded
// guild with the faction its founder holds more of (1200 against 300).
TEST_F(SrvGame, TheFactionRepresentativeTakesPointsOnlyForAGuildOfItsFaction) {
  CSrvTestClient& ada = Enter(m_ada, 6);
  Probe(ada);
  ada.Take();
  ada.Send(GameMsgThreeWords{CHARMSG_SEND_GUILD_FACTION, 0, 0, 5000});  // no offer open
  Talk(ada, REPRESENTATIVE);
  EXPECT_EQ(ada.Count(CHARMSG_VENDOR_RESULT), 0u) << "ignored";
  EXPECT_EQ(Offered(ada), (std::vector<u32>{6}));
  EXPECT_EQ(ada.Last(CHARMSG_VENDOR_OFFER)->As<CharMsgVendorOffer>().a, 0u) << "its faction";
  auto refusals = [&](const char* when) {
    struct Case {
      const char* what;
      GameMsgThreeWords request;
    } cases[] = {
        {"the other faction", {CHARMSG_SEND_GUILD_FACTION, 0, 1, 5000}},
        {"a first word other than 0", {CHARMSG_SEND_GUILD_FACTION, 1, 0, 5000}},
        {"not the amount", {CHARMSG_SEND_GUILD_FACTION, 0, 0, 1200}},
        {"more than the points held", {CHARMSG_SEND_GUILD_FACTION, 0, 0, 5000}},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(when) + ": " + c.what);
      ada.Take();
      ada.Send(c.request);
      Probe(ada);
      ASSERT_NE(ada.Last(CHARMSG_VENDOR_RESULT), nullptr);
      EXPECT_EQ(ada.Last(CHARMSG_VENDOR_RESULT)->As<GameMsgTwoWords>().value1, 6u);
      EXPECT_EQ(VendorReason(ada), SRV_VENDOR_FACTION);
      EXPECT_EQ(ada.Count(CHARMSG_CHAR_VALUE), 0u) << "the points stay";
      EXPECT_EQ(ada.Count(GUILDMSG_FACTION), 0u);
    }
  };
  refusals("the demo guild");
  // Ada founds a guild: it stands with faction 0.
  ada.Send(GameMsgWord{GUILDMSG_SEND_TRANSACTION, 1});
  ada.Send(GameMsgTwoWords{CHARMSG_SEND_ACT_TALK, REGISTRAR, 0});
  ada.Send(Registration(u"Lantern Keepers", u"LK"));
  Probe(ada);
  ASSERT_EQ(VendorReason(ada), SRV_VENDOR_DONE);
  ASSERT_NE(ada.Last(GUILDMSG_INFO), nullptr);
  EXPECT_EQ(ada.Last(GUILDMSG_INFO)->As<GuildMsgInfo>().side, 0u);
  EXPECT_EQ(ada.Last(GUILDMSG_INFO)->As<GuildMsgInfo>().points, 0u);
  ada.Send(GameMsgTwoWords{CHARMSG_SEND_ACT_TALK, REPRESENTATIVE, 0});
  refusals("a guild of faction 0");
  // The registrar's offer open instead: ignored.
  ada.Take();
  ada.Send(GameMsgTwoWords{CHARMSG_SEND_ACT_TALK, REGISTRAR, 0});
  ada.Send(GameMsgThreeWords{CHARMSG_SEND_GUILD_FACTION, 0, 0, 5000});
  Probe(ada);
  EXPECT_EQ(ada.Count(CHARMSG_VENDOR_RESULT), 0u);
}

// The faction adjustment's checks and effects on the guilds themselves:
// only with enough points, for the guild's own faction, up to what a guild
// holds; each adjustment told to the members with the guild's new points.
TEST(SrvGuilds, AFactionAdjustmentNeedsTheGuildsFactionAndThePoints) {
  CSrvGuilds guilds;
  guilds.SetCompanion(u"Wren");
  std::vector<std::vector<std::uint32_t>> heard;
  guilds.Join(1, u"Ada One", [&](std::uint32_t bytes, const void* msg) {
    std::vector<std::uint32_t> words(bytes / 4);
    std::memcpy(words.data(), msg, words.size() * 4);
    if (words.size() && words[0] == GUILDMSG_FACTION)
      heard.push_back(words);
  });
  EXPECT_EQ(guilds.CheckFaction(1, 0, 5000, 5000, "test"), SRV_VENDOR_FACTION) << "no faction";
  const GameMsgWord leave{GUILDMSG_SEND_TRANSACTION, 1};
  ASSERT_TRUE(guilds.Handle(1, GUILDMSG_SEND_TRANSACTION, reinterpret_cast<const u8*>(&leave),
                            "test"));
  EXPECT_EQ(guilds.CheckFaction(1, 0, 5000, 5000, "test"), SRV_VENDOR_FACTION) << "no guild";
  guilds.Register(1, u"Lantern Keepers", 15, u"LK", 2, 1);
  const std::uint32_t guild = guilds.GuildOfName(u"Ada One");
  ASSERT_NE(guild, 0u);
  EXPECT_EQ(guilds.FactionOf(guild), 1u);
  EXPECT_EQ(guilds.FactionOf(SRV_GUILD_INDEX), SRV_GUILD_FACTION_NONE);
  struct Case {
    const char* what;
    std::uint32_t faction, amount, points, reason;
  } cases[] = {
      {"the guild's faction, the points held", 1, 5000, 5000, SRV_VENDOR_DONE},
      {"one point short", 1, 5000, 4999, SRV_VENDOR_FACTION},
      {"the other faction", 0, 5000, 9000, SRV_VENDOR_FACTION},
      {"no faction", SRV_GUILD_FACTION_NONE, 5000, 9000, SRV_VENDOR_FACTION},
      {"another amount", 1, 2500, 9000, SRV_VENDOR_FACTION},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(guilds.CheckFaction(1, c.faction, c.amount, c.points, "test"), c.reason);
  }
  guilds.AdjustFaction(1, 5000);
  guilds.AdjustFaction(1, 5000);
  std::uint32_t points = 0;
  EXPECT_EQ(guilds.FactionOf(guild, &points), 1u);
  EXPECT_EQ(points, 10000u);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard.back(), (std::vector<std::uint32_t>{GUILDMSG_FACTION, guild, 1, 10000}));
  // A guild takes points up to its limit, then no more.
  std::uint32_t taken = 2;
  while (guilds.CheckFaction(1, 1, 5000, 5000, "test") == SRV_VENDOR_DONE && taken < 100000) {
    guilds.AdjustFaction(1, 5000);
    ++taken;
  }
  guilds.FactionOf(guild, &points);
  EXPECT_EQ(points, SRV_GUILD_FACTION_POINTS_MAX);
  EXPECT_EQ(taken, SRV_GUILD_FACTION_POINTS_MAX / 5000);
}

// A founded guild's requests, in order: each answered with its result, the
// roster changes heard by the members, the companion joining and, kicked,
// going home to the demo guild, a player invited, accepting and joining,
// and the demo guild allied.
TEST_F(SrvGame, GuildRequestsAreCheckedAndEveryMemberHearsTheirEffects) {
  CSrvTestClient& ada = Enter(m_ada, 6);
  CSrvTestClient& bo = Enter(m_bo, 6);
  ada.Send(GameMsgWord{GUILDMSG_SEND_TRANSACTION, 1});
  ada.Send(GameMsgTwoWords{CHARMSG_SEND_ACT_TALK, REGISTRAR, 0});
  ada.Send(Registration(u"Lantern Keepers", u"LK"));
  Probe(ada);
  ASSERT_EQ(VendorReason(ada), SRV_VENDOR_DONE);
  u8 key[16] = {};
  std::memcpy(key, ada.Last(GUILDMSG_OWN_GUILD)->As<GuildMsgOwnGuild>().key, 16);
  // Ada hears a rank change as the new rank staged, then committed to the
  // member's name.
  struct Rank {
    u32 rank;
    std::u16string name;
  };
  auto stage = [](u32 rank, const char16_t* name) { return std::vector<Rank>{{rank, name}}; };
  struct Step {
    const char* what;
    CSrvTestClient* from;
    std::function<void(CSrvTestClient&, u32)> send;
    u32 result;
    std::vector<Rank> adaHears;  // ada's rank rows (300, 297), when given
  };
  auto name = [](u32 id, const char16_t* n) {
    return [id, n](CSrvTestClient& c, u32 t) { c.Send(NameRequest(id, t, n)); };
  };
  auto invite = [](const char16_t* n, u32 kind) {
    return [n, kind](CSrvTestClient& c, u32 t) { c.Send(Invitation(t, n, kind)); };
  };
  const Step steps[] = {
      {"nobody of that name", &ada, invite(u"Nobody", 2), SRV_GUILD_NO_SUCH_NAME, {}},
      {"a member invitation kind beyond 2", &ada, invite(u"Wren", 3), SRV_GUILD_REFUSED, {}},
      {"the companion accepts", &ada, invite(u"wren", 2), SRV_GUILD_DONE, stage(3, u"Wren")},
      {"she is a member already", &ada, invite(u"Wren", 2), SRV_GUILD_MEMBER, {}},
      {"promoted", &ada, name(GUILDMSG_SEND_ALLIANCE_INVITE, u"Wren"), SRV_GUILD_DONE,
       stage(4, u"Wren")},
      {"an officer is not promoted", &ada, name(GUILDMSG_SEND_ALLIANCE_INVITE, u"Wren"),
       SRV_GUILD_TARGET_RANK, {}},
      {"demoted by the leader", &ada, name(GUILDMSG_SEND_LEADER_ACTION, u"Wren"), SRV_GUILD_DONE,
       stage(3, u"Wren")},
      {"a member is not demoted", &ada, name(GUILDMSG_SEND_LEADER_ACTION, u"Wren"),
       SRV_GUILD_NOT_OFFICER, {}},
      {"the leader is not kicked", &ada, name(GUILDMSG_SEND_KICK, u"Ada One"),
       SRV_GUILD_NOT_MEMBER, {}},
      {"the guest action needs a guest", &ada, name(GUILDMSG_SEND_MEMBER_ACTION, u"Wren"),
       SRV_GUILD_TARGET_RANK, {}},
      {"kicked", &ada, name(GUILDMSG_SEND_KICK, u"Wren"), SRV_GUILD_DONE, {}},
      {"kicked twice", &ada, name(GUILDMSG_SEND_KICK, u"Wren"), SRV_GUILD_NOT_MEMBER, {}},
      {"a player of another guild", &ada, invite(u"Bo Two", 2), SRV_GUILD_IN_A_GUILD, {}},
      {"bo leaves the demo guild", &bo,
       [](CSrvTestClient& c, u32 t) { c.Send(GameMsgWord{GUILDMSG_SEND_TRANSACTION, t}); },
       SRV_GUILD_DONE, {}},
      {"bo is invited", &ada, invite(u"Bo Two", 2), SRV_GUILD_DONE, {}},
      {"invited twice", &ada, invite(u"Bo Two", 2), SRV_GUILD_INVITED, {}},
      {"an invitation of no guild", &bo,
       [](CSrvTestClient& c, u32 t) { c.Send(GuildMsgSendKey{GUILDMSG_SEND_ACCEPT_INVITE, t, {}, 2}); },
       SRV_GUILD_NO_INVITE, {}},
      {"bo accepts", &bo,
       [&key](CSrvTestClient& c, u32 t) {
         GuildMsgSendKey k{GUILDMSG_SEND_ACCEPT_INVITE, t, {}, 2};
         std::memcpy(k.key, key, 16);
         c.Send(k);
       },
       SRV_GUILD_DONE, stage(3, u"Bo Two")},
      {"a member does not kick", &bo, name(GUILDMSG_SEND_KICK, u"Ada One"), SRV_GUILD_RANK, {}},
      {"a member does not announce", &bo,
       [](CSrvTestClient& c, u32 t) { c.Send(GuildMsgSendAnnouncement{GUILDMSG_SEND_ANNOUNCEMENT, t, {u'h', u'i'}}); },
       SRV_GUILD_RANK, {}},
      {"the leader announces", &ada,
       [](CSrvTestClient& c, u32 t) { c.Send(GuildMsgSendAnnouncement{GUILDMSG_SEND_ANNOUNCEMENT, t, {u'h', u'i'}}); },
       SRV_GUILD_DONE, {}},
      {"the leader does not leave her members", &ada,
       [](CSrvTestClient& c, u32 t) { c.Send(GameMsgWord{GUILDMSG_SEND_TRANSACTION, t}); },
       SRV_GUILD_OTHERS_REMAIN, {}},
      {"in no alliance to leave", &ada,
       [](CSrvTestClient& c, u32 t) { c.Send(GameMsgWord{GUILDMSG_SEND_LEAVE_ALLIANCE, t}); },
       SRV_GUILD_OTHERS_REMAIN, {}},
      {"no guild of that name", &ada, invite(u"Nobodies", 0), SRV_GUILD_NO_SUCH_NAME, {}},
      {"the demo guild allied", &ada, invite(u"Wardens of the Vale", 0), SRV_GUILD_DONE, {}},
      {"allied already", &ada, invite(u"Wardens of the Vale", 0), SRV_GUILD_MEMBER, {}},
  };
  u32 transaction = 100;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    Exchange(ada, bo, [&] { s.send(*s.from, ++transaction); });
    const SrvTestMsg* r = s.from->Last(GUILDMSG_RESULT);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->As<GameMsgTwoWords>().value1, transaction);
    EXPECT_EQ(r->As<GameMsgTwoWords>().value2, s.result);
    if (!s.adaHears.empty()) {
      EXPECT_EQ(RowsIn(ada, GUILDMSG_STAGE_RANK, GUILDMSG_STAGE_RANK),
                (std::vector<std::vector<u32>>{{GUILDMSG_STAGE_RANK, s.adaHears[0].rank}}));
      ASSERT_EQ(ada.Count(GUILDMSG_COMMIT), 1u);
      EXPECT_EQ(std::u16string(ada.Last(GUILDMSG_COMMIT)->As<GuildMsgName>().name),
                s.adaHears[0].name);
    }
    if (s.result != SRV_GUILD_DONE) {
      EXPECT_TRUE(RowsIn(ada, GUILDMSG_MEMBER_ADD, GUILDMSG_STAGE_RANK).empty())
          << "a refusal changes nothing";
    }
    const std::string what = s.what;
    if (what == "the companion accepts") {
      ASSERT_NE(ada.Last(GUILDMSG_MEMBER_ADD), nullptr);
      const auto row = ada.Last(GUILDMSG_MEMBER_ADD)->As<GuildMsgMember>();
      EXPECT_EQ(std::u16string(row.name), u"Wren");
      EXPECT_EQ(row.rank, SRV_GUILD_RANK_INVITED) << "listed as invited, then a member";
      EXPECT_EQ(row.c, 1u) << "online";
      ASSERT_EQ(bo.Count(GUILDMSG_MEMBER_REMOVE), 1u) << "she leaves the demo guild";
    } else if (what == "kicked") {
      ASSERT_EQ(ada.Count(GUILDMSG_MEMBER_REMOVE), 1u);
      ASSERT_NE(bo.Last(GUILDMSG_MEMBER_ADD), nullptr) << "she leads the demo guild again";
      ASSERT_EQ(ada.Count(GUILDMSG_EVENT), 1u) << "the history grows";
      EXPECT_NE(ada.Last(GUILDMSG_EVENT)->As<GuildMsgText>().value, 0u) << "dated";
      EXPECT_EQ(bo.Last(GUILDMSG_MEMBER_ADD)->As<GuildMsgMember>().rank, SRV_GUILD_RANK_LEADER);
    } else if (what == "bo is invited") {
      ASSERT_NE(bo.Last(GUILDMSG_INVITE_ADD), nullptr);
      const auto row = bo.Last(GUILDMSG_INVITE_ADD)->As<GuildMsgInvite>();
      EXPECT_EQ(std::memcmp(row.key, key, 16), 0);
      EXPECT_EQ(row.kind, 2u);
      EXPECT_EQ(std::u16string(row.inviter), u"Ada One");
    } else if (what == "bo accepts") {
      EXPECT_EQ(bo.Count(GUILDMSG_INVITE_REMOVE), 1u);
      ASSERT_NE(bo.Last(GUILDMSG_OWN_GUILD), nullptr);
      EXPECT_EQ(std::memcmp(bo.Last(GUILDMSG_OWN_GUILD)->As<GuildMsgOwnGuild>().key, key, 16), 0);
      EXPECT_EQ(bo.Last(GUILDMSG_OWN_GUILD)->As<GuildMsgOwnGuild>().rank, SRV_GUILD_RANK_MEMBER);
    } else if (what == "the leader announces") {
      // Both members hear the message, then its line in the history,
      // naming who set it.
      char16_t head[8] = {};
      SrvCodedText(head, 8, SRV_GUILD_EVENT_ANNOUNCED);
      for (CSrvTestClient* c : {&ada, &bo}) {
        ASSERT_EQ(RowsIn(*c, GUILDMSG_EVENT, GUILDMSG_ANNOUNCEMENT).size(), 2u);
        EXPECT_EQ(RowsIn(*c, GUILDMSG_EVENT, GUILDMSG_ANNOUNCEMENT)[0][0], GUILDMSG_ANNOUNCEMENT);
        const std::u16string line = c->Last(GUILDMSG_EVENT)->As<GuildMsgText>().text;
        EXPECT_EQ(line.rfind(head, 0), 0u) << "the announcement's line";
        EXPECT_NE(line.find(u"Ada One"), std::u16string::npos);
      }
    } else if (what == "the demo guild allied") {
      const std::vector<std::vector<u32>> alliance = RowsIn(ada, GUILDMSG_ALLIANCE_ADD,
                                                            GUILDMSG_ALLIANCE_ADD);
      ASSERT_EQ(alliance.size(), 2u) << "both guilds";
      EXPECT_EQ(alliance[0][1 + 4 + 1], 3u) << "the inviting guild leads";
      EXPECT_EQ(alliance[1][1], SRV_GUILD_INDEX);
    }
  }
}

// ---- the companion on the login service: a friend, and whispers ----

class SrvGameLogin : public SrvGame {
 protected:
  // A login connection playing `name`, showing itself online to friends.
  CSrvTestClient& LogIn(const Character& ch, const char16_t* name) {
    m_clients.push_back(std::make_unique<CSrvTestClient>());
    CSrvTestClient& c = *m_clients.back();
    EXPECT_TRUE(c.ConnectLogin(m_loop->Port()));
    EXPECT_TRUE(Until([&] { return c.Ready(); }));
    SrvAccount account;
    EXPECT_TRUE(m_db.FindAccountById(m_db.GameAccountOwner(ch.gameAccount), &account));
    GcMsgLogin login{};
    login.id = GCAUTH_SEND_LOGIN;
    login.transId = 1;
    std::memcpy(login.userId, account.userId, 16);
    randombytes_buf(login.token, sizeof(login.token));
    m_db.AddToken(login.token, ch.gameAccount, std::time(nullptr) + 300);
    std::copy_n(name, std::char_traits<char16_t>::length(name), login.characterName);
    c.Send(login);
    GcMsgSysInfo info{};
    info.id = GCAUTH_SEND_SYSINFO;
    c.Send(info);
    EXPECT_EQ(Result(c, 1), 0u);
    c.Send(GcMsgValue{GCAUTH_SEND_FRIEND_STATUS, 1});
    return c;
  }
  u32 Result(CSrvTestClient& c, u32 transId) {
    const SrvTestMsg* found = nullptr;
    Until([&] {
      for (const SrvTestMsg& m : c.Msgs())
        if (m.id == GCAUTH_RECV_RESULT && m.As<GcMsgTransValue>().transId == transId)
          found = &m;
      return found != nullptr;
    });
    return found ? found->As<GcMsgTransValue>().value : 0xFFFFFFFF;
  }
  u32 AddFriend(CSrvTestClient& c, u32 transId, const char16_t* name) {
    GcMsgFriendAdd m{};
    m.id = GCAUTH_SEND_FRIEND_ADD;
    m.transId = transId;
    m.category = 1;
    std::copy_n(name, std::char_traits<char16_t>::length(name), m.characterName);
    c.Send(m);
    return Result(c, transId);
  }
  void Comm(CSrvTestClient& c, const std::u16string& line) {
    GcMsgComm m{};
    m.id = GCAUTH_SEND_COMM;
    std::copy_n(line.data(), line.size(), m.text);
    c.Send(m);
  }
  // Waits for one more message of `id` on `c`.
  const SrvTestMsg* Next(CSrvTestClient& c, u32 id) {
    const std::size_t before = c.Count(id);
    Until([&] { return c.Count(id) > before; });
    return c.Count(id) > before ? c.Last(id) : nullptr;
  }
};

TEST_F(SrvGameLogin, TheCompanionIsAFriendOnlineWhileHerMapIsUp) {
  CSrvTestClient& login = LogIn(m_ada, u"Ada One");
  // No stored character: her scene names her, in any case.
  ASSERT_EQ(AddFriend(login, 2, u"wREN"), 0u);
  EXPECT_EQ(std::u16string(login.Last(GCAUTH_RECV_FRIEND)->As<GcMsgFriend>().name), u"Wren");
  const auto offline = login.Last(GCAUTH_RECV_FRIEND_STATUS)->As<GcMsgFriendStatus>();
  EXPECT_EQ(offline.status, 0u);
  EXPECT_EQ(std::u16string(offline.name2), u"Wren");
  ASSERT_EQ(m_db.Friends(m_ada.gameAccount).size(), 1u);
  EXPECT_EQ(m_db.Friends(m_ada.gameAccount)[0].characterName, u"Wren");
  // Her map comes up: she shows online (the news may come while Bo still
  // enters); it goes down: offline again.
  const std::size_t offlineRows = login.Count(GCAUTH_RECV_FRIEND_STATUS);
  CSrvTestClient& game = Enter(m_bo, 6);
  ASSERT_TRUE(Until([&] { return login.Count(GCAUTH_RECV_FRIEND_STATUS) > offlineRows; }));
  const SrvTestMsg* online = login.Last(GCAUTH_RECV_FRIEND_STATUS);
  EXPECT_EQ(online->As<GcMsgFriendStatus>().status, 1u);
  EXPECT_EQ(std::u16string(online->As<GcMsgFriendStatus>().name2), u"Wren");
  game.Close();
  const SrvTestMsg* gone = Next(login, GCAUTH_RECV_FRIEND_STATUS);
  ASSERT_NE(gone, nullptr);
  EXPECT_EQ(gone->As<GcMsgFriendStatus>().status, 0u);
  // A name neither a character nor a companion has is still refused.
  EXPECT_EQ(AddFriend(login, 3, u"Wrenn"), 23u);
}

TEST_F(SrvGameLogin, WhispersReachThePlayerNamedOrTheCompanionWhoAnswers) {
  CSrvTestClient& ada = LogIn(m_ada, u"Ada One");
  // A log-in naming a character of another account plays none: it never
  // hears that character's whispers (it comes first on the server's list).
  CSrvTestClient& impostor = LogIn(m_ada, u"Bo Two");
  CSrvTestClient& bo = LogIn(m_bo, u"Bo Two");
  // Her map is down: nobody takes it (118 with the name).
  Comm(ada, u"\"Wren,Hello there");
  const SrvTestMsg* nobody = Next(ada, GCAUTH_RECV_TEXTS);
  ASSERT_NE(nobody, nullptr);
  EXPECT_EQ(nobody->As<GcMsgTexts>().value1, 118u);
  EXPECT_EQ(std::u16string(nobody->As<GcMsgTexts>().text1), u"Wren");
  // On her map she answers with the words she heard.
  Enter(m_ada, 6);
  Comm(ada, u"\"wren, Hello there");
  const SrvTestMsg* answer = Next(ada, GCAUTH_RECV_WHISPER);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(std::u16string(answer->As<GcMsgWhisper>().name), u"Wren");
  EXPECT_EQ(std::u16string(answer->As<GcMsgWhisper>().text), u"Hello there");
  // A player playing: the whisper reaches them under the sender's name.
  Comm(ada, u"\"bo two,psst");
  const SrvTestMsg* heard = Next(bo, GCAUTH_RECV_WHISPER);
  ASSERT_NE(heard, nullptr);
  EXPECT_EQ(std::u16string(heard->As<GcMsgWhisper>().name), u"Ada One");
  EXPECT_EQ(std::u16string(heard->As<GcMsgWhisper>().text), u"psst");
  EXPECT_EQ(impostor.Count(GCAUTH_RECV_WHISPER), 0u);
  // Tabs and other control characters in the text travel as they are: the
  // listener's client repairs them where the text enters its chat line.
  Comm(ada, u"\"bo two,see\tyou\x01 there");
  heard = Next(bo, GCAUTH_RECV_WHISPER);
  ASSERT_NE(heard, nullptr);
  EXPECT_EQ(std::u16string(heard->As<GcMsgWhisper>().text), u"see\tyou\x01 there");
  // What is no whisper, or has no name or no text, is answered by nothing:
  // the whisper after them is the next answer.
  for (const char16_t* line : {u"!Wren,hi", u"\"Wren hi", u"\",hi", u"\"Wren,  ",
                               u"\"A name far too long for one,hi"})
    Comm(ada, line);
  Comm(bo, u"\"Ada One,back");
  ASSERT_NE(Next(ada, GCAUTH_RECV_WHISPER), nullptr);
  EXPECT_EQ(std::u16string(ada.Last(GCAUTH_RECV_WHISPER)->As<GcMsgWhisper>().text), u"back");
  EXPECT_EQ(ada.Count(GCAUTH_RECV_WHISPER), 2u);
  EXPECT_EQ(ada.Count(GCAUTH_RECV_TEXTS), 1u);
}

// A log-in to an account with a matrix card issues nothing to play with
// before the right answer: the log-in brings the challenge and an account
// row without a ticket or a character, and no character list or account
// data; a client that ignores the card, or answers it wrongly, is refused
// the play request and the game service; the right answer brings the
// characters and a ticket the game service takes.
TEST_F(SrvGameLogin, AMatrixCardLogInIssuesNoTicketBeforeTheRightAnswer) {
  SrvAccount account;
  ASSERT_TRUE(m_db.FindAccountById(m_db.GameAccountOwner(m_ada.gameAccount), &account));
  SrvLoginSteps steps;
  for (u32 cell = 0; cell < SRVDB_MATRIX_CELLS; ++cell)
    steps.matrixCard.push_back(std::u16string(1, char16_t(u'A' + cell % 26)) +
                               char16_t(u'0' + cell % 10));
  ASSERT_TRUE(m_db.SetLoginSteps(account.id, steps));
  constexpr u32 REFUSE_TICKET = 3;  // the game hello's refusal of an unknown ticket
  struct Case {
    const char* what;
    bool answers, right;
    u32 answerResult, playResult;
  } cases[] = {
      {"the card ignored", false, false, 0, 6},
      {"a wrong answer", true, false, 15, 6},
      {"the right answer", true, true, 0, 0},
  };
  const u8 zero[16] = {};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CSrvTestClient& c = LogIn(m_ada, u"Ada One");
    const SrvTestMsg* challenge = c.Last(GCAUTH_RECV_LOGIN_EXTRA);
    ASSERT_NE(challenge, nullptr);
    ASSERT_NE(c.Last(GCAUTH_RECV_ACCOUNT), nullptr);
    const GcMsgAccount held = c.Last(GCAUTH_RECV_ACCOUNT)->As<GcMsgAccount>();
    EXPECT_EQ(std::memcmp(held.ticket, zero, 16), 0);
    EXPECT_EQ(std::memcmp(held.characterId, zero, 16), 0);
    EXPECT_EQ(c.Count(GCAUTH_RECV_CHARACTER), 0u);
    EXPECT_EQ(c.Count(GCAUTH_RECV_ACCOUNT_DATA), 0u);
    if (k.answers) {
      GcMsgMatrixCard m{};
      m.id = GCAUTH_SEND_MATRIX_CARD;
      m.transId = 2;
      const GcMsgLoginExtra cells = challenge->As<GcMsgLoginExtra>();
      std::u16string answer;
      for (u32 i = 0; i < 3; ++i)
        answer += steps.matrixCard.at(ByteGet32(cells.data + 4 * i));
      if (!k.right)
        answer[1] = answer[1] == u'1' ? u'2' : u'1';
      std::copy(answer.begin(), answer.end(), m.answer);
      c.Send(m);
      EXPECT_EQ(Result(c, 2), k.answerResult);
    }
    EXPECT_EQ(c.Count(GCAUTH_RECV_CHARACTER), k.right ? 1u : 0u);
    GcMsgTransName play{GCAUTH_SEND_PLAY_CHARACTER, 3, {}};
    std::copy_n(u"Ada One", 7, play.name);
    c.Send(play);
    EXPECT_EQ(Result(c, 3), k.playResult);
    // The newest ticket the client was given opens the game service only
    // after the right answer.
    const GcMsgAccount last = c.Last(GCAUTH_RECV_ACCOUNT)->As<GcMsgAccount>();
    EXPECT_EQ(m_db.FindTicket(last.ticket, std::time(nullptr)), k.right ? m_ada.gameAccount : 0);
    GcMsgGameHello hello = Hello(m_ada, 0);
    std::memcpy(hello.ticket, last.ticket, 16);
    CSrvTestClient& game = Connect(hello);
    EXPECT_EQ(game.Refused(), k.right ? 0u : REFUSE_TICKET);
    game.Close();
    c.Close();
  }
}

// A rename takes only a name a character could be made with, and answers
// each refusal with the code the client explains it by: 25 for a name
// that breaks the name rules, 29 for one a character has,
// 26 for a character the account does not have.
TEST_F(SrvGameLogin, ARenameTakesOnlyANameACharacterCouldBeMadeWith) {
  CSrvTestClient& c = LogIn(m_ada, u"Ada One");
  struct Case {
    const char* what;
    std::u16string oldName, newName;
    u32 result;
  } cases[] = {
      {"no name", u"Ada One", u"", SRV_CREATE_BAD_NAME},
      {"one word", u"Ada One", u"Adaline", SRV_CREATE_BAD_NAME},
      {"a digit", u"Ada One", u"Ada 1", SRV_CREATE_BAD_NAME},
      {"the companion's name", u"Ada One", u"Wren", SRV_CREATE_BAD_NAME},
      {"another account's character", u"Ada One", u"Bo Two", SRV_CREATE_NAME_TAKEN},
      {"a character of another account renamed", u"Bo Two", u"Cy Three", 26},
      {"nineteen units", u"Ada One", u"Adalberta Onesimarc", 0},
      {"the old name is gone", u"Ada One", u"Di Four", 26},
  };
  u32 trans = 10;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::vector<SrvCharacter> before = m_db.Characters(m_ada.gameAccount);
    GcMsgRename m{};
    m.id = GCAUTH_SEND_RENAME_CHARACTER;
    m.transId = ++trans;
    std::copy(k.oldName.begin(), k.oldName.end(), m.oldName);
    std::copy_n(k.newName.begin(), std::min<std::size_t>(k.newName.size(), NET_NAME_CHARS),
                m.newName);
    c.Send(m);
    EXPECT_EQ(Result(c, trans), k.result);
    const std::vector<SrvCharacter> after = m_db.Characters(m_ada.gameAccount);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].name, k.result ? before[0].name : k.newName);
    EXPECT_EQ(m_db.Characters(m_bo.gameAccount).at(0).name, u"Bo Two");
  }
  // Twenty units are more than the wire carries; the check refuses them
  // itself.
  EXPECT_EQ(m_loop->Game().CheckCharacterName(u"Adalberta Onesimarco"), SRV_CREATE_BAD_NAME);
}

// Requests the service does not serve (resending the validation mail, a
// password reset, an e-mail code) are answered with a failure, logged in
// or not: the client must not tell the player a mail went out.
TEST_F(SrvGameLogin, RequestsTheServiceDoesNotServeAreAnsweredAsFailures) {
  CSrvTestClient& in = LogIn(m_ada, u"Ada One");
  m_clients.push_back(std::make_unique<CSrvTestClient>());
  CSrvTestClient& out = *m_clients.back();
  ASSERT_TRUE(out.ConnectLogin(m_loop->Port()));
  ASSERT_TRUE(Until([&] { return out.Ready(); }));
  GcMsgTransEmail reset{};
  reset.id = GCAUTH_SEND_PASSWORD_RESET;
  std::copy_n(u"ada@example.org", 15, reset.email);
  GcMsgEmailCode code{};
  code.id = GCAUTH_SEND_EMAIL_CODE;
  std::copy_n(u"12345", 5, code.code);
  u32 trans = 20;
  for (CSrvTestClient* c : {&in, &out}) {
    const GcMsgValue resend{GCAUTH_SEND_RESEND_VALIDATION, ++trans};
    c->Send(resend);
    EXPECT_EQ(Result(*c, trans), 16u) << "resend validation";
    reset.transId = ++trans;
    c->Send(reset);
    EXPECT_EQ(Result(*c, trans), 16u) << "password reset";
    code.transId = ++trans;
    c->Send(code);
    EXPECT_EQ(Result(*c, trans), 16u) << "e-mail code";
  }
}

TEST_F(SrvGame, AWhisperLineIsAnsweredWithItsSlotAndNotSpokenOnTheMap) {
  CSrvTestClient& ada = Enter(m_ada, 6);
  CSrvTestClient& bo = Enter(m_bo, 6);
  bo.Take();
  CommMsgChat whisper{COMMMSG_SEND_CHAT, 0, {}};
  const std::u16string line = u"\"Wren,Hello there";
  std::copy_n(line.data(), line.size(), whisper.text);
  ada.Send(whisper);
  const std::size_t before = ada.Count(COMMMSG_FORWARD);
  ASSERT_TRUE(Until([&] { return ada.Count(COMMMSG_FORWARD) > before; }));
  Probe(bo);
  EXPECT_EQ(bo.Count(CHARMSG_SPEECH), 0u);
}

// ---- character creation (game type 11) ----

class SrvGameCreate : public SrvGameLogin {
 protected:
  static constexpr u32 PREVIEW = SRV_GAME_PREVIEW_AGENT;
  static constexpr u32 COMPOSITE = 0x4;

  // A creation session of the character's game account.
  CSrvTestClient& Creation(const Character& account) {
    Character none = account;
    std::memset(none.id, 0, sizeof(none.id));
    CSrvTestClient& c = Connect(Hello(none, 2, SRV_GAME_TYPE_CREATE));
    EXPECT_TRUE(Until([&] { return c.Last(ITEMMSG_BAG_CREATE) != nullptr; }));
    return c;
  }
  // A create request; its answer.
  MissionMsgCreateResult Create(CSrvTestClient& c, const std::u16string& name,
                                u32 appearance = 1u << 20) {
    const std::size_t before = c.Count(MISSIONMSG_CREATE_RESULT);
    MissionMsgCreateCharacter create{};
    create.id = MISSIONMSG_SEND_CREATE_CHARACTER;
    std::copy_n(name.data(), std::min<std::size_t>(name.size(), 19), create.name);
    create.appearance = appearance;
    c.Send(create);
    EXPECT_TRUE(Until([&] { return c.Count(MISSIONMSG_CREATE_RESULT) > before || c.Closed(); }));
    return c.Count(MISSIONMSG_CREATE_RESULT) > before
               ? c.Last(MISSIONMSG_CREATE_RESULT)->As<MissionMsgCreateResult>()
               : MissionMsgCreateResult{};
  }
  // Everything answered before arrives: a create request with a broken
  // name is answered after it.
  void Settle(CSrvTestClient& c) { Create(c, u"#"); }
  void Preview(CSrvTestClient& c, u32 chapter, u32 profession) {
    c.Send(CharMsgCreatePreview{CHARMSG_SEND_CREATE_PREVIEW, chapter, profession});
    Settle(c);
  }
  void Dye(CSrvTestClient& c, u32 slot, u32 dye) {
    c.Send(GameMsgTwoWords{ITEMMSG_SEND_EQUIP_COLOR, slot, dye});
    Settle(c);
  }
  // The pieces the preview wears now, by equipment slot (its last 353 and
  // 317 rows of each id still worn).
  static std::map<u32, ItemMsgFull> Worn(const CSrvTestClient& c) {
    std::map<u32, ItemMsgFull> made;  // by id
    std::map<u32, ItemMsgFull> worn;  // by slot
    for (const SrvTestMsg& m : c.Msgs()) {
      if (m.id == ITEMMSG_FULL_NEW || m.id == ITEMMSG_FULL)
        made[m.As<ItemMsgFull>().item] = m.As<ItemMsgFull>();
      if (m.id == ITEMMSG_PUT) {
        const auto put = m.As<ItemMsgAgentItemBag>();
        worn[put.slot] = made[put.item];
      }
      if (m.id == ITEMMSG_ADD_REMOVE && !m.As<GameMsgTwoWords>().value1)
        std::erase_if(worn, [&](const auto& w) {
          return w.second.item == m.As<GameMsgTwoWords>().value2;
        });
      if (m.id == ITEMMSG_FULL)  // a piece worn, dyed
        for (auto& [slot, piece] : worn)
          if (piece.item == m.As<ItemMsgFull>().item)
            piece = m.As<ItemMsgFull>();
    }
    return worn;
  }
  std::vector<SrvCharacter> Stored(const Character& account) {
    return m_db.Characters(account.gameAccount);
  }
};

TEST_F(SrvGameCreate, EachPreviewTakesTheOldKitOffAndPutsTheProfessionsOn) {
  CSrvTestClient& c = Creation(m_ada);
  EXPECT_EQ(c.Ids(), (std::vector<u32>{MISSIONMSG_CREATE_START, ITEMMSG_INVENTORY_CREATE,
                                       ITEMMSG_BAG_CREATE}));
  EXPECT_EQ(ItemRows(c)[0], (std::vector<u32>{ITEMMSG_INVENTORY_CREATE, PREVIEW, 0}));
  EXPECT_EQ(ItemRows(c)[1], (std::vector<u32>{ITEMMSG_BAG_CREATE, PREVIEW, 2, 21,
                                              SRV_BAG_EQUIPMENT, SRV_BAG_EQUIPMENT_SLOTS, 0}));
  using Files = std::map<u32, u32>;  // equipment slot -> file
  const Files demo1 = {{0, 20490}, {1, 20491}, {2, 9}, {3, 11}};
  struct Case {
    const char* what;
    u32 chapter, profession;
    Files worn;  // empty: refused
  } cases[] = {
      {"no such profession", 1, 11, {}},
      {"profession 0", 1, 0, {}},
      {"no such chapter", 4, 1, {}},
      {"a profession of chapter 2 in chapter 1", 1, 7, {}},
      {"profession 1: the demo's pieces", 1, 1, demo1},
      {"profession 2 in its own pieces", 1, 2, {{0, 20490}, {1, 20491}, {2, 10}, {3, 12}}},
      {"the starter table's pieces, hands and head too",
       1, 3, {{0, 20490}, {1, 20491}, {2, 20}, {6, 22}, {4, 24}}},
      {"chapter 2's own profession", 2, 7, demo1},
      {"a PvP-only character: chapter 0, any profession", 0, 9, demo1},
  };
  std::vector<u32> wornIds;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    c.Take();
    Preview(c, k.chapter, k.profession);
    std::vector<u32> ids = c.Ids();
    if (k.worn.empty()) {
      EXPECT_EQ(ids, std::vector<u32>{MISSIONMSG_CREATE_RESULT}) << "nothing answered";
      continue;
    }
    ASSERT_GE(ids.size(), 3u);
    EXPECT_EQ(c.Msgs()[0].As<GameMsgTwoWords>().value1, 32u) << "the agent the client follows";
    EXPECT_EQ(c.Msgs()[0].As<GameMsgTwoWords>().value2, PREVIEW);
    const auto professions = c.Msgs()[1].As<CharMsgProfessions>();
    EXPECT_EQ(ids[1], u32(CHARMSG_PROFESSIONS));
    EXPECT_EQ(professions.agent, PREVIEW);
    EXPECT_EQ(professions.primary, k.profession);
    // The old pieces go first, then each new one is made, put on and
    // announced, then the weapon set.
    std::vector<u32> removed, added;
    std::size_t firstMade = ids.size();
    for (std::size_t i = 2; i < ids.size(); ++i) {
      const SrvTestMsg& m = c.Msgs()[i];
      if (m.id == ITEMMSG_FULL_NEW)
        firstMade = std::min(firstMade, i);
      if (m.id == ITEMMSG_ADD_REMOVE && !m.As<GameMsgTwoWords>().value1) {
        removed.push_back(m.As<GameMsgTwoWords>().value2);
        EXPECT_LT(i, firstMade) << "removed before the new pieces come";
      }
      if (m.id == ITEMMSG_ADD_REMOVE && m.As<GameMsgTwoWords>().value1) {
        added.push_back(m.As<GameMsgTwoWords>().value1);
        ASSERT_EQ(c.Msgs()[i - 1].id, u32(ITEMMSG_PUT));
        EXPECT_EQ(c.Msgs()[i - 1].As<ItemMsgAgentItemBag>().item, added.back())
            << "put on before it is announced";
      }
    }
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed, wornIds) << "every piece of the last preview, and only those";
    for (u32 id : added)
      EXPECT_EQ(std::count(wornIds.begin(), wornIds.end(), id), 0) << "a new id: " << id;
    Files files;
    for (const auto& [slot, piece] : Worn(c))
      files[slot] = piece.fileId;
    EXPECT_EQ(files, k.worn);
    const auto set = c.Last(ITEMMSG_WEAPON_SET)->As<ItemMsgWeaponSet>();
    EXPECT_EQ(set.weapon, Worn(c)[SRV_EQUIP_WEAPON].item);
    EXPECT_EQ(set.offhand, Worn(c)[SRV_EQUIP_OFFHAND].item);
    wornIds = added;
    std::sort(wornIds.begin(), wornIds.end());
  }
}

TEST_F(SrvGameCreate, DyesRecolourThePieceInTheirSlotAndAreChecked) {
  CSrvTestClient& c = Creation(m_ada);
  Preview(c, 1, 1);
  const std::map<u32, ItemMsgFull> before = Worn(c);
  EXPECT_EQ(before.at(SRV_EQUIP_CHEST).color, 0u) << "no dye asked for yet";
  // The service read the dyes' colours: each packs to a colour of its own.
  ASSERT_NE(ConstItemColorPackDye(5), ConstItemColorPackDye(9));
  ASSERT_NE(ConstItemColorPackDye(5), ConstItemColorPackDye(7));
  struct Case {
    const char* what;
    u32 slot, dye;
    bool answered;
  } cases[] = {
      {"the chest in colour 5", SRV_EQUIP_CHEST, 5, true},
      {"the legs in colour 9", SRV_EQUIP_LEGS, 9, true},
      {"the chest again", SRV_EQUIP_CHEST, 9, true},
      {"colour 13, the last", SRV_EQUIP_WEAPON, 13, true},
      {"no piece on the head: kept for one", SRV_EQUIP_HEAD, 7, false},
      {"slot 9 is no equipment slot", 9, 2, false},
      {"colour 14 is none", SRV_EQUIP_CHEST, 14, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    c.Take();
    Dye(c, k.slot, k.dye);
    std::vector<u32> ids = c.Ids();
    ids.pop_back();  // the create answer that settled it
    if (!k.answered) {
      EXPECT_EQ(ids, std::vector<u32>{});
      continue;
    }
    ASSERT_EQ(ids, (std::vector<u32>{ITEMMSG_FULL, ITEMMSG_346}));
    const auto piece = c.Msgs()[0].As<ItemMsgFull>();
    EXPECT_EQ(piece.item, before.at(k.slot).item) << "the piece worn there, changed in place";
    EXPECT_EQ(piece.color, ConstItemColorPackDye(k.dye)) << "the packed colour the dye gives";
    EXPECT_EQ(piece.flags, before.at(k.slot).flags);
    EXPECT_EQ(c.Msgs()[1].As<GameMsgTwoWords>().value1, piece.item);
    EXPECT_EQ(c.Msgs()[1].As<GameMsgTwoWords>().value2, piece.item);
  }
  // The next profession's pieces come in the dyes asked for: the head
  // piece in colour 7; the hands, never dyed, undyed.
  Preview(c, 1, 3);
  const std::map<u32, ItemMsgFull> worn = Worn(c);
  EXPECT_EQ(worn.at(SRV_EQUIP_CHEST).color, ConstItemColorPackDye(9));
  EXPECT_EQ(worn.at(SRV_EQUIP_CHEST).colorVariant, 3u) << "the starter row's variant";
  EXPECT_EQ(worn.at(SRV_EQUIP_HEAD).color, ConstItemColorPackDye(7));
  EXPECT_EQ(worn.at(SRV_EQUIP_HEAD).baseName[0], char16_t(0x100 + SRV_ITEM_WORN_NAME_TEXT))
      << "a name of its own";
  EXPECT_EQ(worn.at(SRV_EQUIP_HANDS).color, 0u);
  // Made: neither previews nor dyes are answered any more.
  ASSERT_EQ(Create(c, u"Cy Three").error, 0u);
  c.Take();
  c.Send(CharMsgCreatePreview{CHARMSG_SEND_CREATE_PREVIEW, 1, 1});
  Dye(c, SRV_EQUIP_CHEST, 5);
  EXPECT_EQ(c.Ids(), std::vector<u32>{MISSIONMSG_CREATE_RESULT});
  // A flood of dyes closes the connection like any other.
  CSrvTestClient& flood = Creation(m_bo);
  for (u32 i = 0; i <= SRV_GAME_FLOOD_MESSAGES; ++i)
    flood.Send(GameMsgTwoWords{ITEMMSG_SEND_EQUIP_COLOR, SRV_EQUIP_HEAD, 2 + i % 8});
  EXPECT_TRUE(Until([&] { return flood.Closed(); }));
}

TEST_F(SrvGameCreate, NamesAreCheckedByTheRulesTheStoreAndTheFreeSlots) {
  // A store that fails to keep one name.
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open((m_dir + "/qvserver.db").c_str(), &raw), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(raw,
                         "CREATE TRIGGER refuse BEFORE INSERT ON characters WHEN NEW.name = "
                         "'Ed Five' BEGIN SELECT RAISE(ABORT, 'refused'); END;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(raw);
  // Bo's game account holds as many characters as it may.
  for (u32 i = 1; i < SRV_CHARACTER_SLOTS; ++i) {
    SrvCharacter ch;
    randombytes_buf(ch.id, sizeof(ch.id));
    ch.name = u"Bo Extra " + std::u16string(1, char16_t(u'A' + i));
    ch.summary = SrvTestSummary(1);
    ASSERT_TRUE(m_db.AddCharacter(m_bo.gameAccount, ch));
  }
  struct Case {
    const char* what;
    const Character* account;
    std::u16string name;
    u32 error;
  } cases[] = {
      {"two words", &m_ada, u"Cy Three", 0},
      {"a name of another name mode", &m_ada, u"\uD55C\uAE00\uC774", 0},
      {"no name", &m_ada, u"", SRV_CREATE_BAD_NAME},
      {"one word", &m_ada, u"Cy", SRV_CREATE_BAD_NAME},
      {"a digit", &m_ada, u"Cy 3", SRV_CREATE_BAD_NAME},
      {"a sign", &m_ada, u"C#y Four", SRV_CREATE_BAD_NAME},
      {"a space at the end", &m_ada, u"Cy Four ", SRV_CREATE_BAD_NAME},
      {"taken by a character made before", &m_ada, u"Cy Three", SRV_CREATE_NAME_TAKEN},
      {"another account's", &m_ada, u"Bo Two", SRV_CREATE_NAME_TAKEN},
      {"the store fails to keep it", &m_ada, u"Ed Five", SRV_CREATE_TRY_AGAIN},
      {"no free slot", &m_bo, u"Di Four", SRV_CREATE_REFUSED},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CSrvTestClient& c = Creation(*k.account);
    const std::size_t before = Stored(*k.account).size();
    const MissionMsgCreateResult r = Create(c, k.name);
    EXPECT_EQ(r.error, k.error);
    EXPECT_EQ(std::u16string(r.name), k.name) << "the name, for the error's text";
    EXPECT_EQ(Stored(*k.account).size(), before + (k.error ? 0 : 1));
    if (!k.error) {
      EXPECT_EQ(Stored(*k.account).back().name, k.name);
      // One character a creation.
      EXPECT_EQ(Create(c, u"Di Five").error, SRV_CREATE_REFUSED);
      EXPECT_EQ(Stored(*k.account).size(), before + 1);
    }
    c.Close();
  }
}

TEST_F(SrvGameCreate, TheCharacterIsStoredWithItsLookPlayedAndEntersDressedAsMade) {
  CSrvTestClient& c = Creation(m_ada);
  Preview(c, 1, 2);
  Dye(c, SRV_EQUIP_CHEST, 5);
  Dye(c, SRV_EQUIP_LEGS, 9);
  // The word's own profession (8) gives way to the one previewed.
  const MissionMsgCreateResult r = Create(c, u"Cy Three", 0x4C8A5421);
  ASSERT_EQ(r.error, 0u);
  const u32 word = 0x4C2A5421;
  EXPECT_EQ(r.startMission, SRV_CREATE_START_MISSION);
  ASSERT_EQ(r.summaryBytes, 37u + 2 * 5);
  EXPECT_EQ(ByteGet16(r.summary), 6u);
  CharacterSummary made{};
  u32 converted = 1;
  ASSERT_TRUE(MissionCliDecodeCharacterSummary(r.summaryBytes, r.summary, &made, &converted));
  EXPECT_EQ(converted, 0u);
  EXPECT_EQ(made.appearance, word);
  EXPECT_EQ(made.chapter, 1u);
  EXPECT_EQ(made.level, 1u);
  EXPECT_EQ(made.mapId, SRV_CREATE_START_MISSION);
  EXPECT_EQ(made.pvp, 0u);
  ASSERT_EQ(made.itemCount, 2u);
  EXPECT_EQ((std::vector<u32>{made.itemIds[0], made.itemColors[0], made.itemFlags[0]}),
            (std::vector<u32>{10, ConstItemColorPackDye(5), 0})) << "the chest piece, dyed";
  EXPECT_EQ((std::vector<u32>{made.itemIds[1], made.itemColors[1], made.itemFlags[1]}),
            (std::vector<u32>{12, ConstItemColorPackDye(9), 0})) << "the legs, dyed";
  SrvCharacter stored;
  ASSERT_TRUE(m_db.FindCharacter(m_ada.gameAccount, u"Cy Three", &stored));
  EXPECT_EQ(stored.summary, std::vector<u8>(r.summary, r.summary + r.summaryBytes));
  EXPECT_EQ(std::memcmp(stored.id, r.character, 16), 0);

  // The login service plays it, by its name in any case.
  CSrvTestClient& login = LogIn(m_ada, u"Ada One");
  GcMsgTransName play{};
  play.id = GCAUTH_SEND_PLAY_CHARACTER;
  play.transId = 7;
  std::copy_n(u"cy three", 8, play.name);
  login.Send(play);
  ASSERT_EQ(Result(login, 7), 0u);
  EXPECT_EQ(std::memcmp(login.Last(GCAUTH_RECV_ACCOUNT)->As<GcMsgAccount>().characterId,
                        r.character, 16),
            0);

  // It enters the world in its word and its colours.
  Character cy = m_ada;
  std::memcpy(cy.id, r.character, 16);
  CSrvTestClient& world = Enter(cy, 0);
  EXPECT_EQ(world.Last(CHARMSG_PLAYER)->As<CharMsgPlayer>().appearance, word);
  EXPECT_EQ(world.Last(CHARMSG_PROFESSIONS)->As<CharMsgProfessions>().primary, 2u);
  std::map<u32, ItemMsgFull> full;
  for (const SrvTestMsg& m : world.Msgs())
    if (m.id == ITEMMSG_FULL)
      full[m.As<ItemMsgFull>().item] = m.As<ItemMsgFull>();
  EXPECT_EQ(full[SRV_ITEM_CHEST].fileId, 10u);
  EXPECT_EQ(full[SRV_ITEM_CHEST].color, ConstItemColorPackDye(5));
  EXPECT_EQ(full[SRV_ITEM_CHEST].flags, COMPOSITE) << "not the undyed chest's own colour";
  EXPECT_EQ(full[SRV_ITEM_LEGS].fileId, 12u);
  EXPECT_EQ(full[SRV_ITEM_LEGS].color, ConstItemColorPackDye(9));

  // A PvP-only character keeps chapter 0 and the PvP flag; its pieces,
  // never dyed, keep colour 0 in the world too.
  CSrvTestClient& pvp = Creation(m_ada);
  Preview(pvp, 0, 9);
  const MissionMsgCreateResult p = Create(pvp, u"Di Four", 9u << 20);
  ASSERT_EQ(p.error, 0u);
  ASSERT_TRUE(MissionCliDecodeCharacterSummary(p.summaryBytes, p.summary, &made));
  EXPECT_EQ(made.chapter, 0u);
  EXPECT_EQ(made.pvp, 1u);
  EXPECT_EQ((made.appearance >> 20) & 0xF, 9u);
  ASSERT_EQ(made.itemCount, 2u);
  EXPECT_EQ(made.itemColors[0], 0u);
  Character di = m_ada;
  std::memcpy(di.id, p.character, 16);
  CSrvTestClient& diWorld = Enter(di, 0);
  for (const SrvTestMsg& m : diWorld.Msgs())
    if (m.id == ITEMMSG_FULL && m.As<ItemMsgFull>().item == SRV_ITEM_CHEST) {
      EXPECT_EQ(m.As<ItemMsgFull>().color, 0u);
      EXPECT_EQ(m.As<ItemMsgFull>().flags, COMPOSITE);
    }
}

// Between two players: the leader withdraws an invitation, the invited
// declines one, and the leader kicks a member, who is alone again; each
// request is checked against the invitations and the party.
TEST_F(SrvGame, InvitationsAreWithdrawnOrDeclinedAndMembersKicked) {
  CSrvTestClient& ada = Enter(m_ada, 5);
  CSrvTestClient& bo = Enter(m_bo, 5);
  Probe(ada);
  Probe(bo);
  const u32 a = Player(ada);
  const u32 b = Player(bo);
  using Rows = std::vector<std::vector<u32>>;
  const Rows invited = {{PARTYMSG_BUILD_BEGIN, b}, {PARTYMSG_PLAYER_ADD, b, b, 1},
                        {PARTYMSG_BUILD_END, b}, {PARTYMSG_INVITE_OUT_ADD, b}};
  const Rows invitedBo = {{PARTYMSG_BUILD_BEGIN, a}, {PARTYMSG_PLAYER_ADD, a, a, 1},
                          {PARTYMSG_BUILD_END, a}, {PARTYMSG_INVITE_IN_ADD, a}};
  const Rows ended = {{PARTYMSG_INVITE_OUT_REMOVE, b}};
  const Rows endedBo = {{PARTYMSG_INVITE_IN_REMOVE, a}};
  const Rows joined = {{PARTYMSG_INVITE_OUT_REMOVE, b}, {PARTYMSG_BUILD_BEGIN, a},
                       {PARTYMSG_PLAYER_ADD, a, a, 1},  {PARTYMSG_PLAYER_ADD, a, b, 1},
                       {PARTYMSG_BUILD_END, a},         {PARTYMSG_OWN_PARTY, a, 1}};
  const Rows joinedBo = {{PARTYMSG_INVITE_IN_REMOVE, a},  {PARTYMSG_BUILD_BEGIN, a},
                         {PARTYMSG_PLAYER_ADD, a, a, 1},  {PARTYMSG_PLAYER_ADD, a, b, 1},
                         {PARTYMSG_BUILD_END, a},         {PARTYMSG_OWN_PARTY, a, 0}};
  const Rows kicked = {{PARTYMSG_PLAYER_REMOVE, a, b}, {PARTYMSG_BUILD_BEGIN, a},
                       {PARTYMSG_PLAYER_ADD, a, a, 1}, {PARTYMSG_BUILD_END, a},
                       {PARTYMSG_OWN_PARTY, a, 1}};
  const Rows kickedBo = {{PARTYMSG_PLAYER_REMOVE, a, b}, {PARTYMSG_BUILD_BEGIN, b},
                         {PARTYMSG_PLAYER_ADD, b, b, 1}, {PARTYMSG_BUILD_END, b},
                         {PARTYMSG_OWN_PARTY, b, 1}};
  struct Case {
    const char* what;
    CSrvTestClient* from;
    std::vector<u32> request;
    Rows toAda, toBo;
  } cases[] = {
      {"nothing to withdraw", &ada, {PARTYMSG_SEND_CANCEL_INVITE, b}, {}, {}},
      {"nothing to decline", &bo, {PARTYMSG_SEND_DECLINE_INVITE, a}, {}, {}},
      {"Bo invited", &ada, {PARTYMSG_SEND_INVITE_PLAYER, b}, invited, invitedBo},
      {"withdrawn by the invited", &bo, {PARTYMSG_SEND_CANCEL_INVITE, b}, {}, {}},
      {"withdrawn", &ada, {PARTYMSG_SEND_CANCEL_INVITE, b}, ended, endedBo},
      {"withdrawn again", &ada, {PARTYMSG_SEND_CANCEL_INVITE, b}, {}, {}},
      {"Bo invited again", &ada, {PARTYMSG_SEND_INVITE_PLAYER, b}, invited, invitedBo},
      {"another party declined", &bo, {PARTYMSG_SEND_DECLINE_INVITE, b}, {}, {}},
      {"declined", &bo, {PARTYMSG_SEND_DECLINE_INVITE, a}, ended, endedBo},
      {"accepted after declining", &bo, {PARTYMSG_SEND_ACCEPT_INVITE, a}, {}, {}},
      {"a third invitation", &ada, {PARTYMSG_SEND_INVITE_PLAYER, b}, invited, invitedBo},
      {"accepted", &bo, {PARTYMSG_SEND_ACCEPT_INVITE, a}, joined, joinedBo},
      {"a member kicks the leader", &bo, {PARTYMSG_SEND_KICK_PLAYER, a}, {}, {}},
      {"the leader kicks itself", &ada, {PARTYMSG_SEND_KICK_PLAYER, a}, {}, {}},
      {"a stranger kicked", &ada, {PARTYMSG_SEND_KICK_PLAYER, 77}, {}, {}},
      {"a player's id as an agent", &ada, {PARTYMSG_SEND_KICK_AGENT, b}, {}, {}},
      {"Bo kicked", &ada, {PARTYMSG_SEND_KICK_PLAYER, b}, kicked, kickedBo},
      {"kicked again", &ada, {PARTYMSG_SEND_KICK_PLAYER, b}, {}, {}},
      {"leaving alone", &bo, {PARTYMSG_SEND_LEAVE}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Exchange(ada, bo, [&] { SendRow(*c.from, c.request); });
    EXPECT_EQ(RowsIn(ada, PARTYMSG_OWN_PARTY, PARTYMSG_NOTICE_BOX), c.toAda);
    EXPECT_EQ(RowsIn(bo, PARTYMSG_OWN_PARTY, PARTYMSG_NOTICE_BOX), c.toBo);
  }
}

// Party search: the flag of looking for members, advertisements posted,
// changed in type and withdrawn, requests asked, ended and taken (the
// asking party's players joining), each request checked.
TEST_F(SrvGame, PartySearchAdvertisesAsksAndTakesInAParty) {
  CSrvTestClient& ada = Enter(m_ada, 5);
  CSrvTestClient& bo = Enter(m_bo, 5);
  Probe(ada);
  Probe(bo);
  // The search rows a client got: the entry as {id, entry, size, type},
  // the others as their words.
  auto rows = [](const CSrvTestClient& c) {
    std::vector<std::vector<u32>> out;
    for (const SrvTestMsg& m : c.Msgs()) {
      if (m.id == PARTYMSG_SEARCH_ENTRY) {
        const auto e = m.As<PartyMsgSearchEntry>();
        out.push_back({m.id, e.entry, e.c, e.e});
      } else if (m.id == PARTYMSG_SEARCH_REQUEST || m.id == PARTYMSG_SEARCH_REQUEST_END) {
        const auto w = m.As<GameMsgTwoWords>();
        out.push_back({m.id, w.value1, w.value2});
      } else if (m.id == PARTYMSG_SEARCH_EF) {
        const auto w = m.As<GameMsgThreeWords>();
        out.push_back({m.id, w.value1, w.value2, w.value3});
      } else if (m.id == PARTYMSG_SEARCH_FLAG || m.id == PARTYMSG_SEARCH_OWN ||
                 m.id == PARTYMSG_SEARCH_REMOVE) {
        out.push_back({m.id, m.As<GameMsgWord>().value});
      }
    }
    return out;
  };
  auto post = [](u32 type, const std::u16string& text, u32 entry) {
    PartyMsgSendSearchPost m{PARTYMSG_SEND_SEARCH_POST, type, {}, entry};
    text.copy(m.text, PARTYMSG_ENTRY_NAME_CHARS - 1);
    return m;
  };
  using Rows = std::vector<std::vector<u32>>;
  struct Case {
    const char* what;
    CSrvTestClient* from;
    std::function<void(CSrvTestClient&)> send;
    Rows toAda, toBo;
  } cases[] = {
      {"a flag of 2", &ada, [](CSrvTestClient& c) { c.Send(GameMsgWord{PARTYMSG_SEND_SEARCH_FLAG, 2}); }, {}, {}},
      {"the flag set", &ada, [](CSrvTestClient& c) { c.Send(GameMsgWord{PARTYMSG_SEND_SEARCH_FLAG, 1}); },
       {{PARTYMSG_SEARCH_FLAG, 1}}, {}},
      {"a type of 5", &ada, [&](CSrvTestClient& c) { c.Send(post(5, u"x", 0)); }, {}, {}},
      {"a control character", &ada, [&](CSrvTestClient& c) { c.Send(post(1, u"a\tb", 0)); }, {}, {}},
      {"Ada advertises", &ada, [&](CSrvTestClient& c) { c.Send(post(1, u"Need a healer", 0)); },
       {{PARTYMSG_SEARCH_ENTRY, 1, 1, 1}, {PARTYMSG_SEARCH_OWN, 1}},
       {{PARTYMSG_SEARCH_ENTRY, 1, 1, 1}}},
      {"Bo asks without an entry", &bo, [](CSrvTestClient& c) { c.Send(GameMsgWord{PARTYMSG_SEND_SEARCH_JOIN, 1}); }, {}, {}},
      {"Bo advertises asking Ada's", &bo, [&](CSrvTestClient& c) { c.Send(post(2, u"", 1)); },
       {{PARTYMSG_SEARCH_ENTRY, 2, 1, 2}, {PARTYMSG_SEARCH_REQUEST, 2, 1}},
       {{PARTYMSG_SEARCH_ENTRY, 2, 1, 2}, {PARTYMSG_SEARCH_OWN, 2}, {PARTYMSG_SEARCH_REQUEST, 2, 1}}},
      {"Bo asks again", &bo, [](CSrvTestClient& c) { c.Send(GameMsgWord{PARTYMSG_SEND_SEARCH_JOIN, 1}); }, {}, {}},
      {"only the type", &ada, [](CSrvTestClient& c) { c.Send(GameMsgWord{PARTYMSG_SEND_SEARCH_TYPE, 3}); },
       {{PARTYMSG_SEARCH_EF, 1, 3, 0}}, {{PARTYMSG_SEARCH_EF, 1, 3, 0}}},
      {"Ada declines", &ada, [](CSrvTestClient& c) { c.Send(GameMsgWord{PARTYMSG_SEND_SEARCH_INVITE, 2}); },
       {{PARTYMSG_SEARCH_REQUEST_END, 2, 1}}, {{PARTYMSG_SEARCH_REQUEST_END, 2, 1}}},
      {"and again", &ada, [](CSrvTestClient& c) { c.Send(GameMsgWord{PARTYMSG_SEND_SEARCH_INVITE, 2}); }, {}, {}},
      {"Bo asks once more", &bo, [](CSrvTestClient& c) { c.Send(GameMsgWord{PARTYMSG_SEND_SEARCH_JOIN, 1}); },
       {{PARTYMSG_SEARCH_REQUEST, 2, 1}}, {{PARTYMSG_SEARCH_REQUEST, 2, 1}}},
      {"Ada takes Bo in", &ada, [](CSrvTestClient& c) { c.Send(GameMsgWord{PARTYMSG_SEND_SEARCH_JOIN, 2}); },
       {{PARTYMSG_SEARCH_REQUEST_END, 2, 1}, {PARTYMSG_SEARCH_REMOVE, 2}, {PARTYMSG_SEARCH_ENTRY, 1, 2, 3}},
       {{PARTYMSG_SEARCH_REQUEST_END, 2, 1}, {PARTYMSG_SEARCH_REMOVE, 2}, {PARTYMSG_SEARCH_OWN, 0},
        {PARTYMSG_SEARCH_ENTRY, 1, 2, 3}}},
      {"Bo, a member of Ada's party now, advertises", &bo, [&](CSrvTestClient& c) { c.Send(post(1, u"", 0)); }, {}, {}},
      {"Ada withdraws", &ada, [](CSrvTestClient& c) { c.Send(GameMsgEmpty{PARTYMSG_SEND_SEARCH_REFRESH}); },
       {{PARTYMSG_SEARCH_REMOVE, 1}, {PARTYMSG_SEARCH_OWN, 0}},
       {{PARTYMSG_SEARCH_REMOVE, 1}, {PARTYMSG_SEARCH_OWN, 0}}},
      {"nothing left to withdraw", &ada, [](CSrvTestClient& c) { c.Send(GameMsgEmpty{PARTYMSG_SEND_SEARCH_REFRESH}); }, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Exchange(ada, bo, [&] { c.send(*c.from); });
    EXPECT_EQ(rows(ada), c.toAda);
    EXPECT_EQ(rows(bo), c.toBo);
  }
  // A newcomer hears the entries there are; a leader leaving takes its own.
  ada.Send(post(0, u"Again", 0));
  Probe(ada);
  const Character cyc = AddCharacter(u"cy@example.org", u"Cy Three", 1);
  CSrvTestClient& cy = Enter(cyc, 5);
  Probe(cy);
  EXPECT_EQ(rows(cy), (Rows{{PARTYMSG_SEARCH_ENTRY, 3, 2, 0}}));
  cy.Take();
  ada.Send(GameMsgEmpty{GCGAME_SEND_GOODBYE});
  ASSERT_TRUE(Until([&] { return ada.Closed(); }));
  Probe(cy);
  EXPECT_EQ(rows(cy), (Rows{{PARTYMSG_SEARCH_REMOVE, 3}}));
}

// A battle outpost's queue: the leader queues the party (the lock and the
// battles to its players), a member cannot; a battle picked is checked and
// refused (no battle maps); leaving the queue unlocks. The mission list of
// an outpost with a portal names the portal's mission.
TEST_F(SrvGame, TheBattleQueueAndTheMissionList) {
  CSrvTestClient& ada = Enter(m_ada, 15);
  CSrvTestClient& bo = Enter(m_bo, 15);
  Probe(ada);
  Probe(bo);
  FormParty(ada, bo);
  auto rows = [](const CSrvTestClient& c) {
    std::vector<std::vector<u32>> out;
    for (const SrvTestMsg& m : c.Msgs()) {
      if (m.id == PARTYMSG_LOCK || m.id == PARTYMSG_UNLOCK)
        out.push_back({m.id});
      else if (m.id == PARTYMSG_BATTLE_ENTRY)
        out.push_back({m.id, m.As<PartyMsgBattleEntry>().entry, m.As<PartyMsgBattleEntry>().type});
      else if (m.id == PARTYMSG_BATTLE_RESULT)
        out.push_back({m.id, m.As<GameMsgWord>().value});
    }
    return out;
  };
  auto join = [](u32 entry, const std::u16string& name) {
    PartyMsgSendJoinBattle m{PARTYMSG_SEND_JOIN_BATTLE, entry, {}};
    name.copy(m.text, PARTYMSG_JOIN_TEXT_CHARS - 1);
    return m;
  };
  using Rows = std::vector<std::vector<u32>>;
  const Rows queued = {{PARTYMSG_LOCK},
                       {PARTYMSG_BATTLE_ENTRY, 1, 0},
                       {PARTYMSG_BATTLE_ENTRY, 2, 3},
                       {PARTYMSG_BATTLE_ENTRY, 3, 5}};
  const Rows refused = {{PARTYMSG_BATTLE_RESULT, SRV_PARTY_REFUSED}};
  const Rows notLeader = {{PARTYMSG_BATTLE_RESULT, SRV_PARTY_NOT_LEADER}};
  struct Case {
    const char* what;
    CSrvTestClient* from;
    std::function<void(CSrvTestClient&)> send;
    Rows toAda, toBo;
  } cases[] = {
      {"a battle picked before queueing", &ada, [&](CSrvTestClient& c) { c.Send(join(1, u"")); }, refused, {}},
      {"a member queues", &bo, [](CSrvTestClient& c) { c.Send(GameMsgEmpty{PARTYMSG_SEND_BATTLE_START}); }, {}, notLeader},
      {"the leader queues", &ada, [](CSrvTestClient& c) { c.Send(GameMsgEmpty{PARTYMSG_SEND_BATTLE_START}); }, queued, queued},
      {"and again", &ada, [](CSrvTestClient& c) { c.Send(GameMsgEmpty{PARTYMSG_SEND_BATTLE_START}); }, refused, {}},
      {"no such battle", &ada, [&](CSrvTestClient& c) { c.Send(join(9, u"")); }, refused, {}},
      {"a challenge without a name", &ada, [&](CSrvTestClient& c) { c.Send(join(2, u"")); }, refused, {}},
      {"a member picks one", &bo, [&](CSrvTestClient& c) { c.Send(join(1, u"")); }, {}, notLeader},
      {"the challenge named: no battle maps", &ada, [&](CSrvTestClient& c) { c.Send(join(2, u"Red Hand")); },
       {{PARTYMSG_UNLOCK}, {PARTYMSG_BATTLE_RESULT, SRV_PARTY_REFUSED}}, {{PARTYMSG_UNLOCK}}},
      {"leaving a queue left", &bo, [](CSrvTestClient& c) { c.Send(GameMsgEmpty{PARTYMSG_SEND_BATTLE_STOP}); }, {}, refused},
      {"queued again", &ada, [](CSrvTestClient& c) { c.Send(GameMsgEmpty{PARTYMSG_SEND_BATTLE_START}); }, queued, queued},
      {"a member leaves the queue", &bo, [](CSrvTestClient& c) { c.Send(GameMsgEmpty{PARTYMSG_SEND_BATTLE_STOP}); },
       {{PARTYMSG_UNLOCK}}, {{PARTYMSG_UNLOCK}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Exchange(ada, bo, [&] { c.send(*c.from); });
    EXPECT_EQ(rows(ada), c.toAda);
    EXPECT_EQ(rows(bo), c.toBo);
  }
  // The mission list: none here; the start outpost's is its portal's.
  ada.Take();
  ada.Send(GameMsgEmpty{PARTYMSG_SEND_FORMATION});
  Probe(ada);
  EXPECT_EQ(ada.Count(PARTYMSG_FORMATION), 0u);
  const Character cyc = AddCharacter(u"cy@example.org", u"Cy Three", 1);
  CSrvTestClient& cy = Enter(cyc, 0);
  cy.Send(GameMsgEmpty{PARTYMSG_SEND_FORMATION});
  Probe(cy);
  ASSERT_EQ(cy.Count(PARTYMSG_FORMATION), 1u);
  const auto list = cy.Last(PARTYMSG_FORMATION)->As<PartyMsgFormation>();
  EXPECT_EQ(list.count, 1u);
  EXPECT_EQ(list.values[0], 1u);
  // The start outpost has no battles.
  cy.Take();
  cy.Send(GameMsgEmpty{PARTYMSG_SEND_BATTLE_START});
  Probe(cy);
  EXPECT_EQ(rows(cy), refused);
}

// Observing: the game maps with a player are the matches listed (141 →
// 378), a request for one is answered (140 → 379), one for another key
// refused in the answer; a map without players is no match.
TEST_F(SrvGame, TheObserveListNamesTheGameMapsAndAnswersEveryRequest) {
  CSrvTestClient& ada = Enter(m_ada, 1);
  CSrvTestClient& bo = Enter(m_bo, 0);
  Probe(ada);
  Probe(bo);
  bo.Send(GameMsgEmpty{MISSIONMSG_SEND_OBSERVE_LIST_REQ});
  Probe(bo);
  ASSERT_EQ(bo.Count(MISSIONMSG_OBSERVE_LIST), 1u);
  const auto list = bo.Last(MISSIONMSG_OBSERVE_LIST)->As<MissionMsgObserveList>();
  ASSERT_EQ(list.count, 1u) << "the outpost is no match";
  EXPECT_EQ(list.game[0].mission, 1u);
  EXPECT_EQ(std::u16string(list.game[0].team[0].name), u"Ada One");
  const u32 key = list.game[0].key;
  struct Case {
    u32 key, error;
  } cases[] = {{key, 0}, {key + 99, SRV_OBSERVE_UNKNOWN}};
  for (const Case& c : cases) {
    bo.Take();
    bo.Send(GameMsgWord{MISSIONMSG_SEND_OBSERVE_REQ, c.key});
    Probe(bo);
    ASSERT_EQ(bo.Count(MISSIONMSG_OBSERVE_RESULT), 1u) << c.key;
    const auto answer = bo.Last(MISSIONMSG_OBSERVE_RESULT)->As<GameMsgTwoWords>();
    EXPECT_EQ(answer.value1, c.key);
    EXPECT_EQ(answer.value2, c.error);
  }
  // Ada leaves: no match is left.
  ada.Send(GameMsgEmpty{GCGAME_SEND_GOODBYE});
  ASSERT_TRUE(Until([&] { return ada.Closed(); }));
  bo.Take();
  bo.Send(GameMsgEmpty{MISSIONMSG_SEND_OBSERVE_LIST_REQ});
  Probe(bo);
  ASSERT_EQ(bo.Count(MISSIONMSG_OBSERVE_LIST), 1u);
  EXPECT_EQ(bo.Last(MISSIONMSG_OBSERVE_LIST)->As<MissionMsgObserveList>().count, 0u);
}

// The enter button of an outpost: the leader's travel (163) counts down
// with the party hearing it leave (472), a member's cancel (161) stops it;
// at its end every player travels (373) to the portal's mission, where
// they form the party again whoever arrives first.
TEST_F(SrvGame, ThePartyLeavesTheOutpostTogetherAndFormsAgainOnArrival) {
  CSrvTestClient& ada = Enter(m_ada, 0);
  CSrvTestClient& bo = Enter(m_bo, 0);
  Probe(ada);
  Probe(bo);
  const u32 a = Player(ada);
  FormParty(ada, bo);
  ASSERT_EQ(bo.Last(PARTYMSG_OWN_PARTY)->As<GameMsgTwoWords>().value1, a);
  // Each client's travel state rows (472: state) and refusals (469, 481: code).
  auto answers = [](const CSrvTestClient& c) {
    std::vector<std::vector<u32>> rows;
    for (const SrvTestMsg& m : c.Msgs()) {
      if (m.id == PARTYMSG_TRAVEL)
        rows.push_back({m.id, m.As<PartyMsgText>().value});
      else if (m.id == PARTYMSG_CANCEL_RESULT || m.id == PARTYMSG_TRAVEL_RESULT)
        rows.push_back({m.id, m.As<GameMsgWord>().value});
    }
    return rows;
  };
  using Rows = std::vector<std::vector<u32>>;
  const Rows leaving = {{PARTYMSG_TRAVEL, 1}}, staying = {{PARTYMSG_TRAVEL, 0}};
  struct Case {
    const char* what;
    CSrvTestClient* from;
    u32 request;
    Rows toAda, toBo;
  } cases[] = {
      {"a cancel while nobody leaves", &bo, PARTYMSG_SEND_CANCEL_TRAVEL, {},
       {{PARTYMSG_CANCEL_RESULT, SRV_PARTY_REFUSED}}},
      {"a member asks to enter", &bo, PARTYMSG_SEND_TRAVEL, {},
       {{PARTYMSG_TRAVEL_RESULT, SRV_PARTY_NOT_LEADER}}},
      {"the leader enters", &ada, PARTYMSG_SEND_TRAVEL, leaving, leaving},
      {"and again while leaving", &ada, PARTYMSG_SEND_TRAVEL,
       {{PARTYMSG_TRAVEL_RESULT, SRV_PARTY_REFUSED}}, {}},
      {"a member cancels", &bo, PARTYMSG_SEND_CANCEL_TRAVEL, staying, staying},
      {"and again", &bo, PARTYMSG_SEND_CANCEL_TRAVEL, {},
       {{PARTYMSG_CANCEL_RESULT, SRV_PARTY_REFUSED}}},
      {"the leader enters once more", &ada, PARTYMSG_SEND_TRAVEL, leaving, leaving},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ada.Take();
    bo.Take();
    if (c.request == PARTYMSG_SEND_TRAVEL)
      c.from->Send(GameMsgWord{c.request, 1});
    else
      c.from->Send(GameMsgEmpty{c.request});
    Probe(ada);
    Probe(bo);
    EXPECT_EQ(answers(ada), c.toAda);
    EXPECT_EQ(answers(bo), c.toBo);
    EXPECT_EQ(ada.Count(MISSIONMSG_TRAVEL) + bo.Count(MISSIONMSG_TRAVEL), 0u) << "not yet";
  }
  // The first cancelled countdown's end passes without a travel; the
  // second one's sends both on.
  Advance(SRV_PARTY_TRAVEL_MS);
  for (CSrvTestClient* c : {&ada, &bo}) {
    ASSERT_EQ(c->Count(MISSIONMSG_TRAVEL), 1u);
    EXPECT_EQ(c->Last(MISSIONMSG_TRAVEL)->As<MissionMsgTravel>().mission, 1u);
  }
  // Bo arrives first, in a party of its own; Ada's arrival takes him in.
  CSrvTestClient& bo1 = Enter(m_bo, 1);
  Probe(bo1);
  const u32 b1 = Player(bo1);
  EXPECT_EQ(bo1.Last(PARTYMSG_OWN_PARTY)->As<GameMsgTwoWords>().value1, b1);
  bo1.Take();
  CSrvTestClient& ada1 = Enter(m_ada, 1);
  Probe(ada1);
  Probe(bo1);
  const u32 a1 = Player(ada1);
  const Rows party = {{PARTYMSG_BUILD_BEGIN, a1}, {PARTYMSG_PLAYER_ADD, a1, a1, 1},
                      {PARTYMSG_PLAYER_ADD, a1, b1, 1}, {PARTYMSG_BUILD_END, a1}};
  EXPECT_EQ(RowsIn(bo1, PARTYMSG_PLAYER_ADD, PARTYMSG_BUILD_END), party);
  ASSERT_NE(bo1.Last(PARTYMSG_OWN_PARTY), nullptr);
  EXPECT_EQ(bo1.Last(PARTYMSG_OWN_PARTY)->As<GameMsgTwoWords>().value1, a1);
  EXPECT_EQ(bo1.Last(PARTYMSG_OWN_PARTY)->As<GameMsgTwoWords>().value2, 0u);
  EXPECT_EQ(ada1.Last(PARTYMSG_OWN_PARTY)->As<GameMsgTwoWords>().value1, a1);
  EXPECT_EQ(ada1.Last(PARTYMSG_OWN_PARTY)->As<GameMsgTwoWords>().value2, 1u);
  // A game map has no mission to enter.
  ada1.Take();
  ada1.Send(GameMsgWord{PARTYMSG_SEND_TRAVEL, 1});
  Probe(ada1);
  EXPECT_EQ(answers(ada1), (Rows{{PARTYMSG_TRAVEL_RESULT, SRV_PARTY_REFUSED}}));
}

// A PvP-only character: its PLAYER row carries the flag; 131 is answered
// by its template (its profession's sword in the weapon slot); 132 makes
// the PvP item and puts it on, the worn sword going to the bags; a PvP item
// of another profession, more than three upgrades, a wrong slot or another
// inventory are ignored.
TEST_F(SrvGameCreate, APvpOnlyCharacterGetsItsTemplateAndCreatesAndWearsAnItem) {
  CSrvTestClient& made = Creation(m_ada);
  Preview(made, 0, 9);
  const MissionMsgCreateResult r = Create(made, u"Pia Five", 9u << 20);
  ASSERT_EQ(r.error, 0u);
  Character pia = m_ada;
  std::memcpy(pia.id, r.character, 16);
  CSrvTestClient& c = Enter(pia, 0);
  const u32 agent = Agent(c);
  u32 flags = 0;
  for (const SrvTestMsg& m : c.Msgs())
    if (m.id == CHARMSG_PLAYER && m.As<CharMsgPlayer>().agent == agent)
      flags = m.As<CharMsgPlayer>().playerFlags;
  EXPECT_EQ(flags, CHARMSG_PLAYER_FLAG_PVP);
  c.Take();
  c.Send(GameMsgWord{ITEMMSG_SEND_CLEAR_PVP_TEMPLATE, agent});
  Probe(c);
  ASSERT_NE(c.Last(ITEMMSG_PVP_TEMPLATE), nullptr);
  const auto t = c.Last(ITEMMSG_PVP_TEMPLATE)->As<ItemMsgPvpTemplate>();
  EXPECT_EQ(t.agent, agent);
  ASSERT_EQ(t.count, 1u);
  EXPECT_EQ(t.entries[0].equipSlot, 0u);
  EXPECT_EQ(t.entries[0].pvpItem, 1u);
  const auto create = [&](u32 owner, u32 item, u32 count, u32 slot) {
    ItemMsgSendCreatePvpItem m{};
    m.id = ITEMMSG_SEND_CREATE_PVP_ITEM;
    m.agent = owner;
    m.pvpItem = item;
    m.upgradeCount = count;
    for (u32 i = 0; i < count && i < ITEMMSG_UPGRADES_MAX; ++i)
      m.upgrades[i] = u16(i + 1);
    m.color = 3;
    m.equipSlot = slot;
    c.Take();
    c.Send(m);
    Probe(c);
  };
  struct Refused {
    const char* what;
    u32 owner, item, count, slot;
  };
  for (const Refused& x : {Refused{"another inventory", agent + 1, 1, 0, 0},
                           Refused{"no such item", agent, 7, 0, 0},
                           Refused{"a wrong slot", agent, 1, 0, 1},
                           Refused{"four upgrades", agent, 1, 4, 0}}) {
    create(x.owner, x.item, x.count, x.slot);
    EXPECT_EQ(c.Count(ITEMMSG_FULL_NEW), 0u) << x.what;
  }
  create(agent, 1, 2, 0);
  ASSERT_EQ(c.Count(ITEMMSG_FULL_NEW), 1u);
  ASSERT_NE(c.Last(ITEMMSG_PUT), nullptr);
  const auto put = c.Last(ITEMMSG_PUT)->As<ItemMsgAgentItemBag>();
  EXPECT_EQ(put.bagId, SRV_BAG_EQUIPMENT);
  EXPECT_EQ(put.slot, 0u) << "worn at once";
  // Into the bags instead (equip slot 9).
  create(agent, 2, 0, 9);
  ASSERT_NE(c.Last(ITEMMSG_PUT), nullptr);
  EXPECT_NE(c.Last(ITEMMSG_PUT)->As<ItemMsgAgentItemBag>().bagId, SRV_BAG_EQUIPMENT);
}


// ---- the windows' item requests and heroes ----

TEST_F(SrvGame, UsesDropsAndWornPiecesAreAnsweredWithTheItemRows) {
  CSrvTestClient& ada = Enter(m_ada, 0);
  Probe(ada);
  const u32 me = Agent(ada);
  using Rows = std::vector<std::vector<u32>>;
  struct Case {
    const char* what;
    std::vector<u32> request;  // id and words
    Rows answer;
    u32 worldItems;            // new items on the ground
  } cases[] = {
      {"one of the usable stack used", {CHARMSG_SEND_USE_ITEM, SRV_ITEM_USABLE},
       {{ITEMMSG_QUANTITY, SRV_ITEM_USABLE, 2}}, 0},
      {"a worn item is not used up", {CHARMSG_SEND_USE_ITEM, SRV_ITEM_CHEST}, {}, 0},
      {"an item not the player's", {CHARMSG_SEND_USE_ITEM, 77}, {}, 0},
      {"used on an agent that is no hero of the sender",
       {CHARMSG_SEND_USE_ITEM_ON_HERO, me, SRV_ITEM_USABLE}, {}, 0},
      {"the off-hand taken off into the pouch's first free slot",
       {CHARMSG_SEND_UNEQUIP, SRV_EQUIP_OFFHAND, SRV_BAG_POUCH, 255},
       {{ITEMMSG_MOVE, me, SRV_ITEM_OFFHAND, SRV_BAG_POUCH, 0},
        {ITEMMSG_WEAPON_SET, me, 0, SRV_ITEM_WEAPON, 0}}, 0},
      {"an empty equipment slot", {CHARMSG_SEND_UNEQUIP, SRV_EQUIP_OFFHAND, SRV_BAG_POUCH, 255},
       {}, 0},
      {"into the equipment bag", {CHARMSG_SEND_UNEQUIP, SRV_EQUIP_LEGS, SRV_BAG_EQUIPMENT, 255},
       {}, 0},
      {"onto an occupied slot", {CHARMSG_SEND_UNEQUIP, SRV_EQUIP_LEGS, SRV_BAG_POUCH, 0}, {}, 0},
      {"the off-hand used: put on again", {CHARMSG_SEND_USE_ITEM, SRV_ITEM_OFFHAND},
       {{ITEMMSG_MOVE, me, SRV_ITEM_OFFHAND, SRV_BAG_EQUIPMENT, SRV_EQUIP_OFFHAND},
        {ITEMMSG_WEAPON_SET, me, 0, SRV_ITEM_WEAPON, SRV_ITEM_OFFHAND}}, 0},
      {"the costume used: worn in its slot", {CHARMSG_SEND_USE_ITEM, SRV_ITEM_COSTUME},
       {{ITEMMSG_MOVE, me, SRV_ITEM_COSTUME, SRV_BAG_EQUIPMENT, 7}}, 0},
      {"two of the stack dropped", {CHARMSG_SEND_DROP_ITEM, SRV_ITEM_STACK, 2},
       {{ITEMMSG_QUANTITY, SRV_ITEM_STACK, 3}}, 1},
      {"more than the stack", {CHARMSG_SEND_DROP_ITEM, SRV_ITEM_STACK, 4}, {}, 0},
      {"the rest of the stack dropped", {CHARMSG_SEND_DROP_ITEM, SRV_ITEM_STACK, 3},
       {{ITEMMSG_ADD_REMOVE, 0, SRV_ITEM_STACK}}, 1},
      {"a worn item is not dropped", {CHARMSG_SEND_DROP_ITEM, SRV_ITEM_CHEST, 1}, {}, 0},
      {"gold dropped", {CHARMSG_SEND_DROP_GOLD, 300}, {{ITEMMSG_GOLD_CARRIED_SUB, me, 300}}, 1},
      {"more gold than carried", {CHARMSG_SEND_DROP_GOLD, 5000000}, {}, 0},
      {"the usable stack used up", {CHARMSG_SEND_USE_ITEM, SRV_ITEM_USABLE},
       {{ITEMMSG_QUANTITY, SRV_ITEM_USABLE, 1}}, 0},
      {"its last one", {CHARMSG_SEND_USE_ITEM, SRV_ITEM_USABLE},
       {{ITEMMSG_ADD_REMOVE, 0, SRV_ITEM_USABLE}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ItemRequest(ada, c.request), c.answer);
    EXPECT_EQ(ada.Count(ITEMMSG_FULL_NEW), c.worldItems);
    EXPECT_EQ(AgentsOf(ada, AGENT_ADD).size(), c.worldItems) << "each lies on the ground";
    EXPECT_FALSE(ada.Closed());
    if (c.worldItems && c.request[0] == CHARMSG_SEND_DROP_GOLD) {
      const auto gold = ada.Last(ITEMMSG_FULL_NEW)->As<ItemMsgFull>();
      EXPECT_EQ(gold.type, 20u);
      EXPECT_EQ(gold.value, 300u);
      EXPECT_GE(gold.item, SRV_WORLD_ITEM_FIRST);
    }
  }
}

// The starter tome (profession 1's character: the ordinary skills of
// profession 2, 3 and 4, unlocked for the account) is read with the use
// request, which opens its window (339) and keeps it; the option request
// (107) teaches one skill the tome offers, the account has unlocked and the
// character does not own, and uses the tome up.
TEST_F(SrvGame, TheSkillTomeOpensAndTeachesOneSkillItOffers) {
  CSrvTestClient& ada = Enter(m_ada, 0);
  Probe(ada);
  using Rows = std::vector<std::vector<u32>>;
  const u32 tome = SRV_ITEM_TOME;
  struct Case {
    const char* what;
    std::vector<u32> request;  // id and words
    Rows answer;
    u32 learned;  // the skill announced owned, 0 none
  } cases[] = {
      {"read: the window opens", {CHARMSG_SEND_USE_ITEM, tome}, {{ITEMMSG_339, tome, 2, 0}}, 0},
      {"no tome", {ITEMMSG_SEND_USE_TOME, SRV_ITEM_USABLE, 3}, {}, 0},
      {"an item not the player's", {ITEMMSG_SEND_USE_TOME, 77, 3}, {}, 0},
      {"no skill", {ITEMMSG_SEND_USE_TOME, tome, 0}, {}, 0},
      {"past the skills", {ITEMMSG_SEND_USE_TOME, tome, SKILLS}, {}, 0},
      {"a skill of the character's own profession", {ITEMMSG_SEND_USE_TOME, tome, 1}, {}, 0},
      {"an elite skill", {ITEMMSG_SEND_USE_TOME, tome, 2}, {}, 0},
      {"a skill of profession 3, not unlocked", {ITEMMSG_SEND_USE_TOME, tome, 5}, {}, 0},
      {"skill 3 learned, the tome used up", {ITEMMSG_SEND_USE_TOME, tome, 3},
       {{ITEMMSG_ADD_REMOVE, 0, tome}}, 3},
      {"the tome is gone", {ITEMMSG_SEND_USE_TOME, tome, 4}, {}, 0},
      {"nor read again", {CHARMSG_SEND_USE_ITEM, tome}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ItemRequest(ada, c.request), c.answer);
    const SrvTestMsg* owned = ada.Last(CHARMSG_SKILLS_OWNED);
    ASSERT_EQ(owned != nullptr, c.learned != 0);
    if (owned) {
      const auto m = owned->As<CharMsgSkillsOwned>();
      EXPECT_EQ(m.mode, 1u) << "added";
      ASSERT_EQ(m.count, 1u);
      EXPECT_EQ(m.item[0].skill, c.learned);
    }
    EXPECT_FALSE(ada.Closed());
  }
  // The skill learned is the character's: it goes on the bar.
  ada.Take();
  ada.Send(CharMsgSkillbarSet{CHARMSG_SEND_SKILLBAR_SET, Agent(ada), 5, 3, 0});
  Probe(ada);
  EXPECT_NE(ada.Last(CHARMSG_SKILLBAR_SLOT), nullptr) << "the bar takes it";
}

// The dye request: the piece takes the mix of the dyes' colour words as its
// own (the look shows it packed) and each dye used loses one; requests that name no piece of the
// player's, no dye of the player's, more uses than a stack holds or a mix
// that cannot be applied change nothing.
// The visibility request (56 {bits, mask}): the masked flags take the bits
// and the character's value 30 announces them all; bits outside the mask,
// an empty mask or one beyond the eight flags change nothing.
// The bag equip request (105 {item, bag slot + 1}): the satchel becomes the
// bag of bag slot 2 (or the first free of 2 and 3), announced by row 325;
// then it takes moves into its slots and its item stays out of the item
// requests. Requests naming no bag item of the player's, a taken or wrong
// bag slot change nothing. Moved to bag slot 3 (114) the slots change
// places (331); emptied, it goes into the pouch as its item (123, 338), a
// bag with items or into itself staying. The book used (99) opens its
// reader (310).
TEST_F(SrvGame, TheSatchelIsEquippedIntoAFreeBagSlot) {
  CSrvTestClient& ada = Enter(m_ada, 0);
  Probe(ada);
  const u32 me = Agent(ada);
  const u32 bagId = SRV_BAG_EQUIPPED_FIRST + 2;
  using Rows = std::vector<std::vector<u32>>;
  struct Case {
    const char* what;
    std::vector<u32> request;
    Rows answer;
  } cases[] = {
      {"not a bag", {ITEMMSG_SEND_EQUIP_BAG, SRV_ITEM_STACK, 0}, {}},
      {"not the player's", {ITEMMSG_SEND_EQUIP_BAG, 77, 0}, {}},
      {"bag slot 1 holds the pouch", {ITEMMSG_SEND_EQUIP_BAG, SRV_ITEM_SATCHEL, 2}, {}},
      {"bag slot 4 is the equipment pack's", {ITEMMSG_SEND_EQUIP_BAG, SRV_ITEM_SATCHEL, 5}, {}},
      {"into the first free bag slot", {ITEMMSG_SEND_EQUIP_BAG, SRV_ITEM_SATCHEL, 0},
       {{ITEMMSG_BAG_EQUIP, me, 2, bagId, SRV_BAG_SATCHEL_SLOTS, SRV_ITEM_SATCHEL}}},
      {"equipped already", {ITEMMSG_SEND_EQUIP_BAG, SRV_ITEM_SATCHEL, 4}, {}},
      {"the stack into its slot 4", {ITEMMSG_SEND_MOVE, SRV_ITEM_STACK, bagId, 4},
       {{ITEMMSG_MOVE, me, SRV_ITEM_STACK, bagId, 4}}},
      {"beyond its slots", {ITEMMSG_SEND_MOVE, SRV_ITEM_USABLE, bagId, 5}, {}},
      {"the equipped bag's item is not moved", {ITEMMSG_SEND_MOVE, SRV_ITEM_SATCHEL, SRV_BAG_POUCH, 3},
       {}},
      {"nor destroyed", {ITEMMSG_SEND_DESTROY, SRV_ITEM_SATCHEL}, {}},
      {"a full bag is not unequipped", {ITEMMSG_SEND_UNEQUIP_BAG_ITEM, SRV_ITEM_SATCHEL, SRV_BAG_POUCH, 0},
       {}},
      {"the stack out of it", {ITEMMSG_SEND_MOVE, SRV_ITEM_STACK, SRV_BAG_POUCH, 6},
       {{ITEMMSG_MOVE, me, SRV_ITEM_STACK, SRV_BAG_POUCH, 6}}},
      {"moved to bag slot 3", {ITEMMSG_SEND_UNEQUIP_BAG, 2, 3},
       {{ITEMMSG_BAG_SLOTS_SWAP, me, 2, 3}}},
      {"no bag in bag slot 2 now", {ITEMMSG_SEND_UNEQUIP_BAG, 2, 3}, {}},
      {"the backpack's slot is not moved", {ITEMMSG_SEND_UNEQUIP_BAG, 0, 3}, {}},
      {"into itself", {ITEMMSG_SEND_UNEQUIP_BAG_ITEM, SRV_ITEM_SATCHEL, bagId, 0}, {}},
      {"the empty bag into the pouch's first free slot",
       {ITEMMSG_SEND_UNEQUIP_BAG_ITEM, SRV_ITEM_SATCHEL, SRV_BAG_POUCH, 0},
       {{ITEMMSG_BAG_UNEQUIP, me, SRV_ITEM_SATCHEL, SRV_BAG_POUCH, 0}}},
      {"not equipped any more", {ITEMMSG_SEND_UNEQUIP_BAG_ITEM, SRV_ITEM_SATCHEL, SRV_BAG_POUCH, 0},
       {}},
      {"the book used: its reader opens", {ITEMMSG_SEND_USE, SRV_ITEM_BOOK},
       {{ITEMMSG_310, SRV_ITEM_BOOK, 0}}},
      {"a use of no book", {ITEMMSG_SEND_USE, SRV_ITEM_STACK}, {}},
      {"a use of no item of the player's", {ITEMMSG_SEND_USE, 77}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ItemRequest(ada, c.request), c.answer);
    EXPECT_FALSE(ada.Closed());
  }
}

// A book's pages (101 out, 100 in): page 1 of the demo book comes out as a
// page item (its definition the page's item key) into the first free slot
// and the book's row comes again without it; the page goes back in with
// the page item. A page beyond the book, one not in it, a page item of
// another page and a book not the player's change nothing.
TEST_F(SrvGame, BookPagesComeOutAndGoBackIn) {
  CSrvTestClient& ada = Enter(m_ada, 0);
  Probe(ada);
  const u32 book = SRV_ITEM_BOOK;
  auto send = [&](std::vector<u32> request) { ItemRequest(ada, std::move(request)); };
  auto bookMask = [&]() -> int {
    const SrvTestMsg* row = ada.Last(ITEMMSG_FULL);
    if (!row || row->As<ItemMsgFull>().item != book)
      return -1;
    return int(row->As<ItemMsgFull>().codes[1] & 0x3FFFF);
  };
  send({ITEMMSG_SEND_MOVE_TO_BAG_SLOT, book, 2, 0, 0});
  EXPECT_EQ(bookMask(), -1) << "a page beyond the book's two";
  send({ITEMMSG_SEND_MOVE_TO_BAG_SLOT, 77, 0, 0, 0});
  EXPECT_EQ(bookMask(), -1) << "no book of the player's";
  send({ITEMMSG_SEND_MOVE_TO_BAG_SLOT, book, 1, 0, 0});
  EXPECT_EQ(bookMask(), 0x1) << "page 2 out";
  const SrvTestMsg* made = ada.Last(ITEMMSG_FULL_NEW);
  ASSERT_NE(made, nullptr);
  const u32 page = made->As<ItemMsgFull>().item;
  EXPECT_EQ(made->As<ItemMsgFull>().defId, 2u) << "the page's item key";
  ASSERT_NE(ada.Last(ITEMMSG_PUT), nullptr);
  EXPECT_EQ(ada.Last(ITEMMSG_PUT)->As<ItemMsgAgentItemBag>().item, page);
  send({ITEMMSG_SEND_MOVE_TO_BAG_SLOT, book, 1, 0, 0});
  EXPECT_EQ(bookMask(), -1) << "out already";
  send({ITEMMSG_SEND_USE_ON_ITEM, book, page, 0});
  EXPECT_EQ(bookMask(), -1) << "not the item of page 1";
  send({ITEMMSG_SEND_USE_ON_ITEM, book, page, 1});
  EXPECT_EQ(bookMask(), 0x3) << "back in";
  ASSERT_NE(ada.Last(ITEMMSG_ADD_REMOVE), nullptr);
  EXPECT_EQ(ada.Last(ITEMMSG_ADD_REMOVE)->As<GameMsgTwoWords>().value2, page) << "the page item goes";
  EXPECT_FALSE(ada.Closed());
}

TEST_F(SrvGame, VisibilityRequestsSetTheMaskedFlags) {
  CSrvTestClient& ada = Enter(m_ada, 0);
  Probe(ada);
  struct Case {
    const char* what;
    u32 bits, mask;
    int flags;  // the announced flags, -1 for no answer
  } cases[] = {
      {"the cape shown in combat only", 0x2, 0x3, 0x2},
      {"the headgear hidden", 0x4, 0xc, 0x6},
      {"the cape always shown", 0x3, 0x3, 0x7},
      {"a bit outside the mask", 0x10, 0x3, -1},
      {"an empty mask", 0, 0, -1},
      {"a mask beyond the flags", 0x100, 0x300, -1},
      {"both costumes cleared", 0, 0xf0, 0x7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ada.Take();
    ada.Send(GameMsgTwoWords{CHARMSG_SEND_VISIBILITY, c.bits, c.mask});
    Probe(ada);
    const SrvTestMsg* value = ada.Last(CHARMSG_CHAR_VALUE);
    if (c.flags < 0) {
      EXPECT_EQ(value, nullptr);
      continue;
    }
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->As<GameMsgTwoWords>().value1, 30u);
    EXPECT_EQ(value->As<GameMsgTwoWords>().value2, u32(c.flags));
    EXPECT_FALSE(ada.Closed());
  }
}

TEST_F(SrvGame, DyeRequestsAreCheckedAndRecolourThePiece) {
  CSrvTestClient& ada = Enter(m_ada, 0);
  Probe(ada);
  using Rows = std::vector<std::vector<u32>>;
  const u32 dye = SRV_ITEM_DYE, chest = SRV_ITEM_CHEST;
  struct Case {
    const char* what;
    std::vector<u32> request;  // item, count, dyes
    Rows answer;
    u32 color;  // the chest piece's colour word afterwards (0: unchanged)
  } cases[] = {
      {"no dye", {chest, 0}, {}, 0},
      {"a dye is no piece to dye", {dye, 1, dye}, {}, 0},
      {"an item not the player's", {77, 1, dye}, {}, 0},
      {"a piece with no equipment slot", {SRV_ITEM_STACK, 1, dye}, {}, 0},
      {"no dye of the player's", {chest, 1, SRV_ITEM_STACK}, {}, 0},
      {"one colour twice", {chest, 2, dye, dye}, {}, 0},
      {"more uses than the stack", {chest, 3, dye, dye, dye}, {}, 0},
      {"one dye on the chest piece", {chest, 1, dye},
       {{ITEMMSG_346, chest, chest}, {ITEMMSG_QUANTITY, dye, SRV_DYE_QUANTITY - 1}},
       SRV_DYE_COLOR_WORD},
      {"the last one on the legs", {SRV_ITEM_LEGS, 1, dye},
       {{ITEMMSG_346, SRV_ITEM_LEGS, SRV_ITEM_LEGS}, {ITEMMSG_ADD_REMOVE, 0, dye}}, 0},
      {"the dye is gone", {chest, 1, dye}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<u32> request = {ITEMMSG_SEND_DYE};
    request.insert(request.end(), c.request.begin(), c.request.end());
    EXPECT_EQ(ItemRequest(ada, request), c.answer);
    EXPECT_FALSE(ada.Closed());
    if (c.color) {
      ASSERT_EQ(ada.Count(ITEMMSG_FULL), 1u);
      const auto piece = ada.Last(ITEMMSG_FULL)->As<ItemMsgFull>();
      EXPECT_EQ(piece.item, chest);
      EXPECT_EQ(piece.color, c.color);
      EXPECT_EQ(piece.flags & 0x20000000u, 0x20000000u) << "it carries its own colours";
      // The character's look shows it: the chest (the first composite
      // piece) in the packed colour of the word, not the word itself.
      std::map<u32, u32> look;
      for (const SrvTestMsg& m : ada.Msgs())
        if (m.id == CHARMSG_AGENT_EQUIP && m.As<CharMsgAgentEquip>().agent == Agent(ada))
          look[m.As<CharMsgAgentEquip>().slot] = m.As<CharMsgAgentEquip>().colour;
      ASSERT_EQ(look.count(0), 1u) << "the look sent again";
      EXPECT_EQ(look[0], ConstItemColorPackWord(c.color));
      EXPECT_NE(look[0], c.color);
    }
  }
}

// The stylist's request: a look within what the profession and sex offer
// is kept and shown to everyone on the map as the character's record; one
// of another profession, a style, colour or face past the tables', is
// refused with nothing.
TEST_F(SrvGame, RestylesAreCheckedAndShownToTheMap) {
  CSrvTestClient& ada = Enter(m_ada, 0);
  CSrvTestClient& bob = Enter(m_bo, 0);
  Probe(ada);
  Probe(bob);
  const u32 me = Agent(ada);
  u32 current = 0;
  for (const SrvTestMsg& m : ada.Msgs())
    if (m.id == CHARMSG_PLAYER && m.As<CharMsgPlayer>().agent == me)
      current = m.As<CharMsgPlayer>().appearance;
  ASSERT_EQ((current >> 20) & 0xF, 1u) << "profession 1";
  auto with = [&](u32 shift, u32 width, u32 value) {
    return (current & ~(((1u << width) - 1) << shift)) | (value << shift);
  };
  const u32 male = current & ~1u, female = current | 1u;
  struct Case {
    const char* what;
    u32 word;
    bool kept;
  } cases[] = {
      {"hair style 7 of 8", with(24, 6, 7) & ~1u, true},
      {"hair style 8 of 8", with(24, 6, 8) & ~1u, false},
      {"the other sex's last style", (with(24, 6, 5) | 1u), true},
      {"a style the other sex does not have", (with(24, 6, 6) | 1u), false},
      {"face 4 of both chapters' 5", with(15, 5, 4) & ~1u, true},
      {"face 5", with(15, 5, 5), false},
      {"the last hair colour", with(10, 5, ConstCharGetHairColorCount(1) - 1), true},
      {"past the hair colours", with(10, 5, ConstCharGetHairColorCount(1)), false},
      {"past the skin colours", with(5, 5, ConstCharGetSkinColorCount(1)), false},
      {"the smallest size", with(1, 4, 8), true},
      {"another profession", with(20, 4, 2), false},
      {"another race", with(30, 2, 1), false},
      {"the sex alone", female & ~(0x3Fu << 24), true},
      {"back", male & ~(0x3Fu << 24), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Exchange(ada, bob, [&] { ada.Send(GameMsgWord{CHARMSG_SEND_HAIRSTYLE, c.word}); });
    for (CSrvTestClient* client : {&ada, &bob}) {
      if (!c.kept) {
        EXPECT_EQ(client->Count(CHARMSG_CHAR_AGENT), 0u);
        continue;
      }
      ASSERT_EQ(client->Count(CHARMSG_CHAR_AGENT), 1u);
      const auto record = client->Last(CHARMSG_CHAR_AGENT)->As<CharMsgCharAgent>();
      EXPECT_EQ(record.agent, me);
      EXPECT_EQ(record.appearance, c.word);
    }
    EXPECT_FALSE(ada.Closed());
  }
}

TEST_F(SrvGame, AHeroJoinsWithItsInventoryGivesUpItsPieceAndLeaves) {
  CSrvTestClient& ada = Enter(m_ada, 0);
  CSrvTestClient& bob = Enter(m_bo, 0);
  Probe(ada);
  Probe(bob);
  const u32 me = Agent(ada);
  ada.Take();
  bob.Take();
  auto send = [&](std::vector<u32> request) {
    SendRow(ada, std::move(request));
    Probe(ada);
    Probe(bob);
  };
  send({CHARMSG_SEND_HERO_ADD, 2});
  ASSERT_EQ(ada.Count(CHARMSG_HERO_ACTIVE), 1u);
  const auto active = ada.Last(CHARMSG_HERO_ACTIVE)->As<CharMsgHeroActive>();
  const u32 hero = active.agent;
  EXPECT_EQ(active.hero, 2u);
  EXPECT_NE(hero, 0u);
  EXPECT_EQ(active.inventory, hero) << "the hero's inventory is keyed by its agent";
  EXPECT_EQ(AgentsOf(ada, AGENT_ADD), std::vector<u32>{hero});
  EXPECT_EQ(AgentsOf(bob, AGENT_ADD), std::vector<u32>{hero}) << "the others see the hero";
  EXPECT_EQ(bob.Count(CHARMSG_HERO_ACTIVE), 0u) << "the party rows are the owner's";
  const u32 piece = SRV_HERO_ITEM_FIRST + 2;
  EXPECT_EQ(ItemRows(ada), (std::vector<std::vector<u32>>{
                               {ITEMMSG_INVENTORY_CREATE, hero, 1},
                               {ITEMMSG_BAG_CREATE, hero, 2, 21, SRV_BAG_EQUIPMENT, 9, 0},
                               {ITEMMSG_PUT, hero, piece, SRV_BAG_EQUIPMENT, SRV_EQUIP_CHEST}}));
  send({CHARMSG_SEND_HERO_ADD, 2});
  send({CHARMSG_SEND_HERO_ADD, 3});
  EXPECT_EQ(ada.Count(CHARMSG_HERO_ACTIVE), 1u) << "the same hero twice, or one not unlocked";
  struct Case {
    const char* what;
    std::vector<u32> request;
    std::vector<std::vector<u32>> answer;
  } cases[] = {
      {"one of the usable stack used on the hero", {CHARMSG_SEND_USE_ITEM_ON_HERO, hero, SRV_ITEM_USABLE},
       {{ITEMMSG_QUANTITY, SRV_ITEM_USABLE, 2}}},
      {"the hero's piece into the player's pouch",
       {CHARMSG_SEND_UNEQUIP_HERO, hero, SRV_EQUIP_CHEST, SRV_BAG_POUCH, 255},
       {{ITEMMSG_REMOVE, hero, piece}, {ITEMMSG_PUT, me, piece, SRV_BAG_POUCH, 0}}},
      {"nothing worn there any more",
       {CHARMSG_SEND_UNEQUIP_HERO, hero, SRV_EQUIP_CHEST, SRV_BAG_POUCH, 255}, {}},
      {"not the sender's hero", {CHARMSG_SEND_UNEQUIP_HERO, me, SRV_EQUIP_CHEST, SRV_BAG_POUCH, 255},
       {}},
      {"the piece is the player's now", {ITEMMSG_SEND_MOVE, piece, SRV_BAG_POUCH, 4},
       {{ITEMMSG_MOVE, me, piece, SRV_BAG_POUCH, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ada.Take();
    send(c.request);
    EXPECT_EQ(ItemRows(ada), c.answer);
  }
  ada.Take();
  bob.Take();
  send({CHARMSG_SEND_HERO_KICK, 2});
  ASSERT_EQ(ada.Count(CHARMSG_HERO_ACTIVE), 1u);
  EXPECT_EQ(ada.Last(CHARMSG_HERO_ACTIVE)->As<CharMsgHeroActive>().agent, 0u);
  EXPECT_EQ(ItemRows(ada), (std::vector<std::vector<u32>>{{ITEMMSG_INVENTORY_DELETE, hero}}));
  EXPECT_EQ(AgentsOf(bob, AGENT_REMOVE), std::vector<u32>{hero});
  send({CHARMSG_SEND_HERO_KICK, 2});
  EXPECT_EQ(ada.Count(CHARMSG_HERO_ACTIVE), 1u) << "a hero not in the party";
  EXPECT_FALSE(ada.Closed());
}

// The player's orders to its heroes: behaviour mode, target lock and flag,
// each answered with the hero's active row, each checked; the party hears
// the hero join and leave.
TEST_F(SrvGame, HeroOrdersAreCheckedAndAnsweredWithTheHerosRow) {
  CSrvTestClient& ada = Enter(m_ada, 0);
  CSrvTestClient& bob = Enter(m_bo, 0);
  Probe(ada);
  Probe(bob);
  const u32 other = Agent(bob);
  const u32 me = Player(ada);
  std::vector<CharMsgClassDef> classes;
  for (const SrvTestMsg& m : ada.Msgs())
    if (m.id == CHARMSG_CLASS_DEF)
      classes.push_back(m.As<CharMsgClassDef>());
  ada.Take();
  bob.Take();
  auto send = [&](CSrvTestClient& who, std::vector<u32> request) {
    SendRow(who, std::move(request));
    Probe(ada);
    Probe(bob);
  };
  send(ada, {CHARMSG_SEND_HERO_ADD, 1});
  ASSERT_EQ(ada.Count(CHARMSG_HERO_ACTIVE), 1u);
  const u32 hero = ada.Last(CHARMSG_HERO_ACTIVE)->As<CharMsgHeroActive>().agent;
  ASSERT_EQ(ada.Count(PARTYMSG_HERO_ADD), 1u) << "the party hears its new hero";
  const auto joined = ada.Last(PARTYMSG_HERO_ADD)->As<PartyMsgHero>();
  EXPECT_EQ(joined.agent, hero);
  EXPECT_EQ(joined.heroId, 1u);
  EXPECT_EQ(joined.owner, me);
  EXPECT_EQ(bob.Count(PARTYMSG_HERO_ADD), 0u) << "another party's player hears nothing";
  // The hero's class carries its name (a literal coded text).
  ASSERT_EQ(AgentsOf(ada, AGENT_ADD), std::vector<u32>{hero});
  const u32 heroClass = ada.Last(CHARMSG_CHAR_AGENT)->As<CharMsgCharAgent>().classId;
  bool named = false;
  for (const CharMsgClassDef& c : classes)
    named = named || (c.classId == heroClass && std::u16string(c.name).find(u"Brannoc") != std::u16string::npos);
  EXPECT_TRUE(named) << "hero 1 is Brannoc";
  struct Case {
    const char* what;
    bool byBob;
    std::vector<u32> request;
    bool answered;
    u32 mode, target;
  } cases[] = {
      {"defensive", false, {CHARMSG_SEND_PET_MODE, hero, 2}, true, 2, 0},
      {"the same mode again", false, {CHARMSG_SEND_PET_MODE, hero, 2}, true, 2, 0},
      {"no such mode", false, {CHARMSG_SEND_PET_MODE, hero, 3}, false, 0, 0},
      {"another player's hero", true, {CHARMSG_SEND_PET_MODE, hero, 0}, false, 0, 0},
      {"lock on the other player", false, {CHARMSG_SEND_HERO_TARGET, hero, other}, true, 2, other},
      {"lock on itself", false, {CHARMSG_SEND_HERO_TARGET, hero, hero}, false, 0, 0},
      {"lock on nothing there", false, {CHARMSG_SEND_HERO_TARGET, hero, 0xFFF0}, false, 0, 0},
      {"lock for another player's hero", true, {CHARMSG_SEND_HERO_TARGET, hero, other}, false, 0, 0},
      {"release by target 0", false, {CHARMSG_SEND_HERO_TARGET, hero, 0}, true, 2, 0},
      {"lock again", false, {CHARMSG_SEND_HERO_TARGET, hero, other}, true, 2, other},
      {"release by the clear row", false, {CHARMSG_SEND_HERO_TARGET_CLEAR, hero}, true, 2, 0},
      {"clear for no hero", false, {CHARMSG_SEND_HERO_TARGET_CLEAR, other}, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ada.Take();
    send(c.byBob ? bob : ada, c.request);
    ASSERT_EQ(ada.Count(CHARMSG_HERO_ACTIVE), c.answered ? 1u : 0u);
    if (c.answered) {
      const auto row = ada.Last(CHARMSG_HERO_ACTIVE)->As<CharMsgHeroActive>();
      EXPECT_EQ(row.hero, 1u);
      EXPECT_EQ(row.agent, hero);
      EXPECT_EQ(row.mode, c.mode);
      EXPECT_EQ(row.target, c.target);
    }
    EXPECT_FALSE(ada.Closed());
    EXPECT_FALSE(bob.Closed());
  }
  // A flag belongs to a game map; this is an outpost.
  ada.Take();
  CharMsgHeroFlag flag{CHARMSG_SEND_HERO_FLAG, hero, {0, 0, 0}, 0};
  ada.SendBytes(&flag, u32(SrvTestRows(true).at(CHARMSG_SEND_HERO_FLAG).bytes));
  Probe(ada);
  EXPECT_EQ(ada.Count(CHARMSG_HERO_ACTIVE), 0u);
  send(ada, {CHARMSG_SEND_HERO_KICK, 1});
  ASSERT_EQ(ada.Count(PARTYMSG_HERO_REMOVE), 1u);
  EXPECT_EQ(ada.Last(PARTYMSG_HERO_REMOVE)->As<GameMsgThreeWords>().value3, hero);
}

// The quest done, a capture offer of the next profession's skills the
// character lacks opens (73, kind 1). Capturing (89) a skill it holds owns
// the skill (72), closes the offer (73, kind 0) and keeps the skill for a
// hot key (73, kind 2): the placing answer (58) with none leaves it off the bar, and the
// bar takes it later as any owned skill. A request without its offer, a
// skill the offer lacks or a hot key past the bar is refused, the
// connection kept.
TEST_F(SrvGame, ACaptureOfferAfterTheQuestIsCheckedAndTheSkillPlaced) {
  CSrvTestClient& ada = Enter(m_ada, 5);
  const u32 a = Agent(ada);
  auto refuse = [&](const char* what, auto msg, const char* line) {
    ada.Take();
    testing::internal::CaptureStderr();
    ada.Send(msg);
    Probe(ada);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find(line), std::string::npos) << what << "\n" << log;
    EXPECT_EQ(ada.Count(CHARMSG_SKILL_OFFER), 0u) << what;
    EXPECT_EQ(ada.Count(CHARMSG_SKILLS_OWNED), 0u) << what;
    EXPECT_EQ(ada.Count(CHARMSG_SKILLBAR), 0u) << what;
  };
  refuse("a capture before any offer", GameMsgWord{CHARMSG_SEND_CAPTURE_SELECT, 3},
         "no capture offer is open");
  refuse("a decline before any offer", GameMsgEmpty{CHARMSG_SEND_CAPTURE_CANCEL},
         "no capture offer is open");
  refuse("a hot key before a capture", GameMsgWord{CHARMSG_SEND_SKILL_PLACE, 2},
         "no captured skill waits for a hot key");

  TakeQuest5(ada);
  ASSERT_NE(ada.Last(CHARMSG_QUEST), nullptr);
  ada.Take();
  StrikeUntilOffer(ada);
  ASSERT_EQ(ada.Count(CHARMSG_SKILL_OFFER), 1u) << "the offer as the quest ends";
  const auto offer = ada.Last(CHARMSG_SKILL_OFFER)->As<CharMsgSkillOffer>();
  EXPECT_EQ(offer.kind, 1u);
  ASSERT_EQ(offer.count, 1u);
  EXPECT_EQ(offer.skill[0], 3u) << "profession 2's skill";

  refuse("a skill the offer lacks", GameMsgWord{CHARMSG_SEND_CAPTURE_SELECT, 2},
         "a skill the offer does not hold");
  ada.Take();
  ada.Send(GameMsgWord{CHARMSG_SEND_CAPTURE_SELECT, 3});
  Probe(ada);
  ASSERT_EQ(ada.Count(CHARMSG_SKILLS_OWNED), 1u);
  const auto owned = ada.Last(CHARMSG_SKILLS_OWNED)->As<CharMsgSkillsOwned>();
  EXPECT_EQ(owned.mode, 1u);
  ASSERT_EQ(owned.count, 1u);
  EXPECT_EQ(owned.item[0].skill, 3u);
  std::vector<std::vector<u32>> offers;
  for (const SrvTestMsg& m : ada.Msgs())
    if (m.id == CHARMSG_SKILL_OFFER) {
      const auto o = m.As<CharMsgSkillOffer>();
      offers.push_back({o.kind, o.count, o.count ? o.skill[0] : 0});
    }
  EXPECT_EQ(offers, (std::vector<std::vector<u32>>{{CHARMSG_SKILL_OFFER_CLOSED, 0, 0},
                                                   {CHARMSG_SKILL_OFFER_PLACE, 1, 3}}))
      << "closed, then the skill waits for its hot key";
  refuse("a second capture", GameMsgWord{CHARMSG_SEND_CAPTURE_SELECT, 3},
         "no capture offer is open");
  refuse("hot key 8", GameMsgWord{CHARMSG_SEND_SKILL_PLACE, 8}, "no such hot key");

  // No hot key: off the bar; a second answer finds nothing waiting.
  refuse("no hot key", GameMsgWord{CHARMSG_SEND_SKILL_PLACE, 0xFFFFFFFFu},
         "leaves skill 3 off the bar");
  refuse("a second answer", GameMsgWord{CHARMSG_SEND_SKILL_PLACE, 4},
         "no captured skill waits for a hot key");
  // Owned now: the bar takes it.
  ada.Take();
  ada.Send(CharMsgSkillbarSet{CHARMSG_SEND_SKILLBAR_SET, a, 4, 3, 0});
  Probe(ada);
  ASSERT_EQ(ada.Count(CHARMSG_SKILLBAR), 1u);
  EXPECT_EQ(ada.Last(CHARMSG_SKILLBAR)->As<CharMsgSkillbar>().key[4].skill, 3u);
  EXPECT_FALSE(ada.Closed());
}

// Every holder of the quest gets the offer when the foe falls: a captured
// skill's hot key answer puts it on the bar (68, 69); a decline closes the
// offer with nothing owned.
TEST_F(SrvGame, ACapturedSkillTakesItsHotKeyAndADeclineOwnsNothing) {
  CSrvTestClient& ada = Enter(m_ada, 5);
  CSrvTestClient& bo = Enter(m_bo, 5);
  const u32 b = Agent(bo);
  for (CSrvTestClient* c : {&ada, &bo}) {
    TakeQuest5(*c);
    c->Take();
  }
  StrikeUntilOffer(ada);
  Probe(bo);
  ASSERT_EQ(ada.Count(CHARMSG_SKILL_OFFER), 1u);
  ASSERT_EQ(bo.Count(CHARMSG_SKILL_OFFER), 1u) << "the other holder's offer";
  ada.Take();
  bo.Take();
  ada.Send(GameMsgWord{CHARMSG_SEND_CAPTURE_SELECT, 3});
  ada.Send(GameMsgWord{CHARMSG_SEND_SKILL_PLACE, 6});
  Probe(ada);
  ASSERT_EQ(ada.Count(CHARMSG_SKILLBAR), 1u);
  EXPECT_EQ(ada.Last(CHARMSG_SKILLBAR)->As<CharMsgSkillbar>().key[6].skill, 3u);
  ASSERT_EQ(ada.Count(CHARMSG_SKILLBAR_SLOT), 1u);
  EXPECT_EQ(ada.Last(CHARMSG_SKILLBAR_SLOT)->As<CharMsgSkillbarSlot>().hotKey, 6u);

  bo.Send(GameMsgEmpty{CHARMSG_SEND_CAPTURE_CANCEL});
  Probe(bo);
  ASSERT_EQ(bo.Count(CHARMSG_SKILL_OFFER), 1u);
  EXPECT_EQ(bo.Last(CHARMSG_SKILL_OFFER)->As<CharMsgSkillOffer>().kind, 0u);
  EXPECT_EQ(bo.Count(CHARMSG_SKILLS_OWNED), 0u);
  bo.Take();
  bo.Send(CharMsgSkillbarSet{CHARMSG_SEND_SKILLBAR_SET, b, 4, 3, 0});
  Probe(bo);
  EXPECT_EQ(bo.Count(CHARMSG_SKILLBAR), 0u) << "nothing was captured";
  EXPECT_FALSE(bo.Closed());
}

}  // namespace
