// Every file the built content archive lists, through the game's own
// loaders: string files through the text engine, font ranges through the
// graphics core's fonts, textures and materials through the graphics core,
// models through the model cache (which bloats their stripped form), sounds
// through the MP3 decoder, and the map through MapBloat and MapCreate.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/rtl/exe/archsync.h"
#include "base/rtl/file.h"
#include "base/rtl/propctx.h"
#include "engine/frame/frame.h"
#include "engine/gr/grfont.h"
#include "game/chat/chatfilter.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grtest_util.h"
#include "engine/gr/grtexdata.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/fnt/fntrle.h"
#include "engine/gr/img/imgfile.h"
#include "engine/map/map.h"
#include "engine/map/mapchunk.h"
#include "engine/map/mapint.h"
#include "engine/map/environment/envapi.h"
#include "engine/map/props/props.h"
#include "engine/map/terrain/terrain.h"
#include "engine/map/zones/zones.h"
#include "engine/model/mdlapi.h"
#include "engine/model/mdlcache.h"
#include "engine/model/mdlinfo.h"
#include "engine/sound/mp3/mp3api.h"
#include "engine/text/strfile.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/composite/composite.h"
#include "game/composite/compositeint.h"
#include "game/composite/data/compositedata.h"
#include "game/const/const.h"
#include "game/const/constqct.h"
#include "game/const/conststartup.h"
#include "game/cinematic/cinescript.h"
#include "tools/content/contentsrc.h"
#include "tools/content/contenttest_util.h"
#include "tools/server/srvitem.h"
#include "tools/server/srvscene.h"
#include "net/gamemsg/itemmsg.h"
#include "tools/font/fontbuild.h"
#include "tools/testing/qvlog.h"
#include "tools/testing/qvtest.h"
#include "platform/gpu/gpu_png.h"

namespace {

using ListedFile = ContentListedFile;
using Manifest = ContentManifest;

// The built archive's files, copied into the test's in-memory archive under
// the same ids (base and version), so the loaders open them as the game does.
class ContentLoad : public GrArchiveTest {
 protected:
  void SetUp() override {
    GrArchiveTest::SetUp();
    m_context = PropContextCreate(PROP_FLAG_INTERACTIVE);
    PropContextSet(m_context);
    m_manifest = ContentReadBuilt([&](const ListedFile& f, std::vector<u8> data) {
      m_data[f.baseId] = std::move(data);
      Store(f.baseId, m_data[f.baseId]);
    });
    ASSERT_FALSE(m_manifest.files.empty());
  }
  void TearDown() override {
    ModelFileDestroyIdle();
    PropContextSet(nullptr);
    PropContextDestroy(m_context);
    GrArchiveTest::TearDown();
  }
  // The listed map's source, read with the listing's kinds.
  void ReadMapSource(ContentMapSource* source) const {
    ASSERT_NE(m_manifest.map, 0u) << "the manifest names no map";
    const ListedFile* listed = nullptr;
    std::map<u32, std::string> kinds;
    for (const ListedFile& f : m_manifest.files) {
      kinds[f.baseId] = f.kind;
      if (f.baseId == m_manifest.map)
        listed = &f;
    }
    ASSERT_NE(listed, nullptr);
    ASSERT_EQ(listed->kind, "map");
    std::ifstream in(std::string(QV_CONTENT_DIR) + "/" + listed->source);
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    ASSERT_TRUE(ContentParseMap(text.str(), listed->source, kinds, source, &error)) << error;
  }
  // Loads every constant table of the archive.
  void LoadTables() const {
    for (const ListedFile* file : OfKind("table")) {
      const std::vector<u8>& bytes = m_data.at(file->baseId);
      ASSERT_TRUE(ConstTableLoad(file->baseId - CONST_TABLE_FILE_BASE, bytes.data(),
                                 u32(bytes.size())))
          << file->source;
    }
  }
  std::vector<const ListedFile*> OfKind(const char* kind) const {
    std::vector<const ListedFile*> out;
    for (const ListedFile& f : m_manifest.files)
      if (f.kind == kind)
        out.push_back(&f);
    return out;
  }
  PropContext* m_context = nullptr;
  Manifest m_manifest;
  std::map<u32, std::vector<u8>> m_data;
};

TEST_F(ContentLoad, TheManifestListsEveryKind) {
  for (const char* kind : {"strings", "font", "texture", "tile", "material", "model", "sound",
                           "music", "map", "table", "cine", "dependencies", "scene", "forms", "art"})
    EXPECT_FALSE(OfKind(kind).empty()) << kind;
  // Manifest 0 holds every file but the servers' scenes and data file.
  EXPECT_EQ(m_manifest.sets[0],
            m_manifest.files.size() - OfKind("scene").size() - OfKind("serverdata").size());
  EXPECT_GT(m_manifest.sets[1], 0u);
  EXPECT_GT(m_manifest.sets[2], 0u);
}

std::u16string g_decoded;
void Collect(unsigned_ptr, const char16_t* text) { g_decoded = text; }

TEST_F(ContentLoad, StringFilesDecodeInEveryLanguage) {
  ASSERT_GT(m_manifest.stringsPerFile, 0u);
  // The files are in the archive already: nothing to download.
  TextSetDownloadFunc([](u32) {}, m_manifest.stringsPerFile);
  // Every language has the same slots, at the file ids the client's
  // string-file table names.
  ASSERT_TRUE(m_manifest.strings.count(0));
  const std::map<u32, u32>& englishSlots = m_manifest.strings.at(0);
  for (const auto& [language, slots] : m_manifest.strings) {
    SCOPED_TRACE(language);
    EXPECT_EQ(slots.size(), englishSlots.size());
    const char16_t* const* names = ConstTextGetFile(language);
    ASSERT_TRUE(names);
    for (const auto& [slot, baseId] : slots) {
      EXPECT_TRUE(englishSlots.count(slot)) << slot;
      EXPECT_EQ(baseId, ConstTextFileId(language, slot)) << slot;
      EXPECT_EQ(ExtractArchiveFileId(names[slot]), baseId) << slot;
    }
    TextSetLanguageFiles(language, CONST_TEXT_FILES, names);
  }
  LogCapture log;
  // String 3949 is the log-in button's word in every language; string 0
  // (the game's name) only in English.
  const std::map<u32, std::u16string> LOG_IN = {{0, u"Log In"}, {1, u"로그인"}, {2, u"Connexion"},
                                               {3, u"Anmelden"}, {4, u"Accedi"},
                                               {5, u"Iniciar sesión"}};
  for (const auto& [language, expected] : LOG_IN) {
    SCOPED_TRACE(language);
    ASSERT_TRUE(m_manifest.strings.count(language));
    TextSetLanguage(language);
    g_decoded = u"<none>";
    TextDecode(TextEncode(3949), Collect, 0);
    for (int i = 0; i < 4; ++i) {
      io.RunAll();
      TextUpdate(0);
    }
    EXPECT_EQ(g_decoded, expected);
  }
  TextSetLanguage(0);
  g_decoded = u"<none>";
  // Parameters and fix-ups: a number (kind 1) with the plural it takes, a
  // text (kind 7) with its article.
  const struct {
    const char16_t* coded;
    const char16_t* expected;
  } PARAMS[] = {
      {TextEncodeParams(3954, 1, 3), u"3 gold coins"},
      {TextEncodeParams(3954, 1, 1), u"1 gold coin"},
      {TextEncodeParams(3953, 7, u"apple"), u"You found an apple."},
  };
  for (const auto& p : PARAMS) {
    g_decoded = u"<none>";
    TextDecode(p.coded, Collect, 0);
    for (int i = 0; i < 4; ++i) {
      io.RunAll();
      TextUpdate(0);
    }
    EXPECT_EQ(g_decoded, p.expected);
  }
  EXPECT_TRUE(log.Lines().empty());
}

// The English texts of the content, by id.
std::set<u32> EnglishTextIds() {
  std::ifstream in(QV_CONTENT_DIR "/texts/en.txt", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  TextStrFileStrings strings;
  std::string error;
  EXPECT_TRUE(TextStrFileParseSource(text.str(), &strings, &error)) << error;
  std::set<u32> ids;
  for (const auto& [id, string] : strings)
    if (!string.text.empty())
      ids.insert(id);
  return ids;
}

// The login service's data file loads through the chat filter's own reader
// into both lists, and the lists work on a chat line.
TEST_F(ContentLoad, TheServersChatWordListLoadsIntoTheChatFilter) {
  ASSERT_EQ(OfKind("serverdata").size(), 1u);
  ASSERT_TRUE(m_data.count(CHAT_FILTER_SERVER_FILE));
  // As the chat filter opens it: by the archive file's id name.
  char16_t name[3];
  FileIdToName(CHAT_FILTER_SERVER_FILE, name);
  ChatFilterList suppress, censor;
  const bool loaded = ChatFilterLoadFile(name, &suppress, &censor);
  ASSERT_TRUE(loaded);
  EXPECT_GT(suppress.size(), 1u);
  EXPECT_GT(censor.size(), 1u);
  std::u16string line = u"what a noob, really";
  EXPECT_TRUE(ChatFilterApplyList(censor, line.data(), true));
  EXPECT_EQ(line, u"what a ----, really");
  line = u"Buy gold here";
  EXPECT_TRUE(ChatFilterApplyList(suppress, line.data(), false));
  EXPECT_EQ(line.c_str()[0], 0);
}

// The game service's scenes: one for each of missions 0 and 1, each read by
// the service's own reader, every text it names has an English text and
// every portal leads to a mission that has a scene.
TEST_F(ContentLoad, ScenesReadAndNameTextsThatExist) {
  const std::set<u32> texts = EnglishTextIds();
  std::set<u32> missions;
  std::vector<u32> portals;
  for (const ListedFile* file : OfKind("scene")) {
    SCOPED_TRACE(file->source);
    const std::vector<u8>& bytes = m_data.at(file->baseId);
    SrvScene scene;
    std::string error;
    ASSERT_TRUE(SrvSceneParse(std::string(bytes.begin(), bytes.end()), &scene, &error)) << error;
    EXPECT_EQ(file->baseId, SRV_SCENE_BASE_ID + scene.mission);
    missions.insert(scene.mission);
    if (scene.hasPortal)
      portals.push_back(scene.portalMission);
    std::vector<u32> ids = {scene.clockText, scene.progressText, scene.petName, scene.quest.name,
                            scene.quest.location, scene.quest.description, scene.quest.objective,
                            scene.quest.accept, scene.quest.decline};
    for (const SrvSceneNpc& n : scene.npcs) {
      ids.push_back(n.name);
      ids.push_back(n.speech);
      ids.insert(ids.end(), n.dialogue.begin(), n.dialogue.end());
    }
    for (const SrvSceneGadget& g : scene.gadgets)
      ids.insert(ids.end(), {g.name, g.text, g.button});
    for (const auto& [reason, id] : scene.notices)
      ids.push_back(id);
    EXPECT_EQ(scene.notices.size(), 6u) << "every notice the service sends has a text";
    for (u32 id : ids)
      EXPECT_TRUE(!id || texts.count(id)) << "text " << id << " has no English text";
  }
  EXPECT_EQ(missions, (std::set<u32>{0, 1, 3}));
  for (u32 mission : portals)
    EXPECT_TRUE(missions.count(mission)) << "a portal to mission " << mission;
}

// Every cut-scene of the archive reads through the cut-scene client's
// reader, and every text its events show has an English text.
TEST_F(ContentLoad, CutScenesReadAndTheirTextsExist) {
  const std::set<u32> texts = EnglishTextIds();
  for (const ListedFile* file : OfKind("cine")) {
    SCOPED_TRACE(file->source);
    const std::vector<u8>& bytes = m_data.at(file->baseId);
    CineScript script;
    const char* reason = nullptr;
    ASSERT_TRUE(CineScriptRead(bytes.data(), u32(bytes.size()), &script, &reason)) << reason;
    for (const CineEvent& e : script.events) {
      if (e.type == CINE_EVENT_SUBTITLE || e.type == CINE_EVENT_TITLE) {
        EXPECT_TRUE(texts.count(e.p[0])) << "text " << e.p[0];
      }
      if (e.type == CINE_EVENT_TITLE) {
        EXPECT_TRUE(texts.count(e.p[1])) << "text " << e.p[1];
      }
    }
  }
}

// Every constant table of the archive loads without a refusal, and every
// text id a table or the compiled-in tables name has an English text
// (TEXTSTRS is "no text").
TEST_F(ContentLoad, ConstantTablesLoadAndTheirTextsExist) {
  std::set<u32> loaded;
  {
    QvLogCapture log;
    for (const ListedFile* file : OfKind("table")) {
      SCOPED_TRACE(file->source);
      const u32 table = file->baseId - CONST_TABLE_FILE_BASE;
      ASSERT_TRUE(ConstTableGetSchema(table));
      const std::vector<u8>& bytes = m_data.at(file->baseId);
      EXPECT_TRUE(ConstTableLoad(table, bytes.data(), u32(bytes.size())));
      loaded.insert(table);
    }
    EXPECT_EQ(log.Take(), std::vector<std::string>{});
  }
  EXPECT_EQ(loaded.size(), u32(CONST_TABLES - 1));
  ConstSkillBuildTables();

  const std::set<u32> texts = EnglishTextIds();
  auto expectText = [&](u32 id, const std::string& where) {
    if (id != TEXTSTRS) {
      EXPECT_TRUE(texts.count(id)) << "text " << id << " of " << where << " has no English text";
    }
  };
  for (u32 table = 1; table < CONST_TABLES; ++table) {
    const ConstTableSchema& schema = *ConstTableGetSchema(table);
    for (u32 row = 0; row < schema.rows; ++row)
      for (u32 f = 0; f < schema.fieldCount; ++f)
        if (schema.fields[f].kind == CONST_FIELD_TEXT)
          expectText(ConstTableGetRow(table, row)[schema.fields[f].word],
                     std::string(schema.name) + " row " + std::to_string(row) + " " +
                         schema.fields[f].name);
  }
  // Texts inside lists: the title tiers' names.
  for (u32 title = 0; title < TITLES; ++title) {
    u32 count = 0;
    const ConstTitleTier* tiers = ConstTitleGetTiers(title, &count);
    for (u32 i = 0; i < count; ++i) {
      expectText(tiers[i].maleName, "title tiers");
      expectText(tiers[i].femaleName, "title tiers");
    }
  }
  // The compiled-in tables' texts.
  for (u32 profession = 1; profession < CHAR_PROFESSIONS; ++profession)
    expectText(ConstCharGetProfessionName(profession), "profession names");
  for (u32 feature = 0; feature < 132; ++feature)
    expectText(ConstAccountGetFeatureText(feature), "account features");
  for (u32 type = 0; type < 10; ++type)
    expectText(ConstObserveGetCategoryName(type), "observer categories");
  for (u32 attribute = 0; attribute < CHAR_ATTRIBS; ++attribute) {
    expectText(ConstAttribGetName(attribute), "attribute names");
    expectText(ConstAttribGetValueA(attribute), "attribute descriptions");
  }
  for (u32 element = 0; element < ITEM_ELEMENTS; ++element)
    expectText(ConstItemGetElementDescription(element), "element descriptions");
  for (u32 id = CONST_TEXT_TIME_LITERAL; id <= CONST_TEXT_TIME_UNITS + 6; ++id)
    expectText(id, "time texts");
  for (u32 id = CONST_TEXT_KEY_UNNAMED; id <= CONST_TEXT_ACTION_INFO; ++id)
    expectText(id, "key texts");
  for (u32 key : {0u, 9u, 21u, 43u, 57u, 90u, 106u, 115u})
    expectText(CONST_TEXT_KEY_FIRST + key, "key names");
  for (u32 country = 0; country < CONST_COUNTRIES; ++country)
    expectText(CONST_TEXT_COUNTRY_FIRST + country, "country names");

  // The demo's missions 0 to 3 on the built map, 4 to 6 on the contested
  // world (named, no map of their own), and skills 1 to 16: two for each of
  // professions 1 to 8, one elite, instant and cast skills, effects.
  for (u32 mission = 0; mission < 4; ++mission) {
    const ConstMissionData* data = ConstMissionGetData(mission);
    EXPECT_EQ(data->mapFile, m_manifest.map) << mission;
    EXPECT_NE(data->name, TEXTSTRS) << mission;
  }
  for (u32 mission = 4; mission < 7; ++mission) {
    const ConstMissionData* data = ConstMissionGetData(mission);
    EXPECT_EQ(data->world, 2u) << mission;
    EXPECT_NE(data->territory, 0u) << mission;
    EXPECT_NE(data->name, TEXTSTRS) << mission;
  }
  EXPECT_EQ(ConstMissionGetData(7)->name, TEXTSTRS);
  u32 elites = 0, instant = 0, cast = 0, projectiles = 0;
  for (u32 skill = 1; skill <= 16; ++skill) {
    const ConstSkillData* data = ConstSkillGetData(skill);
    EXPECT_EQ(data->id, skill);
    EXPECT_EQ(data->profession, (skill + 1) / 2) << skill;
    EXPECT_NE(data->name, TEXTSTRS) << skill;
    elites += (data->flags & SKILLFLAG_ELITE) != 0;
    (data->activation > 0 ? cast : instant) += 1;
    if (data->projectile != EFFECTS) {
      ++projectiles;
      EXPECT_NE(ConstEffectGet(data->projectile)[0], 0u) << skill;
    }
  }
  EXPECT_EQ(elites, 1u);
  EXPECT_GT(instant, 0u);
  EXPECT_GT(cast, 0u);
  EXPECT_GT(projectiles, 0u);
  for (u32 profession = 1; profession <= 8; ++profession) {
    u32 count = 0;
    ConstSkillGetByProfession(profession, &count);
    EXPECT_EQ(count, 2u) << profession;
  }
  // The fixed colour counts agree with the appearance table's ranges.
  for (u32 profession = 1; profession < CHAR_PROFESSIONS; ++profession) {
    const u32 chapter = ConstCharGetProfessionChapter(profession);
    const u32 race = chapter ? chapter - 1 : 0;
    EXPECT_EQ(ConstCharGetAppearanceRange(1, race, profession, 0),
              ConstCharGetHairColorCount(profession)) << profession;
    EXPECT_EQ(ConstCharGetAppearanceRange(7, race, profession, 1),
              ConstCharGetSkinColorCount(profession)) << profession;
  }
  ConstTablesReset();
}

// Every world with a map: its chunks, parchment and satellite pictures are
// textures of the archive at the sizes the map view takes (chunks 512 x 512
// map pixels, satellite pictures an eighth of the chunks' map pixels), and
// it holds its missions: each mission placed on the world is in its list,
// its location and rectangles lie on the world, the location on the
// mission's own rectangle, and a rectangle of a mission on the built map is
// that map's size in map pixels (96 world units each), so the player and
// the explored blocks land where the picture shows the place.
TEST_F(ContentLoad, EveryWorldMapHasItsArtAndHoldsItsMissions) {
  ContentMapSource map;
  ReadMapSource(&map);
  LoadTables();
  if (HasFatalFailure())
    return;
  const u32 mapPixels = u32(map.Side()) / 96;
  std::map<u32, std::string> kinds;
  for (const ListedFile& f : m_manifest.files)
    kinds[f.baseId] = f.kind;
  auto expectPicture = [&](u32 file, u32 side, const std::string& what) {
    SCOPED_TRACE(what + " " + std::to_string(file));
    ASSERT_EQ(kinds[file], "texture");
    const std::vector<u8>& bytes = m_data.at(file);
    ImgFileInfo info;
    ASSERT_TRUE(ImgFileProbe(bytes.data(), u32(bytes.size()), &info));
    EXPECT_EQ(info.dims.x, side);
    EXPECT_EQ(info.dims.y, side);
  };
  auto isZero = [](const s32* r) { return !r[0] && !r[1] && !r[2] && !r[3]; };
  std::vector<u32> worlds;
  for (u32 world = 0; world < WORLDS; ++world) {
    const ConstWorldData* w = ConstWorldGetData(world);
    if (!w || !w->chunksX)
      continue;
    SCOPED_TRACE("world " + std::to_string(world));
    worlds.push_back(world);
    EXPECT_EQ(w->x1 - w->x0, s32(w->chunksX * 512));
    EXPECT_EQ(w->y1 - w->y0, s32(w->chunksY * 512));
    for (u32 y = 0; y < w->chunksY; ++y)
      for (u32 x = 0; x < w->chunksX; ++x)
        expectPicture(ConstWorldMapGetChunkFile(world, x, y), 512, "chunk");
    for (u32 y = 0; y < w->parchmentY; ++y)
      for (u32 x = 0; x < w->parchmentX; ++x)
        EXPECT_EQ(kinds[ConstWorldMapGetParchmentFile(world, x, y)], "texture") << "parchment";
    ASSERT_GT(w->satelliteX, 0u);
    for (u32 y = 0; y < w->satelliteY; ++y)
      for (u32 x = 0; x < w->satelliteX; ++x)
        expectPicture(ConstWorldMapGetSatelliteFile(world, x, y),
                      w->chunksX * 512 / 8 / w->satelliteX, "satellite");

    u32 count = 0;
    const u32* listed = ConstWorldGetMissions(world, &count);
    const std::set<u32> missions(listed, listed + count);
    auto onWorld = [&](float x, float y) {
      return x >= float(w->x0) && x <= float(w->x1) && y >= float(w->y0) && y <= float(w->y1);
    };
    for (u32 mission = 0; mission < MISSIONS; ++mission) {
      const ConstMissionData* m = ConstMissionGetData(mission);
      const bool hasPoint = m->mapX || m->mapY;
      if (m->world != world || (!hasPoint && isZero(m->outpostRect) && isZero(m->gameRect)))
        continue;
      SCOPED_TRACE("mission " + std::to_string(mission));
      EXPECT_TRUE(missions.count(mission)) << "placed on the world but not in its list";
      bool pointOnOwnRect = !hasPoint;
      bool hasRect = false;
      for (const s32* r : {m->outpostRect, m->gameRect}) {
        if (isZero(r))
          continue;
        hasRect = true;
        EXPECT_TRUE(onWorld(float(r[0]), float(r[1])) && onWorld(float(r[2]), float(r[3])))
            << r[0] << ", " << r[1] << " - " << r[2] << ", " << r[3];
        if (m->mapFile == m_manifest.map) {
          EXPECT_EQ(u32(r[2] - r[0]), mapPixels) << "the map's width in map pixels";
          EXPECT_EQ(u32(r[3] - r[1]), mapPixels) << "the map's height in map pixels";
        }
        pointOnOwnRect = pointOnOwnRect || (float(m->mapX) >= float(r[0]) &&
                                            float(m->mapX) <= float(r[2]) &&
                                            float(m->mapY) >= float(r[1]) &&
                                            float(m->mapY) <= float(r[3]));
      }
      if (hasPoint) {
        EXPECT_TRUE(onWorld(float(m->mapX), float(m->mapY))) << m->mapX << ", " << m->mapY;
        EXPECT_TRUE(!hasRect || pointOnOwnRect) << "the location lies off the mission's rectangle";
      }
    }
  }
  EXPECT_EQ(worlds, (std::vector<u32>{0, 1, 2}));
  ConstTablesReset();
}

TEST_F(ContentLoad, FontRangesLoadAndLayOutText) {
  ASSERT_FALSE(m_manifest.fonts.empty());
  HGrFont font = GrFontCreate(true, {16, m_manifest.fonts[0].height});
  std::vector<std::u16string> names;
  for (const Manifest::Font& f : m_manifest.fonts) {
    names.push_back(ContentNameOf(f.baseId));
    GrFontAddRange(font, f.first, f.term, names.back().c_str());
  }
  LogCapture log;
  for (const char16_t* text : {u"Vardenholm", u"Créer un personnage", u"로그인"}) {
    float width = 0;
    u32 count = 0;
    for (int i = 0; i < 3; ++i) {
      GrFontMeasureText(font, text, 64, 10000, 16, 0, &count, &width);
      io.RunAll();
      EndFrames(1);
    }
    EXPECT_GT(width, 0.0f);
  }
  CIGrFont* inner = IGrFontFromHandle(font);
  for (u32 range = 0; range < m_manifest.fonts.size(); ++range)
    EXPECT_EQ(IGrFontGetRangeKind(inner, range), GR_FONT_RANGE_LOADED) << range;
  EXPECT_TRUE(log.Lines().empty());
  HandleClose(font);
}

// The record of character ch in a range's glyph data, empty when the data
// ends or breaks before it.
std::vector<u8> GlyphRecord(const std::vector<u8>& data, u32 first, u32 ch) {
  u32 offset = 0;
  for (u32 c = first; c <= ch; ++c) {
    const u32 size = FontRleRecordSize(data.data(), u32(data.size()), offset);
    if (!size)
      return {};
    if (c == ch)
      return std::vector<u8>(data.begin() + offset, data.begin() + offset + size);
    offset += size;
  }
  return {};
}

// Every character of every text source has a glyph of its own in the font
// ranges: a range holds it, and its record is not the missing-glyph shape
// of a face the fonts are built from (a face gives that shape to U+FFFF,
// which no face has).
TEST_F(ContentLoad, EveryTextCharacterHasAGlyph) {
  std::map<u32, std::vector<std::vector<u8>>> missing;  // by cell height
  for (const Manifest::Font& f : m_manifest.fonts)
    for (const char* face : {QV_FONT_FACE, QV_HANGUL_FONT_FACE}) {
      FontBuildOptions options;
      options.fontPath = face;
      options.cellHeight = f.height;
      options.first = 0xFFFF;
      options.term = 0x10000;
      FontBuildResult result;
      ASSERT_TRUE(FontBuildRange(options, &result)) << face << ": " << result.error;
      missing[f.height].push_back(result.data);
    }
  for (const ListedFile* file : OfKind("strings")) {
    SCOPED_TRACE(file->source);
    std::ifstream in(std::string(QV_CONTENT_DIR) + "/" + file->source, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    TextStrFileStrings strings;
    std::string error;
    ASSERT_TRUE(TextStrFileParseSource(text.str(), &strings, &error)) << error;
    ASSERT_FALSE(strings.empty());
    std::set<char16_t> checked;
    for (const auto& [id, string] : strings)
      for (char16_t ch : string.text) {
        // The space and line breaks take room without a glyph.
        if (ch == u' ' || ch == u'\n' || !checked.insert(ch).second)
          continue;
        const Manifest::Font* range = nullptr;
        for (const Manifest::Font& f : m_manifest.fonts)
          if (f.first <= ch && ch < f.term) {
            range = &f;
            break;
          }
        if (!range) {
          ADD_FAILURE() << "no font range holds U+" << std::hex << u32(ch) << " (string "
                        << std::dec << id << ")";
          continue;
        }
        const std::vector<u8> record = GlyphRecord(m_data.at(range->baseId), range->first, ch);
        EXPECT_FALSE(record.empty()) << "U+" << std::hex << u32(ch);
        for (const std::vector<u8>& shape : missing.at(range->height))
          EXPECT_NE(record, shape) << "U+" << std::hex << u32(ch) << " has the missing-glyph shape";
      }
  }
}

TEST_F(ContentLoad, TexturesLoadThroughTheGraphicsCore) {
  for (const ListedFile* f : OfKind("texture")) {
    SCOPED_TRACE(f->source);
    const std::vector<u8>& bytes = m_data.at(f->baseId);
    ImgFileInfo info;
    ASSERT_TRUE(ImgFileProbe(bytes.data(), u32(bytes.size()), &info));
    EXPECT_EQ(info.levels, ImgCalcLevelCount(info.dims));
    LogCapture log;
    HGrTexture texture = GrTextureCreateFromFile(ContentNameOf(f->baseId).c_str(), 0);
    ASSERT_NE(texture, nullptr);
    auto* data = static_cast<CIGrTexture2dData*>(IGrTextureFromHandle(texture)->m_data);
    EndFrames(10);
    io.RunAll();
    EndFrames(10);
    EXPECT_TRUE(data->m_ready);
    EXPECT_TRUE(data->m_valid);
    EXPECT_EQ(data->m_dims.x, info.dims.x);
    EXPECT_TRUE(log.Lines().empty());
    HandleClose(texture);
  }
}

// The interface's art, at the sizes the interface cuts it by, uncompressed
// and ready through the graphics core.
TEST_F(ContentLoad, InterfaceArtLoadsAtTheSizesTheInterfaceCutsItBy) {
  struct Art {
    u32 id, width, height;
  };
  const Art ART[] = {
      {143762, 128, 32}, {144535, 256, 64}, {8957, 32, 32},    {134682, 32, 32},
      {134688, 32, 32},  {134690, 32, 32},  {134692, 32, 32},  {134694, 32, 32},
      {192402, 32, 16},  {106033, 256, 128}, {134733, 64, 16}, {134699, 128, 32},
      {134723, 64, 16},  {134724, 64, 16},  {134725, 16, 16},  {134727, 16, 16},
      {134731, 128, 32}, {134710, 128, 128}, {134712, 128, 128}, {158484, 128, 128},
      {134711, 128, 128}, {293020, 128, 128}, {293021, 128, 128}, {134700, 32, 32},
      {134702, 32, 32},  {134703, 32, 32},  {134704, 32, 32},  {134705, 32, 32},
      {195338, 32, 32},  {134707, 32, 32},  {134708, 32, 32},  {134709, 32, 32},
      {143005, 32, 32},  {284000, 32, 32},  {164469, 512, 32}, {134713, 128, 32},
      {134715, 128, 32}, {300838, 128, 32}, {205451, 32, 16},  {205452, 32, 32},
      {134716, 32, 16},  {134717, 32, 16},  {8959, 128, 128},  {157942, 64, 64},
      {205455, 512, 128}, {164437, 128, 128}, {104946, 256, 128}, {122685, 64, 64},
      {122679, 16, 16},  {122681, 16, 16},  {122683, 16, 16},  {164426, 256, 64},
      {151338, 64, 32},
      {256681, 256, 512}, {256682, 128, 64},  // the compass's image lists
  };
  std::set<u32> art;
  for (const ListedFile* f : OfKind("art"))
    art.insert(f->baseId);
  for (const Art& a : ART) {
    SCOPED_TRACE(a.id);
    ASSERT_TRUE(art.count(a.id));
    const std::vector<u8>& bytes = m_data.at(a.id);
    ImgFileInfo info;
    ASSERT_TRUE(ImgFileProbe(bytes.data(), u32(bytes.size()), &info));
    EXPECT_EQ(info.format, GR_FORMAT_ARGB_8888);
    EXPECT_EQ(info.dims.x, a.width);
    EXPECT_EQ(info.dims.y, a.height);
  }
  for (const ListedFile* f : OfKind("art")) {
    SCOPED_TRACE(f->source);
    LogCapture log;
    HGrTexture texture = GrTextureCreateFromFile(ContentNameOf(f->baseId).c_str(), 0);
    ASSERT_NE(texture, nullptr);
    auto* data = static_cast<CIGrTexture2dData*>(IGrTextureFromHandle(texture)->m_data);
    EndFrames(10);
    io.RunAll();
    EndFrames(10);
    EXPECT_TRUE(data->m_ready);
    EXPECT_TRUE(data->m_valid);
    EXPECT_TRUE(log.Lines().empty());
    HandleClose(texture);
  }
}

// The form file (archive file 96337) loads whole through the frame system:
// its forms bind, and the reader logs nothing.
TEST_F(ContentLoad, TheFormFileLoadsThroughTheFrameSystem) {
  ASSERT_EQ(OfKind("forms").size(), 1u);
  ASSERT_TRUE(m_data.count(96337));
  FrameInitialize(1024, 768);
  LogCapture log;
  FrameLoadFormFile(ContentNameOf(96337).c_str());
  struct Form {
    const char16_t* name;
    float width, height;
    std::vector<const char16_t*> controls;
  };
  const Form FORMS[] = {
      {u"SCREEN", 800, 600, {u"Root"}},
      {u"UiRoot", 800, 600, {u"Game", u"BtnExit", u"BtnRestore", u"BtnMin", u"RatingKorea"}},
      {u"DlgReconnect", 400, 168, {u"ImgIcon", u"TxtMessage", u"TxtTimer", u"BtnYes", u"BtnNo"}},
  };
  for (const Form& form : FORMS) {
    const u32 window = FrameCreate(0, 0, 0, &FrameBaseProc, nullptr, nullptr);
    std::vector<u32> children;
    for (const char16_t* name : form.controls)
      children.push_back(FrameCreate(window, 0, u32(children.size() + 1), &FrameBaseProc,
                                     nullptr, name));
    FrameSetForm(window, form.name);
    float def[2];
    FrameGetDefSize(def, window);
    EXPECT_EQ(def[0], form.width);
    EXPECT_EQ(def[1], form.height);
    FrameLayoutPass();
    for (u32 child : children) {
      float rect[4];
      FrameGetRect(rect, child);
      EXPECT_GT(rect[2] - rect[0], 0.0f);
      EXPECT_GT(rect[3] - rect[1], 0.0f);
    }
    FrameDestroy(window);
  }
  EXPECT_TRUE(log.Lines().empty());
  FrameShutdown();
}

// Every text the interface core shows has English words: buttons, the
// confirmations, the reconnect, wait and countdown texts, territories, the
// loading screen's lines, the error dialogs by code and kind, suspensions.
TEST_F(ContentLoad, TheInterfaceCoresTextsHaveEnglishWords) {
  const std::set<u32> texts = EnglishTextIds();
  std::vector<u32> ids = {7,     8,     17,    23,    24,    25,    26,    42,    342,
                          1130,  1145,  1345,  1382,  1643,  1644,  2067,  1862,  1863,
                          31476, 31477, 58772, 87737, 68604, 69099, 68605, 47342, 47343,
                          47344, 47358, 1240,  1241,  38864, 1295,  1296,  31412, 31413,
                          41983, 59815, 61773, 81475, 81862, 81864, 81870, 81871, 81872,
                          81873, 81874, 81875, 81877, 82873, 85985, 87738, 88053, 88054,
                          89055, 99707, 99708, 79423};
  for (u32 id = 2575; id <= 2581; ++id)
    ids.push_back(id);
  // The loading screen's progress lines (text 1, its line while the count
  // is unknown, is the empty line).
  for (u32 id : {680u, 681u, 682u, 683u, 684u, 685u, 686u})
    ids.push_back(id);
  // Error texts by code and kind, and the suspensions.
  for (u32 id = 1243; id <= 1334; ++id)
    if (id != 1276 && id != 1285 && id != 1286 && id != 1287 && id != 1292 && id != 1293 &&
        id != 1294 && id != 1301 && id != 1303 && id != 1304 && id != 1332)
      ids.push_back(id);
  for (u32 id : ids)
    EXPECT_TRUE(texts.count(id)) << "text " << id << " has no English words";
}

TEST_F(ContentLoad, MaterialsLoadThroughTheGraphicsCore) {
  for (const ListedFile* f : OfKind("material")) {
    SCOPED_TRACE(f->source);
    LogCapture log;
    HGrTexture texture = GrTextureCreateBlank(GR_FORMAT_DXT1, {4, 4}, 0, 0);
    HGrMaterial material =
        GrMaterialCreateFromFile(ContentNameOf(f->baseId).c_str(), 1, &texture, 0, nullptr, 0);
    ASSERT_NE(material, nullptr);
    io.RunAll();
    EndFrames(1);
    EXPECT_TRUE(IGrMaterialIsValid(IGrMaterialFromHandle(material)));
    EXPECT_TRUE(log.Lines().empty());
    HandleClose(material);
    HandleClose(texture);
  }
}

TEST_F(ContentLoad, ModelsAreBloatedAndLoadWithTheirSequences) {
  for (const ListedFile* f : OfKind("model")) {
    SCOPED_TRACE(f->source);
    LogCapture log;
    ModelGeometryRecord* geometry = nullptr;
    ModelSkeletonRecord* skeleton = nullptr;
    ModelFileLoad(ContentNameOf(f->baseId).c_str(), &geometry, &skeleton);
    io.RunAll();
    ASSERT_NE(geometry, nullptr);
    ASSERT_NE(skeleton, nullptr);
    EXPECT_TRUE(FileIdExists(nullptr, f->baseId, 2)) << "the bloated stream";
    EXPECT_GT(geometry->data.geosets.Count(), 0u);
    EXPECT_GT(skeleton->data.sequences.Count(), 0u);
    for (const std::string& line : log.Lines())
      EXPECT_EQ(line.find("failed"), std::string::npos) << line;
  }
  // The character has its three sequences.
  ModelSkeletonRecord* hero = nullptr;
  for (const ListedFile* f : OfKind("model"))
    if (f->source == "models/hero.mdl")
      ModelFileLoad(ContentNameOf(f->baseId).c_str(), nullptr, &hero);
  ASSERT_NE(hero, nullptr);
  ASSERT_EQ(hero->data.sequences.Count(), 3u);
  // The source's milliseconds in the model's units: the stand lasts 2 s.
  EXPECT_EQ(hero->data.sequences[0].end - hero->data.sequences[0].start,
            s32(2 * MODEL_UNITS_PER_SECOND));
  // The composite skeleton's runs put the feet down (events 2 and 6) at
  // 0.1 s and 0.5 s into their stride.
  ModelSkeletonRecord* skeleton = nullptr;
  ModelFileLoad(ContentNameOf(20500).c_str(), nullptr, &skeleton);
  io.RunAll();
  ASSERT_NE(skeleton, nullptr);
  u32 runs = 0;
  for (const MdlSequence& q : skeleton->data.sequences) {
    if (q.id != 3259108698u && q.id != 3258958991u)
      continue;
    ++runs;
    ASSERT_EQ(q.endEvent - q.firstEvent, 2);
    const MdlSequenceEvent* e = skeleton->data.sequenceEvents.data() + q.firstEvent;
    EXPECT_EQ(e[0].code, 2u);
    EXPECT_FLOAT_EQ(e[0].time, 0.1f);
    EXPECT_EQ(e[1].code, 6u);
    EXPECT_FLOAT_EQ(e[1].time, 0.5f);
    EXPECT_FLOAT_EQ(float(q.end - q.start) / MODEL_UNITS_PER_SECOND, 0.8f);
  }
  EXPECT_EQ(runs, 2u);
}

TEST_F(ContentLoad, SoundsDecodeThroughTheMp3Decoder) {
  std::vector<const ListedFile*> sounds = OfKind("sound");
  for (const ListedFile* f : OfKind("music")) sounds.push_back(f);
  Mp3Startup();
  for (const ListedFile* f : sounds) {
    SCOPED_TRACE(f->source);
    const std::vector<u8>& bytes = m_data.at(f->baseId);
    auto decoder = std::make_unique<Mp3Decoder>();
    Mp3WaveFormat format{};
    ASSERT_EQ(Mp3Open(decoder.get(), bytes.data(), s32(bytes.size()), &format), 1);
    EXPECT_EQ(format.channels, 1u);
    u64 decoded = 0;
    std::vector<u8> buffer(Mp3GetFrameBytes(format.samplesPerSec, format.channels, 2) * 4);
    for (;;) {
      u8* out = buffer.data();
      u32 room = u32(buffer.size());
      if (Mp3Decode(decoder.get(), &out, &room) != MP3_DECODE_OK)
        break;
      decoded += buffer.size() - room;
    }
    EXPECT_GT(decoded, 0u);
  }
  Mp3Shutdown();
}

// The names every Dependencies chunk of a map image lists that the default
// archive does not hold (a disk path is never in it), each once.
std::set<std::string> MissingFiles(const std::vector<u8>& image) {
  std::set<std::string> missing;
  size_t at = 5;  // past the container's signature and type
  while (at + 8 <= image.size()) {
    u32 id = 0, size = 0;
    std::memcpy(&id, &image[at], 4);
    std::memcpy(&size, &image[at + 4], 4);
    const size_t end = std::min(image.size(), at + 8 + size_t(size));
    if ((id >> 24 & 15) == MAP_CHUNK_TYPE_DEPENDENCIES) {
      std::u16string name;
      for (size_t i = at + 8 + 5; i + 1 < end; i += 2) {
        const char16_t c = char16_t(image[i] | image[i + 1] << 8);
        if (c) {
          name += c;
          continue;
        }
        const u32 fileId = ExtractArchiveFileId(name.c_str());
        if (!fileId || !FileIdExists(nullptr, fileId, 0))
          missing.insert(fileId ? std::to_string(fileId) : std::string(name.begin(), name.end()));
        name.clear();
      }
    }
    at = end;
  }
  return missing;
}

std::string Joined(const std::set<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

// The map of the content through the game's own path: its Stripped file
// bloated by MapBloat into stream 1 (the tile textures converted as the
// download converts them), then created by MapCreate over the archive.
class ContentMap : public ContentLoad {
 protected:
  void SetUp() override {
    ContentLoad::SetUp();
    if (HasFatalFailure())
      return;
    ReadMapSource(&m_source);
    if (HasFatalFailure())
      return;
    for (const ListedFile* f : OfKind("tile")) {
      std::vector<u8> converted;
      const std::vector<u8>& plain = m_data.at(f->baseId);
      ASSERT_TRUE(MapBloatTerrainTexture(u32(plain.size()), plain.data(), &converted)) << f->source;
      // The download keeps the received bytes at the front of the converted
      // file (and logs a mismatch otherwise).
      EXPECT_TRUE(converted.size() > plain.size() &&
                  std::equal(plain.begin(), plain.end(), converted.begin()))
          << f->source;
      Store(f->baseId, converted);
    }
    const std::vector<u8>& stripped = m_data.at(m_manifest.map);
    LogCapture log;
    TArray<u8> out;
    ASSERT_TRUE(MapBloat(m_manifest.map, u32(stripped.size()), stripped.data(), &out, nullptr, 0));
    io.RunAll();
    m_bloated.assign(out.Ptr(), out.Ptr() + out.Count());
    ASSERT_TRUE(MapCreate(ContentNameOf(m_manifest.map).c_str(), 0, nullptr, 0));
    io.RunAll();
    m_loadLog = log.Lines();
  }
  void TearDown() override {
    if (MapIsCreated())
      MapDestroy();
    // Destroying the map turns the models' shader quality off; the next
    // test's models start from the model module's own setting again.
    ModelSetShaderQuality(1);
    ContentLoad::TearDown();
  }
  ContentMapSource m_source;
  std::vector<u8> m_bloated;
  std::vector<std::string> m_loadLog;
};

TEST_F(ContentMap, LoadsWithEveryKindTheSourceDescribes) {
  EXPECT_TRUE(m_loadLog.empty()) << m_loadLog[0];
  EXPECT_EQ(Joined(MissingFiles(m_data.at(m_manifest.map))), "")
      << "the map names files the archive does not hold";
  const MapContext* map = MapGetContext();
  ASSERT_NE(map, nullptr);
  float rect[4];
  MapGetRect(rect);
  EXPECT_EQ(std::vector<float>(rect, rect + 4),
            std::vector<float>({0.0f, 0.0f, m_source.Side(), m_source.Side()}));
  ASSERT_NE(map->terrain, nullptr);
  EXPECT_EQ(map->terrain->dims.x, m_source.chunks * 32);

  // The ground follows the recipe (within the height codes' rounding).
  const float side = m_source.Side();
  for (const auto& at : {std::array<float, 2>{side * 0.25f, side * 0.25f},
                         {side * 0.5f, side * 0.5f},
                         {side * 0.7f, side * 0.2f},
                         {side * 0.3f, side * 0.8f}}) {
    const float altitude = -MapGetAltitude({at[0], at[1], 0, 0}, 0.0f);
    EXPECT_NEAR(altitude, m_source.Altitude(at[0], at[1]), 12.0f) << at[0] << ", " << at[1];
  }

  // Every prop stands where the source puts it, on the ground, with its model.
  ASSERT_NE(map->props, nullptr);
  std::vector<PropPlacement> placed;
  PropGetPlacements(map->props, &placed);
  ASSERT_EQ(placed.size(), m_source.props.size());
  for (size_t i = 0; i < placed.size(); ++i) {
    SCOPED_TRACE(i);
    const ContentMapSource::Prop& p = m_source.props[i];
    EXPECT_NEAR(placed[i].position.x, p.x, 0.5f);
    EXPECT_NEAR(placed[i].position.y, p.y, 0.5f);
    EXPECT_NEAR(-placed[i].position.z, m_source.Altitude(p.x, p.y), 1.0f);
    EXPECT_EQ(std::u16string(placed[i].modelName), ContentNameOf(p.model));
    EXPECT_NEAR(placed[i].scale, p.scale, 0.01f);
  }

  // The environment holds the source's sky, fog, light and water.
  ASSERT_NE(map->environment, nullptr);
  const EnvValues& env = EnvGetGlobalValues(map->environment);
  ASSERT_TRUE(m_source.fog && m_source.light && m_source.water && m_source.sky);
  const u32 fog = m_source.fog->colour, sun = m_source.light->sun;
  EXPECT_EQ(std::vector<u8>(env.fog.color, env.fog.color + 3),
            std::vector<u8>({u8(fog), u8(fog >> 8), u8(fog >> 16)}));
  EXPECT_EQ(env.fog.fogStart, m_source.fog->start);
  EXPECT_EQ(env.fog.fogEnd, m_source.fog->end);
  EXPECT_EQ(std::vector<u8>(env.light.mainColor, env.light.mainColor + 3),
            std::vector<u8>({u8(sun), u8(sun >> 8), u8(sun >> 16)}));
  ASSERT_NE(env.sky.textures[0], nullptr);
  EXPECT_EQ(std::u16string(env.sky.textures[0]), ContentNameOf(m_source.sky));
  EXPECT_EQ(EnvGetWaterLevel(map->environment), m_source.water->altitude);
  EXPECT_NE(map->water, nullptr);

  // Ground cover grows in the meadow's rectangle, above the water line.
  ASSERT_NE(map->zones, nullptr);
  ASSERT_FALSE(m_source.covers.empty());
  std::vector<ZnPlacement> cover;
  ZnGetPlacements(map->zones, 0, false, &cover);
  ASSERT_FALSE(cover.empty());
  const float* r = m_source.covers[0].rect;
  for (const ZnPlacement& c : cover) {
    EXPECT_TRUE(c.position[0] >= r[0] && c.position[0] <= r[2] && c.position[1] >= r[1] &&
                c.position[1] <= r[3])
        << c.position[0] << ", " << c.position[1];
    EXPECT_EQ(std::u16string(c.modelName), ContentNameOf(m_source.covers[0].model));
  }

  // The path map is in step with the terrain and goes round the wall while
  // the gate in its middle (the prop the game names, id 1) has its walkable
  // layer closed, as the game service's door closes it; open, the path goes
  // through the gate on the layer's plane.
  ASSERT_NE(map->path, nullptr);
  EXPECT_TRUE(MapIsPathInSync());
  ASSERT_FALSE(m_source.walls.empty());
  const auto& wall = m_source.walls[0];
  const float mid = (wall[0][0] + wall[1][0]) / 2, y = wall[0][1];
  const ContentMapSource::Prop* gate = nullptr;
  for (const ContentMapSource::Prop& p : m_source.props)
    if (p.id == 1)
      gate = &p;
  ASSERT_NE(gate, nullptr) << "the map has no prop of id 1";
  EXPECT_NEAR(gate->x, mid, 1.0f);
  EXPECT_NEAR(gate->y, y, 1.0f);
  MapPathPoint points[64];
  u32 count = 0;
  MapSetPropPathing(gate->id, 0, false);
  MapFindPathPoints({mid, y - 1000.0f, 0, 0}, {mid, y + 1000.0f, 0, 0}, 0.0f, 64, &count, points);
  ASSERT_GE(count, 2u);
  EXPECT_NEAR(points[count - 1].x, mid, 1.0f);
  EXPECT_NEAR(points[count - 1].y, y + 1000.0f, 1.0f);
  bool round = false;
  for (u32 i = 0; i < count; ++i)
    round = round || points[i].x < wall[0][0] || points[i].x > wall[1][0];
  EXPECT_TRUE(round) << "the path passes an end of the wall";
  MapSetPropPathing(gate->id, 0, true);
  MapFindPathPoints({mid, y - 1000.0f, 0, 0}, {mid, y + 1000.0f, 0, 0}, 0.0f, 64, &count, points);
  ASSERT_GE(count, 2u);
  EXPECT_NEAR(points[count - 1].y, y + 1000.0f, 1.0f);
  bool onGate = false;
  for (u32 i = 0; i < count; ++i) {
    EXPECT_NEAR(points[i].x, mid, 400.0f) << "through the gate, not round the wall";
    onGate = onGate || points[i].plane != 0;
  }
  EXPECT_TRUE(onGate) << "the path crosses the gate's walkable layer";
}

// The check above names what a map asks for and the archive lacks: a map
// whose tile and prop model are not stored.
TEST_F(ContentLoad, MissingFilesOfAMapAreNamed) {
  ContentMapSource source;
  source.chunks = 1;
  source.tiles = {{12299, 1e6f}};
  for (const ListedFile& f : m_manifest.files)
    if (f.kind == "tile") {
      source.tiles[0].id = f.baseId;
      break;
    }
  source.tiles.push_back({777001, 2e6f});
  source.props = {{777002, 100, 100, 0, 1}};
  EXPECT_EQ(Joined(MissingFiles(ContentWriteMap(source, 777000))), "777001, 777002");
}


// The demo characters' composites: the client's composite data loads from
// the archive, every demo combination finds its assets, and the demo
// character (profession 1, sex 0) dressed in its dyed chest armour builds
// completely; its painted armour texture is a golden picture.
std::map<u32, CompositeItemData> s_demoItems;
bool DemoItems(u32 itemId, CompositeItemData* out) {
  auto it = s_demoItems.find(itemId);
  if (it == s_demoItems.end())
    return false;
  *out = it->second;
  return true;
}

TEST_F(ContentLoad, DemoCharactersAreComposited) {
  for (const ListedFile* file : OfKind("table")) {
    const std::vector<u8>& bytes = m_data.at(file->baseId);
    ConstTableLoad(file->baseId - CONST_TABLE_FILE_BASE, bytes.data(), u32(bytes.size()));
  }
  ASSERT_TRUE(CompositeDataLoad());
  CompositeSetItemDataSource(&DemoItems);
  s_demoItems[1] = {9, 4, 1, 0x2345, 0, ITEM_FLAG_COMPOSITE | ITEM_FLAG_CUSTOM_COLOR};
  QvLogCapture log;
  std::vector<HComposite> handles;
  for (u32 profession : {1u, 2u})
    for (u32 sex : {0u, 1u}) {
      const u32 look = CharCliAppearancePack(CHAR_LOOK_PROFESSION, s32(profession)) |
                       CharCliAppearancePack(CHAR_LOOK_SEX, s32(sex));
      HModel model = nullptr;
      float scale = 0;
      handles.push_back(CompositeCreatePlayer(0, 0, look, {0, 0, 0}, &model, &scale));
      ASSERT_NE(model, nullptr);
      HandleClose(model);
    }
  CompositeSetSlotItem(handles[0], 3, 1, 0);
  for (int frame = 0; frame < 4 && CompositeGetPendingCount(); ++frame) {
    io.RunAll();
    CompositeUpdatePending();
  }
  EXPECT_EQ(CompositeGetPendingCount(), 0u);
  for (const std::string& line : log.Take())
    ADD_FAILURE() << line;
  CICompositePlayer* demo = static_cast<CICompositePlayer*>(ICompositeFromHandle(handles[0]));
  EXPECT_EQ(demo->m_componentItem[3].m_id, 9u) << "the chest armour";
  // The assembled character's size and the centre of the sphere that
  // bounds it, which windows frame it by (the skeleton's own solids are
  // only a stub).
  std::vector<u32> keys;
  ModelEnumKeyNames(demo->m_model, &keys);
  EXPECT_EQ(std::count(keys.begin(), keys.end(), MODEL_KEY_BOUNDING_CENTRE), 1);
  float extent[3];
  ModelGetExtent(demo->m_model, 0, extent);
  EXPECT_EQ(extent[0], 15.0f) << "the radius";
  EXPECT_EQ(extent[1], 74.0f) << "the height";
  ModelGetExtent(demo->m_model, 2, extent);
  EXPECT_EQ(extent[0], 40.0f) << "the bounding sphere's radius";
  HGrTexture armour = nullptr;
  ModelGetTexture(demo->m_model, MODEL_TEX_BLITID_ARMOR, &armour, nullptr);
  ASSERT_NE(armour, nullptr);
  const u32 id = IGrTextureGetId(IGrTextureFromHandle(armour));
  Coord2u dims{};
  u32 levels = 0, flags = 0;
  DdiTextureGetLevelInfo(id, &dims, &levels, &flags);
  std::vector<u32> pixels(size_t(dims.x) * dims.y);
  DdiTextureBlt(id, pixels.data(), GR_FORMAT_ARGB_8888, dims.x * 4, 0);
  HandleClose(armour);
  const std::string path = std::string(QV_TESTDATA_DIR) + "/demo_composite_armour.png";
  const char* write = std::getenv("QV_GPU_WRITE_GOLDEN");
  u32 gw = 0, gh = 0;
  std::vector<u32> golden;
  if (write && std::string(write) == "1") {
    ASSERT_TRUE(GpuPngWrite(path, dims.x, dims.y, pixels.data()));
  } else {
    ASSERT_TRUE(GpuPngRead(path, &gw, &gh, &golden)) << "missing golden " << path;
    ASSERT_EQ(gw, dims.x);
    ASSERT_EQ(gh, dims.y);
    int differing = 0;
    for (size_t i = 0; i < pixels.size(); ++i)
      for (u32 shift : {0u, 8u, 16u, 24u})
        if (std::abs(int((pixels[i] >> shift) & 0xFF) - int((golden[i] >> shift) & 0xFF)) > 2) {
          ++differing;
          break;
        }
    EXPECT_EQ(differing, 0);
  }
  for (HComposite c : handles)
    HandleClose(c);
  CompositeShutdown();
  CompositeSetItemDataSource(nullptr);
  CompositeDataClear();
  ConstTablesReset();
}

// Every item the game service hands out shows a picture of its own: the
// starter kits of every profession with the windows' demo items, the wares
// of merchants and crafters, the chest's drop, a salvaged rune, and the PvP
// items and unlocks of the constant tables. Each names a model (or a
// composite item whose geometry is one) whose stored file carries its
// picture, which the interface's loader unpacks, so none falls back to the
// missing picture.
TEST_F(ContentLoad, EveryDemoItemHasAPictureOfItsOwn) {
  for (const ListedFile* file : OfKind("table")) {
    const std::vector<u8>& bytes = m_data.at(file->baseId);
    ConstTableLoad(file->baseId - CONST_TABLE_FILE_BASE, bytes.data(), u32(bytes.size()));
  }
  ASSERT_TRUE(CompositeDataLoad());
  struct Shown {
    u32 file, flags;
    std::string what;
  };
  std::vector<Shown> items;
  const CSrvItems::Send collect = [&](u32 bytes, const void* msg) {
    u32 id = 0;
    std::memcpy(&id, msg, 4);
    if ((id == ITEMMSG_FULL || id == ITEMMSG_FULL_NEW) && bytes >= sizeof(ItemMsgFull)) {
      ItemMsgFull m;
      std::memcpy(&m, msg, sizeof m);
      items.push_back({m.fileId, m.flags, "item " + std::to_string(m.item)});
    }
  };
  for (u32 profession = 1; profession <= 10; ++profession) {
    CSrvItems kit;
    kit.Start(1, profession, 100, nullptr, true);
    kit.SendEntry(collect);
  }
  for (const SrvItem& it : {SrvVendorItem(1, 30106, 50), SrvCraftItem(2, 30101, 0),
                            SrvChestDrop(3), SrvRune(4)})
    items.push_back({it.fileId, it.flags, "ware " + std::to_string(it.id)});
  for (u32 i = 1; i < ITEM_PVP_ITEM_COUNT; ++i)
    if (const u32* row = ConstItemPvpGetItem(i); row && row[6])
      items.push_back({row[6], row[5], "PvP item " + std::to_string(i)});
  for (u32 i = 1; i < ITEM_PVP_UNLOCKS; ++i)
    if (const u32* row = ConstItemPvpGetUnlock(i); row && row[0])
      items.push_back({row[0], row[3], "unlock " + std::to_string(i)});
  ASSERT_GT(items.size(), 20u);
  QvLogCapture log;
  for (const Shown& item : items) {
    SCOPED_TRACE(item.what + " of file " + std::to_string(item.file));
    const u32 model =
        item.flags & ITEM_FLAG_COMPOSITE ? CompositeGetGeometry(item.file) : item.file;
    ASSERT_NE(model, 0u);
    HGrTexture picture = CompositeLoadUiTexture(item.file, item.flags);
    ASSERT_NE(picture, nullptr);
    HandleClose(picture);
    EXPECT_TRUE(FileIdExists(nullptr, model, 1)) << "the picture, unpacked";
    for (const std::string& line : log.Take())
      ADD_FAILURE() << line;
  }
  CompositeShutdown();
  CompositeDataClear();
  ConstTablesReset();
}

}  // namespace
