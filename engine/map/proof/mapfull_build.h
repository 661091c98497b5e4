// The full generated map that the proof tests, the drawing tests and the
// frame benchmark share: a 4 x 4-chunk hilly terrain (12288 x 12288 units)
// painted with three tile textures, an environment with a sky gradient,
// fog and water in the valleys, props of two models along the slopes, a
// ground-cover zone of a small shrub, a collision wall and the path source
// data. Everything is made by the map and model writers; nothing here
// needs the test framework, so the benchmarks include it too.
//
// The files the map names (tile textures, sky and noise pictures, model
// files) are disk paths under /game/full/; FullMapFiles lists them with
// their bytes for the test file system. The camera path circles the map at
// a few hundred units over the ground, dipping towards the water and
// climbing over the hills.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/os/exe/memory.h"
#include "base/rtl/array.h"
#include "base/rtl/file.h"
#include "engine/gr/img/imgfile.h"
#include "engine/gr/img/imgmem.h"
#include "engine/map/mapchunk.h"
#include "engine/map/props/props.h"
#include "engine/model/mdlapi.h"
#include "tools/mapwrite/envwrite.h"
#include "tools/mapwrite/mapwrite.h"
#include "tools/mapwrite/pathwrite.h"
#include "tools/mapwrite/propwrite.h"
#include "tools/mapwrite/terrainwrite.h"
#include "tools/mapwrite/tilewrite.h"
#include "tools/mapwrite/waterwrite.h"
#include "tools/mapwrite/zonewrite.h"
#include "engine/model/mdltest_draw.h"
#include "tools/model/mdlwrite.h"

namespace MapFull {

constexpr u32 FILE_ID = 0x30;
constexpr u32 CHUNKS = 4;  // per axis
constexpr u32 CELLS = CHUNKS * 32;
constexpr float SIDE = 96.0f * CELLS;
// World x runs 0..SIDE east, y 0..SIDE north.
constexpr float RECT[4] = {0.0f, 0.0f, SIDE, SIDE};
// The water line's altitude (the water plane lies at z = -WATER_ALTITUDE
// plus its waves): the valleys below it are flooded.
constexpr float WATER_ALTITUDE = 250.0f;
constexpr u32 PROP_COUNT = 24;

const char16_t* const TILE_NAMES[3] = {u"/game/full/sand.attx", u"/game/full/grass.attx",
                                       u"/game/full/rock.attx"};
const char16_t* const SKY_NAME = u"/game/full/sky.tga";
const char16_t* const NOISE_NAME = u"/game/full/noise.tga";
const char16_t* const TREE_NAME = u"/game/full/tree.mdl";
const char16_t* const ROCK_NAME = u"/game/full/rock.mdl";
const char16_t* const SHRUB_NAME = u"/game/full/shrub.mdl";
// The texture every model file names, found beside the models.
const char16_t* const SKIN_NAME = u"/game/full/skin.blp";

// The ground's altitude (up is positive; the terrain's z is its negative):
// rolling hills from about -150 to 1400.
inline float Altitude(float x, float y) {
  return 600.0f + 550.0f * std::sin(x / 1900.0f) * std::cos(y / 2300.0f) +
         300.0f * std::sin((x + y) / 3100.0f);
}

// One chunk's height codes, following Altitude within a few units.
inline ITerrain::TrnHeightChunkCode ReliefChunk(u32 cx, u32 cy) {
  ITerrain::TrnHeightChunkCode code;
  const bool held = ITerrain::TrnFollowAltitude(cx, cy, RECT[0], RECT[3], Altitude, &code);
  ASSERTMSG(held, "the hills stay within the height codes");
  return code;
}

// The tile of a cell: sand by the water, grass on the slopes, rock on the
// tops.
inline u8 TileOfCell(u32 col, u32 row) {
  const float a = Altitude(RECT[0] + (float(col) + 0.5f) * 96.0f,
                           RECT[3] - (float(row) + 0.5f) * 96.0f);
  return a < WATER_ALTITUDE + 120.0f ? 0 : a < 1000.0f ? 1 : 2;
}

inline MapBytes TerrainChunk() {
  ITerrain::TrnWriteChunkValues values;
  values.dimsX = values.dimsY = CELLS;
  std::vector<ITerrain::TrnHeightChunkCode> codes;
  for (u32 cy = 0; cy < CHUNKS; ++cy)
    for (u32 cx = 0; cx < CHUNKS; ++cx) {
      codes.push_back(ReliefChunk(cx, cy));
      for (u32 r = 0; r < 32; ++r)
        for (u32 c = 0; c < 32; ++c)
          values.tileIds.push_back(TileOfCell(cx * 32 + c, cy * 32 + r));
    }
  values.tileTypes = {0, 1, 2};
  values.tileFlags = {0, 0, 0};
  values.variants.assign(size_t(CELLS) * CELLS / 4, 0);
  ITerrain::TrnStrippedHeaderCodes header;
  header.viewChunks = 4;
  return ITerrain::TrnWriteStrippedChunk(header, codes, values);
}

// The environment: a sky gradient, blue-grey fog from 5000 to 24000, a
// warm sun and a cool ambient light, and blue water at WATER_ALTITUDE.
inline MapBytes EnvironmentChunk() {
  MapWriteEnvValues v = MapWriteEnvMinimal();
  v.tables[2][0] = MapWriteEnvFogRow({200, 180, 160}, 5000, 24000, -1000, 4000);
  // Secondary colour and intensity, then the main ones (BGR, 0..255).
  v.tables[3][0] = {150, 120, 110, 200, 200, 235, 255, 255};
  // Inner dome scale, textures 0..2 (the gradient and none), no sun, haze,
  // still scrolling, sun size.
  MapBytes sky = {128, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 128, 0, 0x80, 0, 0x80, 0};
  v.tables[5][0] = sky;
  MapBytes water = MapWriteEnvWaterRow(1, 7, WATER_ALTITUDE, 0xFFFF, 0xFFFF);
  const u8 absorption[4] = {0xB0, 0x70, 0x20, 0xC0}, pattern[4] = {0xFF, 0xFF, 0xFF, 0x30};
  std::copy(absorption, absorption + 4, water.begin() + 45);  // B, G, R, A
  std::copy(pattern, pattern + 4, water.begin() + 49);
  v.tables[6][0] = water;
  return MapWriteEnvironment(v);
}

inline MapBytes PropsChunk() {
  MapWritePropsStrippedValues values;
  for (u32 i = 0; i < PROP_COUNT; ++i) {
    MapWritePropStripped p;
    p.name = u16(i % 3 == 0 ? 1 : 0);  // two trees to a rock
    // Around a ring through the middle of the map, each on the ground.
    const float a = 6.2831853f * float(i) / float(PROP_COUNT);
    p.x = SIDE / 2 + std::cos(a) * (SIDE * 0.3f + float(i % 4) * 150.0f);
    p.y = SIDE / 2 + std::sin(a) * (SIDE * 0.3f + float(i % 4) * 150.0f);
    p.z = -Altitude(p.x, p.y);
    p.angles[2] = u8(i * 37);
    p.scaleCode = u8(110 + (i * 13) % 40);
    p.flags = PROP_FLAG_NO_OUTLINE;
    values.props.push_back(p);
  }
  return MapWritePropsStripped(values);
}

// One definition of shrubs (spacing 30: the second ground-cover level) over
// a square meadow south-west of the centre.
inline MapWriteZoneValues Zones() {
  MapWriteZoneValues v;
  MapWriteZoneLayer shrubs{0, 30.0f, 20.0f, 0.6f, 0.25f, 4, {{1.0f, 0, SHRUB_NAME}}};
  v.defs.push_back({1, u"meadow", {shrubs}});
  const float x0 = 2600, y0 = 2600, x1 = 6600, y1 = 6600;
  // The zone's altitude is the water line (z = -WATER_ALTITUDE, coded in
  // steps of 50000 / 65536 from -25000): shrubs grow only above it.
  const u16 altitudeCode = u16(std::lround((25000.0 - WATER_ALTITUDE) * 65536.0 / 50000.0));
  v.zones.push_back({1, 5, altitudeCode, 0, {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}}, 0, {}});
  return v;
}

// The Stripped (distributed) image of the map.
inline MapBytes StrippedImage() {
  char16_t idName[3];
  FileIdToName(FILE_ID, idName);
  CMapFileWriter w;
  w.AddChunk(MAP_CHUNKID_HEADER, MAP_STAGE_STRIP, MapWriteHeader());
  const MapWriteParamsValues params{{RECT[0], RECT[1], RECT[2], RECT[3]}, 3u << 24, {0, 0, 0, 0}};
  w.AddChunk(MAP_CHUNKID_MAP_PARAMETERS, MAP_STAGE_STRIP,
             MapWriteParams(params, std::u16string(idName, 2)));
  // A wall across the north-east hills: the path map goes round it.
  w.AddChunk(MAP_CHUNKID_COLLISION, MAP_STAGE_STRIP,
             MapWriteCollision({{{7000, 9000, 0}, {10000, 9000, 0}}}));
  w.AddChunk(MAP_CHUNKID_TERRAIN, MAP_STAGE_STRIP, TerrainChunk());
  w.AddDependencies(MAP_CHUNKID_TERRAIN, MAP_STAGE_STRIP,
                    {TILE_NAMES[0], TILE_NAMES[1], TILE_NAMES[2]});
  const MapWriteZoneValues zones = Zones();
  w.AddChunk(MAP_CHUNKID_ZONES, MAP_STAGE_STRIP, MapWriteZones(zones));
  w.AddDependencies(MAP_CHUNKID_ZONES, MAP_STAGE_STRIP, MapWriteZoneNames(zones));
  w.AddChunk(MAP_CHUNKID_PROPS, MAP_STAGE_STRIP, PropsChunk());
  w.AddDependencies(MAP_CHUNKID_PROPS, MAP_STAGE_STRIP, {TREE_NAME, ROCK_NAME});
  w.AddChunk(MAP_CHUNKID_ENVIRONMENT, MAP_STAGE_STRIP, EnvironmentChunk());
  w.AddDependencies(MAP_CHUNKID_ENVIRONMENT, MAP_STAGE_STRIP, {SKY_NAME});
  w.AddChunk(MAP_CHUNKID_WATER, MAP_STAGE_STRIP, MapWriteWater(2));
  w.AddDependencies(MAP_CHUNKID_WATER, MAP_STAGE_STRIP,
                    std::vector<std::u16string>(32, NOISE_NAME));
  w.AddChunk(MAP_CHUNKID_PATH, MAP_STAGE_STRIP, MapWritePathSource({}));
  return w.Image();
}

// A TGA picture of side x side pixels from a colour function (ARGB).
template <class Colour>
std::vector<u8> Picture(u32 side, Colour colour) {
  u8** levels = ImgMemAlloc(GR_FORMAT_ARGB_8888, {side, side}, 1, nullptr);
  auto* pixels = reinterpret_cast<u32*>(levels[0]);
  for (u32 y = 0; y < side; ++y)
    for (u32 x = 0; x < side; ++x)
      pixels[y * side + x] = colour(x, y);
  ImgFileData file;
  ImgTgaWrite(levels, nullptr, GR_FORMAT_ARGB_8888, {side, side}, 1, file);
  FREE(levels);
  return std::vector<u8>(file.Ptr(), file.Ptr() + file.Count());
}

// A pyramid of `sides` faces, base radius r and height h (up is -z), both
// windings so it shows from any side, textured with "skin.blp" beside it
// (SKIN_NAME; its vertices carry no texture coordinates, so the model takes
// the texture's first texel's colour).
inline std::vector<u8> PyramidFile(u32 sides, float r, float h) {
  std::vector<std::array<float, 3>> corners;
  for (u32 i = 0; i < sides; ++i) {
    const float a0 = 6.2831853f * float(i) / float(sides);
    const float a1 = 6.2831853f * float(i + 1) / float(sides);
    const std::array<float, 3> p0{r * std::cos(a0), r * std::sin(a0), 0.0f};
    const std::array<float, 3> p1{r * std::cos(a1), r * std::sin(a1), 0.0f};
    const std::array<float, 3> top{0.0f, 0.0f, -h};
    corners.insert(corners.end(), {p0, p1, top, p1, p0, top});
  }
  MdlGeosetOut s;
  s.fvf = 0x7;  // position, group index, normal (up)
  MdlBytes v;
  for (const auto& c : corners) {
    v.F32(c[0]), v.F32(c[1]), v.F32(c[2]);
    v.U32(0);
    v.F32(0), v.F32(0), v.F32(-1);
    s.indices[0].push_back(u16(s.vertexCount++));
  }
  s.vertices = v.data;
  s.groupMatrixCounts = {1};
  s.matrixIndices = {0};
  return MdlTestMeshFile(s, {r, h, 0.0f});
}

// Every file the map names, by disk path.
inline std::map<std::u16string, std::vector<u8>> Files() {
  std::map<std::u16string, std::vector<u8>> files;
  const u16 sand[4] = {0xE6AB, 0xDE8A, 0xE68B, 0xE6AC};
  const u16 grass[4] = {0x2C65, 0x3C47, 0x3466, 0x3C68};
  const u16 rock[4] = {0x8410, 0x7BCF, 0x8C51, 0x738E};
  files[TILE_NAMES[0]] = MapWriteTileTexture(sand);
  files[TILE_NAMES[1]] = MapWriteTileTexture(grass);
  files[TILE_NAMES[2]] = MapWriteTileTexture(rock);
  // Deep blue at the top of the dome fading to a pale horizon.
  files[SKY_NAME] = Picture(64, [](u32, u32 y) {
    const u32 t = y * 255 / 63;
    return 0xFF000000u | (60 + t * 140 / 255) << 16 | (110 + t * 110 / 255) << 8 |
           (200 + t * 40 / 255);
  });
  files[NOISE_NAME] = Picture(32, [](u32 x, u32 y) {
    return 0xFF000000u | ((x * 37 + y * 91) % 64 + 96) * 0x010101u;
  });
  files[TREE_NAME] = PyramidFile(6, 120.0f, 520.0f);
  files[ROCK_NAME] = PyramidFile(4, 160.0f, 140.0f);
  files[SHRUB_NAME] = PyramidFile(3, 14.0f, 30.0f);
  // A reddish bark brown, a colour the ground, water and sky never take
  // (the file's contents name its format, whatever its extension).
  files[SKIN_NAME] = Picture(8, [](u32 x, u32 y) {
    return 0xFF000000u | (150 + (x + y) % 3 * 8) << 16 | (70 + (x * y) % 5 * 4) << 8 | 35u;
  });
  return files;
}

// The camera of frame `frame` of `frames`: a loop around the map's middle
// at 350 to 1300 units over the ground, looking ahead and a little down.
inline void CameraAt(u32 frame, u32 frames, float eye[3], float target[3]) {
  const float a = 6.2831853f * float(frame) / float(frames);
  const float cx = SIDE / 2, cy = SIDE / 2, r = SIDE * 0.33f;
  auto at = [&](float angle, float out[2]) {
    out[0] = cx + r * std::cos(angle) * (1.0f + 0.15f * std::sin(3 * angle));
    out[1] = cy + r * std::sin(angle);
  };
  float p[2], q[2];
  at(a, p);
  at(a + 0.12f, q);
  const float height = 350.0f + 475.0f * (1.0f + std::sin(2 * a));
  eye[0] = p[0], eye[1] = p[1], eye[2] = -(Altitude(p[0], p[1]) + height);
  target[0] = q[0], target[1] = q[1], target[2] = -Altitude(q[0], q[1]);
}

}  // namespace MapFull
