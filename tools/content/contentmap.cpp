// Map sources: one map in readable lines, written as a Stripped map file
// through tools/mapwrite. The map spans x 0..side east and y 0..side north
// (side = chunks x 3072 units); altitudes are up-positive (the file's z is
// their negative).
//
//   size <chunks>                        terrain chunks per side, 1..16 (first)
//   ground <altitude>                    the altitude the recipe starts from
//   wave <height> <x length> <y length>  adds height * sin(x / xl) * cos(y / yl)
//   hill <x> <y> <radius> <height>       adds height * (1 + cos(pi d / radius)) / 2
//                                        within radius of (x, y); negative: a hollow
//   tile <tile id> <below>               the tile of cells lower than `below`;
//                                        rising bounds, the last tile takes the rest
//   sky <texture id>                     the sky dome's gradient picture
//   fog <colour> <start> <end>           fog colour and distances
//   light <colour> <intensity> <colour> <intensity>
//                                        the sun, then the ambient light (0..255)
//   water <altitude> <colour> <texture id>  the water line, its colour (alpha:
//                                        how much it absorbs) and its noise picture
//   prop <model id> <x> <y> <turn> <scale> [id=<n>]  a prop on the ground, turned in
//                                        degrees, scale 0.01..1.99
//   cover <model id> <spacing> <x0> <y0> <x1> <y1>  ground cover over a rectangle
//                                        (at most 256 covers)
//   wall <x> <y> <x> <y> [<x> <y>]...    a collision line
//   path <cells> <radius> <step>         the path map: path cells per terrain
//                                        cell (1..8), agent radius, highest step
//
// Ids are base ids of the listing: tiles of kind tile, sky and water
// pictures textures, props and cover models; the map names them by their
// file-id names, so the client's archive finds them.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "engine/map/mapchunk.h"
#include "engine/map/path/path.h"
#include "tools/content/contentsrc.h"
#include "tools/mapwrite/envwrite.h"
#include "tools/mapwrite/mapwrite.h"
#include "tools/mapwrite/pathwrite.h"
#include "tools/mapwrite/propwrite.h"
#include "tools/mapwrite/terrainwrite.h"
#include "tools/mapwrite/waterwrite.h"
#include "tools/mapwrite/zonewrite.h"

namespace {

constexpr u32 MAX_CHUNKS = 16;
constexpr u32 MAX_TILES = 63;
// A zone's placement seed is one byte: covers beyond 256 would share one.
constexpr size_t MAX_COVERS = 256;
// The collision chunk counts a wall's points in 8 bits, all walls' in 16.
constexpr size_t MAX_WALL_POINTS = 255;
constexpr size_t MAX_WALLS_POINTS = 65535;
// The terrain keeps each block's height in 16 signed bits: the ground's
// altitudes stay within this (its rises are the terrain writer's to refuse).
constexpr float MAX_HEIGHT = 32000;
constexpr double PI = 3.14159265358979323846;

std::u16string IdName(u32 baseId) {
  char16_t name[3];
  FileIdToName(baseId, name);
  return std::u16string(name, 2);
}

u16 NameIndex(std::vector<u32>* ids, u32 id) {
  auto it = std::find(ids->begin(), ids->end(), id);
  if (it == ids->end()) {
    ids->push_back(id);
    return u16(ids->size() - 1);
  }
  return u16(it - ids->begin());
}

std::vector<std::u16string> Names(const std::vector<u32>& ids) {
  std::vector<std::u16string> names;
  for (u32 id : ids) names.push_back(IdName(id));
  return names;
}

// A point of the map in whole units, as errors name it.
std::string At(float x, float y) {
  return std::to_string(s64(std::lround(x))) + " " + std::to_string(s64(std::lround(y)));
}

// Environment colours are blue, green, red.
std::array<u8, 3> Bgr(u32 argb) { return {u8(argb), u8(argb >> 8), u8(argb >> 16)}; }

double WaveAt(const ContentMapSource::Wave& w, float x, float y) {
  return w.height * std::sin(x / w.lengthX) * std::cos(y / w.lengthY);
}

double HillAt(const ContentMapSource::Hill& h, float x, float y) {
  const double d = std::hypot(double(x) - h.x, double(y) - h.y);
  return d < h.radius ? h.height * (1.0 + std::cos(PI * d / h.radius)) / 2.0 : 0.0;
}

// How much a term weighs at (x, y): its height there or its rise across a
// cell along either axis, whichever is larger.
template <class Term>
double Weight(const Term& term, float x, float y) {
  return std::max({std::fabs(term(x, y)), std::fabs(term(x + 48.0f, y) - term(x - 48.0f, y)),
                   std::fabs(term(x, y + 48.0f) - term(x, y - 48.0f))});
}

}  // namespace

float ContentMapSource::Altitude(float x, float y) const {
  double a = ground;
  for (const Wave& w : waves) a += WaveAt(w, x, y);
  for (const Hill& h : hills) a += HillAt(h, x, y);
  return float(a);
}

u32 ContentMapSource::RecipeLineAt(float x, float y) const {
  u32 line = groundLine;
  double most = std::fabs(ground);
  // Not-a-number weighs most.
  auto weigh = [&](double weight, u32 termLine) {
    if (!(weight <= most))
      most = weight, line = termLine;
  };
  for (const Wave& w : waves)
    weigh(Weight([&](float u, float v) { return WaveAt(w, u, v); }, x, y), w.line);
  for (const Hill& h : hills)
    weigh(Weight([&](float u, float v) { return HillAt(h, u, v); }, x, y), h.line);
  return line;
}

u32 ContentMapSource::TileAt(float x, float y) const {
  const float a = Altitude(x, y);
  u32 t = 0;
  while (t + 1 < tiles.size() && a >= tiles[t].below) ++t;
  return t;
}

std::vector<u32> ContentMapSource::Needs() const {
  std::vector<u32> ids;
  for (const Tile& t : tiles) NameIndex(&ids, t.id);
  if (sky)
    NameIndex(&ids, sky);
  if (water)
    NameIndex(&ids, water->texture);
  for (const Prop& p : props) NameIndex(&ids, p.model);
  for (const Cover& c : covers) NameIndex(&ids, c.model);
  return ids;
}

bool ContentParseMap(const std::string& text, const std::string& name,
                     const std::map<u32, std::string>& kinds, ContentMapSource* map,
                     std::string* error) {
  *map = ContentMapSource();
  std::set<std::string> once;
  size_t wallPoints = 0;
  for (const ContentLine& line : ContentSplitLines(text)) {
    const std::vector<std::string>& w = line.words;
    const std::string& op = w[0];
    const size_t args = w.size() - 1;
    auto fail = [&](const std::string& what) {
      *error = ContentErrorAt(name, line.number, what);
      return false;
    };
    // Words first.. of the line as numbers.
    auto floats = [&](size_t first, size_t count, float* v) {
      for (size_t i = 0; i < count; ++i)
        if (!ContentParseFloat(w[first + i], &v[i]))
          return false;
      return true;
    };
    // Word i as a base id of the listing of the given kind.
    auto id = [&](size_t i, const char* kind, u32* v) {
      if (!ContentParseU32(w[i], 1, 0x7FFFFFFF, v))
        return fail("\"" + w[i] + "\" is not a base id");
      auto it = kinds.find(*v);
      if (it == kinds.end())
        return fail("base id " + w[i] + " is not in the listing");
      if (it->second != kind)
        return fail("base id " + w[i] + " is a " + it->second + ", not a " + kind);
      return true;
    };
    if (op != "size" && !map->chunks)
      return fail("the map starts with its size");
    const bool single = op == "size" || op == "ground" || op == "sky" || op == "fog" ||
                        op == "light" || op == "water" || op == "path";
    if (single && !once.insert(op).second)
      return fail(op + " given twice");
    if (op == "size") {
      if (args != 1 || !ContentParseU32(w[1], 1, MAX_CHUNKS, &map->chunks))
        return fail("size needs the chunks per side, 1 to " + std::to_string(MAX_CHUNKS));
    } else if (op == "ground") {
      if (args != 1 || !floats(1, 1, &map->ground))
        return fail("ground needs an altitude");
      map->groundLine = line.number;
    } else if (op == "wave") {
      float v[3];
      if (args != 3 || !floats(1, 3, v) || v[1] == 0 || v[2] == 0)
        return fail("wave needs a height and two lengths other than 0");
      map->waves.push_back({v[0], v[1], v[2], line.number});
    } else if (op == "hill") {
      float v[4];
      if (args != 4 || !floats(1, 4, v) || v[2] <= 0)
        return fail("hill needs x, y, a radius above 0 and a height");
      map->hills.push_back({v[0], v[1], v[2], v[3], line.number});
    } else if (op == "tile") {
      ContentMapSource::Tile t;
      if (args != 2)
        return fail("tile needs a tile id and the altitude it lies below");
      if (!id(1, "tile", &t.id))
        return false;
      if (!floats(2, 1, &t.below) || (!map->tiles.empty() && t.below <= map->tiles.back().below))
        return fail("tile bounds rise from one tile to the next");
      if (map->tiles.size() == MAX_TILES)
        return fail("a map has at most " + std::to_string(MAX_TILES) + " tiles");
      map->tiles.push_back(t);
    } else if (op == "sky") {
      if (args != 1)
        return fail("sky needs the texture id of its gradient");
      if (!id(1, "texture", &map->sky))
        return false;
    } else if (op == "fog") {
      ContentMapSource::Fog f;
      if (args != 3 || !ContentParseColor(w[1], &f.colour) || !floats(2, 1, &f.start) ||
          !floats(3, 1, &f.end) || f.start < 0 || f.end <= f.start || f.end > 1e6f)
        return fail("fog needs a colour, a start and an end beyond it");
      map->fog = f;
    } else if (op == "light") {
      ContentMapSource::Light l;
      if (args != 4 || !ContentParseColor(w[1], &l.sun) ||
          !ContentParseU32(w[2], 0, 255, &l.sunIntensity) || !ContentParseColor(w[3], &l.ambient) ||
          !ContentParseU32(w[4], 0, 255, &l.ambientIntensity))
        return fail("light needs the sun's colour and intensity, then the ambient light's");
      map->light = l;
    } else if (op == "water") {
      ContentMapSource::Water v;
      if (args != 3 || !floats(1, 1, &v.altitude) || !ContentParseColor(w[2], &v.colour))
        return fail("water needs an altitude, a colour and a texture id");
      if (!id(3, "texture", &v.texture))
        return false;
      map->water = v;
    } else if (op == "prop") {
      ContentMapSource::Prop p;
      // An optional id=<n> names the prop for the game (a door the game
      // service opens and closes); such a prop's collision outline (its
      // walkable layers) is used.
      if (args == 6) {
        const std::string& option = w[6];
        if (option.rfind("id=", 0) != 0 || !ContentParseU32(option.substr(3), 1, 65535, &p.id))
          return fail("a prop's option is id=<1..65535>");
        for (const ContentMapSource::Prop& other : map->props)
          if (other.id == p.id)
            return fail("prop id " + std::to_string(p.id) + " is given twice");
      } else if (args != 5) {
        return fail("prop needs a model id, x, y, a turn and a scale");
      }
      if (!id(1, "model", &p.model))
        return false;
      float v[4];
      if (!floats(2, 4, v) || v[3] < 0.01f || v[3] > 1.99f || std::fabs(v[2]) > 1e6f)
        return fail("prop needs x, y, a turn in degrees and a scale from 0.01 to 1.99");
      p.x = v[0], p.y = v[1], p.turn = v[2], p.scale = v[3];
      const float side = map->Side();
      if (p.x < 0 || p.y < 0 || p.x > side || p.y > side)
        return fail("the prop lies outside the map (0.." + std::to_string(u32(side)) + ")");
      map->props.push_back(p);
    } else if (op == "cover") {
      ContentMapSource::Cover c;
      if (map->covers.size() == MAX_COVERS)
        return fail("a map has at most " + std::to_string(MAX_COVERS) +
                    " covers, each with a placement seed of its own");
      if (args != 6)
        return fail("cover needs a model id, a spacing and a rectangle x0 y0 x1 y1");
      if (!id(1, "model", &c.model))
        return false;
      if (!floats(2, 1, &c.spacing) || !floats(3, 4, c.rect) || c.spacing < 1 ||
          c.rect[2] <= c.rect[0] || c.rect[3] <= c.rect[1])
        return fail("cover needs a spacing of at least 1 and a rectangle with x1 > x0, y1 > y0");
      // The client places cover over the whole rectangle: keep it on the map.
      const float side = map->Side();
      if (c.rect[0] < 0 || c.rect[1] < 0 || c.rect[2] > side || c.rect[3] > side)
        return fail("the cover lies outside the map (0.." + std::to_string(u32(side)) + ")");
      map->covers.push_back(c);
    } else if (op == "wall") {
      if (args < 4 || args % 2)
        return fail("wall needs two or more points x y");
      if (args / 2 > MAX_WALL_POINTS)
        return fail("a wall has at most " + std::to_string(MAX_WALL_POINTS) + " points");
      wallPoints += args / 2;
      if (wallPoints > MAX_WALLS_POINTS)
        return fail("the walls have at most " + std::to_string(MAX_WALLS_POINTS) +
                    " points together");
      std::vector<std::array<float, 2>> points;
      for (size_t i = 1; i < w.size(); i += 2) {
        std::array<float, 2> p;
        if (!floats(i, 2, p.data()) || std::fabs(p[0]) > 1e6f || std::fabs(p[1]) > 1e6f)
          return fail("wall needs two or more points x y");
        points.push_back(p);
      }
      map->walls.push_back(std::move(points));
    } else if (op == "path") {
      ContentMapSource::Path v;
      if (args != 3 || !ContentParseU32(w[1], 1, 8, &v.cells) || !floats(2, 1, &v.radius) ||
          !floats(3, 1, &v.step) || v.radius < 0 || v.step < 0)
        return fail("path needs path cells per terrain cell (1..8), an agent radius and a step");
      // The client's path build refuses a wider agent, and with it the map.
      if (v.radius > PATH_TILE * 16.0f)
        return fail("the agent radius is at most " + std::to_string(u32(PATH_TILE * 16.0f)));
      map->path = v;
    } else {
      return fail("unknown keyword \"" + op + "\"");
    }
  }
  if (!map->chunks) {
    *error = ContentErrorAt(name, 0, "the map has no size");
    return false;
  }
  if (map->tiles.empty()) {
    *error = ContentErrorAt(name, 0, "the map has no tile");
    return false;
  }
  // The terrain samples the ground every half cell (48 units) from the
  // map's corner: its altitudes stay in what the height codes hold.
  const u32 n = map->chunks * 64 + 1;
  for (u32 j = 0; j < n; ++j)
    for (u32 i = 0; i < n; ++i) {
      const float x = float(i) * 48.0f, y = float(j) * 48.0f;
      if (!(std::fabs(map->Altitude(x, y)) <= MAX_HEIGHT)) {
        *error = ContentErrorAt(name, map->RecipeLineAt(x, y),
                                "the ground at " + At(x, y) +
                                    " lies beyond the altitudes -32000..32000");
        return false;
      }
    }
  // The terrain writer refuses a rise across a cell its codes cannot hold.
  const float side = map->Side();
  auto altitude = [&](float x, float y) { return map->Altitude(x, y); };
  for (u32 cy = 0; cy < map->chunks; ++cy)
    for (u32 cx = 0; cx < map->chunks; ++cx) {
      ITerrain::TrnHeightChunkCode code;
      float at[2];
      if (!ITerrain::TrnFollowAltitude(cx, cy, 0.0f, side, altitude, &code, at)) {
        *error = ContentErrorAt(name, map->RecipeLineAt(at[0], at[1]),
                                "the ground at " + At(at[0], at[1]) +
                                    " rises more than about 32766 within 96 units");
        return false;
      }
    }
  return true;
}

MapWriteZoneValues ContentCoverZones(const ContentMapSource& map) {
  // One definition per cover line, a single layer of its model; the zone's
  // altitude is the water line, so nothing grows under water (altitude
  // codes are steps of 50000 / 65536 from z = -25000). Seeds run on from 5
  // and wrap within the byte: distinct for the 256 covers a map may have.
  MapWriteZoneValues zones;
  const double floor = map.water ? map.water->altitude : -25000.0;
  const u16 altitudeCode =
      u16(std::clamp(std::lround((25000.0 - floor) * 65536.0 / 50000.0), 0l, 65535l));
  for (u32 i = 0; i < map.covers.size(); ++i) {
    const ContentMapSource::Cover& c = map.covers[i];
    const MapWriteZoneLayer layer{0, c.spacing, c.spacing * 2.0f / 3.0f, 0.6f, 0.25f, 4,
                                  {{1.0f, 0, IdName(c.model)}}};
    const std::string number = std::to_string(i + 1);
    zones.defs.push_back({i + 1, u"cover" + std::u16string(number.begin(), number.end()), {layer}});
    const float x0 = c.rect[0], y0 = c.rect[1], x1 = c.rect[2], y1 = c.rect[3];
    zones.zones.push_back(
        {i + 1, u8(5 + i), altitudeCode, 0, {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}}, 0, {}});
  }
  return zones;
}

std::vector<u8> ContentWriteMap(const ContentMapSource& map, u32 baseId) {
  const float side = map.Side();
  const u32 cells = map.chunks * 32;
  auto altitude = [&](float x, float y) { return map.Altitude(x, y); };

  // The terrain: heights following the recipe, each cell painted with the
  // tile of its altitude.
  ITerrain::TrnWriteChunkValues values;
  values.dimsX = values.dimsY = cells;
  std::vector<ITerrain::TrnHeightChunkCode> codes;
  for (u32 cy = 0; cy < map.chunks; ++cy)
    for (u32 cx = 0; cx < map.chunks; ++cx) {
      codes.emplace_back();
      const bool held = ITerrain::TrnFollowAltitude(cx, cy, 0.0f, side, altitude, &codes.back());
      ASSERTMSG(held, "ContentParseMap keeps the ground within the height codes");
      for (u32 r = 0; r < 32; ++r)
        for (u32 c = 0; c < 32; ++c)
          values.tileIds.push_back(u8(map.TileAt((float(cx * 32 + c) + 0.5f) * 96.0f,
                                                 side - (float(cy * 32 + r) + 0.5f) * 96.0f)));
    }
  std::vector<std::u16string> tileNames;
  for (u32 t = 0; t < map.tiles.size(); ++t) {
    values.tileTypes.push_back(u8(t));
    values.tileFlags.push_back(0);
    tileNames.push_back(IdName(map.tiles[t].id));
  }
  values.variants.assign(size_t(cells) * cells / 4, 0);
  ITerrain::TrnStrippedHeaderCodes header;
  header.viewChunks = 4;

  CMapFileWriter writer;
  writer.AddChunk(MAP_CHUNKID_HEADER, MAP_STAGE_STRIP, MapWriteHeader());
  const MapWriteParamsValues params{{0, 0, side, side}, 3u << 24, {0, 0, 0, 0}};
  writer.AddChunk(MAP_CHUNKID_MAP_PARAMETERS, MAP_STAGE_STRIP,
                  MapWriteParams(params, IdName(baseId)));
  if (!map.walls.empty()) {
    std::vector<std::vector<MapWriteCollPoint>> walls;
    for (const auto& wall : map.walls) {
      walls.emplace_back();
      for (const auto& p : wall)
        walls.back().push_back({s32(std::lround(p[0])), s32(std::lround(p[1])), 0});
    }
    writer.AddChunk(MAP_CHUNKID_COLLISION, MAP_STAGE_STRIP, MapWriteCollision(walls));
  }
  writer.AddChunk(MAP_CHUNKID_TERRAIN, MAP_STAGE_STRIP,
                  ITerrain::TrnWriteStrippedChunk(header, codes, values));
  writer.AddDependencies(MAP_CHUNKID_TERRAIN, MAP_STAGE_STRIP, tileNames);
  if (!map.covers.empty()) {
    const MapWriteZoneValues zones = ContentCoverZones(map);
    writer.AddChunk(MAP_CHUNKID_ZONES, MAP_STAGE_STRIP, MapWriteZones(zones));
    writer.AddDependencies(MAP_CHUNKID_ZONES, MAP_STAGE_STRIP, MapWriteZoneNames(zones));
  }
  // The Props chunk is written even without props: the path map is built
  // from it.
  MapWritePropsStrippedValues props;
  std::vector<u32> propModels;
  for (const ContentMapSource::Prop& p : map.props) {
    MapWritePropStripped out;
    out.name = NameIndex(&propModels, p.model);
    out.x = p.x, out.y = p.y, out.z = -map.Altitude(p.x, p.y);
    const double turn = std::fmod(std::fmod(double(p.turn), 360.0) + 360.0, 360.0);
    out.angles[2] = u8(u32(std::lround(turn * 256.0 / 360.0)) & 255);
    // scale = code x 1.9921875 / 256 + 0.0078125
    const long code = std::lround((p.scale - 0.0078125) * 256.0 / 1.9921875);
    out.scaleCode = u8(std::clamp(code, 0l, 255l));
    out.flags = p.id ? 0 : PROP_FLAG_NO_OUTLINE;
    if (p.id)
      props.ids.push_back({u16(p.id), u16(props.props.size())});
    props.props.push_back(out);
  }
  writer.AddChunk(MAP_CHUNKID_PROPS, MAP_STAGE_STRIP, MapWritePropsStripped(props));
  if (!propModels.empty())
    writer.AddDependencies(MAP_CHUNKID_PROPS, MAP_STAGE_STRIP, Names(propModels));
  if (map.sky || map.fog || map.light || map.water) {
    MapWriteEnvValues env = MapWriteEnvMinimal();
    if (map.fog)
      env.tables[2][0] = MapWriteEnvFogRow(Bgr(map.fog->colour), u32(map.fog->start),
                                           u32(map.fog->end), -1000, 4000);
    if (map.light) {
      // The secondary (ambient) colour and intensity, then the main (sun).
      const std::array<u8, 3> ambient = Bgr(map.light->ambient), sun = Bgr(map.light->sun);
      env.tables[3][0] = {ambient[0], ambient[1], ambient[2], u8(map.light->ambientIntensity),
                          sun[0],     sun[1],     sun[2],     u8(map.light->sunIntensity)};
    }
    if (map.sky) {
      // Inner dome scale, the gradient (name 0) and no other layer, no sun
      // picture, haze, still scrolling, sun size.
      env.tables[5][0] = {128, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 128, 0, 0x80, 0, 0x80, 0};
    }
    if (map.water) {
      MapBytes row = MapWriteEnvWaterRow(1, 7, map.water->altitude, 0xFFFF, 0xFFFF);
      // Absorption (blue, green, red, alpha), then the pattern colour.
      const u32 c = map.water->colour;
      const u8 absorption[4] = {u8(c), u8(c >> 8), u8(c >> 16), u8(c >> 24)};
      const u8 pattern[4] = {0xFF, 0xFF, 0xFF, 0x30};
      std::copy(absorption, absorption + 4, row.begin() + 45);
      std::copy(pattern, pattern + 4, row.begin() + 49);
      env.tables[6][0] = row;
    }
    writer.AddChunk(MAP_CHUNKID_ENVIRONMENT, MAP_STAGE_STRIP, MapWriteEnvironment(env));
    if (map.sky)
      writer.AddDependencies(MAP_CHUNKID_ENVIRONMENT, MAP_STAGE_STRIP, {IdName(map.sky)});
  }
  if (map.water) {
    // One noise picture for all 32 layers.
    writer.AddChunk(MAP_CHUNKID_WATER, MAP_STAGE_STRIP, MapWriteWater(2));
    writer.AddDependencies(MAP_CHUNKID_WATER, MAP_STAGE_STRIP,
                           std::vector<std::u16string>(32, IdName(map.water->texture)));
  }
  if (map.path) {
    MapWritePathSourceValues path;
    path.subdivision = map.path->cells;
    path.agentRadius = map.path->radius;
    path.maxStep = map.path->step;
    writer.AddChunk(MAP_CHUNKID_PATH, MAP_STAGE_STRIP, MapWritePathSource(path));
  }
  const MapBytes image = writer.Image();
  return std::vector<u8>(image.begin(), image.end());
}
