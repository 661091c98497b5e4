#include "game/ui/game/map/gmmapagent.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "base/os/errdump/ederror.h"
#include "base/rtl/array.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/frame/frame.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtrans.h"
#include "game/agent/agent.h"
#include "game/agentview/av.h"
#include "game/agentview/avapi.h"
#include "game/char/charcli.h"
#include "game/ui/game/gmviewkey.h"
#include "game/ui/game/map/gmmapmission.h"

const GmMapAgentCategory GMMAP_AGENT_CATEGORIES_TABLE[GMMAP_AGENT_CATEGORIES] = {
    {0x00FC0008, GMMAP_AGENT_STYLE_DIM},    {0x00140900, GMMAP_AGENT_STYLE_DIM},
    {0x00040001, GMMAP_AGENT_STYLE_DIM},    {0x0001F8D0, GMMAP_AGENT_STYLE_SECOND},
    {0x0001F808, 0},                        {0x0005F900, 0},
    {0x00000801, 0},
};

namespace {

constexpr GR_FVF AGENT_FVF = GR_FVF_POSITION | GR_FVF_DIFFUSE | GR_FVF_TEXCOORDS(1);
static_assert(AGENT_FVF == 0x109);
constexpr u32 AGENT_TEXTURE_FLAGS = 0x20;
constexpr u32 DOTS_OP = 7, DOTS_FLAGS = 482, DOTS_SORT = 10;
constexpr u32 AGENT_HIGHLIGHT_OP = 4, AGENT_HIGHLIGHT_FLAGS = 2458, AGENT_HIGHLIGHT_SORT = 11;
constexpr u32 AGENT_MODEL_LAYER = 6;
constexpr float DOT_V_END = 31.0f / 64;
constexpr float AGENT_HIGHLIGHT_SCALE = 3;
constexpr float AGENT_NONE = std::numeric_limits<float>::infinity();

HGrMaterial AgentArtMaterial(u32 file, u32 op, u32 flags, u32 sort) {
  char16_t name[3];
  FileIdToName(file, name);
  HGrTexture texture = GrTextureCreateFromFile(name, AGENT_TEXTURE_FLAGS);
  if (!texture) {
    LogPrintfAnsi(2, "Map agents: art %u cannot be read", file);
    return nullptr;
  }
  // The flags are the layer's; the sort is the material's.
  HGrMaterial material = GrMaterialCreate(1, &texture, &op, &flags, nullptr, nullptr, 0, sort);
  HandleClose(texture);
  return material;
}

void AgentClose(HHandle* handle) {
  if (*handle)
    HandleClose(*handle);
  *handle = nullptr;
}

}  // namespace

CMapAgentLayer::CMapAgentLayer(CMapCamera* camera, std::function<GmMapPoint()> player)
    : m_camera(camera), m_player(std::move(player)), m_bounds{AGENT_NONE, AGENT_NONE, -AGENT_NONE, -AGENT_NONE} {
  m_dynaset = GrDynasetCreate(AGENT_FVF, 0);
  if (m_dynaset) {
    if (HGrMaterial material = AgentArtMaterial(GMMAP_AGENT_DOT_FILE, DOTS_OP, DOTS_FLAGS, DOTS_SORT)) {
      HHandle geometry = m_dynaset;
      m_dotsModel = GrModelCreate(1, &geometry, &material, nullptr, nullptr);
      if (m_dotsModel)
        GrModelSetLayer(m_dotsModel, AGENT_MODEL_LAYER);
      HandleClose(material);
    }
  }
  // The highlight shows the half of its art that matches the dot's image
  // (the texture scaled by a half, shifted by the image's u).
  if (HGrMaterial material = AgentArtMaterial(GMMAP_AGENT_HIGHLIGHT_FILE, AGENT_HIGHLIGHT_OP,
                                         AGENT_HIGHLIGHT_FLAGS, AGENT_HIGHLIGHT_SORT)) {
    for (u32 image = 0; image < 2; ++image) {
      const float u0 = 0.5f * float(image);
      GmMapAgentVertex v[4] = {{-0.5f, 0.5f, 0, 0xFFFFFFFF, u0, 0},
                                     {0.5f, 0.5f, 0, 0xFFFFFFFF, u0 + 0.5f, 0},
                                     {-0.5f, -0.5f, 0, 0xFFFFFFFF, u0, 0.5f},
                                     {0.5f, -0.5f, 0, 0xFFFFFFFF, u0 + 0.5f, 0.5f}};
      u16 indices[6] = {0, 1, 2, 2, 1, 3};
      HGrGeoset geoset = GrGeosetCreate(4, AGENT_FVF, v, 6, indices, 0);
      if (!geoset)
        continue;
      const u32 hidden = 0;
      m_highlight[image] = GrModelCreate(1, &geoset, &material, nullptr, &hidden);
      if (m_highlight[image])
        GrModelSetLayer(m_highlight[image], AGENT_MODEL_LAYER);
      HandleClose(geoset);
    }
    HandleClose(material);
  }
}

CMapAgentLayer::~CMapAgentLayer() {
  AgentClose(&m_dotsModel);
  AgentClose(&m_dynaset);
  AgentClose(&m_highlight[0]);
  AgentClose(&m_highlight[1]);
}

void CMapAgentLayer::Update(float) {
  m_bounds[0] = m_bounds[1] = AGENT_NONE;
  m_bounds[2] = m_bounds[3] = -AGENT_NONE;
  m_highlightColour = 0;
  m_dots.clear();
  m_vertices.clear();
  const GmMapCamera& camera = m_camera->View();
  const u32 controlled = AvGetControlledAgent();
  const float s = GMMAP_AGENT_DOT_PIXELS / camera.zoom;
  bool full = false;
  for (const GmMapAgentCategory& category : GMMAP_AGENT_CATEGORIES_TABLE) {
    TArray<u32> agents;
    AvForEachAgent(category.filter, &agents);
    for (u32 i = 0; i < agents.Count() && !full; ++i) {
      if (m_dots.size() == GMMAP_AGENT_DOTS_MAX) {
        LogPrintfAnsi(2, "Map agents: more than %u agents, the rest not drawn",
                      GMMAP_AGENT_DOTS_MAX);
        full = true;
        break;
      }
      const u32 agent = agents[i];
      float world[2];
      AgentGetPosition(world, agent);
      const GmMapPoint m = GmMapCameraWorldToMap(camera, world[0], world[1]);
      const float x = m.x, y = -m.y;
      // Characters show their name colour, other agents white.
      u32 colour = 0xFFFFFFFF;
      if (AvValidate(agent) && AvGetKind(agent) == AV_KIND_CHAR)
        AvGetNameColor(&colour, agent, false);
      if (category.style & GMMAP_AGENT_STYLE_DIM)
        colour = (colour & 0xFF000000) | ((colour >> 1) & 0x7F7F7F);
      const float u0 = (category.style & GMMAP_AGENT_STYLE_SECOND) ? 0.5f : 0.0f;
      m_dots.push_back({agent, x, y, colour, category.style});
      m_vertices.push_back({x - s, y + s, 0, colour, u0, 0});
      m_vertices.push_back({x + s, y + s, 0, colour, u0 + 0.5f, 0});
      m_vertices.push_back({x - s, y - s, 0, colour, u0, DOT_V_END});
      m_vertices.push_back({x + s, y - s, 0, colour, u0 + 0.5f, DOT_V_END});
      m_bounds[0] = std::fmin(m_bounds[0], x);
      m_bounds[1] = std::fmin(m_bounds[1], y);
      m_bounds[2] = std::fmax(m_bounds[2], x);
      m_bounds[3] = std::fmax(m_bounds[3], y);
      if (agent == controlled) {
        m_highlightColour = GMMAP_AGENT_HIGHLIGHT_COLOUR;
        m_highlightPoint = {x, y};
        m_highlightImage = u0 > 0 ? 1 : 0;
      }
    }
  }
  ASSERT(m_vertices.size() == 4 * m_dots.size());
  Fill();
}

void CMapAgentLayer::Fill() {
  if (!m_dynaset)
    return;
  const u32 count = u32(m_vertices.size());
  if (count) {
    if (void* v = GrDynasetLockVertices(m_dynaset, count)) {
      std::memcpy(v, m_vertices.data(), count * sizeof(GmMapAgentVertex));
      GrDynasetUnlockVertices(m_dynaset, {m_bounds[0], m_bounds[1], 0},
                              {m_bounds[2], m_bounds[3], 0});
    }
  }
  const u32 quads = count / 4;
  std::vector<u16> indices;
  indices.reserve(size_t(quads) * 6);
  for (u32 k = 0; k < count; k += 4)
    for (u32 d : {0u, 1u, 2u, 2u, 1u, 3u})
      indices.push_back(u16(k + d));
  GrDynasetSetIndices(m_dynaset, u32(indices.size()), indices.data());
}

u32 CMapAgentLayer::Pick(const GmMapMouse& mouse) const {
  const GmMapCamera& camera = m_camera->View();
  const GmMapPoint p = GmMapScreenToMap(camera, mouse.x, mouse.y);
  const float x = p.x, y = -p.y;
  const float reach = GMMAP_AGENT_DOT_PIXELS / camera.zoom;
  float best = reach * reach;
  u32 pick = 0;
  for (const GmMapAgentDot& dot : m_dots) {
    const float dx = dot.x - x, dy = dot.y - y;
    const float d = dx * dx + dy * dy;
    if (d <= best && AvValidate(dot.agent)) {
      best = d;
      pick = dot.agent;
    }
  }
  return pick;
}

bool CMapAgentLayer::OnMouseDown(const GmMapMouse& mouse) {
  const u32 agent = Pick(mouse);
  if (!agent)
    return false;
  m_selectedByClick = true;
  UiMsgGameSelect select;
  select.selectFlags = (mouse.flags & 1)
                           ? UiMsgGameSelect::FLAG_DBL_CLICK | UiMsgGameSelect::FLAG_DUE_TO_CLICK
                           : UiMsgGameSelect::FLAG_DUE_TO_CLICK | UiMsgGameSelect::FLAG_NO_INTERACT;
  select.agentId = agent;
  FrameBroadcastMessage(UI_MSG_GAME_SELECT, &select, nullptr);
  return true;
}

void CMapAgentLayer::OnMouseMove(const GmMapMouse& mouse) {
  const u32 agent = Pick(mouse);
  if (agent == m_hovered)
    return;
  m_hovered = agent;
  const char16_t* name = agent ? CharCliAgentGetName(agent) : nullptr;
  GmMapSetTooltip(m_camera->View(), mouse, name && *name ? name : nullptr);
}

void CMapAgentLayer::OnUiMessage(u32 id, const void*) {
  if (id != UI_MSG_AGENT_CONTROLLED_CHANGED)
    return;
  if (m_selectedByClick) {
    m_selectedByClick = false;
    return;
  }
  if (m_player)
    m_camera->SetCentre(m_player(), false);
}

void CMapAgentLayer::Render() {
  HGrModel models[2];
  u32 count = 0;
  if (m_dotsModel && !m_dots.empty()) {
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrModelSetWorldTransform(m_dotsModel, 0);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    models[count++] = m_dotsModel;
  }
  HGrModel highlight = m_highlight[m_highlightImage];
  if (highlight && m_highlightColour) {
    const float scale = AGENT_HIGHLIGHT_SCALE * GMMAP_AGENT_DOT_PIXELS / m_camera->View().zoom;
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrTransformScaleTranslate(GR_TRANSFORM_WORLD, {scale, scale, 1},
                              {m_highlightPoint.x, m_highlightPoint.y, 0});
    GrModelSetWorldTransform(highlight, 0);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    GrModelSetColor(highlight, &m_highlightColour);
    models[count++] = highlight;
  }
  GmMapRenderThroughCamera(m_camera->View(), count, models);
}
