// What the kinds of content share: reading a source as numbered lines of
// words, and errors that name the source and the line. Internal to the
// content builder.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/rtl/types.h"
#include "tools/mapwrite/zonewrite.h"

// One line of a source: its number (from 1) and its words; '#' starts a
// comment, blank lines are skipped.
struct ContentLine {
  u32 number = 0;
  std::vector<std::string> words;
};

std::vector<ContentLine> ContentSplitLines(const std::string& text);

// "name:line: what" (without a line number when line is 0).
std::string ContentErrorAt(const std::string& name, u32 line, const std::string& what);

// Number readers: false on anything but the whole word as a number in range.
bool ContentParseU32(const std::string& word, u32 min, u32 max, u32* value);
bool ContentParseFloat(const std::string& word, float* value);
// RRGGBB or AARRGGBB to 0xAARRGGBB (alpha 0xFF when absent).
bool ContentParseColor(const std::string& word, u32* argb);

// A texture recipe to a texture file (DXT1, or DXT5 when some pixel is not
// opaque, with its whole mip chain).
bool ContentBuildTexture(const std::string& text, const std::string& name, std::vector<u8>* out,
                         std::string* error);
// A texture recipe to interface art: the picture uncompressed (ARGB 8888,
// one level), drawn pixel for pixel by the frame system.
bool ContentBuildArt(const std::string& text, const std::string& name, std::vector<u8>* out,
                     std::string* error);
// The pixels a recipe paints, ARGB 8888, row by row (for tests and the
// builder).
bool ContentPaintTexture(const std::string& text, const std::string& name, u32* width, u32* height,
                         std::vector<u32>* pixels, std::string* error);

// Composite data (archive file 13290); `needs` gets the files it names.
bool ContentBuildComposite(const std::string& text, const std::string& name, std::vector<u8>* out,
                           std::vector<u32>* needs, std::string* error);
// Reads a source named by its path from the folder of the source that names
// it (a model's picture); false when it cannot be read.
using ContentReadFn = std::function<bool(const std::string& path, std::string* text)>;
// A model source to a stripped model file; *textures gets the base ids of
// the textures it names, in order. `read` reads the recipes of its
// pictures (a source without pictures needs none).
bool ContentBuildModel(const std::string& text, const std::string& name, std::vector<u8>* out,
                       std::vector<u32>* textures, std::string* error,
                       const ContentReadFn& read = nullptr);

// A card mesh source ("groups N", then "v x y z group nx ny nz u v" and
// "t a b c" lines) to the mesh file: "QCM1", u32 vertex count, u32 index
// count, u32 group count, then nine 32-bit words a vertex (position, group,
// normal, texture) and the 16-bit indices, all little-endian.
constexpr char CONTENT_MESH_MAGIC[5] = "QCM1";
constexpr u32 CONTENT_MESH_VERTEX_WORDS = 9;
bool ContentBuildMesh(const std::string& text, const std::string& name, std::vector<u8>* out,
                      std::string* error);

// A synthesis description to 16-bit mono samples.
struct ContentWave {
  u32 rate = 22050;
  std::vector<s16> samples;
};
bool ContentSynthesize(const std::string& text, const std::string& name, ContentWave* wave,
                       std::string* error);
// Encodes samples with the MP3 encoder program at `lame`; false with *error
// when it cannot be run or fails.
bool ContentEncodeMp3(const ContentWave& wave, const std::string& lame, u32 kbps,
                      std::vector<u8>* out, std::string* error);

// A terrain tile texture from a texture recipe: the painting repeated over
// the four quadrants of a 256 x 256 DXT3 tile, each opaque in its
// transition shape, with its whole mip chain.
bool ContentBuildTile(const std::string& text, const std::string& name, std::vector<u8>* out,
                      std::string* error);

// A map source as read (the format is described in contentmap.cpp).
// Altitudes are up-positive; the map spans 0..Side() on x and y.
struct ContentMapSource {
  // The altitude recipe's terms carry their source lines, so a ground the
  // terrain cannot hold names the line to mend.
  struct Wave {
    float height, lengthX, lengthY;
    u32 line;
  };
  struct Hill {
    float x, y, radius, height;
    u32 line;
  };
  struct Tile {
    u32 id;
    float below;
  };
  struct Fog {
    u32 colour;
    float start, end;
  };
  struct Light {
    u32 sun, sunIntensity, ambient, ambientIntensity;
  };
  struct Water {
    float altitude;
    u32 colour, texture;
  };
  struct Prop {
    u32 model;
    float x, y, turn, scale;
    u32 id = 0;  // the game's name for the prop (a door), 0 for none
  };
  struct Cover {
    u32 model;
    float spacing, rect[4];  // x0, y0, x1, y1
  };
  struct Path {
    u32 cells;
    float radius, step;
  };
  u32 chunks = 0;
  float ground = 0;
  u32 groundLine = 0;  // 0: no ground line
  std::vector<Wave> waves;
  std::vector<Hill> hills;
  std::vector<Tile> tiles;
  u32 sky = 0;
  std::optional<Fog> fog;
  std::optional<Light> light;
  std::optional<Water> water;
  std::vector<Prop> props;
  std::vector<Cover> covers;
  std::vector<std::vector<std::array<float, 2>>> walls;
  std::optional<Path> path;

  float Side() const { return float(chunks) * 3072.0f; }
  // The recipe's ground altitude at (x, y).
  float Altitude(float x, float y) const;
  // The line of the recipe term that weighs most at (x, y): the largest
  // in height or in rise across a cell there.
  u32 RecipeLineAt(float x, float y) const;
  // The index of the tile of ground at (x, y).
  u32 TileAt(float x, float y) const;
  // The base ids the map names, each once.
  std::vector<u32> Needs() const;
};
// Reads a map source; `kinds` gives the kind of every base id of the
// listing, so ids of the wrong kind or not listed are errors of their line.
bool ContentParseMap(const std::string& text, const std::string& name,
                     const std::map<u32, std::string>& kinds, ContentMapSource* map,
                     std::string* error);
// The ground cover of the map's cover lines: one definition and one zone a
// line, each definition named "cover<line number among the covers>" and
// each zone with a placement seed of its own.
MapWriteZoneValues ContentCoverZones(const ContentMapSource& map);
// The map's Stripped file, as the archive file `baseId` (its parameters
// are masked with that id's name, the name the game opens it by).
std::vector<u8> ContentWriteMap(const ContentMapSource& map, u32 baseId);
