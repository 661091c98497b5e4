// The map window's marker layer: the points the server places on the map,
// each with a small image, an optional team colour and a tooltip. The
// images are packed into texture pages of 16 cells of 32 x 32 pixels so
// all markers draw with one model of one submodel per page. A marker keeps
// its slot for the layer's life, also after the server removes it (its quad
// turns transparent); a new marker never reuses a slot. Markers in
// unexplored parts of the map are transparent and cannot be picked, unless
// they are always shown or the map is restricted. Event-pump thread only.
#pragma once

#include <vector>

#include "engine/gr/grmaterial.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtexture.h"
#include "game/ui/game/map/gmmaplayer.h"

constexpr u32 GMMAP_MARKER_PAGE_IMAGES = 16;
constexpr u32 GMMAP_MARKER_CELL_PIXELS = 32;
constexpr u32 GMMAP_MARKER_PAGE_PIXELS = 128;
constexpr u32 GMMAP_MARKER_HIGHLIGHT_FILE = 191421;
constexpr float GMMAP_MARKER_PICK_PIXELS = 13;

// Whether a map point is explored: with no grid every point is, outside
// the grid none is.
bool GmMapIsPointExplored(const GmMapPoint& point);

struct GmMapMarkerVertex {
  float x, y, z;
  u32 colour;
  float u, v;
};

class CMapMarkerLayer : public IMapLayer {
 public:
  // Reads every marker the character client holds.
  explicit CMapMarkerLayer(const GmMapCamera* camera);
  ~CMapMarkerLayer() override;
  CMapMarkerLayer(const CMapMarkerLayer&) = delete;
  CMapMarkerLayer& operator=(const CMapMarkerLayer&) = delete;

  struct Entry {
    bool used = false;
    u32 slot = 0;
    bool visible = false;
  };
  // Reads marker `id` again (new, changed, gone or newly explored).
  void UpdateMarker(u32 id);
  // The marker under a map point: the nearest visible marker that still
  // exists within 13 / zoom map pixels; -1 when none.
  s32 Pick(const GmMapPoint& point) const;

  const Entry* GetEntry(u32 id) const { return id < m_entries.size() ? &m_entries[id] : nullptr; }
  u32 GetPageCount() const { return u32(m_pages.size()); }
  // The quads Update built for a page, four vertices per slot in use.
  const std::vector<GmMapMarkerVertex>& GetPageVertices(u32 page) const {
    return m_pages[page].vertices;
  }
  HGrModel GetPagesModel() const { return m_model; }

  void Update(float seconds) override;
  bool OnMouseDown(const GmMapMouse& mouse) override;
  // Over a marker with a text: that text as the window's tooltip.
  void OnMouseMove(const GmMapMouse& mouse) override;
  s32 GetHovered() const { return m_hovered; }
  void OnUiMessage(u32 id, const void* payload) override;
  void OnZoomChanged() override;
  void Render() override;

 private:
  struct Page {
    HGrGeoset geoset = nullptr;
    HGrMaterial material = nullptr;
    HGrTexture texture = nullptr;
    std::vector<GmMapMarkerVertex> vertices;
  };
  void ReleasePageGeoset(u32 page);
  void CopyImage(const struct MapMarker& marker, u32 slot);

  const GmMapCamera* m_camera;
  std::vector<Entry> m_entries;  // by marker id
  std::vector<Page> m_pages;
  HGrModel m_model = nullptr;
  bool m_rebuildModel = false;
  HGrModel m_highlight = nullptr;
  u32 m_nextSlot = 0;
  s32 m_hovered = -1;
};
