// The compass's map markers: the server's markers of the current map that
// the player has explored (or that are always shown), as icons packed into
// texture pages of 16 cells, placed around the centre and pinned to the rim
// when farther than 4500 world units, fading towards the centre and the
// rim. During a flag drag the hovered marker shows at full alpha and takes
// the flag. Event-pump thread only.
#pragma once

#include <vector>

#include "base/rtl/handle.h"
#include "base/rtl/types.h"
#include "engine/gr/grgeom.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtexture.h"
#include "game/char/charcli.h"
#include "game/ui/game/compass/compasscanvas.h"

constexpr u32 COMPASS_MARKER_PAGE_CELLS = 16;
constexpr u32 COMPASS_MARKER_CELL_PIXELS = 32;
constexpr u32 COMPASS_MARKER_PAGE_PIXELS = 128;
// Cells are handed out from 0; an entry without one holds this.
constexpr u32 COMPASS_NO_CELL = 0xFFFFFFFF;
constexpr float COMPASS_MARKER_PICK = 0.046875f;  // of the rect height

// The alpha of a marker g disc units from the centre (0.40625 the rim).
u32 CompassMarkerAlpha(float g, bool hovered);
// Whether the marker shows: always-shown markers, restricted maps and maps
// without an exploration grid show; others show when their grid block is
// explored (a block outside the grid is not). blockRect: the area of the
// grid in blocks of 96 world units; mapRect: the world rectangle.
bool CompassMarkerIsVisible(const MapMarker& marker, const s32 blockRect[4],
                            const float mapRect[4]);
// The block rect of the current map.
void CompassMarkerGetBlockRect(const float mapRect[4], s32 out[4]);

struct CompassMarkerEntry {
  bool used = false;
  bool visible = false;
  u32 cell = COMPASS_NO_CELL;
  float x = 0, y = 0;  // compass point, +infinity until placed
};

class CCompassMarkers {
 public:
  explicit CCompassMarkers(const float rect[4]);
  ~CCompassMarkers();
  CCompassMarkers(const CCompassMarkers&) = delete;
  CCompassMarkers& operator=(const CCompassMarkers&) = delete;

  void SetRect(const float rect[4]);
  void AddModels(u32 frame);
  void Update(const float centre[2], const float rotation[2]);
  void Add(const MapMarker& marker);
  void Changed(u32 id);
  void Recheck();
  // The nearest marker within reach of the point (frame coordinates) and
  // its compass point; 0 when none (ids start at 1 here: id + 1).
  u32 HitTest(const float point[2], float out[2]) const;
  // The marker within about 519 world units of the position, id + 1; 0 none.
  u32 NearWorld(float x, float y) const;
  void SetHovered(u32 idPlusOne) { m_hovered = idPlusOne; }

  const CompassMarkerEntry* GetEntry(u32 id) const {
    return id < m_entries.size() && m_entries[id].used ? &m_entries[id] : nullptr;
  }
  // The alpha each marker was drawn with in the last update (tests).
  u32 GetDrawnAlpha(u32 id) const { return id < m_alphas.size() ? m_alphas[id] : 0; }
  u32 GetPageCount() const { return u32(m_pages.size()); }

 private:
  struct Page {
    HGrTexture texture = nullptr;
    HGrDynaset dynaset = nullptr;
    HGrModel model = nullptr;
    std::vector<CompassVertex> vertices;
  };
  void AddPage();
  void CopyIcon(const MapMarker& marker, u32 cell);

  float m_rect[4];
  s32 m_blockRect[4] = {0, 0, 0, 0};
  float m_mapRect[4] = {0, 0, 0, 0};
  std::vector<CompassMarkerEntry> m_entries;
  std::vector<u32> m_alphas;
  std::vector<Page> m_pages;
  std::vector<HGrTexture> m_icons;
  u32 m_nextCell = 0;
  u32 m_hovered = 0;
};
