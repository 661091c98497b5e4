#include "tools/content/content.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <system_error>
#include <thread>

#include "base/os/exe/memory.h"
#include "base/rtl/exe/archsync.h"
#include "engine/gr/img/imgfile.h"
#include "engine/gr/img/imgmem.h"
#include "engine/text/strfile.h"
#include "game/const/const.h"
#include "game/const/constqct.h"
#include "tools/content/contentsrc.h"

namespace {

namespace fs = std::filesystem;

// A content folder of its own for each test, removed afterwards.
class ContentFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/qvcontent-testXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    m_root = dir;
  }
  void TearDown() override { fs::remove_all(m_root); }
  void Put(const std::string& name, const std::string& text) {
    fs::create_directories(fs::path(m_root + "/" + name).parent_path());
    std::ofstream(m_root + "/" + name, std::ios::binary) << text;
  }
  ContentOptions Options() const {
    ContentOptions o;
    o.root = m_root;
    o.fontPath = QV_FONT_FACE;
    o.hangulFontPath = QV_HANGUL_FONT_FACE;
    o.lame = QV_LAME;
    return o;
  }
  // Sound sources s0.syn, s1.syn, ... of `seconds` each at rising pitches;
  // gives their listing lines (base ids from 600).
  std::string PutSounds(int count, const std::string& seconds) {
    std::string listing;
    for (int i = 0; i < count; ++i) {
      const std::string name = 's' + std::to_string(i) + ".syn";
      listing += "sound ";
      listing += std::to_string(600 + i);
      listing += ' ';
      listing += name;
      listing += '\n';
      std::string source = "rate 8000\ntone sine ";
      source += std::to_string(200 + 50 * i);
      source += " 0 ";
      source += seconds;
      source += " 0.5\n";
      Put(name, source);
    }
    return listing;
  }
  std::string m_root;
};

// Two builds hold the same files, with the same ids and bytes.
void ExpectSameFiles(const ContentSet& a, const ContentSet& b) {
  ASSERT_EQ(a.files.size(), b.files.size());
  for (size_t i = 0; i < a.files.size(); ++i) {
    EXPECT_EQ(a.files[i].fileId, b.files[i].fileId);
    EXPECT_TRUE(a.files[i].data == b.files[i].data) << a.files[i].source;
  }
}

std::vector<u8> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<u8>(std::istreambuf_iterator<char>(in), {});
}

// ---- Sources that cannot be read name their file and line ------------------------

TEST_F(ContentFolder, BrokenSourcesAreReportedWithFileAndLine) {
  const std::string HEAD = "program 7\nstrings-per-file 16\n";  // lines 1 and 2
  const std::string TEX = "texture 300 t.tex\n";                 // line 3 when first
  // A tile, a model and a texture for the map rows to name; the map is line 6.
  const std::string MAP = HEAD + "tile 300 ground.tex\nmodel 400 prop.mdl\ntexture 301 ground.tex\n"
                                 "map 32769 v.map\n";
  // Eleven voices of 110 s each, after the rate line: the last one passes
  // 1200 s of voice time though the sound ends by 110 s.
  std::string LONG_VOICES = "rate 8000\n";
  for (int i = 0; i < 11; ++i) LONG_VOICES += "tone sine 200 0 110 0.01\n";
  // A wall of 256 points, past the 255 a wall can count.
  std::string LONG_WALL = "size 1\ntile 300 10\nwall";
  // (Appended piece by piece: g++ 12 warns of an overlapping copy, falsely,
  // in the inlined operator+ of a literal and a string.)
  for (int i = 0; i < 256; ++i) {
    LONG_WALL += ' ';
    LONG_WALL += std::to_string(i);
    LONG_WALL += " 5";
  }
  LONG_WALL += "\n";
  // 259 walls of 254 points: the last passes 65535 points together.
  std::string MANY_WALLS = "size 1\ntile 300 10\n";
  for (int w = 0; w < 259; ++w) {
    MANY_WALLS += "wall";
    for (int i = 0; i < 254; ++i) {
      MANY_WALLS += ' ';
      MANY_WALLS += std::to_string(i);
      MANY_WALLS += ' ';
      MANY_WALLS += std::to_string(w);
    }
    MANY_WALLS += "\n";
  }
  // 257 covers, one past the placement seeds a map's zones can tell apart.
  std::string MANY_COVERS = "size 1\ntile 300 10\n";
  for (int i = 0; i < 257; ++i) MANY_COVERS += "cover 400 30 0 0 500 500\n";
  struct Case {
    const char* what;
    std::string listing;
    const char* source;  // written as the file the listing names, when set
    const char* sourceName;
    const char* expected;
  };
  const Case CASES[] = {
      {"unknown kind", HEAD + "picture 300 a.png\n", nullptr, "", "content/content.txt:3: unknown kind"},
      {"form with a control of the same key", HEAD + "forms 300 ui.forms\n",
       "form Dlg 100 50\nOk 0 0 10 10\nOK 1 1 10 10\n", "ui.forms",
       "content/ui.forms:3: control OK of form Dlg has the key of Ok"},
      {"art with a polygon of two corners", HEAD + "art 300 a.tex\n",
       "size 8 8\npoly ff0000 0 0 8 8\n", "a.tex",
       "content/a.tex:2: poly needs a colour and 3 to 32 corners"},
      {"art with a line of no width", HEAD + "art 300 a.tex\n", "size 8 8\nline 0 0 8 8 0 ff0000\n",
       "a.tex", "content/a.tex:2: line needs x0, y0, x1, y1, a width above 0"},
      {"two maps", MAP + "map 32770 v.map\n", "size 1\ntile 300 10\n", "v.map",
       "content/content.txt:7: the set has one map, on line 6"},
      {"map without size first", MAP, "tile 300 10\n", "v.map",
       "content/v.map:1: the map starts with its size"},
      {"map too large", MAP, "size 17\n", "v.map",
       "content/v.map:1: size needs the chunks per side, 1 to 16"},
      {"map without tiles", MAP, "size 1\nground 100\n", "v.map",
       "content/v.map: the map has no tile"},
      {"map tile not listed", MAP, "size 1\ntile 999 10\n", "v.map",
       "content/v.map:2: base id 999 is not in the listing"},
      {"map tile that is a model", MAP, "size 1\ntile 400 10\n", "v.map",
       "content/v.map:2: base id 400 is a model, not a tile"},
      {"map tile bounds falling", MAP, "size 1\ntile 300 10\n# rock\ntile 300 5\n", "v.map",
       "content/v.map:4: tile bounds rise from one tile to the next"},
      {"map prop outside", MAP, "size 1\ntile 300 10\nprop 400 5000 10 0 1\n", "v.map",
       "content/v.map:3: the prop lies outside the map (0..3072)"},
      {"map prop scale", MAP, "size 1\ntile 300 10\nprop 400 10 10 0 3\n", "v.map",
       "content/v.map:3: prop needs x, y, a turn in degrees and a scale"},
      {"map fog ending before it starts", MAP, "size 1\ntile 300 10\nfog 808080 100 50\n", "v.map",
       "content/v.map:3: fog needs a colour, a start and an end beyond it"},
      {"map sky twice", MAP, "size 1\ntile 300 10\nsky 301\nsky 301\n", "v.map",
       "content/v.map:4: sky given twice"},
      {"map water picture that is a model", MAP, "size 1\ntile 300 10\nwater 10 ff000000 400\n",
       "v.map", "content/v.map:3: base id 400 is a model, not a texture"},
      {"map wall of one point and a half", MAP, "size 1\ntile 300 10\nwall 1 2 3\n", "v.map",
       "content/v.map:3: wall needs two or more points x y"},
      {"map cover rectangle inverted", MAP, "size 1\ntile 300 10\ncover 400 30 10 10 5 5\n",
       "v.map", "content/v.map:3: cover needs a spacing of at least 1 and a rectangle"},
      {"map cover beyond the map", MAP, "size 1\ntile 300 10\ncover 400 30 10 10 5000 50\n",
       "v.map", "content/v.map:3: the cover lies outside the map (0..3072)"},
      {"map of too many covers", MAP, MANY_COVERS.c_str(), "v.map",
       "content/v.map:259: a map has at most 256 covers, each with a placement seed of its own"},
      {"map agent wider than the path build takes", MAP, "size 1\ntile 300 10\npath 2 2000 64\n",
       "v.map", "content/v.map:3: the agent radius is at most 1536"},
      {"map path cells", MAP, "size 1\ntile 300 10\npath 9 24 64\n", "v.map",
       "content/v.map:3: path needs path cells per terrain cell (1..8)"},
      {"map ground too high", MAP, "size 1\nground 40000\ntile 300 10\n", "v.map",
       "content/v.map:2: the ground at 0 0 lies beyond the altitudes -32000..32000"},
      {"map hollows adding up too deep", MAP,
       "size 1\ntile 300 10\nhill 1536 1536 500 -20000\nhill 1536 1536 500 -20000\n", "v.map",
       "content/v.map:3: the ground at 1536 1392 lies beyond the altitudes"},
      {"map ground too steep", MAP,
       "size 1\nground -10000\ntile 300 10\nhill 1728 1776 100 40000\nwave 50 300 300\n",
       "v.map",
       "content/v.map:4: the ground at 1680 1776 rises more than about 32766 within 96 units"},
      {"map wave too steep", MAP,
       "size 1\nground 1000\ntile 300 10\nhill 100 100 50 10\nwave 30000 10 1000000\n", "v.map",
       "content/v.map:5: the ground at "},
      {"map wall of too many points", MAP, LONG_WALL.c_str(), "v.map",
       "content/v.map:3: a wall has at most 255 points"},
      {"map walls of too many points together", MAP, MANY_WALLS.c_str(), "v.map",
       "content/v.map:261: the walls have at most 65535 points together"},
      {"map unknown keyword", MAP, "size 1\ntile 300 10\nriver 1 2\n", "v.map",
       "content/v.map:3: unknown keyword \"river\""},
      {"source over 1 MiB", HEAD + TEX, nullptr, "", "content/t.tex: larger than 1 MiB"},
      {"no program", "strings-per-file 16\n", nullptr, "", "content/content.txt: no program line"},
      {"base id used twice", HEAD + TEX + "texture 300 t.tex\n", "size 4 4\n", "t.tex",
       "content/content.txt:4: base id 300 is already used on line 3"},
      {"reserved base id", HEAD + "texture 4097 t.tex\n", "size 4 4\n", "t.tex",
       "content/content.txt:3: base id 4097 is reserved"},
      {"source outside the folder", HEAD + "texture 300 ../t.tex\n", nullptr, "",
       "content/content.txt:3: a source must be a path inside the content folder"},
      {"missing source", HEAD + TEX, nullptr, "", "content/content.txt:3: cannot read content/t.tex"},
      {"unknown option", HEAD + "texture 300 t.tex colour=red\n", "size 4 4\n", "t.tex",
       "content/content.txt:3: unknown option colour for texture"},
      {"need not listed", HEAD + "texture 300 t.tex needs=301\n", "size 4 4\n", "t.tex",
       "content/content.txt:3: needs base id 301, which the listing does not have"},
      {"strings without language", HEAD + "strings 200 en.txt\n", "1 = a\n", "en.txt",
       "content/content.txt:3: strings need lang="},
      {"string id past the last file", HEAD + "strings 200 en.txt lang=0\n",
       "1 = a\n\n1584 = b\n", "en.txt", "content/en.txt:3: "},
      {"string file over another file's base id",
       HEAD + "strings 200 en.txt lang=0\ntexture 202 ground.tex\n", "1 = a\n32 = b\n", "en.txt",
       "content/content.txt:3: string file 2 would take base id 202, used on line 4"},
      {"table of no name", HEAD + "table 12582913 const/skills.tsv\n", "row\n", "const/skills.tsv",
       "content/content.txt:3: no constant table \"skills\""},
      {"table source not tsv", HEAD + "table 12582913 const/skill.txt\n", "row\n",
       "const/skill.txt", "content/content.txt:3: a table source is <table>.tsv"},
      {"table at another base id", HEAD + "table 12582914 const/skill.tsv\n", "row\n",
       "const/skill.tsv", "content/content.txt:3: table skill is base id 12582913"},
      {"table row past the table", HEAD + "table 12582917 const/chapter.tsv\n",
       "# chapters\nrow\tname\n6\t1\n", "const/chapter.tsv",
       "content/const/chapter.tsv:3: row 6 is past the table's 6 rows"},
      {"cut-scene keys out of order", HEAD + "cine 300 cine/s.txt\n",
       "duration 10\nkey 5 0 0 0 1 0 0 1\nkey 5 0 0 0 1 0 0 1\n", "cine/s.txt",
       "content/cine/s.txt:3: key times must ascend"},
      {"string line without id", HEAD + "strings 200 en.txt lang=0\n", "1 = a\nhello\n", "en.txt",
       "content/en.txt:2: "},
      {"font range backwards", HEAD + "font 200 default first=100 term=50 height=16\n", nullptr,
       "", "content/content.txt:3: font needs first="},
      {"texture without size", HEAD + TEX, "# grass\nfill 00ff00\n", "t.tex",
       "content/t.tex:2: the recipe must start with size"},
      {"texture size not a power of two", HEAD + TEX, "size 12 16\n", "t.tex",
       "content/t.tex:1: size needs a width and a height, powers of two from 4 to 512"},
      {"texture bad colour", HEAD + TEX, "size 4 4\n\nfill green\n", "t.tex",
       "content/t.tex:3: fill needs one colour"},
      {"texture unknown statement", HEAD + TEX, "size 4 4\nblur 3\n", "t.tex",
       "content/t.tex:2: unknown statement \"blur\""},
      {"model solid before material", HEAD + "model 400 m.mdl\n", "box 0 0 0 0 1 1 1\n", "m.mdl",
       "content/m.mdl:1: a solid needs a material before it"},
      {"model bone past the count", HEAD + "model 400 m.mdl\n",
       "bones 2\nmaterial 9\nbox 2 0 0 0 1 1 1\n", "m.mdl",
       "content/m.mdl:3: box needs a bone and two corners"},
      {"model corners swapped", HEAD + "model 400 m.mdl\n", "material 9\nbox 0 1 0 0 0 1 1\n",
       "m.mdl", "content/m.mdl:2: box corners must be the lower and the upper one"},
      {"model track of one key", HEAD + "model 400 m.mdl\n",
       "material 9\nbox 0 0 0 0 1 1 1\nsequence 1 0 100\nposition 0 50 0 0 1\n", "m.mdl",
       "content/m.mdl:4: a bone's track needs at least two keys"},
      {"model keys at one time", HEAD + "model 400 m.mdl\n",
       "material 9\nbox 0 0 0 0 1 1 1\nsequence 1 0 100\nrotation 0 0 0 0 0\n"
       "rotation 0 50 0 0 9\nrotation 0 50 0 0 0\n",
       "m.mdl", "content/m.mdl:6: two keys of one track at the same time"},
      {"model sequences overlapping", HEAD + "model 400 m.mdl\n",
       "material 9\nbox 0 0 0 0 1 1 1\nsequence 1 0 100\nsequence 2 50 200\n", "m.mdl",
       "content/m.mdl:4: sequences must follow each other in time"},
      {"model event before any sequence", HEAD + "model 400 m.mdl\n",
       "material 9\nbox 0 0 0 0 1 1 1\nevent 2 0\nsequence 1 0 100\n", "m.mdl",
       "content/m.mdl:3: an event belongs to the sequence before it"},
      {"model event past its sequence", HEAD + "model 400 m.mdl\n",
       "material 9\nbox 0 0 0 0 1 1 1\nsequence 1 0 100\nevent 2 101\n", "m.mdl",
       "content/m.mdl:4: an event after its sequence's end"},
      {"model events out of order", HEAD + "model 400 m.mdl\n",
       "material 9\nbox 0 0 0 0 1 1 1\nsequence 1 0 100\nevent 2 60\nevent 6 10\n", "m.mdl",
       "content/m.mdl:5: a sequence's events must follow each other in time"},
      {"model event code 256", HEAD + "model 400 m.mdl\n",
       "material 9\nbox 0 0 0 0 1 1 1\nsequence 1 0 100\nevent 256 10\n", "m.mdl",
       "content/m.mdl:4: event needs a code 0..255 and a time in milliseconds"},
      {"model sequence beyond the file's time", HEAD + "model 400 m.mdl\n",
       "material 9\nbox 0 0 0 0 1 1 1\nsequence 1 0 21474837\n", "m.mdl",
       "content/m.mdl:3: sequence needs an id, a start and an end in milliseconds"},
      {"model without sequence", HEAD + "model 400 m.mdl\n", "material 9\nbox 0 0 0 0 1 1 1\n",
       "m.mdl", "content/m.mdl: the model has no sequence"},
      {"model key point with half an offset", HEAD + "model 400 m.mdl\n",
       "keypoint 5 0 37\nmaterial 9\nbox 0 0 0 0 1 1 1\nsequence 1 0 100\n", "m.mdl",
       "content/m.mdl:1: keypoint needs a key and may have an offset (x y z)"},
      {"model extent slot past 2", HEAD + "model 400 m.mdl\n",
       "extent 3 1 2 3\nmaterial 9\nbox 0 0 0 0 1 1 1\nsequence 1 0 100\n", "m.mdl",
       "content/m.mdl:1: extent needs a slot from 0 to 2 and three values"},
      {"model extent slot twice", HEAD + "model 400 m.mdl\n",
       "extent 2 40 0 0\nextent 2 41 0 0\nmaterial 9\nbox 0 0 0 0 1 1 1\nsequence 1 0 100\n",
       "m.mdl", "content/m.mdl:2: extent slot 2 stated twice"},
      {"material bad statement", HEAD + "material 500 m.pmat\n", "textures 1\nshine 3\n", "m.pmat",
       "content/m.pmat:2: unknown statement shine"},
      {"material program that does not assemble", HEAD + "material 500 m.pmat\n",
       "textures 1\npixel p.psh\n", "m.pmat",
       "content/m.pmat:2: p.psh, line 3: unknown instruction: foo"},
      {"material program over 1 MiB", HEAD + "material 500 m.pmat\n",
       "textures 1\npixel p.psh\nsampler 0 texture 0\n", "m.pmat",
       "content/m.pmat:2: cannot read p.psh"},
      {"sound amplitude too loud", HEAD + "sound 600 s.syn\n", "rate 22050\ntone sine 440 0 1 2\n",
       "s.syn", "content/s.syn:2: bad time, length"},
      {"sound frequency past half the rate", HEAD + "sound 600 s.syn\n",
       "rate 8000\ntone sine 4400 0 1 0.5\n", "s.syn",
       "content/s.syn:2: frequencies must be above 0 and at most half the rate"},
      {"music bad note", HEAD + "music 601 m.syn\n", "tempo 90\nnote sine H4 0 1 0.5\n", "m.syn",
       "content/m.syn:2: note needs a wave, a note"},
      {"sound without voice", HEAD + "sound 600 s.syn\n", "rate 22050\n", "s.syn",
       "content/s.syn: the sound has no voice"},
      {"sound rate lowered after a voice", HEAD + "sound 600 s.syn\n",
       "rate 44100\ntone sine 10000 0 1 0.5\nrate 8000\n", "s.syn",
       "content/s.syn:3: rate must come before the first voice"},
      {"sound voices past the voice time", HEAD + "sound 600 s.syn\n", LONG_VOICES.c_str(),
       "s.syn", "content/s.syn:12: the voices last more than 1200 s together"},
      {"model picture whose recipe is missing", HEAD + "model 400 m.mdl\n",
       "picture none.tex\nmaterial 9\nbox 0 0 0 0 1 1 1\nsequence 1 0 100\n", "m.mdl",
       "content/m.mdl:1: cannot read the recipe none.tex"},
      {"model picture outside the folder", HEAD + "model 400 m.mdl\n",
       "picture ../p.tex\nmaterial 9\nbox 0 0 0 0 1 1 1\nsequence 1 0 100\n", "m.mdl",
       "content/m.mdl:1: cannot read the recipe ../p.tex"},
      {"model picture of another size", HEAD + "model 400 m.mdl\n",
       "picture small.tex\nmaterial 9\nbox 0 0 0 0 1 1 1\nsequence 1 0 100\n", "m.mdl",
       "content/m.mdl:1: picture small.tex is not 64 x 64"},
      {"model picture recipe broken", HEAD + "model 400 m.mdl\n",
       "picture broken.tex\nmaterial 9\nbox 0 0 0 0 1 1 1\nsequence 1 0 100\n", "m.mdl",
       "content/broken.tex:2: fill needs one colour"},
      {"model picture twice", HEAD + "model 400 m.mdl\n",
       "picture p.tex\npicture p.tex\nmaterial 9\nbox 0 0 0 0 1 1 1\nsequence 1 0 100\n",
       "m.mdl", "content/m.mdl:2: picture given twice"},
      {"model mask without a picture", HEAD + "model 400 m.mdl\n",
       "mask p.tex\nmaterial 9\nbox 0 0 0 0 1 1 1\nsequence 1 0 100\n", "m.mdl",
       "content/m.mdl:1: a mask needs the picture before it"},
      {"model walkable layer backwards", HEAD + "model 400 m.mdl\n",
       "material 9\nbox 0 0 0 0 1 1 1\nwalk 10 0 0 10 4\nsequence 1 0 100\n", "m.mdl",
       "content/m.mdl:3: walk needs a rectangle x0 y0 x1 y1 (lower corner first) and a height"},
      {"map prop of an unknown option", MAP, "size 1\ntile 300 10\nprop 400 10 10 0 1 name=gate\n",
       "v.map", "content/v.map:3: a prop's option is id=<1..65535>"},
      {"map prop id given twice", MAP,
       "size 1\ntile 300 10\nprop 400 10 10 0 1 id=4\nprop 400 20 10 0 1 id=4\n", "v.map",
       "content/v.map:4: prop id 4 is given twice"},
      {"scene in a manifest", HEAD + "scene 40961 a.scene\n", "scene 0\n", "a.scene",
       "content/content.txt:3: a servers' file belongs to no manifest: add sets=none"},
      {"texture in no manifest", HEAD + "texture 300 t.tex sets=none\n", "size 4 4\n", "t.tex",
       "content/content.txt:3: only the servers' files belong to no manifest"},
      {"servers' data file at another id", HEAD + "serverdata 11 d.ini sets=none\n",
       "[ChatFilter]\n", "d.ini", "content/content.txt:3: the servers' data file is base id 10"},
      {"servers' data file empty", HEAD + "serverdata 10 d.ini sets=none\n", "", "d.ini",
       "content/d.ini: the data file must hold 1 to 16383 characters"},
      {"whole text empty", HEAD + "text 45057 e.txt\n", "", "e.txt",
       "content/e.txt: the text is empty"},
      {"scene of another mission", HEAD + "scene 40961 a.scene sets=none\n",
       "scene 1\nbounds 0 0 9 9\nspawn 1 1 0\n", "a.scene",
       "content/content.txt:3: the scene of mission 1 is base id 40962"},
      {"scene line unknown", HEAD + "scene 40961 a.scene sets=none\n",
       "scene 0\nbounds 0 0 9 9\nspawn 1 1 0\nnpc 1 dragon 1 1\n", "a.scene",
       "content/a.scene:4: unknown NPC role \"dragon\""},
  };
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.what);
    fs::remove_all(m_root);
    fs::create_directories(m_root);
    Put("content.txt", c.listing);
    if (c.source)
      Put(c.sourceName, c.source);
    // Sources a row cannot hold: ones too large to keep in a table, and the
    // programs the material sources name.
    const std::map<std::string, std::pair<std::string, std::string>> EXTRA = {
        {"source over 1 MiB", {"t.tex", "size 4 4\n" + std::string(size_t(1) << 20, '#')}},
        {"material program that does not assemble", {"p.psh", "ps_1_1\ntex t0\nfoo r0, t0\n"}},
        {"material program over 1 MiB",
         {"p.psh", "; " + std::string(size_t(1) << 20, 'x') + "\nps_1_1\ntex t0\nmov r0, t0\n"}},
    };
    if (auto it = EXTRA.find(c.what); it != EXTRA.end())
      Put(it->second.first, it->second.second);
    Put("ground.tex", "size 4 4\nfill 808080\n");
    Put("prop.mdl", "material 301\nbox 0 0 0 0 1 1 1\nsequence 1 0 100\n");
    // The pictures the model rows name.
    Put("p.tex", "size 64 64\nfill 808080\n");
    Put("small.tex", "size 32 32\nfill 808080\n");
    Put("broken.tex", "size 64 64\nfill\n");
    ContentSet set;
    std::string error;
    EXPECT_FALSE(ContentBuildSet(Options(), &set, &error));
    EXPECT_EQ(error.rfind(c.expected, 0), 0u) << error;
  }
}

// ---- Model pictures --------------------------------------------------------------

// The chunks of a model file: its container type and each chunk's bytes.
bool ReadContainer(const std::vector<u8>& file, u8* type, std::map<u32, std::vector<u8>>* chunks) {
  if (file.size() < 5 || std::string(file.begin(), file.begin() + 4) != "ffvk")
    return false;
  *type = file[4];
  for (size_t at = 5; at + 8 <= file.size();) {
    u32 id = 0, size = 0;
    std::memcpy(&id, &file[at], 4);
    std::memcpy(&size, &file[at + 4], 4);
    if (at + 8 + size > file.size())
      return false;
    (*chunks)[id].assign(file.begin() + long(at + 8), file.begin() + long(at + 8 + size));
    at += 8 + size;
  }
  return true;
}

// A model shown in the interface carries its picture and dye mask, the
// recipes beside its source written as textures: a container with pictures
// (type 5, chunks 4003 and 4010); one without stays a plain model (type 2).
TEST(ContentModel, PicturesRideInTheModelFile) {
  const std::map<std::string, std::string> recipes = {
      {"pictures/p.tex", "size 64 64\nfill 00000000\nrect 8 8 40 48 ff806040\n"},
      {"pictures/m.tex", "size 64 64\nfill 00000000\nrect 8 8 20 48 ffffffff\n"}};
  const auto read = [&](const std::string& path, std::string* text) {
    auto it = recipes.find(path);
    if (it == recipes.end())
      return false;
    *text = it->second;
    return true;
  };
  const std::string body = "material 9\nbox 0 0 0 0 1 1 1\nsequence 1 0 100\n";
  struct Case {
    const char* what;
    std::string source;
    u8 type;
    std::vector<std::string> pictures;  // the recipes of chunks 4003 and 4010
  };
  const Case cases[] = {
      {"no picture", body, 2, {}},
      {"a picture", "picture pictures/p.tex\n" + body, 5, {"pictures/p.tex"}},
      {"a picture and its mask", "picture pictures/p.tex\nmask pictures/m.tex\n" + body, 5,
       {"pictures/p.tex", "pictures/m.tex"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<u8> file;
    std::vector<u32> textures;
    std::string error;
    ASSERT_TRUE(ContentBuildModel(c.source, "content/models/m.mdl", &file, &textures, &error, read))
        << error;
    u8 type = 0;
    std::map<u32, std::vector<u8>> chunks;
    ASSERT_TRUE(ReadContainer(file, &type, &chunks));
    EXPECT_EQ(type, c.type);
    EXPECT_TRUE(chunks.count(3000) && chunks.count(3001)) << "the model itself";
    const u32 ids[2] = {4003, 4010};
    for (size_t i = 0; i < 2; ++i) {
      if (i >= c.pictures.size()) {
        EXPECT_FALSE(chunks.count(ids[i])) << ids[i];
        continue;
      }
      std::vector<u8> texture;
      ASSERT_TRUE(ContentBuildTexture(recipes.at(c.pictures[i]), c.pictures[i], &texture, &error));
      EXPECT_EQ(chunks[ids[i]], texture) << ids[i];
    }
  }
}

// ---- Card meshes ---------------------------------------------------------------

TEST(ContentMesh, SourcesBecomeMeshFilesAndFaultsAreNamed) {
  struct Case {
    const char* what;
    const char* source;
    const char* expected;  // start of the error; empty when it builds
  };
  const char* const quad = "groups 1\nv 0 0 0 0 0 0 -1 0 0\nv 0 1 0 0 0 0 -1 0 1\n"
                           "v 1 0 0 0 0 0 -1 1 0\nt 0 1 2\n";
  const Case CASES[] = {
      {"a triangle", quad, ""},
      {"no groups line", "v 0 0 0 0 0 0 -1 0 0\n", "m.mesh:1: the groups line must come first"},
      {"group out of range", "groups 1\nv 0 0 0 1 0 0 -1 0 0\n",
       "m.mesh:2: the group must be below the group count"},
      {"position out of range", "groups 1\nv 2 0 0 0 0 0 -1 0 0\n",
       "m.mesh:2: positions, normals and texture coordinates lie within -1..1"},
      {"a triangle before its vertices", "groups 1\nv 0 0 0 0 0 0 -1 0 0\nt 0 1 2\n",
       "m.mesh:3: a triangle names vertices given above it"},
      {"no triangles", "groups 1\nv 0 0 0 0 0 0 -1 0 0\n", "m.mesh: a mesh needs"},
      {"unknown statement", "groups 1\nquad 1\n", "m.mesh:2: unknown statement quad"},
  };
  for (const Case& c : CASES) {
    std::vector<u8> out;
    std::string error;
    const bool built = ContentBuildMesh(c.source, "m.mesh", &out, &error);
    EXPECT_EQ(built, !*c.expected) << c.what << ": " << error;
    if (*c.expected) {
      EXPECT_EQ(error.rfind(c.expected, 0), 0u) << c.what << ": " << error;
    }
  }
  std::vector<u8> out;
  std::string error;
  ASSERT_TRUE(ContentBuildMesh(quad, "m.mesh", &out, &error)) << error;
  // Header, three vertices of nine words, three indices.
  ASSERT_EQ(out.size(), 16u + 3 * 36 + 3 * 2);
  EXPECT_EQ(std::string(out.begin(), out.begin() + 4), "QCM1");
}

// ---- Recipes paint what they say --------------------------------------------------

TEST(ContentTexture, RecipesPaintTheirPixels) {
  struct Case {
    const char* what;
    const char* recipe;
    u32 x, y, expected;
  };
  const Case CASES[] = {
      {"fill", "size 4 4\nfill 102030\n", 3, 3, 0xFF102030},
      {"fill with alpha", "size 4 4\nfill 80102030\n", 0, 0, 0x80102030},
      {"checker, even cell", "size 8 8\nfill 000000\nchecker 2 ffffff\n", 1, 1, 0xFF000000},
      {"checker, odd cell", "size 8 8\nfill 000000\nchecker 2 ffffff\n", 2, 1, 0xFFFFFFFF},
      {"rect inside", "size 8 8\nrect 2 2 2 2 ff0000\n", 3, 3, 0xFFFF0000},
      {"rect cut to the image", "size 8 8\nrect 6 6 100 100 ff0000\n", 7, 7, 0xFFFF0000},
      {"rect outside it", "size 8 8\nrect 2 2 2 2 ff0000\n", 4, 4, 0xFF000000},
      {"half-transparent blend", "size 4 4\nfill 000000\nrect 0 0 4 4 80ffffff\n", 0, 0,
       0xFF808080},
      {"gradient top", "size 4 4\ngradient ff0000 0000ff\n", 0, 0, 0xFFFF0000},
      {"gradient bottom", "size 4 4\ngradient ff0000 0000ff\n", 0, 3, 0xFF0000FF},
      {"circle centre", "size 8 8\ncircle 4 4 1 00ff00\n", 4, 4, 0xFF00FF00},
      {"circle outside", "size 8 8\ncircle 4 4 1 00ff00\n", 0, 0, 0xFF000000},
      {"brick mortar row", "size 8 8\nfill ffffff\nbricks 4 4 1 000000\n", 2, 0, 0xFF000000},
      {"brick face", "size 8 8\nfill ffffff\nbricks 4 4 1 000000\n", 2, 2, 0xFFFFFFFF},
      {"noise of 0 changes nothing", "size 4 4\nfill 404040\nnoise 0 3\n", 1, 2, 0xFF404040},
      {"set replaces, alpha and all", "size 4 4\nfill ffffff\nset 1 1 2 2 00000000\n", 1, 1,
       0x00000000},
      {"set leaves the rest", "size 4 4\nfill ffffff\nset 1 1 2 2 00000000\n", 3, 3,
       0xFFFFFFFF},
      {"gradient over a rectangle: its top", "size 8 8\ngradient ff0000 0000ff 2 2 4 4\n", 3, 2,
       0xFFFF0000},
      {"gradient over a rectangle: its bottom", "size 8 8\ngradient ff0000 0000ff 2 2 4 4\n", 3,
       5, 0xFF0000FF},
      {"gradient over a rectangle: outside", "size 8 8\ngradient ff0000 0000ff 2 2 4 4\n", 6, 6,
       0xFF000000},
      {"line on its axis", "size 8 8\nline 0 4 8 4 2 ffffff\n", 5, 4, 0xFFFFFFFF},
      {"line beyond its width", "size 8 8\nline 0 4 8 4 2 ffffff\n", 5, 1, 0xFF000000},
      {"line edge half covered", "size 8 8\nline 0 4 8 4 1 ffffff\n", 2, 4, 0xFF808080},
      {"poly inside", "size 8 8\npoly ff0000 0 0 8 0 0 8\n", 1, 1, 0xFFFF0000},
      {"poly outside", "size 8 8\npoly ff0000 0 0 8 0 0 8\n", 6, 6, 0xFF000000},
  };
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.what);
    u32 w = 0, h = 0;
    std::vector<u32> pixels;
    std::string error;
    ASSERT_TRUE(ContentPaintTexture(c.recipe, "t.tex", &w, &h, &pixels, &error)) << error;
    EXPECT_EQ(pixels[size_t(c.y) * w + c.x], c.expected);
  }
}

// A tile repeats its painting over four quadrants, each opaque only in its
// transition shape: 0 its lower half, 1 its upper right, 2 its left half,
// 3 its lower right (DXT3: 4-bit alpha per texel, 16 bytes a block).
TEST(ContentTexture, TilesCarryTheQuadrantShapesInTheirAlpha) {
  std::vector<u8> file;
  std::string error;
  ASSERT_TRUE(ContentBuildTile("size 4 4\nfill ff0000\n", "t.tex", &file, &error)) << error;
  ImgFileInfo info;
  ASSERT_TRUE(ImgFileProbe(file.data(), u32(file.size()), &info));
  EXPECT_EQ(info.format, GR_FORMAT_DXT3);
  EXPECT_EQ(info.dims.x, 256u);
  EXPECT_EQ(info.dims.y, 256u);
  EXPECT_EQ(info.levels, 9u);
  u8** levels = ImgMemAlloc(info.format, info.dims, info.levels, nullptr);
  ASSERT_TRUE(ImgAtexRead(file.data(), u32(file.size()), info, levels, nullptr));
  auto alpha = [&](u32 x, u32 y) {
    const u8* block = levels[0] + ((y / 4) * 64 + x / 4) * 16;
    const u32 i = (y % 4) * 4 + x % 4;
    return (block[i / 2] >> (4 * (i % 2))) & 15;
  };
  const struct {
    u32 x, y, alpha;
  } CASES[] = {
      {10, 10, 0},    {10, 100, 15},  // quadrant 0: upper, lower half
      {140, 10, 0},   {200, 10, 15},  // quadrant 1: left, right of its upper half
      {200, 100, 0},                  // quadrant 1: its lower half
      {10, 140, 15},  {100, 200, 0},  // quadrant 2: left, right half
      {140, 240, 0},  {240, 240, 15}, // quadrant 3: lower left, lower right
      {240, 140, 0},
  };
  for (const auto& c : CASES) EXPECT_EQ(alpha(c.x, c.y), c.alpha) << c.x << ", " << c.y;
  FREE(levels);
}

TEST(ContentSound, VoicesLastTheirLengthAndStayInRange) {
  struct Case {
    const char* what;
    const char* source;
    size_t samples;
    s16 maxAbove;  // the loudest sample is at least this
  };
  const Case CASES[] = {
      {"one tone", "rate 8000\ntone square 100 0 0.5 0.5\n", 4000, 16000},
      {"a late start sets the length", "rate 8000\nnoise 0.25 0.25 0.1\n", 4000, 1},
      {"beats follow the tempo", "rate 8000\ntempo 60\nnote sine A4 1 1 0.5\n", 16000, 15000},
      {"an overloaded mix is clipped", "rate 8000\ntone square 50 0 1 1\ntone square 50 0 1 1\n",
       8000, 32767},
  };
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.what);
    ContentWave wave;
    std::string error;
    ASSERT_TRUE(ContentSynthesize(c.source, "s.syn", &wave, &error)) << error;
    EXPECT_EQ(wave.samples.size(), c.samples);
    s16 loudest = 0;
    for (s16 s : wave.samples) loudest = std::max<s16>(loudest, s16(std::abs(s + 0) > 32767 ? 32767 : std::abs(s + 0)));
    EXPECT_GE(loudest, c.maxAbove);
  }
}

// ---- The archive --------------------------------------------------------------------

// Sounds are encoded by a bounded number of encoder programs at once, and
// the bound changes no byte. The encoder here is a wrapper around the real
// one that notes when it finds another copy running (mkdir is atomic).
TEST_F(ContentFolder, EncodersRunAtMostTheBoundAtOnce) {
  Put("content.txt", "program 7\n" + PutSounds(6, "0.5"));
  const std::string wrapper = m_root + "/lame.sh", overlap = m_root + "/overlap";
  Put("lame.sh", "#!/bin/sh\n"
                 "mkdir '" + m_root + "/running' 2>/dev/null || touch '" + overlap + "'\n"
                 "'" + QV_LAME + "' \"$@\"\nstatus=$?\n"
                 "rmdir '" + m_root + "/running'\nexit $status\n");
  fs::permissions(wrapper, fs::perms::owner_all);

  ContentOptions one = Options();
  one.lame = wrapper;
  one.encoders = 1;
  ContentSet serial, parallel;
  std::string error;
  ASSERT_TRUE(ContentBuildSet(one, &serial, &error)) << error;
  EXPECT_FALSE(fs::exists(overlap)) << "two encoders ran at once";
  ASSERT_TRUE(ContentBuildSet(Options(), &parallel, &error)) << error;
  ExpectSameFiles(serial, parallel);
}

// Encoder threads the system refuses (none at all, or all but the first)
// leave their sounds to the threads that started and the calling one: the
// build ends with the same bytes instead of ending the program.
TEST_F(ContentFolder, RefusedEncoderThreadsLeaveTheirSoundsToTheOthers) {
  Put("content.txt", "program 7\ntexture 300 a.tex\n" + PutSounds(4, "0.2"));
  Put("a.tex", "size 4 4\nfill ff0000\n");
  ContentOptions plain = Options();
  plain.encoders = 3;
  ContentSet expected;
  std::string error;
  ASSERT_TRUE(ContentBuildSet(plain, &expected, &error)) << error;
  for (const int started : {0, 1}) {
    SCOPED_TRACE(started);
    ContentOptions refusing = plain;
    int asked = 0;
    refusing.startWorker = [&](std::function<void()> work) {
      if (asked++ >= started)
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      return std::thread(std::move(work));
    };
    ContentSet set;
    ASSERT_TRUE(ContentBuildSet(refusing, &set, &error)) << error;
    EXPECT_EQ(asked, started + 1) << "no thread asked for after a refusal";
    ExpectSameFiles(set, expected);
  }
}

// A small set: a changed source changes its own version id and the
// dependency table's, nothing else.
TEST_F(ContentFolder, VersionIdsFollowTheBytes) {
  Put("content.txt",
      "program 7\nstrings-per-file 16\ntexture 300 a.tex\ntexture 301 b.tex\n"
      "model 400 m.mdl\n");
  Put("a.tex", "size 4 4\nfill ff0000\n");
  Put("b.tex", "size 4 4\nfill 00ff00\n");
  Put("m.mdl", "material 300\nbox 0 0 0 0 1 1 1\nsequence 1 0 100\n");
  auto ids = [&] {
    ContentSet set;
    std::string error;
    EXPECT_TRUE(ContentBuildSet(Options(), &set, &error)) << error;
    std::map<u32, u32> out;
    for (const ContentFile& f : set.files) out[f.baseId] = f.fileId;
    return out;
  };
  const std::map<u32, u32> before = ids();
  ASSERT_EQ(before.size(), 4u);  // three files and the dependency table
  for (const auto& [base, file] : before) {
    EXPECT_NE(base, file);
    EXPECT_TRUE(file & CONTENT_VERSION_BIT);
  }
  Put("b.tex", "size 4 4\nfill 0000ff\n");
  const std::map<u32, u32> after = ids();
  EXPECT_EQ(after.at(300), before.at(300));
  EXPECT_EQ(after.at(400), before.at(400));
  EXPECT_NE(after.at(301), before.at(301));
  EXPECT_NE(after.at(CONTENT_BASE_ID_DEPENDENCIES), before.at(CONTENT_BASE_ID_DEPENDENCIES));
}

// Each language gets a string file for every slot any language uses, at
// its base id + the slot; a table line becomes the table's file.
TEST_F(ContentFolder, StringFilesPerUsedSlotAndTables) {
  Put("content.txt",
      "program 7\nstrings-per-file 16\nstrings 200 en.txt lang=0\nstrings 300 fr.txt lang=2\n"
      "table 12582917 const/chapter.tsv\n");
  Put("en.txt", "1 = one\n33 = thirty-three\n");
  Put("fr.txt", "1 = un\n70 = soixante-dix\n");
  Put("const/chapter.tsv", "row\tportMission\tname\n0\t0\t33\n");
  ContentSet set;
  std::string error;
  ASSERT_TRUE(ContentBuildSet(Options(), &set, &error)) << error;
  std::map<u32, const ContentFile*> byBase;
  for (const ContentFile& f : set.files) byBase[f.baseId] = &f;
  // Slots 0, 2 and 4 in both languages.
  for (u32 base : {200u, 202u, 204u, 300u, 302u, 304u}) {
    ASSERT_TRUE(byBase.count(base)) << base;
    EXPECT_EQ(byBase.at(base)->kind, "strings");
    EXPECT_EQ(byBase.at(base)->slot, base % 100);
  }
  EXPECT_FALSE(byBase.count(201));
  EXPECT_EQ(byBase.at(204)->data, TextStrFileBuild({}, 64, 16));  // English has none there
  TextStrFileStrings french;
  french[70].text = u"soixante-dix";
  EXPECT_EQ(byBase.at(304)->data, TextStrFileBuild(french, 64, 16));
  const std::string manifest = ContentManifestText(set);
  EXPECT_NE(manifest.find("strings 2 4 = 304\n"), std::string::npos) << manifest;
  ASSERT_TRUE(byBase.count(12582917));
  const std::vector<u8>& table = byBase.at(12582917)->data;
  EXPECT_TRUE(ConstTableLoad(CONST_TABLE_CHAPTER, table.data(), u32(table.size())));
  EXPECT_EQ(ConstChapterGetName(0), 33u);
  ConstTablesReset();
}

// A scene is kept as its text, at its mission's base id, in no manifest:
// the servers read it from the archive and no client fetches it.
TEST_F(ContentFolder, ScenesAreInTheArchiveAndInNoManifest) {
  Put("content.txt",
      "program 7\ntexture 300 t.tex sets=1\nscene 40962 server/m1.scene sets=none\n");
  Put("t.tex", "size 4 4\nfill 808080\n");
  const std::string scene = "scene 1\nbounds 0 0 100 100\nspawn 50 50 0\n";
  Put("server/m1.scene", scene);
  ContentSet set;
  std::string error;
  ASSERT_TRUE(ContentBuildSet(Options(), &set, &error)) << error;
  const ContentFile* found = nullptr;
  for (const ContentFile& f : set.files)
    if (f.baseId == 40962)
      found = &f;
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->kind, "scene");
  EXPECT_EQ(found->sets, 0u);
  EXPECT_EQ(std::string(found->data.begin(), found->data.end()), scene);
  const std::string manifest = ContentManifestText(set);
  for (const char* line : {"manifest 0 = 300 4097\n", "manifest 1 = 300 4097\n",
                           "manifest 2 = 4097\n"})
    EXPECT_NE(manifest.find(line), std::string::npos) << manifest;
  EXPECT_NE(manifest.find(" scene server/m1.scene\n"), std::string::npos) << manifest;
}

// The model's texture goes into its dependency entry without being listed.
TEST_F(ContentFolder, DependencyTableNamesWhatModelsNeed) {
  Put("content.txt", "program 7\ntexture 300 a.tex\nmodel 400 m.mdl\nsound 500 s.syn needs=300\n");
  Put("a.tex", "size 4 4\nfill ff0000\n");
  Put("m.mdl", "material 300\nbox 0 0 0 0 1 1 1\nsequence 1 0 100\n");
  Put("s.syn", "rate 8000\ntone sine 200 0 0.1 0.5\n");
  ContentSet set;
  std::string error;
  ASSERT_TRUE(ContentBuildSet(Options(), &set, &error)) << error;
  std::map<u32, const ContentFile*> byBase;
  for (const ContentFile& f : set.files) byBase[f.baseId] = &f;
  const std::vector<u8>& table = byBase.at(CONTENT_BASE_ID_DEPENDENCIES)->data;
  std::vector<u32> words;
  for (size_t i = 0; i + 4 <= table.size(); i += 4)
    words.push_back(u32(table[i]) | u32(table[i + 1]) << 8 | u32(table[i + 2]) << 16 |
                    u32(table[i + 3]) << 24);
  const std::vector<u32> expected = {0,
                                     byBase.at(300)->fileId, 300, 0,
                                     byBase.at(400)->fileId, 400, 300, 0,
                                     byBase.at(500)->fileId, 500, 300, 0};
  EXPECT_EQ(words, expected);
}

// The map's entry lists its tiles, pictures and models, each once, and the
// manifest names the map.
TEST_F(ContentFolder, TheMapNeedsWhatItNames) {
  Put("content.txt",
      "program 7\ntile 300 a.tex\ntexture 301 a.tex\ntexture 302 a.tex\nmodel 400 m.mdl\n"
      "map 32769 v.map\n");
  Put("a.tex", "size 4 4\nfill ff0000\n");
  Put("m.mdl", "material 301\nbox 0 0 0 0 1 1 1\nsequence 1 0 100\n");
  Put("v.map",
      "size 1\nground 100\nwave 50 300 400\nhill 1500 1500 600 -80\ntile 300 1000\n"
      "sky 301\nwater 80 c02070b0 302\nprop 400 100 100 0 1\nprop 400 900 900 90 1.5\n"
      "cover 400 30 0 0 500 500\nwall 0 2000 1000 2000\npath 2 24 64\n");
  ContentSet set;
  std::string error;
  ASSERT_TRUE(ContentBuildSet(Options(), &set, &error)) << error;
  const ContentFile* map = nullptr;
  for (const ContentFile& f : set.files)
    if (f.kind == "map")
      map = &f;
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->needs, (std::vector<u32>{300, 301, 302, 400}));
  EXPECT_NE(ContentManifestText(set).find("\nmap = 32769\n"), std::string::npos);
}

// As many covers as a map may have: each gets a placement seed and a
// definition name of its own, so no two covers grow the same pattern or
// stand for each other.
TEST(ContentMap, EveryCoverHasItsOwnSeedAndName) {
  std::string source = "size 1\ntile 300 10\n";
  for (int i = 0; i < 256; ++i) source += "cover 400 30 0 0 500 500\n";
  ContentMapSource map;
  std::string error;
  ASSERT_TRUE(ContentParseMap(source, "content/v.map", {{300, "tile"}, {400, "model"}}, &map,
                              &error))
      << error;
  const MapWriteZoneValues zones = ContentCoverZones(map);
  ASSERT_EQ(zones.zones.size(), 256u);
  std::set<u8> seeds;
  std::set<std::u16string> names;
  for (const MapWriteZone& z : zones.zones) seeds.insert(z.seed);
  for (const MapWriteZoneDef& d : zones.defs) names.insert(d.name);
  EXPECT_EQ(seeds.size(), 256u) << "two covers share a placement seed";
  EXPECT_EQ(names.size(), 256u) << "two cover definitions share a name";
}

// The real content: two builds give the same bytes, every listed file is
// stored under its version id and reachable by its base id, and the
// manifest names them all.
TEST(ContentSetBuild, TwoBuildsGiveIdenticalArchives) {
  char dir[] = "/tmp/qvcontent-buildXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  ContentOptions options;
  options.root = QV_CONTENT_DIR;
  options.fontPath = QV_FONT_FACE;
  options.hangulFontPath = QV_HANGUL_FONT_FACE;
  options.lame = QV_LAME;
  const std::string a = std::string(dir) + "/a.dat", b = std::string(dir) + "/b.dat";
  ContentSet set;
  std::string error;
  ASSERT_TRUE(ContentBuildSet(options, &set, &error)) << error;
  ASSERT_TRUE(ContentWriteArchive(set, a, &error)) << error;
  ContentSet again;
  ASSERT_TRUE(ContentBuildSet(options, &again, &error)) << error;
  ASSERT_TRUE(ContentWriteArchive(again, b, &error)) << error;
  const std::vector<u8> first = ReadFile(a);
  EXPECT_FALSE(first.empty());
  EXPECT_TRUE(first == ReadFile(b));

  CArchiveFileDevice device;
  ASSERT_EQ(device.Open(a.c_str(), false, SYS_OPEN_EXISTING), 0);
  CArchiveSync sync;
  ArchiveOpenStatus status;
  ASSERT_TRUE(sync.Open(&device, false, nullptr, &status));
  const std::string manifest = ContentManifestText(set);
  for (const ContentFile& f : set.files) {
    SCOPED_TRACE(f.source);
    TArray<u8> byBase, byVersion;
    ASSERT_TRUE(sync.ReadData(f.baseId, 0, &byBase));
    ASSERT_TRUE(sync.ReadData(f.fileId, 0, &byVersion));
    EXPECT_TRUE(std::equal(f.data.begin(), f.data.end(), byBase.Ptr(), byBase.Ptr() + byBase.Count()) &&
                f.data.size() == byBase.Count());
    EXPECT_EQ(byVersion.Count(), byBase.Count());
    EXPECT_NE(manifest.find("file " + std::to_string(f.baseId) + " " + std::to_string(f.fileId) +
                            " " + f.kind),
              std::string::npos);
  }
  sync.Close();
  fs::remove_all(dir);
}

}  // namespace
