// Model floaters: number and text models on splines.
#include "game/ui/game/agenttext/atmodel.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/handle.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frameiface.h"
#include "engine/frame/frameimagelist.h"
#include "engine/frame/frametext.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtrans.h"
#include "game/agentview/av.h"
#include "game/agentview/avapi.h"
#include "game/pref/pref.h"
#include "game/ui/game/agenttext/atart.h"
#include "game/ui/game/agenttext/atint.h"
#include "game/ui/uiicon.h"

namespace IAt {

namespace atmodel_impl {

constexpr AtFloaterKey S0_SCALE[] = {{0, 0.7574f}};
constexpr AtFloaterKey S0_OPACITY[] = {{0, 0.001f},      {0.2009f, 0.3714f}, {0.424f, 1.0f},
                                       {0.8374f, 1.0f}, {1.0809f, 0.3714f}, {1.25f, 0}};
constexpr AtFloaterKey S0_RISE[] = {{0, 42.1021f}, {1.25f, 150}};
constexpr AtFloaterKey S1_SCALE[] = {{0, 0.7574f}, {0.0788f, 1.2301f}, {0.2489f, 0.8841f}};
constexpr AtFloaterKey S1_OPACITY[] = {{0, 1}, {1.12f, 1}, {1.25f, 0}};
constexpr AtFloaterKey S1_RISE[] = {{0, 42.1021f}, {1.25f, 150}};
constexpr AtFloaterKey S2_SCALE[] = {{0, 0.4321f}, {0.2187f, 0.7574f}};
constexpr AtFloaterKey S2_OPACITY[] = {{0, 1}, {1.12f, 1}, {1.25f, 0}};
constexpr AtFloaterKey S2_RISE[] = {{0, 22.1021f}};

template <size_t N>
constexpr AtFloaterCurve Curve(const AtFloaterKey (&keys)[N], bool cubic) {
  return {keys, u32(N), cubic};
}
const AtFloaterCurve s_curves[FLOATER_SPLINES][3] = {
    {Curve(S0_SCALE, true), Curve(S0_OPACITY, true), Curve(S0_RISE, false)},
    {Curve(S1_SCALE, true), Curve(S1_OPACITY, true), Curve(S1_RISE, true)},
    {Curve(S2_SCALE, false), Curve(S2_OPACITY, false), Curve(S2_RISE, false)},
};

constexpr float GLYPH_ADVANCE = 16;
constexpr float GLYPH_SIZE = 32;
constexpr float ICON_GAP = 10;
constexpr float ICON_SIZE = 32;
constexpr float NUMBER_START_Y = -20;
constexpr float FLOAT_GAP = 10;
constexpr float HIDDEN_SCALE = 0.0025f;
constexpr u32 LABEL_CHILD = 2;
constexpr u32 LABEL_STYLES = 0x184200;
constexpr u32 LABEL_TEXT_FLAGS = 16;
constexpr u32 MODEL_LAYER = 8;
constexpr u32 DIGIT_TEXTURE_FLAGS = 32;
constexpr u32 DIGIT_MATERIAL_FLAGS = 0x3E0;
constexpr u32 DIGIT_SORT_ORDER = 11;
constexpr u32 ALLEGIANCE_HOSTILE = 3;
constexpr u32 NO_CELL = 0xFFFFFFFF;

struct Resources {
  HGrMaterial digits[AT_DIGIT_MATERIALS] = {};
  HFrameImageList icons = nullptr;
  float durations[FLOATER_SPLINES] = {};
};
Resources s_res;

bool FriendlySource(u32 source) {
  return source && AvValidate(source) && AvCharGetAllegiance(source) != ALLEGIANCE_HOSTILE;
}

HGrMaterial DigitMaterial(u32 index) {
  if (index >= AT_DIGIT_MATERIALS)
    return nullptr;
  if (!s_res.digits[index]) {
    char16_t name[3];
    ArtName(AT_ART_DIGITS_FIRST + index, name);
    HGrTexture texture = GrTextureCreateFromFile(name, DIGIT_TEXTURE_FLAGS);
    if (!texture)
      return nullptr;
    const u32 texOp = 7, value = 18;
    s_res.digits[index] = GrMaterialCreate(1, &texture, &texOp, &value, nullptr, nullptr,
                                           DIGIT_MATERIAL_FLAGS, DIGIT_SORT_ORDER);
    HandleClose(texture);
  }
  return s_res.digits[index];
}

struct QuadVertex {
  float x, y, z, u, v;
};

void AddQuad(std::vector<QuadVertex>* v, std::vector<u16>* idx, float x0, float x1, float y0,
             float y1, float u0, float u1, float vTop, float vBottom) {
  const u16 base = u16(v->size());
  v->push_back({x0, y0, 0, u0, vBottom});
  v->push_back({x0, y1, 0, u0, vTop});
  v->push_back({x1, y0, 0, u1, vBottom});
  v->push_back({x1, y1, 0, u1, vTop});
  for (u16 i : {0, 1, 2, 2, 1, 3})
    idx->push_back(u16(base + i));
}

HGrGeoset MakeGeoset(std::vector<QuadVertex>& v, std::vector<u16>& idx) {
  return GrGeosetCreate(u32(v.size()), GR_FVF_POSITION | GR_FVF_TEXCOORDS(1), v.data(),
                        u32(idx.size()), idx.data(), 0);
}

// A model floater: models, size and the spline it follows.
class CAtModelFloat : public CAtFloat {
 public:
  using CAtFloat::CAtFloat;
  ~CAtModelFloat() override {
    for (HGrModel m : m_models)
      HandleClose(m);
  }
  void Place() override {
    if (!Project())
      return;
    const float box[2] = {m_width * SizeScale(), m_height * SizeScale()};
    PlaceBox(box);
  }
  void Measure(float out[2]) override {
    out[0] = m_width * SizeScale();
    out[1] = m_height * SizeScale();
  }
  // Text models keep their built size (SetModelScale).
  float SizeScale() const { return m_scalable ? m_baseScale : 1.0f; }
  void MoveFrame() {
    float size[2];
    Measure(size);
    FrameSetRect(m_frame, m_pos, size);
  }
  void SetModelScale(float scale) {
    // Text models keep the font's own placement: the frame system draws
    // glyph models only at their built size.
    if (!m_scalable)
      return;
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    // The glyphs are built about x 0; the frame's client origin is its
    // lower-left corner.
    GrTransformScaleTranslate(GR_TRANSFORM_WORLD, Coord3f{scale, scale, 1},
                              Coord3f{m_width * m_baseScale / 2, m_modelY * m_baseScale, 0});
    for (HGrModel m : m_models)
      GrModelSetWorldTransform(m, 0);
  }
  void Start();
  void Update(float seconds) override;

  std::vector<HGrModel> m_models;
  float m_width = 0;
  float m_height = 0;
  float m_modelY = 0;
  bool m_scalable = true;
  bool m_ready = false;  // the model (or the text) exists
  float m_elapsed = 0;
  u32 m_spline = 0;
  float m_baseScale = 1;
  float m_start[2] = {};
  u32 m_source = 0;
  float m_opacity = 1;
};

void CAtModelFloat::Start() {
  if (m_ready)
    SetModelScale(HIDDEN_SCALE);
  const float font = FrameGetFontScaleFactor();
  const bool valid = AvValidate(m_agent);
  m_baseScale = AtModelBaseScale(font, PrefGetValue(AT_PREF_FLOATER_SIZE), valid,
                                 valid ? CameraDistanceSquared(m_agent) : 0.0f);
  m_flags |= AT_FLAG_THREE_QUARTERS;
  Place();
  MoveFrame();
  CAtFloat* head = FloatHead();
  if (head && head == FloatTail() && head->m_rect.left == 0 && head->m_rect.lower == 0 &&
      head->m_rect.right == 0 && head->m_rect.upper == 0) {
    const float d = m_width * SizeScale() + FLOAT_GAP;
    m_offset[0] += d;
    m_rect.left += d;
    m_rect.right += d;
    m_pos[0] += d;
  } else if (head) {
    Stack(FLOAT_GAP);
  }
  m_start[0] = m_offset[0];
  m_start[1] = m_offset[1];
  Hide();
  FrameRegisterMessage(m_frame, FRAME_MSG_UPDATE);
  Join();
  FrameEnable(m_frame, false);
}

void CAtModelFloat::Update(float seconds) {
  if (!m_ready)
    return;
  m_elapsed += seconds;
  if (m_elapsed > AtFloaterDuration(m_spline)) {
    FrameDestroy(m_frame);
    return;
  }
  const float scale =
      std::max(0.0f, AtFloaterEval(m_spline, FLOATER_CURVE_SCALE, m_elapsed) * m_baseScale);
  m_opacity = std::clamp(AtFloaterEval(m_spline, FLOATER_CURVE_OPACITY, m_elapsed), 0.0f, 1.0f);
  m_offset[1] = m_start[1] + AtFloaterEval(m_spline, FLOATER_CURVE_RISE, m_elapsed) * m_baseScale;
  if (scale == 0 || m_opacity == 0) {
    FrameDestroy(m_frame);
    return;
  }
  FrameSetOpacity(m_frame, m_opacity);
  SetModelScale(scale);
  Place();
  if (!Hidden())
    MoveFrame();
}

// ---- numbers ----

class CAtModelNumber : public CAtModelFloat {
 public:
  using CAtModelFloat::CAtModelFloat;
  ~CAtModelNumber() override {
    if (m_skillImage != NO_CELL && s_res.icons)
      FrameImageListFreeIndex(s_res.icons, m_skillImage);
  }
  void Create(const void* record) override;
  void BuildModel(s32 amount);

  u32 m_icon = 0;
  u32 m_iconKind = 0;
  u32 m_skillImage = NO_CELL;
  s32 m_amount = 0;
};

void CAtModelNumber::BuildModel(s32 amount) {
  u32 glyphs[FLOATER_MAX_GLYPHS];
  const u32 d = AtModelNumberGlyphs(amount, glyphs);
  m_width = GLYPH_ADVANCE * float(d);
  m_height = AT_NUMBER_HEIGHT;
  const float start = -8.0f * float(d);
  std::vector<QuadVertex> v;
  std::vector<u16> idx;
  for (u32 pos = 0; pos < d; ++pos) {
    const u32 cell = glyphs[pos];
    const float u0 = float(cell % 4) * 0.25f, v0 = float(cell / 4) * 0.25f;
    const float x = start + GLYPH_ADVANCE * float(pos);
    AddQuad(&v, &idx, x, x + GLYPH_SIZE, 0, GLYPH_SIZE, u0, u0 + 0.25f, v0, v0 + 0.25f);
  }
  HGrGeoset geosets[2] = {};
  HGrMaterial materials[2] = {};
  u32 count = 0;
  const HGrMaterial digits =
      DigitMaterial(AtModelNumberMaterial(m_kind, amount, FriendlySource(m_source)));
  if (digits) {
    geosets[count] = MakeGeoset(v, idx);
    materials[count] = digits;
    if (geosets[count])
      ++count;
  }
  if (m_icon && m_iconKind == AT_ICON_KIND_QUAD && s_res.icons) {
    m_skillImage = FrameImageListAllocIndex(s_res.icons);
    UiIconAddOverlay(s_res.icons, m_skillImage, m_icon, 0);
    float texDims[2], texPos[2];
    const HGrMaterial icon = FrameImageListGetImage(s_res.icons, m_skillImage, texDims, texPos);
    const float m = start + m_width + ICON_GAP;
    std::vector<QuadVertex> iv;
    std::vector<u16> ii;
    AddQuad(&iv, &ii, m, m + ICON_SIZE, 0, ICON_SIZE, texPos[0], texPos[0] + texDims[0],
            texPos[1], texPos[1] + texDims[1]);
    if (icon) {
      geosets[count] = MakeGeoset(iv, ii);
      materials[count] = icon;
      if (geosets[count])
        ++count;
    }
  }
  if (m_icon && m_iconKind == AT_ICON_KIND_QUAD)
    m_width += ICON_GAP + ICON_SIZE;
  if (count) {
    HGrModel model = GrModelCreate(count, reinterpret_cast<const HHandle*>(geosets), materials,
                                   nullptr, nullptr);
    if (model) {
      GrModelSetLayer(model, 6);
      m_models.push_back(model);
    }
  }
  for (u32 i = 0; i < count; ++i)
    HandleClose(geosets[i]);
  // Runs its spline and ends even when its art could not be made.
  m_ready = true;
}

void CAtModelNumber::Create(const void* record) {
  const auto& r = *static_cast<const UiMsgAgentFloatSkill*>(record);
  m_agent = r.agent;
  m_kind = r.category;
  m_icon = r.skill;
  m_iconKind = r.option;
  m_source = r.source;
  m_amount = r.value;
  m_offset[1] = NUMBER_START_Y;
  m_spline = AtModelNumberSpline(r.value);
  BuildModel(r.value);
  if (m_icon && m_iconKind == AT_ICON_KIND_LABEL) {
    const u32 label = FrameCreate(m_frame, LABEL_STYLES, LABEL_CHILD, &CtlTextProc,
                                  const_cast<char16_t*>(r.name ? r.name : u""), nullptr);
    if (label) {
      u32 colour = FriendlySource(m_source) ? 0xFF00 : 0x8080;
      CtlSendMsg74(label, CtlPtrValue(&colour));
      FrameSendMessage(label, CTLTEXT_MSG_SET_TEXT_FLAGS, FrameMsgValue(LABEL_TEXT_FLAGS), nullptr);
      FrameSetTextStyle(label, r.kind);
      const float none[2] = {0, 0};
      float size[2];
      FrameMeasure(size, label, none);
      const float total = std::max(size[0], m_width);
      const float pos[2] = {(total - size[0]) / 2, 0};
      FrameSetRect(label, pos, size);
      m_width = total;
      m_height += size[1];
      m_modelY = size[1];
    }
  }
  Start();
}

// ---- texts ----

class CAtModelText : public CAtModelFloat {
 public:
  using CAtModelFloat::CAtModelFloat;
  void Create(const void* record) override {
    const auto& r = *static_cast<const UiMsgAgentFloatNotice*>(record);
    m_agent = r.agent;
    m_kind = r.category;
    m_textColour = r.colour;
    m_source = r.words[3];
    m_value = 0;
    m_spline = 2;
    FrameSetTextStyle(m_frame, r.size);
    m_mark = -1;
    // Requested once the frame is complete (FRAME_MSG_CREATED): a frame
    // still in its creation takes no loads.
    if (r.text)
      m_coded = r.text;
  }
  void Load() {
    if (!m_coded.empty())
      FrameTextLoad(m_frame, m_coded.c_str(), 0);
  }
  void OnTextReady(const char16_t* text) {
    if (m_mark < 0)
      m_text.clear();
    m_text += text ? text : u"";
    const float box[4] = {0, 0, GLYPH_SIZE * float(m_text.size()), GLYPH_SIZE};
    float size[2];
    FrameMeasureText(size, m_frame, m_text.c_str(), u32(m_text.size()), box, 0,
                     FRAME_TEXT_STYLE_DEFAULT, 0, nullptr);
    // The glyphs are laid out by the frame's own text content (PAINT_DONE):
    // glyph models are placed where they are built, so a text that moves
    // every frame is laid out with its frame.
    m_ready = true;
    m_scalable = false;
    m_width = size[0];
    m_height = size[1];
    Start();
    FrameClearContentLayers(m_frame, 1u << FRAME_LAYER_TEXT);
  }
  void Paint(const FramePaintDoneMsg* done) {
    if (m_ready && !m_text.empty() && (done->invalidLayers & (1u << FRAME_LAYER_TEXT)))
      FrameAddTextContent(m_frame, m_text.c_str(), u32(m_text.size()), done->clientRect,
                          FRAME_TEXT_SINGLE_LINE, FRAME_TEXT_STYLE_DEFAULT, 0, m_textColour,
                          nullptr, nullptr, FRAME_LAYER_TEXT);
  }


  std::u16string m_coded;
  std::u16string m_text;
  u32 m_textColour = 0xFFFFFFFF;
  s32 m_mark = -1;
};

template <class T>
u32 CreateFloater(const FrameMsgHeader* hdr, void* msg, void* param) {
  const void* record = msg ? *static_cast<void* const*>(msg) : nullptr;
  ASSERTMSG(record, "createParam");
  auto* floater = new T(hdr->frameId);
  SetObject(hdr, floater);
  if (record)
    floater->Create(record);
  return FrameCallBaseProc(hdr, msg, param);
}

u32 ModelFloatProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  auto* floater = static_cast<CAtModelFloat*>(Object(hdr));
  switch (hdr->msgId) {
    case FRAME_MSG_PAINT_DONE: {
      const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
      if (floater && done && (done->invalidLayers & (1u << MODEL_LAYER)) &&
          !floater->m_models.empty())
        FrameAddModels(hdr->frameId, u32(floater->m_models.size()), floater->m_models.data(),
                       MODEL_LAYER);
      return FrameCallBaseProc(hdr, msg, param);
    }
    case FRAME_MSG_DESTROY:
      DeleteObject(hdr);
      return FrameCallBaseProc(hdr, msg, param);
  }
  return AtFloatProc(hdr, msg, param);
}

}  // namespace atmodel_impl
using namespace atmodel_impl;

void ModelInitialize() {
  for (u32 s = 0; s < FLOATER_SPLINES; ++s) {
    float duration = 0;
    for (const AtFloaterCurve& c : s_curves[s])
      if (c.count)
        duration = std::max(duration, c.keys[c.count - 1].time);
    s_res.durations[s] = duration;
  }
  if (!s_res.icons)
    s_res.icons = UiIconCreateItemImageList(1, 1);
}

void ModelShutdown() {
  for (HGrMaterial& m : s_res.digits)
    if (m) {
      HandleClose(m);
      m = nullptr;
    }
  if (s_res.icons) {
    HandleClose(s_res.icons);
    s_res.icons = nullptr;
  }
}

}  // namespace IAt

using namespace IAt;

float AtFloaterSplineEval(const AtFloaterKey* keys, u32 n, float t, bool cubic) {
  if (n == 0)
    return 0;
  const AtFloaterKey* end = keys + n;
  const AtFloaterKey* found = std::lower_bound(
      keys, end, t, [](const AtFloaterKey& k, float time) { return k.time < time; });
  if (found == end || n == 1)
    return keys[n - 1].value;
  const u32 i = found == keys ? 0 : u32(found - keys) - 1;
  if (t < keys[i].time)
    return keys[i].value;
  const float span = keys[i + 1].time - keys[i].time;
  const float u = span != 0 ? (t - keys[i].time) / span : 0.0f;
  const float p1 = keys[i].value, p2 = keys[i + 1].value;
  if (!cubic)
    return p1 + u * (p2 - p1);
  const float p0 = i == 0 ? keys[0].value : keys[i - 1].value;
  const float p3 = i + 2 >= n ? p2 : keys[i + 2].value;
  return p1 + u * ((p2 - p0) / 2 +
                   u * ((2 * p0 - 5 * p1 + 4 * p2 - p3) / 2 + u * (3 * p1 - p0 - 3 * p2 + p3) / 2));
}

const AtFloaterCurve& AtFloaterGetCurve(u32 spline, u32 curve) {
  ASSERTMSG(spline < FLOATER_SPLINES && curve < 3, "m_spline < FLOATER_SPLINES");
  return s_curves[spline < FLOATER_SPLINES ? spline : 0][curve < 3 ? curve : 0];
}

float AtFloaterEval(u32 spline, u32 curve, float t) {
  const AtFloaterCurve& c = AtFloaterGetCurve(spline, curve);
  return AtFloaterSplineEval(c.keys, c.count, t, c.cubic);
}

float AtFloaterDuration(u32 spline) {
  float duration = 0;
  for (u32 c = 0; c < 3; ++c) {
    const AtFloaterCurve& curve = AtFloaterGetCurve(spline, c);
    if (curve.count)
      duration = std::max(duration, curve.keys[curve.count - 1].time);
  }
  return duration;
}

u32 AtModelNumberGlyphs(s32 amount, u32 out[FLOATER_MAX_GLYPHS]) {
  if (amount == 0) {
    out[0] = 0;
    return 1;
  }
  // The magnitude in unsigned arithmetic: -2^31 has no positive s32.
  u32 magnitude = amount < 0 ? 0u - u32(amount) : u32(amount);
  u32 digits[10];
  u32 count = 0;
  for (; magnitude && count < 10; magnitude /= 10)
    digits[count++] = magnitude % 10;
  const u32 d = std::min<u32>(1 + count, FLOATER_MAX_GLYPHS);
  out[0] = amount < 0 ? FLOATER_GLYPH_MINUS : FLOATER_GLYPH_PLUS;
  for (u32 pos = 1; pos < d; ++pos)
    out[pos] = digits[d - 1 - pos];
  return d;
}

float AtModelNumberWidth(s32 amount, u32 iconKind, u32 icon) {
  u32 glyphs[FLOATER_MAX_GLYPHS];
  const float width = GLYPH_ADVANCE * float(AtModelNumberGlyphs(amount, glyphs));
  return width + ((icon && iconKind == AT_ICON_KIND_QUAD) ? ICON_GAP + ICON_SIZE : 0.0f);
}

u32 AtModelNumberMaterial(u32 kind, s32 amount, bool friendlySource) {
  if (kind == 0)
    return amount > 0 ? 0 : (friendlySource ? 4 : 3);
  return kind == 2 ? 1 : 2;
}

float AtModelBaseScale(float fontScale, u32 sizePref, bool agentValid, float distanceSquared) {
  float scale = std::min(1.0f, fontScale > 0 ? 1.0f / fontScale : 1.0f) *
                (float(sizePref) / 100.0f * 0.8f + 0.7f);
  if (agentValid)
    scale *= 1.1f - 0.3f * distanceSquared / 3000000.0f;
  return std::max(scale, 0.5f);
}

u32 AtModelNumberProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == FRAME_MSG_CREATE)
    return CreateFloater<CAtModelNumber>(hdr, msg, param);
  return ModelFloatProc(hdr, msg, param);
}

u32 AtModelTextProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == FRAME_MSG_CREATE)
    return CreateFloater<CAtModelText>(hdr, msg, param);
  if (hdr->msgId == FRAME_MSG_CREATED) {
    if (auto* text = static_cast<CAtModelText*>(Object(hdr)))
      text->Load();
    return FrameCallBaseProc(hdr, msg, param);
  }
  if (hdr->msgId == FRAME_MSG_PAINT_DONE) {
    auto* text = static_cast<CAtModelText*>(Object(hdr));
    if (text && msg)
      text->Paint(static_cast<const FramePaintDoneMsg*>(msg));
    return FrameCallBaseProc(hdr, msg, param);
  }
  if (hdr->msgId == FRAME_MSG_TEXT_READY) {
    auto* text = static_cast<CAtModelText*>(Object(hdr));
    const auto* ready = static_cast<const FrameTextReadyMsg*>(msg);
    if (text && ready)
      text->OnTextReady(ready->text);
    return 0;
  }
  return ModelFloatProc(hdr, msg, param);
}
