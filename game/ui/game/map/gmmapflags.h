// The map window's hero-flag layer: the party flag (flag 0) and the flags
// of the first three active heroes (flags 1 to 3), drawn from one image
// list of the flag art. A flag near a visible map marker (within 384 world
// units) shows its "near" image. Event-pump thread only.
#pragma once

#include "engine/gr/grgeoset.h"
#include "engine/gr/grmodel.h"
#include "game/ui/game/map/gmmaplayer.h"

constexpr u32 GMMAP_FLAGS = 4;
constexpr u32 GMMAP_FLAG_ART_FILE = 256682;
constexpr float GMMAP_FLAG_NEAR_UNITS = 384;

struct GmMapFlagVertex {
  float x, y, z;
  u32 colour;
  float u, v;
};
// The quad of flag n: (+-16, +-16), white, u from n / 4 over a quarter of
// the art, v over the near (upper) or far (lower) half.
void GmMapBuildFlagQuad(u32 n, bool nearMarker, GmMapFlagVertex out[4]);

class CMapHeroFlagLayer : public IMapLayer {
 public:
  explicit CMapHeroFlagLayer(const GmMapCamera* camera);
  ~CMapHeroFlagLayer() override;
  CMapHeroFlagLayer(const CMapHeroFlagLayer&) = delete;
  CMapHeroFlagLayer& operator=(const CMapHeroFlagLayer&) = delete;

  // Flag i's world point (x infinite: not placed) and whether it is near a
  // marker.
  struct Flag {
    float x, y;
    bool nearMarker = false;
    HGrModel model = nullptr;
  };
  const Flag& GetFlag(u32 i) const { return m_flags[i]; }
  void Place(u32 i, float x, float y);

  void OnUiMessage(u32 id, const void* payload) override;
  void OnZoomChanged() override;
  void Render() override;

 private:
  const GmMapCamera* m_camera;
  HHandle m_images = nullptr;
  Flag m_flags[GMMAP_FLAGS];
};
