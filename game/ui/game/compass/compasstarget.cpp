#include "game/ui/game/compass/compasstarget.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/os/errdump/ederror.h"
#include "base/rtl/array.h"
#include "base/rtl/file.h"
#include "base/rtl/mathutil.h"
#include "engine/frame/framecontent.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtrans.h"
#include "game/agent/agent.h"
#include "game/agentview/av.h"
#include "game/agentview/avapi.h"
#include "game/agentview/avselect.h"
#include "game/mission/missioncli.h"
#include "game/ui/uiapi.h"

const CompassDotCategory COMPASS_DOT_CATEGORIES_TABLE[COMPASS_DOT_CATEGORIES] = {
    {0xFC0008, 1}, {0x140900, 1}, {0x40001, 1}, {0x1F8D0, 2},
    {0x1F808, 0},  {0x5F900, 0},  {0x801, 0},
};

namespace {

constexpr GR_FVF TARGET_DOT_FVF = GR_FVF_POSITION | GR_FVF_DIFFUSE | GR_FVF_TEXCOORDS(1);
constexpr u32 TARGET_TEXTURE_FLAGS = 32;
constexpr u32 TARGET_BLEND_OP = 7;
constexpr u32 TARGET_CONTENT_DOTS = 4;
constexpr u32 TARGET_CONTENT_QUEST = 8;
constexpr float TARGET_TWO_PI = 6.28318530718f;
constexpr float TARGET_QUEST_EFFECT_SIZE = 65.0f;

HGrModel Quad(u32 file, const float rect[4], const float uvPos[2], const float uvEnd[2]) {
  HGrMaterial material = CompassArtMaterial(file);
  if (!material)
    return nullptr;
  HGrModel model = FrameQuadCreate(rect, uvPos, uvEnd, material);
  HandleClose(material);
  if (model)
    GrModelSetLayer(model, COMPASS_MODEL_LAYER);
  return model;
}

// Places a model: scaled, turned by `angle` about (0, 0, -1), moved to (x, y).
void Place(HGrModel model, float x, float y, float scale, float angle) {
  GrTransformPush(GR_TRANSFORM_WORLD);
  GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
  GrTransformTranslate(GR_TRANSFORM_WORLD, {x, y, 0});
  if (angle != 0)
    GrTransformRotate(GR_TRANSFORM_WORLD, angle, {0, 0, -1});
  GrTransformScale(GR_TRANSFORM_WORLD, {scale, scale, 1});
  GrModelSetWorldTransform(model, 0);
  GrTransformPop(GR_TRANSFORM_WORLD, 1);
}

struct QuestEffect {
  float base = TARGET_QUEST_EFFECT_SIZE;
  u32 frame = 0;
  HGrModel models[2] = {nullptr, nullptr};
  MathSmooth1 scale{0.5f, 0.0001f, 0, 0};
  float elapsed = 0;
};

}  // namespace

CompassQuestLook CompassQuestGetLook(float e, float f, const float rotation[2], float spin) {
  CompassQuestLook look;
  float u = e * rotation[1] - f * rotation[0];
  float v = e * rotation[0] + f * rotation[1];
  const float bearing = std::atan2(v, u);
  const float d2 = e * e + f * f;
  if (d2 > COMPASS_RADIUS_SQUARED) {
    const float s = COMPASS_RADIUS / std::sqrt(d2);
    u *= s;
    v *= s;
    look.arrow = true;
    look.alpha = 255;
    look.angle = bearing;
    look.pulse = 1.5f + 0.1f * std::sin(12 * spin);
  } else {
    const float d = std::sqrt(d2);
    look.arrow = false;
    look.alpha = d >= 0.1015625f ? 255u : u32(d * 255 / 0.1015625f);
    look.angle = spin + bearing;
    look.pulse = 1.0f + 0.2f * std::sin(8 * spin);
  }
  look.u = u;
  look.v = v;
  return look;
}

CCompassTarget::CCompassTarget(u32 frame, const float rect[4])
    : m_frame(frame),
      m_questX(std::numeric_limits<float>::infinity()),
      m_questY(std::numeric_limits<float>::infinity()) {
  std::memcpy(m_rect, rect, sizeof(m_rect));
  m_dynaset = GrDynasetCreate(TARGET_DOT_FVF, 0);
  if (m_dynaset) {
    if (HGrMaterial material = CompassArtMaterial(COMPASS_DOT_ART)) {
      HHandle geometry = m_dynaset;
      m_dotsModel = GrModelCreate(1, &geometry, &material, nullptr, nullptr);
      HandleClose(material);
      if (m_dotsModel)
        GrModelSetLayer(m_dotsModel, COMPASS_MODEL_LAYER);
      CompassIdentityTransform(m_dotsModel);
    }
  }
  // Each picture in two halves: the highlight of the round and of the
  // second shape, the quest's marker and its rim arrow.
  const float unit[4] = {-0.5f, -0.5f, 0.5f, 0.5f};
  for (u32 half = 0; half < 2; ++half) {
    const float uvL[2] = {0.5f * float(half), 0}, uvR[2] = {0.5f * float(half) + 0.5f, 0.5f};
    m_highlight[half] = Quad(COMPASS_HIGHLIGHT_ART, unit, uvL, uvR);
    if (m_highlight[half]) {
      const u32 yellow = 0xFFFFFF00;
      GrModelSetColor(m_highlight[half], &yellow);
      GrModelSetEnabled(m_highlight[half], 0);
    }
    const float qL[2] = {0.5f * float(half), 0}, qR[2] = {0.5f * float(half) + 0.5f, 1};
    m_quest[half] = Quad(COMPASS_QUEST_ART, unit, qL, qR);
    if (m_quest[half])
      GrModelSetEnabled(m_quest[half], 0);
  }
  const float arrowRect[4] = {-16, -11.5f, 16, 20.5f};
  const float a0[2] = {1.0f / 64, 1.0f / 64}, a1[2] = {63.0f / 64, 63.0f / 64};
  m_arrow = Quad(MissionCliIsObserver() ? COMPASS_ARROW_OBSERVER_ART : COMPASS_ARROW_ART,
                 arrowRect, a0, a1);
  if (m_arrow)
    GrModelSetEnabled(m_arrow, 0);
  u32 quest = 0, mission = 0;
  AgentPoint marker{};
  if (CharCliChallengeGetActive(&quest, &marker, &mission) && std::isfinite(marker.x) &&
      std::isfinite(marker.y))
    SetQuest(quest, marker.x, marker.y, false);
}

CCompassTarget::~CCompassTarget() {
  for (u32 half = 0; half < 2; ++half) {
    CompassClose(&m_quest[half]);
    CompassClose(&m_highlight[half]);
  }
  CompassClose(&m_arrow);
  CompassClose(&m_dotsModel);
  CompassClose(&m_dynaset);
}

void CCompassTarget::SetRect(const float rect[4]) {
  std::memcpy(m_rect, rect, sizeof(m_rect));
}

void CCompassTarget::AddModels(u32 frame) {
  if (m_dotsModel)
    FrameAddModels(frame, 1, &m_dotsModel, TARGET_CONTENT_DOTS);
  for (u32 half = 0; half < 2; ++half) {
    if (m_highlight[half])
      FrameAddModels(frame, 1, &m_highlight[half], TARGET_CONTENT_DOTS);
    if (m_quest[half])
      FrameAddModels(frame, 1, &m_quest[half], TARGET_CONTENT_QUEST);
  }
  if (m_arrow)
    FrameAddModels(frame, 1, &m_arrow, TARGET_CONTENT_QUEST);
}

void CCompassTarget::BuildDots(const float centre[2], const float rotation[2]) {
  m_dots.clear();
  m_vertices.clear();
  const float w = m_rect[2] - m_rect[0], h = m_rect[3] - m_rect[1];
  const float half = 6.0f / 256 * std::fmin(w, h);
  const u32 controlled = AvGetControlledAgent();
  const bool lock = CompassIsNorthUp();
  for (const CompassDotCategory& category : COMPASS_DOT_CATEGORIES_TABLE) {
    TArray<u32> agents;
    AvForEachAgent(category.filter, &agents);
    for (u32 i = 0; i < agents.Count(); ++i) {
      const u32 agent = agents[i];
      if (lock && agent == controlled)
        continue;
      float pos[2];
      AgentGetPosition(pos, agent);
      const float e = (pos[0] - centre[0]) * COMPASS_RADIUS / COMPASS_WORLD_RADIUS;
      const float f = (pos[1] - centre[1]) * COMPASS_RADIUS / COMPASS_WORLD_RADIUS;
      if (!(e * e + f * f <= COMPASS_RADIUS_SQUARED))
        continue;
      const float x = (e * rotation[1] - f * rotation[0] + 0.5f) * w;
      const float y = (e * rotation[0] + f * rotation[1] + 0.5f) * h + m_rect[1];
      // Characters show their name colour; other agents white.
      u32 colour = 0xFFFFFFFF;
      if (AvValidate(agent) && AvGetKind(agent) == AV_KIND_CHAR)
        AvGetNameColor(&colour, agent, false);
      if (category.style & 1)
        colour = (colour & 0xFF000000) | ((colour >> 1) & 0x7F7F7F);
      m_dots.push_back({agent, x, y, colour, category.style});
      const float uL = (category.style & 2) ? 0.5f : 0.0f, uR = uL + 0.5f;
      const float vB = 0.484375f;
      m_vertices.push_back({x - half, y + half, 0, colour, uL, 0});
      m_vertices.push_back({x + half, y + half, 0, colour, uR, 0});
      m_vertices.push_back({x - half, y - half, 0, colour, uL, vB});
      m_vertices.push_back({x + half, y - half, 0, colour, uR, vB});
      const u32 shape = (category.style & 2) ? 1 : 0;
      if (agent == m_selected && m_highlight[shape]) {
        Place(m_highlight[shape], x, y, 3 * half, 0);
        GrModelSetEnabled(m_highlight[shape], 1);
      }
    }
  }
  ASSERT(m_vertices.size() == m_dots.size() * 4);
  if (!m_dynaset)
    return;
  const u32 n = u32(m_vertices.size());
  std::vector<u16> indices;
  for (u32 b = 0; b + 3 < n && b + 3 < 65536; b += 4)
    for (u32 d : {0u, 1u, 2u, 2u, 1u, 3u})
      indices.push_back(u16(b + d));
  CompassDynasetFill(m_dynaset, m_vertices.data(), n, sizeof(CompassVertex), indices.data(),
                     u32(indices.size()), {0, 0, 0}, {256, 256, 256});
}

void CCompassTarget::Update(const float centre[2], const float rotation[2], const float view[2],
                            float elapsed) {
  const u32 controlled = AvGetControlledAgent();
  m_selected = MissionCliIsObserver() ? controlled : AvSelectGetTarget();
  for (HGrModel h : m_highlight)
    if (h)
      GrModelSetEnabled(h, 0);
  BuildDots(centre, rotation);
  const float w = m_rect[2] - m_rect[0], h = m_rect[3] - m_rect[1];
  const float size = std::fmin(w, h);
  m_arrowShown = false;
  if (CompassIsNorthUp() && controlled && AvValidate(controlled)) {
    float pos[2];
    AgentGetPosition(pos, controlled);
    const CompassPoint p = CompassProject(pos[0], pos[1], centre, rotation, 1, m_rect);
    if (m_arrow) {
      GrTransformPush(GR_TRANSFORM_WORLD);
      GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
      GrTransformTranslate(GR_TRANSFORM_WORLD, {p.x, m_rect[1] + p.y, 0});
      GrTransformMultiplyAxes(GR_TRANSFORM_WORLD, {view[1], view[0], 0, 0},
                              {-view[0], view[1], 0, 0}, {0, 0, 1, 0});
      GrTransformScaleUniform(GR_TRANSFORM_WORLD, size * 0.6f / 256);
      GrModelSetWorldTransform(m_arrow, 0);
      GrTransformPop(GR_TRANSFORM_WORLD, 1);
    }
    m_arrowShown = true;
  }
  if (m_arrow)
    GrModelSetEnabled(m_arrow, m_arrowShown ? 1 : 0);
  if (!std::isfinite(m_questX) || !std::isfinite(m_questY))
    return;
  m_spin -= elapsed * 0.0625f * TARGET_TWO_PI;
  if (m_spin < 0)
    m_spin += TARGET_TWO_PI;
  if (!(m_spin >= 0 && m_spin <= TARGET_TWO_PI))
    m_spin = 0;
  const float e = (m_questX - centre[0]) * COMPASS_RADIUS / COMPASS_WORLD_RADIUS;
  const float f = (m_questY - centre[1]) * COMPASS_RADIUS / COMPASS_WORLD_RADIUS;
  m_questLook = CompassQuestGetLook(e, f, rotation, m_spin);
  const float x = (m_questLook.u + 0.5f) * size, y = (m_questLook.v + 0.5f) * size + m_rect[1];
  const u32 shown = m_questLook.arrow ? 1 : 0;
  if (HGrModel quest = m_quest[shown]) {
    const u32 colour = m_questLook.alpha << 24 | 0xFFFFFF;
    GrModelSetColor(quest, &colour);
    Place(quest, x, y, m_questLook.pulse * 16 * size / 256, m_questLook.angle);
    GrModelSetEnabled(quest, 1);
  }
  if (m_quest[1 - shown])
    GrModelSetEnabled(m_quest[1 - shown], 0);
  if (const u32 effect = FrameGetChild(m_frame, 0)) {
    const float pos[2] = {x - TARGET_QUEST_EFFECT_SIZE / 2, y - TARGET_QUEST_EFFECT_SIZE / 2};
    FrameSetPos(effect, pos);
  }
}

void CCompassTarget::SetQuest(u32 quest, float x, float y, bool effect) {
  m_questId = s32(quest);
  m_questX = x;
  m_questY = y;
  m_questShown = true;
  if (!effect || !m_frame || !FrameIsValid(m_frame))
    return;
  if (const u32 old = FrameGetChild(m_frame, 0))
    FrameDestroy(old);
  float base = TARGET_QUEST_EFFECT_SIZE;
  if (const u32 child = FrameCreate(m_frame, 0, 0, &CompassQuestEffectProc, &base, nullptr)) {
    FrameSetLayer(child, 1);
    const float size[2] = {TARGET_QUEST_EFFECT_SIZE, TARGET_QUEST_EFFECT_SIZE};
    FrameSetSize(child, size);
  }
  char16_t name[3];
  FileIdToName(COMPASS_QUEST_SOUND, name);
  UiPlaySound(name, false);
}

void CCompassTarget::ClearQuest() {
  m_questX = m_questY = std::numeric_limits<float>::infinity();
  m_questShown = false;
  for (HGrModel q : m_quest)
    if (q)
      GrModelSetEnabled(q, 0);
  if (m_frame && FrameIsValid(m_frame))
    if (const u32 child = FrameGetChild(m_frame, 0))
      FrameDestroy(child);
}

u32 CompassQuestEffectAlpha(float t) {
  float a = t <= 0.1f ? t / 0.1f : (t <= 0.9f ? 1.0f : 1 - (t - 0.9f) / 0.1f);
  a = std::clamp(a, 0.0f, 1.0f);
  return u32(a * 0.85f * 255);
}

float CompassQuestEffectScale(MathSmooth1* scale, float t, float dt) {
  constexpr float SMALLEST = 0.0001f;
  scale->target = t < 0.5f ? 1.0f : SMALLEST;
  MathSmoothDamp1(scale, std::isfinite(dt) ? std::fmax(dt, 0.0f) : 0.0f);
  if (!(scale->value > SMALLEST)) {
    scale->value = SMALLEST;
    scale->velocity = 0;
  }
  return scale->value;
}

u32 CompassQuestEffectProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  auto* effect = hdr->param ? reinterpret_cast<QuestEffect*>(*hdr->param) : nullptr;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      if (!hdr->param || effect)
        break;
      effect = new QuestEffect;
      effect->frame = hdr->frameId;
      // The create parameter (the base size) comes behind the message's
      // pointer.
      if (const void* create = msg ? *static_cast<void**>(msg) : nullptr)
        effect->base = *static_cast<const float*>(create);
      HGrMaterial material = CompassArtMaterial(COMPASS_QUEST_EFFECT_ART);
      if (material) {
        const float rect[4] = {-1, -1, 1, 1};
        for (HGrModel& model : effect->models) {
          model = GrBuildQuadModel(rect, 0, GR_QUAD_LAYOUT_UNIT, material);
          if (model)
            GrModelSetLayer(model, COMPASS_MODEL_LAYER);
        }
        HandleClose(material);
      }
      *hdr->param = reinterpret_cast<unsigned_ptr>(effect);
      FrameRegisterMessage(hdr->frameId, FRAME_MSG_PRE_RENDER);
      FrameSetMouseFlags(hdr->frameId, 0, 0xFFFFFFFF);
      break;
    }
    case FRAME_MSG_PAINT_DONE:
      if (effect)
        for (HGrModel model : effect->models)
          if (model)
            FrameAddModels(hdr->frameId, 1, &model, 4);
      break;
    case FRAME_MSG_DESTROY:
      if (effect) {
        for (HGrModel model : effect->models)
          if (model)
            HandleClose(model);
        delete effect;
        *hdr->param = 0;
      }
      break;
    case FRAME_MSG_PRE_RENDER: {
      if (!effect)
        break;
      const float dt = msg ? *static_cast<const float*>(msg) : 0.0f;
      effect->elapsed += dt;
      const float t = std::fmin(effect->elapsed, 1.0f);
      const u32 colour = CompassQuestEffectAlpha(t) << 24 | 0xFF8019;
      const float c = effect->base / 2;
      const float s = effect->base * CompassQuestEffectScale(&effect->scale, t, dt);
      const float turns[2] = {-0.9f * 3.14159265f * t, 1.5f * 3.14159265f * t};
      // The quads span -1..1: at full swell the inner ring reaches the base
      // size from the centre, the outer 1.65 times that.
      const float sizes[2] = {s, s * 1.65f};
      for (u32 i = 0; i < 2; ++i) {
        if (!effect->models[i])
          continue;
        GrModelSetColor(effect->models[i], &colour);
        Place(effect->models[i], c, c, sizes[i], turns[i]);
      }
      if (effect->elapsed > 1.0f) {
        FrameDestroy(hdr->frameId);
        return 0;
      }
      break;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
