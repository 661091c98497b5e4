// The score history graph (score.h): one line per team of one score type
// over match time, drawn with the graphics core under an orthographic
// projection of the visible stretch, over a translucent background, dashed
// guides, a tick strip and time labels every 32 units.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/handle.h"
#include "base/rtl/mathutil.h"
#include "engine/frame/framestate.h"
#include "engine/frame/frametext.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grfont.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeom.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grrender.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtrans.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/ui/game/score/score.h"
#include "game/uimsg/uimsg.h"

// Named after the file: the library's files compile in batches.
namespace scorehistory_impl {

constexpr GR_FVF FVF = GR_FVF_POSITION | GR_FVF_TEXCOORDS(1);
constexpr u32 WORDS = 5;
constexpr float HALF_THICKNESS = 1.5f;
constexpr float FIRST_DX = 2;
constexpr u32 TEX_OP = 7;
constexpr u32 MATERIAL_FLAGS = 992;
constexpr u32 SORT_BACKGROUND = 4;
constexpr u32 SORT_SERIES = 6;
constexpr u32 LAYER = 6;
constexpr u32 SERIES_ALPHA = 0xC0000000;
constexpr u32 BACKGROUND_COLOR = 0xC0000000;
constexpr u32 GUIDE_COLOR = 0xFF808080;
constexpr u32 TICK_COLOR = 0xFFFFFFFF;
constexpr u32 LABEL_COLOR = 0xFFFFEAB8;
constexpr u32 LABEL_STYLE = 7;
constexpr float LABEL_HEIGHT = 7;  // the labels' 7 x 7 cells
constexpr float TICK_HEIGHT = 15;
constexpr float GUIDE_REPEAT = 8;
constexpr float TICK_REPEAT = 32;
constexpr float DEFAULT_WIDTH = 512;
constexpr float DEFAULT_HEIGHT = 256;
constexpr u32 SECONDS_PER_STEP = 30;

struct Series {
  u32 team = 0;
  bool enabled = true;
  HGrMaterial material = nullptr;
  HGrDynaset set = nullptr;
  HGrModel model = nullptr;
  u32 vertexCount = 0;
};

struct Graph {
  u32 frameId = 0;
  float width = DEFAULT_WIDTH, height = DEFAULT_HEIGHT;
  bool dirty = true;
  bool firstLayout = true;
  u32 type = 2;
  u32 scroll = 0;
  std::vector<Series> series;
  HGrMaterial backgroundMaterial = nullptr, guideMaterial = nullptr, tickMaterial = nullptr;
  HGrDynaset backgroundSet = nullptr, guideSet = nullptr, tickSet = nullptr;
  HGrModel background = nullptr, axis = nullptr;
  std::map<u32, HGrModel> labelCache;         // by seconds
  std::vector<std::pair<u32, float>> labels;  // seconds, x
  std::vector<u8> samples;
  ScoreLineGeometry line;
  HGrFont font = nullptr;
  float fontHeight = 0;
};

Graph* Of(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<Graph*>(*hdr->param) : nullptr;
}

HGrMaterial SolidMaterial(u32 color, u32 sortGroup) {
  HGrTexture texture = GrTextureCreateColor(&color);
  if (!texture)
    return nullptr;
  const u32 op = TEX_OP, layerFlags = 0;
  HGrMaterial material =
      GrMaterialCreate(1, &texture, &op, &layerFlags, nullptr, nullptr, MATERIAL_FLAGS, sortGroup);
  HandleClose(texture);
  return material;
}

// A texture of width x height ARGB pixels from a pixel rule.
template <class Rule>
HGrMaterial PatternMaterial(u32 width, u32 height, Rule rule) {
  std::vector<u32> pixels(size_t(width) * height);
  for (u32 y = 0; y < height; ++y)
    for (u32 x = 0; x < width; ++x)
      pixels[size_t(y) * width + x] = rule(x, y);
  u8* bits = reinterpret_cast<u8*>(pixels.data());
  HGrTexture texture = GrTextureCreate(&bits, GR_FORMAT_ARGB_8888, Coord2u{width, height}, 1, 0);
  if (!texture)
    return nullptr;
  const u32 op = TEX_OP, layerFlags = 0;
  HGrMaterial material = GrMaterialCreate(1, &texture, &op, &layerFlags, nullptr, nullptr,
                                          MATERIAL_FLAGS, SORT_BACKGROUND);
  HandleClose(texture);
  return material;
}

// Writes quads {x0, y0, x1, y1, u1, v1} (texture 0..u1, 0..v1) into a set.
void FillQuads(HGrDynaset set, const std::vector<std::array<float, 6>>& quads) {
  if (!set)
    return;
  auto* v = static_cast<float*>(GrDynasetLockVertices(set, u32(quads.size() * 4)));
  if (!v)
    return;
  Coord3f lo{1e30f, 1e30f, 0}, hi{-1e30f, -1e30f, 0};
  for (const auto& q : quads) {
    const float corners[4][4] = {
        {q[0], q[1], 0, q[5]}, {q[2], q[1], q[4], q[5]}, {q[2], q[3], q[4], 0}, {q[0], q[3], 0, 0}};
    for (const auto& c : corners) {
      *v++ = c[0];
      *v++ = c[1];
      *v++ = 0;
      *v++ = c[2];
      *v++ = c[3];
      lo = {std::min(lo.x, c[0]), std::min(lo.y, c[1]), 0};
      hi = {std::max(hi.x, c[0]), std::max(hi.y, c[1]), 0};
    }
  }
  GrDynasetUnlockVertices(set, lo, hi);
  if (u16* i = GrDynasetLockIndices(set, u32(quads.size() * 6))) {
    for (u32 q = 0; q < quads.size(); ++q) {
      const u16 b = u16(q * 4);
      const u16 tri[6] = {b, u16(b + 1), u16(b + 2), b, u16(b + 2), u16(b + 3)};
      std::copy(tri, tri + 6, i + q * 6);
    }
    GrDynasetUnlockIndices(set);
  }
}

float GuideY(const Graph* g, float fraction) {
  return SCORE_HISTORY_BASE + (g->height - SCORE_HISTORY_BASE) * fraction;
}

// The background covers the visible stretch; the guides and ticks start at
// the scroll offset rounded down to 32 so that they repeat seamlessly.
void PlaceBackgroundAndAxis(Graph* g) {
  const float x0 = float(g->scroll);
  FillQuads(g->backgroundSet, {{x0, 0, x0 + g->width, g->height, 1, 1}});
  const float a0 = float(g->scroll / 32 * 32);
  const float span = g->width + 32;
  std::vector<std::array<float, 6>> guides;
  for (float f : {0.25f, 0.5f, 0.75f}) {
    const float y = std::floor(GuideY(g, f));
    guides.push_back({a0, y, a0 + span, y + 1, span / GUIDE_REPEAT, 1});
  }
  FillQuads(g->guideSet, guides);
  FillQuads(g->tickSet, {{a0, 0, a0 + span, TICK_HEIGHT, span / TICK_REPEAT, 1}});
}

void BuildStatics(Graph* g) {
  if (!g->backgroundMaterial)
    g->backgroundMaterial = SolidMaterial(BACKGROUND_COLOR, SORT_BACKGROUND);
  if (!g->guideMaterial)
    g->guideMaterial = PatternMaterial(8, 4, [](u32 x, u32) { return x < 4 ? GUIDE_COLOR : 0u; });
  if (!g->tickMaterial)
    g->tickMaterial =
        PatternMaterial(32, 8, [](u32 x, u32 y) { return x == 0 || y == 4 ? TICK_COLOR : 0u; });
  if (!g->backgroundSet)
    g->backgroundSet = GrDynasetCreate(FVF, 0);
  if (!g->guideSet)
    g->guideSet = GrDynasetCreate(FVF, 0);
  if (!g->tickSet)
    g->tickSet = GrDynasetCreate(FVF, 0);
  PlaceBackgroundAndAxis(g);
  if (!g->background && g->backgroundSet && g->backgroundMaterial) {
    HHandle set = g->backgroundSet;
    g->background = GrModelCreate(1, &set, &g->backgroundMaterial, nullptr, nullptr);
    if (g->background)
      GrModelSetLayer(g->background, LAYER);
  }
  if (!g->axis && g->guideSet && g->tickSet && g->guideMaterial && g->tickMaterial) {
    const HHandle sets[2] = {g->guideSet, g->tickSet};
    const HGrMaterial materials[2] = {g->guideMaterial, g->tickMaterial};
    g->axis = GrModelCreate(2, sets, materials, nullptr, nullptr);
    if (g->axis)
      GrModelSetLayer(g->axis, LAYER);
  }
}

HGrModel Label(Graph* g, u32 seconds) {
  if (auto it = g->labelCache.find(seconds); it != g->labelCache.end())
    return it->second;
  HGrModel model = nullptr;
  if (g->font) {
    const std::u16string text = ScoreHistoryLabelText(seconds);
    const float at[3] = {2, 1, 0};
    const float clip[4] = {-1e6f, -1e6f, 1e6f, 1e6f};
    model = GrFontBuildModel(g->font, text.c_str(), u32(text.size()), g->fontHeight, at, clip,
                             LABEL_COLOR, 0);
    if (model)
      GrModelSetLayer(model, LAYER);
  }
  g->labelCache[seconds] = model;
  return model;
}

void BuildLabels(Graph* g) {
  g->labels.clear();
  const u32 start = g->scroll / 32 * 32;
  const float end = float(start) + g->width + 32;
  for (u32 x = start; float(x) < end; x += 32) {
    const u32 seconds = x * SECONDS_PER_STEP / 32;
    Label(g, seconds);
    g->labels.push_back({seconds, float(x)});
  }
}

void ReleaseSeries(Graph* g) {
  for (Series& s : g->series) {
    HandleCloseSafe(s.model);
    HandleCloseSafe(s.set);
    HandleCloseSafe(s.material);
  }
  g->series.clear();
}

void BuildSeries(Graph* g, Series& s) {
  CharCliScoreEnumSeries(s.team, g->type, &g->samples);
  ScoreHistoryBuildLine(g->samples.data(), u32(g->samples.size()), g->scroll, g->width, g->height,
                        &g->line);
  s.vertexCount = g->line.VertexCount();
  if (!s.set)
    return;
  const u32 vertices = s.vertexCount;
  const u32 indices = u32(g->line.indices.size());
  if (vertices < 4 || !indices) {
    if (s.model)
      GrModelSetEnabled(s.model, 0);
    return;
  }
  if (auto* v = static_cast<float*>(GrDynasetLockVertices(s.set, vertices))) {
    std::copy(g->line.vertices.begin(), g->line.vertices.end(), v);
    Coord3f lo{1e30f, 1e30f, 0}, hi{-1e30f, -1e30f, 0};
    for (u32 i = 0; i < vertices; ++i) {
      const float x = g->line.vertices[i * WORDS], y = g->line.vertices[i * WORDS + 1];
      lo = {std::min(lo.x, x), std::min(lo.y, y), 0};
      hi = {std::max(hi.x, x), std::max(hi.y, y), 0};
    }
    GrDynasetUnlockVertices(s.set, lo, hi);
  }
  if (u16* i = GrDynasetLockIndices(s.set, indices)) {
    std::copy(g->line.indices.begin(), g->line.indices.end(), i);
    GrDynasetUnlockIndices(s.set);
  }
  if (s.model)
    GrModelSetEnabled(s.model, 1);
}

void BuildAllSeries(Graph* g) {
  for (Series& s : g->series)
    BuildSeries(g, s);
  g->dirty = false;
}

void ReloadSeries(Graph* g) {
  ReleaseSeries(g);
  u32 iterator = 0;
  for (u32 team; (team = CharCliScoreEnumTeams(&iterator)) != 0;) {
    if (g->series.size() >= CHAR_SCORE_TEAMS)
      break;
    Series s;
    s.team = team;
    u32 color = 0;
    ConstColorGetTeamColor(&color, team);
    s.material = SolidMaterial((color & 0x00FFFFFF) | SERIES_ALPHA, SORT_SERIES);
    s.set = GrDynasetCreate(FVF, 0);
    if (s.set && s.material) {
      HHandle set = s.set;
      s.model = GrModelCreate(1, &set, &s.material, nullptr, nullptr);
      if (s.model)
        GrModelSetLayer(s.model, LAYER);
    }
    g->series.push_back(s);
  }
  BuildAllSeries(g);
}

u32 Extent(Graph* g) {
  u32 count = 0;
  if (!g->series.empty()) {
    CharCliScoreEnumSeries(g->series[0].team, g->type, &g->samples);
    count = u32(g->samples.size());
  }
  const s64 extent = s64(2) * count - s64(std::floor(g->width));
  return extent > 0 ? u32(extent) : 0;
}

void ReportExtent(Graph* g) {
  FrameNotify(g->frameId, SCORE_HISTORY_NOTIFY_EXTENT, Extent(g), 0);
}

void Render(Graph* g) {
  GrTransformPush(GR_TRANSFORM_WORLD);
  GrTransformPush(GR_TRANSFORM_VIEW);
  GrTransformPush(GR_TRANSFORM_PROJECTION);
  GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
  GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
  const float x0 = float(g->scroll);
  GrTransformOrtho(GR_TRANSFORM_PROJECTION, {x0, 0, x0 + g->width, g->height}, 1);
  std::vector<HGrModel> models;
  GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
  for (HGrModel m : {g->background, g->axis})
    if (m) {
      GrModelSetWorldTransform(m, 0);
      models.push_back(m);
    }
  if (!models.empty())
    GrModelSetTransforms(u32(models.size()), models.data());
  for (const auto& [seconds, x] : g->labels) {
    auto it = g->labelCache.find(seconds);
    if (it == g->labelCache.end() || !it->second)
      continue;
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, {x, 0, 0});
    GrModelSetWorldTransform(it->second, 0);
    GrModelSetTransforms(1, &it->second);
    models.push_back(it->second);
  }
  GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
  const size_t firstSeries = models.size();
  for (const Series& s : g->series)
    if (s.enabled && s.model && s.vertexCount >= 4) {
      GrModelSetWorldTransform(s.model, 0);
      models.push_back(s.model);
    }
  if (models.size() > firstSeries)
    GrModelSetTransforms(u32(models.size() - firstSeries), models.data() + firstSeries);
  if (!models.empty())
    GrDeviceRenderModels(nullptr, u32(models.size()), models.data(), 0);
  GrDeviceFlush(nullptr);
  GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
  GrTransformPop(GR_TRANSFORM_VIEW, 1);
  GrTransformPop(GR_TRANSFORM_WORLD, 1);
}

void Destroy(Graph* g) {
  ReleaseSeries(g);
  for (auto& [seconds, model] : g->labelCache)
    HandleCloseSafe(model);
  for (HHandle* h : {&g->background, &g->axis, &g->backgroundSet, &g->guideSet, &g->tickSet,
                     &g->backgroundMaterial, &g->guideMaterial, &g->tickMaterial, &g->font})
    HandleCloseSafe(*h);
  delete g;
}

}  // namespace scorehistory_impl

void ScoreHistoryBuildLine(const u8* samples, u32 count, u32 scroll, float width, float height,
                           ScoreLineGeometry* out) {
  using namespace scorehistory_impl;
  out->vertices.clear();
  out->indices.clear();
  scroll &= ~1u;
  const u32 start = scroll / 2;
  if (!samples || count < 2 || start > count - 2)
    return;
  u32 points = std::min<u32>(width > 0 ? u32(width) : 0, count - start);
  // 16-bit indices: the drawn stretch ends where they would run out.
  points = std::min<u32>(points, (SCORE_HISTORY_MAX_VERTICES + 2) / 3);
  if (points < 2)
    return;
  const u32 vertexCount = 3 * points - 2;
  const auto point = [&](u32 i, float* p) {
    p[0] = float(scroll) + float(i) * SCORE_HISTORY_STEP;
    p[1] = SCORE_HISTORY_BASE +
           (height - SCORE_HISTORY_BASE) * float(samples[std::min(start + i, count - 1)]) / 255.0f;
  };
  // Segment i's direction and its normal scaled to half the thickness.
  std::vector<float> dir(size_t(points) * 2), normal(size_t(points) * 2);
  float a[2], b[2];
  for (u32 i = 0; i + 1 < points; ++i) {
    point(i, a);
    point(i + 1, b);
    const float dx = b[0] - a[0], dy = b[1] - a[1];
    dir[i * 2] = dx;
    dir[i * 2 + 1] = dy;
    const float nx = i == 0 ? FIRST_DX : dx;
    const float len = std::sqrt(nx * nx + dy * dy);
    normal[i * 2] = len > 0 ? -dy / len * HALF_THICKNESS : 0;
    normal[i * 2 + 1] = len > 0 ? nx / len * HALF_THICKNESS : HALF_THICKNESS;
  }
  out->vertices.reserve(size_t(vertexCount) * WORDS);
  const auto emit = [&](float x, float y) {
    const float v[WORDS] = {x, y, 0, 0, 0};
    out->vertices.insert(out->vertices.end(), v, v + WORDS);
  };
  // The join of segments i - 1 and i on one side (sign 1 left, -1 right):
  // where the two offset edges cross, clamped to the earlier segment.
  const auto join = [&](u32 i, float sign, float* outPoint) {
    float p0[2], p1[2];
    point(i - 1, p0);
    point(i, p1);
    p0[0] += sign * normal[(i - 1) * 2];
    p0[1] += sign * normal[(i - 1) * 2 + 1];
    p1[0] += sign * normal[i * 2];
    p1[1] += sign * normal[i * 2 + 1];
    float t0 = 0, t1 = 0;
    if (MathIntersectLines2(p0, &dir[(i - 1) * 2], p1, &dir[i * 2], &t0, &t1)) {
      t0 = std::clamp(t0, 0.0f, 1.0f);
      outPoint[0] = p0[0] + dir[(i - 1) * 2] * t0;
      outPoint[1] = p0[1] + dir[(i - 1) * 2 + 1] * t0;
    } else {
      outPoint[0] = p1[0];
      outPoint[1] = p1[1];
    }
  };
  point(0, a);
  emit(a[0] + normal[0], a[1] + normal[1]);
  emit(a[0] - normal[0], a[1] - normal[1]);
  for (u32 i = 1; i + 1 < points; ++i) {
    float l[2], r[2];
    join(i, 1, l);
    join(i, -1, r);
    point(i, a);
    emit(l[0], l[1]);
    emit(r[0], r[1]);
    emit(a[0], a[1]);
  }
  point(points - 1, a);
  const u32 last = (points - 2) * 2;
  emit(a[0] + normal[last], a[1] + normal[last + 1]);
  emit(a[0] - normal[last], a[1] - normal[last + 1]);
  // The left and right vertex of point i; middle points have their centre
  // after both.
  const auto left = [&](u32 i) { return u16(i == 0 ? 0 : 2 + 3 * (i - 1)); };
  out->indices.reserve(size_t(vertexCount) * 3 - 6);
  for (u32 i = 0; i + 1 < points; ++i) {
    const u16 l0 = left(i), r0 = u16(l0 + 1), l1 = left(i + 1), r1 = u16(l1 + 1);
    const u16 tri[6] = {l0, r0, l1, r0, r1, l1};
    out->indices.insert(out->indices.end(), tri, tri + 6);
    if (i + 2 < points) {
      const u16 join[3] = {l1, u16(l1 + 2), r1};
      out->indices.insert(out->indices.end(), join, join + 3);
    }
  }
}

std::u16string ScoreHistoryLabelText(u32 seconds) {
  char text[32];
  if (seconds >= 3600)
    std::snprintf(text, sizeof text, "%u:%02u:%02u", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
  else
    std::snprintf(text, sizeof text, "%02u:%02u", seconds / 60, seconds % 60);
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

u32 ScoreHistoryProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace scorehistory_impl;
  const u32 frame = hdr->frameId;
  Graph* g = Of(hdr);
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      if (auto* info = static_cast<FrameClassInfo*>(msg); info && info->styles)
        *info->styles |= FRAME_STYLE_NORMALIZED_MOUSE;
      return 0;
    case FRAME_MSG_CREATE: {
      if (!hdr->param || g)
        return 0;
      g = new Graph;
      g->frameId = frame;
      const auto* type = FrameCreateParamAs<u32>(msg);
      g->type = type && *type < SCORE_TYPES ? *type : 2;
      *hdr->param = reinterpret_cast<unsigned_ptr>(g);
      float lineHeight = 0;
      u32 fontFlags = 0;
      FrameFontGet(LABEL_STYLE, &g->font, &lineHeight, &fontFlags);
      g->fontHeight = lineHeight > 0 ? std::min(lineHeight, LABEL_HEIGHT) : LABEL_HEIGHT;
      BuildStatics(g);
      ReloadSeries(g);
      BuildLabels(g);
      FrameRegisterMessage(frame, UI_MSG_SCORE_TEAMS_CHANGED);
      FrameRegisterMessage(frame, UI_MSG_SCORE_SAMPLES);
      FrameRegisterMessage(frame, FRAME_MSG_PRE_RENDER);
      return 0;
    }
    case FRAME_MSG_DESTROY:
      if (g)
        Destroy(g);
      if (hdr->param)
        *hdr->param = 0;
      return FrameCallBaseProc(hdr, msg, param);
  }
  if (!g)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case SCORE_HISTORY_MSG_ENABLE: {
      const auto* m = static_cast<const ScoreSeriesEnable*>(msg);
      ASSERTMSG(m && m->series < g->series.size(), "msg.series < m_teamEnable.Count()");
      if (m && m->series < g->series.size())
        g->series[m->series].enabled = m->enabled != 0;
      return 0;
    }
    case SCORE_HISTORY_MSG_TYPE: {
      const u32 type = FrameMsgValueOf(msg);
      if (type < SCORE_TYPES) {
        g->type = type;
        g->dirty = true;
        BuildLabels(g);
      }
      return 0;
    }
    case SCORE_HISTORY_MSG_SCROLL: {
      const u32 scroll = FrameMsgValueOf(msg);
      ASSERTMSG(s32(scroll) >= 0, "(int)scroll >= 0");
      g->scroll = s32(scroll) >= 0 ? scroll & ~1u : 0;
      g->dirty = true;
      BuildLabels(g);
      PlaceBackgroundAndAxis(g);
      return 0;
    }
    case SCORE_HISTORY_MSG_STATE:
      // As the next render will draw it.
      if (g->dirty)
        BuildAllSeries(g);
      if (auto* out = static_cast<ScoreHistoryState*>(param)) {
        *out = ScoreHistoryState{};
        out->type = g->type;
        out->scroll = g->scroll;
        out->width = g->width;
        out->height = g->height;
        out->seriesCount = u32(g->series.size());
        for (u32 i = 0; i < g->series.size() && i < 16; ++i) {
          if (g->series[i].enabled)
            out->enabledMask |= 1u << i;
          out->vertexCount[i] = g->series[i].vertexCount;
        }
        out->labelCount = u32(g->labels.size());
        out->firstLabelSeconds = g->labels.empty() ? 0 : g->labels.front().first;
      }
      return 0;
    case UI_MSG_SCORE_TEAMS_CHANGED:
      ReloadSeries(g);
      return 0;
    case UI_MSG_SCORE_SAMPLES:
      g->dirty = true;
      ReportExtent(g);
      return 0;
    case FRAME_MSG_PRE_RENDER:
      if (g->dirty)
        BuildAllSeries(g);
      return FrameCallBaseProc(hdr, msg, param);
    case FRAME_MSG_RENDER:
      if (g->dirty)
        BuildAllSeries(g);
      Render(g);
      return 0;
    case FRAME_MSG_LAYOUT:
      if (const auto* l = static_cast<const FrameLayoutMsg*>(msg)) {
        if (l->width != g->width || l->height != g->height) {
          g->width = l->width;
          g->height = l->height;
          PlaceBackgroundAndAxis(g);
          BuildLabels(g);
          g->dirty = true;
        }
        if (g->firstLayout) {
          g->firstLayout = false;
          ReportExtent(g);
        }
      }
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}
