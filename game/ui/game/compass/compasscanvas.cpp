#include "engine/gr/grmaterial.h"
#include "game/ui/game/compass/compasscanvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mathutil.h"
#include "base/rtl/time.h"
#include "engine/frame/frame.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frameimagelist.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtrans.h"
#include "game/agentview/av.h"
#include "game/agentview/avapi.h"
#include "game/agentview/avmannequin.h"
#include "game/char/charcli.h"
#include "game/ui/uiapi.h"

namespace {

constexpr GR_FVF CANVAS_STRIP_FVF = GR_FVF_POSITION | GR_FVF_DIFFUSE | GR_FVF_TEXCOORDS(1);
static_assert(CANVAS_STRIP_FVF == 265);
constexpr u32 CANVAS_TEXTURE_FLAGS = 32;
constexpr u32 CANVAS_BLEND_OP = 7;
constexpr u32 CANVAS_CONTENT_STRIP = 4;
constexpr u32 CANVAS_CONTENT_PINGS = 8;
constexpr float CANVAS_PULSE_SCALE = 19.2f;
constexpr float CANVAS_STRIP_HALF_WIDTH = 1.92f;
constexpr float CANVAS_FLAG_SIZE = 32.0f;
constexpr float CANVAS_NONE = std::numeric_limits<float>::infinity();

HGrModel QuadModel(u32 file) {
  HGrMaterial material = CompassArtMaterial(file);
  if (!material)
    return nullptr;
  const float rect[4] = {-0.5f, -0.5f, 0.5f, 0.5f};
  HGrModel model = GrBuildQuadModel(rect, 0, GR_QUAD_LAYOUT_UNIT, material);
  HandleClose(material);
  if (model)
    GrModelSetLayer(model, COMPASS_MODEL_LAYER);
  return model;
}

void PlaceModel(HGrModel model, float x, float y, float scale) {
  if (!model)
    return;
  GrTransformPush(GR_TRANSFORM_WORLD);
  GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
  GrTransformScaleTranslate(GR_TRANSFORM_WORLD, {scale, scale, 1}, {x, y, 0});
  GrModelSetWorldTransform(model, 0);
  GrTransformPop(GR_TRANSFORM_WORLD, 1);
}

u32 WithAlpha(u32 colour, float factor) {
  const float a = float(colour >> 24) * std::clamp(factor, 0.0f, 1.0f);
  return (u32(a) << 24) | (colour & 0xFFFFFF);
}

// The point pulled inside the circle of radius r around (cx, cy).
void ClampToRim(float p[2], float cx, float cy, float r) {
  const float dx = p[0] - cx, dy = p[1] - cy;
  const float d = dx * dx + dy * dy;
  if (d > r * r && d > 0) {
    const float s = r / std::sqrt(d);
    p[0] = cx + dx * s;
    p[1] = cy + dy * s;
  }
}

s32 SignedSince(u32 later, u32 earlier) {
  return s32(later - earlier);
}

}  // namespace

void CompassWorldToKnot(float x, float y, s32 out[2]) {
  const float v[2] = {x, y};
  for (u32 i = 0; i < 2; ++i) {
    const float k = std::isfinite(v[i]) ? std::round(v[i] / COMPASS_KNOT_UNITS) : 0.0f;
    out[i] = s32(std::clamp(k, -32768.0f, 32767.0f));
  }
}

void CompassSplineCoefficients(const float p0[2], const float p1[2], const float p2[2],
                               const float p3[2], float out[4][2]) {
  for (u32 i = 0; i < 2; ++i) {
    out[0][i] = (3 * p1[i] + p3[i] - p0[i] - 3 * p2[i]) / 2;
    out[1][i] = p0[i] - 2.5f * p1[i] + 2 * p2[i] - 0.5f * p3[i];
    out[2][i] = (p2[i] - p0[i]) / 2;
    out[3][i] = p1[i];
  }
}

CCompassCanvas::CCompassCanvas(u32 frame, const float rect[4], HHandle flagImages)
    : m_frame(frame), m_lastRender(TimeGetMs()) {
  std::memcpy(m_rect, rect, sizeof(m_rect));
  if (flagImages)
    m_flagImages = HandleDuplicate(flagImages);
  for (u32 id = 0; id < COMPASS_OWN_STROKE_IDS; ++id)
    m_freeIds.push_back(COMPASS_OWN_STROKE_IDS - 1 - id);  // 7, 6, ... 0: 0 is taken first
  m_dynaset = GrDynasetCreate(CANVAS_STRIP_FVF, 0);
  if (m_dynaset) {
    // Strokes run either way: both faces are drawn.
    if (HGrMaterial material = CompassArtMaterial(COMPASS_STRIP_ART, GR_MATERIAL_DISABLE_CULLING)) {
      HHandle geometry = m_dynaset;
      m_strip = GrModelCreate(1, &geometry, &material, nullptr, nullptr);
      HandleClose(material);
      if (m_strip)
        GrModelSetLayer(m_strip, COMPASS_MODEL_LAYER);
    }
  }
  // The flags placed before the compass was made: no sound, no world flag.
  for (CompassFlagSlot& slot : m_flags)
    slot.x = slot.y = CANVAS_NONE;
  u32 party[4];
  CharCliGetPartyFlag(party);
  std::memcpy(&m_flags[0].x, &party[0], 4);
  std::memcpy(&m_flags[0].y, &party[1], 4);
  u32 it = 0;
  for (u32 k = 1; k < COMPASS_FLAGS; ++k) {
    const CharActiveHero* hero = CharCliHeroEnumActive(&it);
    if (!hero)
      break;
    m_flags[k].x = hero->flagX;
    m_flags[k].y = hero->flagY;
  }
  for (u32 k = 0; k < COMPASS_FLAGS; ++k) {
    CompassFlagSlot& slot = m_flags[k];
    if (std::isfinite(slot.x) || std::isfinite(slot.y))
      slot.model = CreateFlagModel(k, false);
    else
      slot.x = slot.y = CANVAS_NONE;
  }
}

CCompassCanvas::~CCompassCanvas() {
  for (u32 i = u32(m_pings.size()); i-- > 0;)
    RemovePing(i);
  for (CompassFlagSlot& slot : m_flags)
    CompassClose(&slot.model);
  CompassClose(&m_strip);
  CompassClose(&m_dynaset);
  CompassClose(&m_flagImages);
}

void CCompassCanvas::SetRect(const float rect[4]) {
  std::memcpy(m_rect, rect, sizeof(m_rect));
}

void CCompassCanvas::Repaint() {
  if (m_frame && FrameIsValid(m_frame))
    FrameClearContent(m_frame);
}

HGrModel CCompassCanvas::CreateFlagModel(u32 flag, bool nearMarker) {
  if (!m_flagImages)
    return nullptr;
  const u32 cell = (flag < COMPASS_FLAG_BUTTONS ? flag : 1) + (nearMarker ? 4 : 0);
  float dims[2], pos[2];
  HGrMaterial material = FrameImageListGetImage(m_flagImages, cell, dims, pos);
  if (!material)
    return nullptr;
  const float rect[4] = {-0.5f, -0.5f, 0.5f, 0.5f};
  const float end[2] = {pos[0] + dims[0], pos[1] + dims[1]};
  HGrModel model = FrameQuadCreate(rect, pos, end, material);
  HandleClose(material);
  if (model)
    GrModelSetLayer(model, COMPASS_MODEL_LAYER);
  return model;
}

void CCompassCanvas::AddModels(u32 frame) {
  if (m_strip)
    FrameAddModels(frame, 1, &m_strip, CANVAS_CONTENT_STRIP);
  for (const CompassPing& ping : m_pings) {
    if (ping.ring)
      FrameAddModels(frame, 1, &ping.ring, CANVAS_CONTENT_PINGS);
    if (ping.pulse)
      FrameAddModels(frame, 1, &ping.pulse, CANVAS_CONTENT_PINGS);
  }
  for (const CompassFlagSlot& slot : m_flags)
    if (slot.model)
      FrameAddModels(frame, 1, &slot.model, CANVAS_CONTENT_PINGS);
}

bool CCompassCanvas::IsInDisc(const float point[2]) const {
  const float w = m_rect[2] - m_rect[0], h = m_rect[3] - m_rect[1];
  if (!(w > 0) || !(h > 0))
    return false;
  const float x = (point[0] - m_rect[0]) / w - 0.5f;
  const float y = (point[1] - m_rect[1]) / h - 0.5f;
  return x * x + y * y < COMPASS_RADIUS_SQUARED;
}

CompassStroke* CCompassCanvas::Find(s32 sender, u32 id) {
  for (CompassStroke& s : m_strokes)
    if (s.sender == sender && s.id == id)
      return &s;
  return nullptr;
}

void CCompassCanvas::Release(s32 sender, u32 id) {
  for (auto it = m_strokes.begin(); it != m_strokes.end(); ++it) {
    if (it->sender == sender && it->id == id) {
      m_strokes.erase(it);
      if (sender == COMPASS_SENDER_OWN)
        m_freeIds.insert(m_freeIds.begin(), id);
      return;
    }
  }
}

void CCompassCanvas::MakePending(float x, float y) {
  s32 knot[2];
  CompassWorldToKnot(x, y, knot);
  m_pending.push_back(knot[0]);
  m_pending.push_back(knot[1]);
}

bool CCompassCanvas::OnMouseDown(const float point[2], bool place, u32 flag) {
  if (place) {
    if (!IsInDisc(point) || flag >= COMPASS_FLAGS)
      return false;
    float world[2];
    CompassCanvasToWorld(point, m_rect, world);
    CompassSendFlag(flag, AgentPoint{world[0], world[1], 0, 0});
    return true;
  }
  if (!m_pending.empty())
    return false;
  u32 id;
  if (!m_freeIds.empty()) {
    id = m_freeIds.back();
    m_freeIds.pop_back();
  } else {
    id = m_nextId++;
  }
  Release(COMPASS_SENDER_OWN, id);  // a counter id reused after wrapping
  float p[2];
  CompassCanvasToWorld(point, m_rect, p);
  CompassStroke stroke{COMPASS_SENDER_OWN, id, COMPASS_STROKE_COLOUR, {}};
  stroke.knots.push_back({0, 0, p[0], p[1]});
  stroke.knots.push_back({0, 0, p[0], p[1]});
  m_strokes.push_back(std::move(stroke));
  m_ownId = id;
  m_lastKnot = TimeGetMs();
  m_drawing = true;
  return true;
}

void CCompassCanvas::OnMouseMove(const float point[2]) {
  CompassStroke* stroke = m_drawing ? Find(COMPASS_SENDER_OWN, m_ownId) : nullptr;
  if (!stroke || stroke->knots.empty())
    return;
  float p[2];
  CompassCanvasToWorld(point, m_rect, p);
  const u32 now = TimeGetMs();
  if (SignedSince(now, m_lastKnot) > s32(COMPASS_KNOT_MS)) {
    m_lastKnot = now;
    if (m_pending.empty() && stroke->knots.size() == 2)
      MakePending(stroke->knots[0].x, stroke->knots[0].y);
    if (stroke->knots.size() >= COMPASS_STROKE_KNOTS_MAX)
      stroke->knots.erase(stroke->knots.begin());
    stroke->knots.push_back({0, 0, p[0], p[1]});
    MakePending(p[0], p[1]);
  } else {
    stroke->knots.back().x = p[0];
    stroke->knots.back().y = p[1];
  }
}

void CCompassCanvas::OnMouseUp(const float point[2]) {
  if (!m_drawing)
    return;
  m_drawing = false;
  CompassStroke* stroke = Find(COMPASS_SENDER_OWN, m_ownId);
  if (!stroke || stroke->knots.empty())
    return;
  float p[2];
  CompassCanvasToWorld(point, m_rect, p);
  stroke->knots.back().x = p[0];
  stroke->knots.back().y = p[1];
  MakePending(p[0], p[1]);
  if (stroke->knots.size() <= 2 && m_pending.size() == 2) {
    AddPing(p[0], p[1], COMPASS_RED);
    Release(COMPASS_SENDER_OWN, m_ownId);
  }
}

void CCompassCanvas::OnRemoteStroke(u32 sender, u32 id, u32 count, const s32 (*knots)[2]) {
  if (!knots || count == 0)
    return;
  CompassStroke* stroke = Find(s32(sender), id);
  if (!stroke && count == 1) {
    AddPing(float(knots[0][0]) * COMPASS_KNOT_UNITS, float(knots[0][1]) * COMPASS_KNOT_UNITS,
            COMPASS_RED);
    return;
  }
  if (!stroke) {
    if (m_strokes.size() >= COMPASS_STROKES_MAX) {
      LogPrintfAnsi(2, "Compass: stroke %u of %u beyond %u strokes, dropped", id, sender,
                    COMPASS_STROKES_MAX);
      return;
    }
    m_strokes.push_back({s32(sender), id, COMPASS_STROKE_COLOUR, {}});
    stroke = &m_strokes.back();
  }
  const u32 now = TimeGetMs();
  for (u32 k = 0; k < count; ++k) {
    if (stroke->knots.size() >= COMPASS_STROKE_KNOTS_MAX)
      stroke->knots.erase(stroke->knots.begin());
    stroke->knots.push_back({now + COMPASS_KNOT_MS * (k + 1), 0,
                             float(knots[k][0]) * COMPASS_KNOT_UNITS,
                             float(knots[k][1]) * COMPASS_KNOT_UNITS});
  }
}

void CCompassCanvas::AddPing(float x, float y, u32 colour, u32 agent) {
  if (m_pings.size() >= COMPASS_PINGS)
    return;
  CompassPing ping;
  ping.colour = colour;
  ping.agent = agent;
  ping.kind = agent ? 1 : 0;
  ping.x = x;
  ping.y = y;
  ping.pulse = QuadModel(COMPASS_PULSE_ART);
  ping.ring = QuadModel(COMPASS_RING_ART);
  if (m_frame && FrameIsValid(m_frame) && FrameIsVisible(m_frame)) {
    char16_t name[3];
    FileIdToName(COMPASS_PING_SOUND, name);
    ping.sound = SndPlay(name, 0);
  }
  m_pings.push_back(ping);
  Repaint();
}

void CCompassCanvas::PingAgent(u32 agent) {
  if (!agent || !AvValidate(agent))
    return;
  Coord3f p;
  AvGetPosition(&p, agent);
  AddPing(p.x, p.y, COMPASS_RED, agent);
}

void CCompassCanvas::ShowPath(u32 count, const float (*points)[2]) {
  Release(COMPASS_SENDER_PATH, u32(COMPASS_SENDER_PATH));
  if (!points || count == 0)
    return;
  CompassStroke stroke{COMPASS_SENDER_PATH, u32(COMPASS_SENDER_PATH), COMPASS_PATH_COLOUR, {}};
  const u32 now = TimeGetMs();
  const u32 kept = std::min(count, COMPASS_STROKE_KNOTS_MAX);
  for (u32 i = count - kept; i < count; ++i)
    stroke.knots.push_back({now, 0, points[i][0], points[i][1]});
  m_strokes.push_back(std::move(stroke));
}

void CCompassCanvas::OnFlagMoved(u32 agent, const UiMsgPoint& point, bool nearMarker) {
  u32 slot = COMPASS_FLAG_NONE;
  if (agent == 0) {
    slot = 0;
  } else {
    u32 it = 0;
    for (u32 k = 1; k < COMPASS_FLAGS; ++k) {
      const CharActiveHero* hero = CharCliHeroEnumActive(&it);
      if (!hero)
        break;
      if (hero->agent == agent) {
        slot = k;
        break;
      }
    }
  }
  if (slot == COMPASS_FLAG_NONE)
    return;
  CompassFlagSlot& f = m_flags[slot];
  if (std::isfinite(point.x) || std::isfinite(point.y) || point.plane != 0) {
    if (!f.model)
      f.model = CreateFlagModel(slot, nearMarker);
    char16_t name[3];
    FileIdToName(COMPASS_FLAG_SOUND, name);
    UiPlaySound(name, false);
    f.x = point.x;
    f.y = point.y;
    AvFlagAdd(CompassCommandFlagToAvFlag(slot), Coord3f{point.x, point.y, 0});
  } else {
    AvFlagRemove(CompassCommandFlagToAvFlag(slot));
    CompassClose(&f.model);
    f.x = f.y = CANVAS_NONE;
  }
  Repaint();
}

void CCompassCanvas::RemovePing(u32 i) {
  CompassPing& ping = m_pings[i];
  CompassClose(&ping.pulse);
  CompassClose(&ping.ring);
  CompassClose(&ping.sound);
  m_pings[i] = m_pings.back();
  m_pings.pop_back();
}

void CCompassCanvas::UpdatePings(float dt, const float centre[2], const float rotation[2]) {
  bool removed = false;
  const float size = std::fmin(m_rect[2] - m_rect[0], m_rect[3] - m_rect[1]);
  for (u32 i = 0; i < m_pings.size();) {
    CompassPing& ping = m_pings[i];
    ping.age += dt;
    if (ping.age > COMPASS_PING_SECONDS || (ping.kind == 1 && !AvValidate(ping.agent))) {
      RemovePing(i);
      removed = true;
      continue;  // the moved ping is processed next
    }
    float g = 1;
    if (ping.kind == 1) {
      Coord3f p;
      AvGetPosition(&p, ping.agent);
      ping.x = p.x;
      ping.y = p.y;
      g = 2;
    }
    const float frac = std::fmod(ping.age, 1.0f);
    if (ping.ring) {
      // The ring spreads from the ping over the first second to the disc's
      // size (g = 2 for a followed agent: half of it), then pulses at 0.4.
      const u32 colour = WithAlpha(ping.colour, 1 - frac * frac);
      GrModelSetColor(ping.ring, &colour);
      const float s = std::fmax(ping.age < 1 ? frac : 0.4f * frac, 0.001f);
      const CompassPoint q = CompassProject(ping.x, ping.y, centre, rotation, 1, m_rect);
      PlaceModel(ping.ring, q.x, m_rect[1] + q.y, 2 * COMPASS_RADIUS * size * s / g);
    }
    if (ping.pulse) {
      const CompassPoint p =
          CompassProjectClamped(ping.x, ping.y, centre, rotation, COMPASS_RIM_RADIUS, m_rect);
      // The pulse keeps its size on a compass of any size.
      PlaceModel(ping.pulse, p.x, m_rect[1] + p.y, CANVAS_PULSE_SCALE);
      const u32 colour = WithAlpha(ping.colour, ping.age > 2 ? frac : 1.0f);
      GrModelSetColor(ping.pulse, &colour);
    }
    ++i;
  }
  if (removed)
    Repaint();
}

void CCompassCanvas::PlaceFlags(const float centre[2], const float rotation[2]) {
  const float size = std::fmin(m_rect[2] - m_rect[0], m_rect[3] - m_rect[1]);
  for (CompassFlagSlot& slot : m_flags) {
    if (!slot.model)
      continue;
    const float x = std::isfinite(slot.x) ? slot.x : centre[0];
    const float y = std::isfinite(slot.y) ? slot.y : centre[1];
    const CompassPoint p = CompassProjectClamped(x, y, centre, rotation, COMPASS_RADIUS, m_rect);
    PlaceModel(slot.model, p.x, m_rect[1] + p.y, size / 256 * CANVAS_FLAG_SIZE);
  }
}

void CCompassCanvas::Send(u32 elapsedMs) {
  if (elapsedMs < m_countdown) {
    m_countdown -= elapsedMs;
    return;
  }
  // The next batch goes about 250 ms after this one: what this render came
  // late is taken off the next wait (a wait of 250 - countdown would send
  // the next batch at once after a late frame and the one after that late).
  const u32 late = elapsedMs - m_countdown;
  m_countdown = late < COMPASS_SEND_MS ? COMPASS_SEND_MS - late : 0;
  const u32 count = u32(m_pending.size() / 2);
  for (u32 first = 0; first < count; first += COMPASS_MESSAGE_KNOTS) {
    const u32 n = std::min(COMPASS_MESSAGE_KNOTS, count - first);
    s32 knots[COMPASS_MESSAGE_KNOTS][2];
    for (u32 k = 0; k < n; ++k) {
      knots[k][0] = m_pending[2 * (first + k)];
      knots[k][1] = m_pending[2 * (first + k) + 1];
    }
    CharCliSendCompassDrawing(m_ownId, n, knots);
  }
  m_pending.clear();
}

void CCompassCanvas::BuildStrokes(float dt, u32 now, const float centre[2],
                                  const float rotation[2]) {
  m_points.clear();
  m_intensities.clear();
  m_colours.clear();
  m_counts.clear();
  for (u32 s = 0; s < m_strokes.size();) {
    CompassStroke& stroke = m_strokes[s];
    const u32 first = u32(m_intensities.size());
    u32 expired = 0;
    for (CompassKnot& knot : stroke.knots) {
      knot.age += dt;
      if (knot.age > COMPASS_STROKE_SECONDS && expired == u32(&knot - stroke.knots.data())) {
        ++expired;  // only the oldest knots expire, from the front
        continue;
      }
      const CompassPoint p =
          CompassProjectClamped(knot.x, knot.y, centre, rotation, COMPASS_RIM_RADIUS, m_rect);
      m_points.push_back(p.x);
      m_points.push_back(p.y);
      float intensity;
      const s32 wait = SignedSince(knot.stamp, now);
      if (stroke.sender > 0 && wait > 0) {
        intensity = 1 - float(wait) / COMPASS_KNOT_MS;
      } else {
        const float a = knot.age / COMPASS_STROKE_SECONDS;
        intensity = 1 - a * a;
      }
      m_intensities.push_back(std::fmax(intensity, 0.0f));
    }
    stroke.knots.erase(stroke.knots.begin(), stroke.knots.begin() + expired);
    const u32 added = u32(m_intensities.size()) - first;
    if (added == 1) {
      m_intensities.pop_back();
      m_points.resize(m_points.size() - 2);
    } else if (added >= 2) {
      m_colours.push_back(stroke.colour);
      m_counts.push_back(added);
    }
    if (stroke.knots.empty()) {
      const s32 sender = stroke.sender;
      const u32 id = stroke.id;
      m_strokes.erase(m_strokes.begin() + s);
      if (sender == COMPASS_SENDER_OWN) {
        m_freeIds.insert(m_freeIds.begin(), id);
        if (m_drawing && id == m_ownId)
          m_drawing = false;
      }
      continue;
    }
    ++s;
  }
}

void CCompassCanvas::BuildGeometry() {
  ASSERT(m_intensities.size() * 2 == m_points.size());
  m_vertices.clear();
  m_indices.clear();
  const float w = m_rect[2] - m_rect[0], h = m_rect[3] - m_rect[1];
  const float cx = w / 2, cy = h / 2, rim = COMPASS_RIM_RADIUS * w;
  u32 base = 0;
  for (u32 j = 0; j < m_counts.size(); ++j) {
    const u32 n = m_counts[j];
    const float* P = &m_points[2 * base];
    const float* I = &m_intensities[base];
    float previous[2] = {0, 0};
    bool firstPair = true;
    auto addPair = [&](const float pos[2], const float tangent[2], float v, float intensity) {
      float t[2] = {tangent[0], tangent[1]};
      float length = t[0] * t[0] + t[1] * t[1];
      if (length > 0) {
        MathFastRsqrt(&length);
        t[0] *= length;
        t[1] *= length;
      }
      if (!firstPair && t[0] * previous[0] + t[1] * previous[1] < 0) {
        t[0] = -t[0];
        t[1] = -t[1];
      }
      previous[0] = t[0];
      previous[1] = t[1];
      const float nx = -t[1] * CANVAS_STRIP_HALF_WIDTH, ny = t[0] * CANVAS_STRIP_HALF_WIDTH;
      const u32 colour = WithAlpha(m_colours[j] | 0xFF000000u, intensity);
      const u32 b = u32(m_vertices.size());
      m_vertices.push_back({pos[0] - nx, pos[1] - ny, 0, colour, 0, v});
      m_vertices.push_back({pos[0] + nx, pos[1] + ny, 0, colour, 0.5f, v});
      if (!firstPair) {
        for (u32 d : {0u, 2u, 1u, 1u, 2u, 3u})
          m_indices.push_back(u16(b - 2 + d));
      }
      firstPair = false;
    };
    for (u32 i = 0; i < n; ++i) {
      const float* p1 = P + 2 * i;
      const float* p0 = i > 0 ? P + 2 * (i - 1) : p1;
      const float* p2 = i + 1 < n ? P + 2 * (i + 1) : p1;
      const float* p3 = i + 2 < n ? P + 2 * (i + 2) : p2;
      float c[4][2];
      CompassSplineCoefficients(p0, p1, p2, p3, c);
      const float v = i == 0 ? 0.0f : (i + 1 == n ? 0.5f : 0.25f);
      addPair(p1, c[2], v, I[i]);
      if (i + 1 == n)
        break;
      for (float t : {0.25f, 0.5f, 0.75f}) {
        float pos[2], tangent[2];
        for (u32 k = 0; k < 2; ++k) {
          pos[k] = ((c[0][k] * t + c[1][k]) * t + c[2][k]) * t + c[3][k];
          tangent[k] = (3 * c[0][k] * t + 2 * c[1][k]) * t + c[2][k];
        }
        ClampToRim(pos, cx, cy, rim);
        addPair(pos, tangent, 0.25f, I[i]);
      }
    }
    base += n;
  }
  if (!m_dynaset)
    return;
  const bool any = !m_vertices.empty();
  const Coord3f lo{0, 0, 0}, hi = any ? Coord3f{256, 256, 256} : Coord3f{0, 0, 0};
  CompassDynasetFill(m_dynaset, m_vertices.data(), u32(m_vertices.size()), sizeof(CompassVertex),
                     m_indices.data(), u32(m_indices.size()), lo, hi);
}

void CCompassCanvas::PreRender(const float centre[2], const float rotation[2]) {
  const u32 now = TimeGetMs();
  const u32 elapsed = now - m_lastRender;
  const float dt = float(elapsed) / 1000;
  UpdatePings(dt, centre, rotation);
  PlaceFlags(centre, rotation);
  Send(elapsed);
  m_lastRender = now;
  BuildStrokes(dt, now, centre, rotation);
  BuildGeometry();
  if (m_strip)
    PlaceModel(m_strip, 0, m_rect[1], 1);
}
