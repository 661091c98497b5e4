// The compass's minimap and ring art. The minimap keeps a small DXT1
// texture (128 x 128 texels of 96 x 96 world units, addressed with
// wrap-around) that always covers the ground within 4500 world units of the
// centre; when the centre crosses a 32-texel boundary only the strips that
// came into view are filled, from the mission's minimap image or from the
// world map's 512 x 512 chunk images (four cached). What no image covers
// (outside the map, an unreadable or misshapen image) shows the fallback
// image 9153, tiled. The ring art is a quad whose rose turns with the
// camera. Event-pump thread only.
#pragma once

#include <vector>

#include "base/rtl/handle.h"
#include "base/rtl/types.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtexture.h"

constexpr u32 COMPASS_MAP_SIDE = 128;          // texels across the texture
constexpr u32 COMPASS_MAP_STRIP = 32;          // texels the window moves by
constexpr u32 COMPASS_MAP_CHUNK = 512;         // texels across a world-map chunk
constexpr u32 COMPASS_MAP_CACHE = 4;           // chunks kept
constexpr u32 COMPASS_MAP_FALLBACK_ART = 9153;
constexpr float COMPASS_MAP_TEXEL_UNITS = 96.0f;
constexpr u32 COMPASS_RING_ART_FILES[3] = {143016, 143015, 143017};

// A DXT1 image: 8-byte blocks of 4 x 4 texels, rows of (width + 3) / 4.
struct CompassDxt1 {
  u32 width = 0, height = 0;
  std::vector<u64> blocks;
  u64 Block(u32 bx, u32 by) const { return blocks[by * ((width + 3) / 4) + bx]; }
};
// Reads an archive image as DXT1 (others are converted); false when it
// cannot be read or converted.
bool CompassMapLoadDxt1(u32 file, CompassDxt1* out);

// What the minimap reads of the current map at its first fill.
struct CompassMapSetup {
  float mapRect[4] = {0, 0, 0, 0};  // world x0, y0, x1, y1
  u32 minimapFile = 0;              // the mission's own image, 0 none
  s32 knownRect[4] = {0, 0, 0, 0};  // the mission's known area in world texels
  u32 world = 0;
};
CompassMapSetup CompassMapReadSetup();

// A texel rectangle: x0, y0 inclusive, x1, y1 exclusive.
struct CompassTexelRect {
  s32 x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool Empty() const { return x0 >= x1 || y0 >= y1; }
};
// The window of texels the centre needs, on the 32-texel grid.
CompassTexelRect CompassMapNeededWindow(const float centre[2], const float mapRect[4]);

class CCompassMap {
 public:
  // setup null: read from the map and the clients at the first fill.
  explicit CCompassMap(const float rect[4], const CompassMapSetup* setup = nullptr);
  ~CCompassMap();
  CCompassMap(const CCompassMap&) = delete;
  CCompassMap& operator=(const CCompassMap&) = delete;

  void SetRect(const float rect[4]);
  void AddModels(u32 frame);
  // Moves the window; answers whether a new texture was made.
  bool UpdateWindow(const float centre[2]);
  void Update(const float centre[2], const float rotation[2]);

  u32 GetTexturesMade() const { return m_texturesMade; }
  const CompassTexelRect& GetFilledWindow() const { return m_filled; }
  // The cached chunk coordinates of entry i (-1, -1 when empty).
  void GetCachedChunk(u32 i, s32 out[2]) const;
  // The block stored for map texel (tx, ty).
  u64 GetBlock(s32 tx, s32 ty) const;
  u64 GetFallbackBlock(s32 tx, s32 ty) const;

 private:
  struct Chunk {
    s32 x = -1, y = -1;
    bool loaded = false;
    CompassDxt1 image;
    u32 stamp = 0;
  };
  void FirstUse();
  void FillRect(const CompassTexelRect& r);
  void FillFallback(const CompassTexelRect& r);
  void FillFromChunk(s32 cx, s32 cy, const CompassTexelRect& world, const CompassTexelRect& map);
  u64& BlockAt(s32 tx, s32 ty);

  float m_rect[4];
  CompassMapSetup m_setup;
  bool m_haveSetup = false;
  bool m_started = false;
  u8** m_buffer = nullptr;
  bool m_missionTried = false;
  bool m_missionLoaded = false;
  CompassDxt1 m_mission;
  Chunk m_chunks[COMPASS_MAP_CACHE];
  CompassTexelRect m_mapTexels;
  CompassTexelRect m_filled;
  u32 m_counter = 0;
  CompassDxt1 m_fallback;
  u32 m_texturesMade = 0;
  HHandle m_dynaset = nullptr;
  HGrModel m_disc = nullptr;
};

// The minimap texture's coordinates of the disc point (s, t) (the rim at
// radius 1, t towards the top): the ground within 4500 world units of the
// centre, turned with the compass, in the wrap-around texture.
void CompassMapDiscUv(float s, float t, const float centre[2], const float rotation[2],
                      const float mapRect[4], float out[2]);

class CCompassModel {
 public:
  explicit CCompassModel(const float rect[4]);
  ~CCompassModel();
  CCompassModel(const CCompassModel&) = delete;
  CCompassModel& operator=(const CCompassModel&) = delete;
  void SetRect(const float rect[4]);
  void SetDirection(const float rotation[2]);
  void AddModels(u32 frame);

 private:
  void Place(HGrModel model, float angle);

  float m_rect[4];
  float m_rotation[2] = {0, 1};
  HGrModel m_quads[2] = {nullptr, nullptr};  // the rose, the frame
};
