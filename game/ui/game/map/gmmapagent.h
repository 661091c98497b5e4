// The map window's agent layer, made only for observers: every agent the
// agent view collects in seven categories is a dot in its name colour (dim
// categories at half brightness, one category with the second image), the
// controlled agent ringed by a highlight. A press on a dot selects its
// agent (UI_MSG_GAME_SELECT); hovering a dot shows the agent's name as the
// window's tooltip. Event-pump thread only.
#pragma once

#include <functional>
#include <vector>

#include "engine/gr/grgeom.h"
#include "engine/gr/grmodel.h"
#include "game/ui/game/map/gmmapcamera.h"

constexpr u32 GMMAP_AGENT_CATEGORIES = 7;
constexpr u32 GMMAP_AGENT_STYLE_DIM = 0x1;
constexpr u32 GMMAP_AGENT_STYLE_SECOND = 0x2;
constexpr u32 GMMAP_AGENT_DOT_FILE = 50465;
constexpr u32 GMMAP_AGENT_HIGHLIGHT_FILE = 50466;
constexpr float GMMAP_AGENT_DOT_PIXELS = 7;  // half a dot, and the pick reach, at zoom 1
constexpr u32 GMMAP_AGENT_HIGHLIGHT_COLOUR = 0xFFFFFF00;
// A dynaset's 16-bit indices reach this many dots.
constexpr u32 GMMAP_AGENT_DOTS_MAX = 16383;

struct GmMapAgentCategory {
  u32 filter;  // the agent view's filter word
  u32 style;   // GMMAP_AGENT_STYLE_*
};
extern const GmMapAgentCategory GMMAP_AGENT_CATEGORIES_TABLE[GMMAP_AGENT_CATEGORIES];

// A dot of the last Update: its drawing position (map x, -map y).
struct GmMapAgentDot {
  u32 agent;
  float x, y;
  u32 colour;
  u32 style;
};

struct GmMapAgentVertex {
  float x, y, z;
  u32 colour;
  float u, v;
};

class CMapAgentLayer : public IMapLayer {
 public:
  // `player`: the player's map position, where the camera goes back to
  // when the controlled agent changes without a click here.
  CMapAgentLayer(CMapCamera* camera, std::function<GmMapPoint()> player);
  ~CMapAgentLayer() override;
  CMapAgentLayer(const CMapAgentLayer&) = delete;
  CMapAgentLayer& operator=(const CMapAgentLayer&) = delete;

  const std::vector<GmMapAgentDot>& GetDots() const { return m_dots; }
  const std::vector<GmMapAgentVertex>& GetVertices() const { return m_vertices; }
  // The highlight's colour (0: hidden), drawing position and scale.
  u32 GetHighlightColour() const { return m_highlightColour; }
  GmMapPoint GetHighlightPoint() const { return m_highlightPoint; }
  // The agent under a window point: the nearest dot within 7 / zoom whose
  // view is valid; 0 when none.
  u32 Pick(const GmMapMouse& mouse) const;
  u32 GetHovered() const { return m_hovered; }

  void Update(float seconds) override;
  bool OnMouseDown(const GmMapMouse& mouse) override;
  void OnMouseMove(const GmMapMouse& mouse) override;
  void OnUiMessage(u32 id, const void* payload) override;
  void Render() override;

 private:
  void Fill();

  CMapCamera* m_camera;
  std::function<GmMapPoint()> m_player;
  std::vector<GmMapAgentDot> m_dots;
  std::vector<GmMapAgentVertex> m_vertices;
  float m_bounds[4];  // min x, min y, max x, max y of the drawing positions
  HGrDynaset m_dynaset = nullptr;
  HGrModel m_dotsModel = nullptr;
  HGrModel m_highlight[2] = {nullptr, nullptr};  // by image (plain, second)
  u32 m_highlightImage = 0;
  u32 m_highlightColour = 0;
  GmMapPoint m_highlightPoint{0, 0};
  bool m_selectedByClick = false;
  u32 m_hovered = 0;
};
