// The game's progress bar skins. Each skin answers the engine bar's build
// request (78) and its invalidate request (79) itself, keeps its object in
// its class data word, and registers for the frame tick only while a fade,
// pulse or flash runs.
#include "game/ui/controls/uictlprogress.h"

#include <algorithm>
#include <cmath>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/mathutil.h"
#include "engine/controls/ctlprogress.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frametext.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grsolid.h"
#include "game/ui/controls/uictlpriv.h"

namespace {

using namespace IUiCtl;

constexpr u32 ART_ACTION_FILL[UI_CTL_PROGRESS_ACTION_SKINS] = {205419, 205420, 205421, 205422};
constexpr u32 ART_PULSE[2] = {205423, 205425};
constexpr u32 ART_ACTION_FRAME = 205424;
constexpr u32 ART_COLOR_FILL = 198581;
constexpr u32 ART_COLOR_MARKER = 198582;
constexpr u32 ART_RATE_ARROWS = 31522;
constexpr u32 ART_STAT_FILL[10] = {205426, 205427, 205428, 205429, 205430,
                                   205431, 205432, 205433, 205434, 205436};
// The team-health sources share the team-health art, tinted by team.
constexpr u32 TEAM_TINT[UI_CTL_PROGRESS_COLOR_IDS] = {
    0xFF4080FF, 0xFFFF4040, 0xFF40C040, 0xFFFFD040,
    0xFFC060FF, 0xFF40D0D0, 0xFFFF8020, 0xFFA0A0A0};

constexpr u32 PLAIN_SKIN = UI_CTL_PROGRESS_ACTION_SKINS;
constexpr u32 STAT_SKIN_NONE = UI_CTL_PROGRESS_STAT_SKINS;
constexpr u32 STAT_COLOR_DEFAULT = UI_CTL_PROGRESS_COLOR_IDS;
constexpr u32 NO_SOURCE = UI_CTL_PROGRESS_FILL_SOURCE_INDICES;

constexpr float ACTION_FADE = 0.3f;
constexpr float STAT_FADE = 0.2f;
constexpr float COLOR_FADE = 0.5f;
constexpr float PULSE_RISE = 0.2f;
constexpr float PULSE_END = 1.2f;
constexpr float SPRING_TIME = 0.5f;
constexpr u32 PULSE_OFF = 2;

constexpr u32 LABEL_STYLE = 21;
constexpr u32 LABEL_COLOUR = 0xFFF0F0F0;
constexpr u32 LABEL_FLAGS = 0x11;
constexpr u32 PLAIN_FILLED = 0xFFFF00FF;
constexpr u32 PLAIN_REST = 0xFF800080;
constexpr u32 COLOUR_MATERIAL_FLAGS = 0x3E0;
// Art whose texels are multiplied by the model's colour.
constexpr u32 TEX_OP_TINT = 4;

constexpr u32 MASK_FILL = 0x10;
constexpr u32 MASK_PREVIOUS = 0x20;
constexpr u32 MASK_LABEL = 0x40;
constexpr u32 MASK_VALUE_5 = 0x20;
constexpr u32 MASK_FRAME = 0x100;
constexpr u32 MASK_TOP = 0x200;

// An art file of the skins: its size and the two cap widths of a fill.
struct FillSource {
  u32 art;
  Coord2u dims;
  float capLeft;
  float capRight;
};

FillSource ActionSource(u32 skin) { return {ART_ACTION_FILL[skin], {256, 16}, 180, 186}; }
FillSource StatSource(u32 index) {
  const u32 art = index < 10 ? ART_STAT_FILL[index] : ART_STAT_FILL[5];
  return {art, {256, 16}, 180, 186};
}

u32 Length(const char16_t* text) {
  u32 n = 0;
  while (text && text[n])
    ++n;
  return n;
}

u8 AlphaOf(float weight) { return u8(std::clamp(weight, 0.0f, 1.0f) * 255.0f); }

// The record's rectangle, turned to lie horizontally for a vertical bar.
struct BuildRect {
  float rect[4];
  bool vertical;
};
BuildRect RectOf(const CtlProgressPaint* r) {
  BuildRect b = {{r->contentRect[0], r->contentRect[1], r->contentRect[2], r->contentRect[3]},
                 false};
  b.vertical = MathRectIsValid(b.rect) && CtlProgressRectIsVertical(b.rect);
  if (b.vertical)
    CtlProgressRotateRect(b.rect);
  return b;
}

// Hands a model to the layer and turns it back upright for a vertical bar.
void Finish(HGrModel model, bool vertical, u32 colour = 0, float weight = 1) {
  if (!model)
    return;
  if (colour)
    GrModelSetColor(model, &colour);
  if (weight < 1)
    GrModelSetAlpha(model, AlphaOf(weight));
  if (vertical)
    CtlProgressDrawQuads(1, &model);
  HandleClose(model);
}

void AddArt(u32 frameId, const float rect[4], const FillSource& s, u32 layer, bool vertical,
            u32 colour = 0, float weight = 1) {
  if (!MathRectIsValid(rect) || rect[2] <= rect[0])
    return;
  char16_t art[3];
  FileIdToName(s.art, art);
  const float pos[2] = {0, 0};
  const float size[2] = {float(s.dims.x), float(s.dims.y)};
  HGrModel model = nullptr;
  FrameAddArtContent(frameId, rect, art, s.dims, pos, size, colour ? TEX_OP_TINT : 0, 0, layer,
                     &model);
  Finish(model, vertical, colour, weight);
}

void AddColour(u32 frameId, const float rect[4], u32 colour, u32 layer, bool vertical) {
  if (rect[2] <= rect[0] || rect[3] <= rect[1])
    return;
  HGrMaterial material = GrMaterialCreateColorEx(&colour, COLOUR_MATERIAL_FLAGS, 0);
  const float uv0[2] = {0, 0};
  const float uv1[2] = {1, 1};
  HGrModel model = nullptr;
  FrameAddModelContent(frameId, rect, material, uv0, uv1, layer, &model);
  HandleCloseSafe(material);
  Finish(model, vertical);
}

// The filled part of a fill source over the bar.
void AddFill(u32 frameId, const BuildRect& b, const CtlProgressPaint* r, const FillSource& s,
             u32 layer, u32 colour = 0, float weight = 1) {
  const float right = UiCtlProgressFillRight(b.rect[0], b.rect[2] - b.rect[0], r->current,
                                             r->maximum, s.capRight - s.capLeft);
  const float rect[4] = {b.rect[0], b.rect[1], right, b.rect[3]};
  AddArt(frameId, rect, s, layer, b.vertical, colour, weight);
}

// A frame of art around the rectangle grown by the margins: four strips as
// wide as the margins, taken from the art's outer texels, so nothing of it
// lies over the bar inside.
void AddFrameArt(u32 frameId, const float rect[4], const float grow[4], u32 fileId, u32 layer,
                 u32 colour = 0) {
  const float o[4] = {rect[0] + grow[0], rect[1] + grow[1], rect[2] + grow[2], rect[3] + grow[3]};
  const float in[4] = {rect[0], rect[1], rect[2], rect[3]};
  constexpr float ART = 32;
  const float l = std::min(in[0] - o[0], ART / 2), b = std::min(in[1] - o[1], ART / 2);
  const float r = std::min(o[2] - in[2], ART / 2), t = std::min(o[3] - in[3], ART / 2);
  struct Strip {
    float rect[4];
    float pos[2];
    float size[2];
  };
  const Strip strips[4] = {
      {{o[0], o[1], in[0], o[3]}, {0, 0}, {l, ART}},
      {{in[2], o[1], o[2], o[3]}, {ART - r, 0}, {r, ART}},
      {{in[0], o[1], in[2], in[1]}, {ART / 2 - 1, ART - b}, {2, b}},
      {{in[0], in[3], in[2], o[3]}, {ART / 2 - 1, 0}, {2, t}},
  };
  char16_t art[3];
  FileIdToName(fileId, art);
  for (const Strip& s : strips) {
    if (!(s.rect[2] > s.rect[0]) || !(s.rect[3] > s.rect[1]))
      continue;
    HGrModel model = nullptr;
    FrameAddArtContent(frameId, s.rect, art, Coord2u{32, 32}, s.pos, s.size,
                       colour ? TEX_OP_TINT : 0, 0, layer, &model);
    Finish(model, false, colour);
  }
}

// The label on layer 6 when 0.85 of a line fits in the bar's height.
void AddLabel(u32 frameId, const CtlProgressPaint* r) {
  if (!r->text || CtlProgressRectIsVertical(r->contentRect))
    return;
  if (r->contentRect[3] - r->contentRect[1] < 0.85f * FrameGetLineHeight(frameId))
    return;
  FrameAddTextContent(frameId, r->text, Length(r->text), r->contentRect, LABEL_FLAGS, LABEL_STYLE,
                      0, LABEL_COLOUR, nullptr, nullptr, FRAME_LAYER_TEXT);
}

void Measure(u32 frameId, void* msg) {
  const auto* m = static_cast<const FrameMeasureMsg*>(msg);
  m->outDims[0] = m->availWidth;
  m->outDims[1] = FrameGetLineHeight(frameId) + 2;
}

template <class T>
T* Object(const FrameMsgHeader* hdr) {
  ASSERTMSG(hdr->param && *hdr->param, "ptr");
  return hdr->param ? reinterpret_cast<T*>(*hdr->param) : nullptr;
}

template <class T>
void Create(const FrameMsgHeader* hdr) {
  ASSERTMSG(hdr->param && !*hdr->param, "!*hdr.param");
  if (!hdr->param || *hdr->param)
    return;
  auto* obj = new T();
  obj->frameId = hdr->frameId;
  *hdr->param = reinterpret_cast<unsigned_ptr>(obj);
}

template <class T>
void Destroy(const FrameMsgHeader* hdr) {
  if (!hdr->param)
    return;
  delete reinterpret_cast<T*>(*hdr->param);
  *hdr->param = 0;
}

// Invalidate bits 0-1: the fills; bit 2: the label.
void ClearParts(u32 frameId, u32 parts) {
  u32 layers = 0;
  if (parts & 0x3)
    layers |= MASK_FILL | MASK_PREVIOUS;
  if (parts & 0x4)
    layers |= MASK_LABEL;
  if (layers)
    FrameClearContentLayers(frameId, layers);
}

// What the skins answer alike, after each has answered its own messages: the
// engine bar is their base class, the skin's object T lives in the class data
// word, a bar measures a line high, and an invalidate drops the layers of the
// parts it names. Everything else goes on to the engine bar.
template <class T>
u32 SkinProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &CtlProgressProc;
      return 0;
    case FRAME_MSG_CREATE:
      Create<T>(hdr);
      break;
    case FRAME_MSG_DESTROY:
      Destroy<T>(hdr);
      break;
    case FRAME_MSG_MEASURE:
      Measure(hdr->frameId, msg);
      return 0;
    case CTL_PROGRESS_MSG_REDRAW:
      ClearParts(hdr->frameId, FrameMsgValueOf(msg));
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// ---------------------------------------------------------------------------
// Action bar

struct ActionBar {
  u32 frameId = 0;
  float opacity = 1;
  float fade = 0;
  u32 previousSkin = PLAIN_SKIN;
  u32 skin = PLAIN_SKIN;
  float pulseTime = 0;
  float pulseValue = 0;
  u32 pulse = PULSE_OFF;
};

void ActionUpdateTick(ActionBar* a) {
  if (a->fade > 0 || a->pulse != PULSE_OFF)
    FrameRegisterMessage(a->frameId, FRAME_MSG_TICK);
  else
    FrameUnregisterMessage(a->frameId, FRAME_MSG_TICK);
}

void ActionTick(ActionBar* a, float elapsed) {
  if (a->fade > 0) {
    a->fade = std::max(0.0f, a->fade - elapsed);
    FrameClearContentLayers(a->frameId, MASK_PREVIOUS);
  }
  if (a->pulse != PULSE_OFF) {
    a->pulseTime += elapsed;
    if (a->pulseTime < PULSE_RISE) {
      a->pulseValue = UiCtlProgressSmoothFall(PULSE_RISE - a->pulseTime, PULSE_RISE);
    } else if (a->pulseTime < PULSE_END) {
      a->pulseValue = UiCtlProgressSmoothFall(a->pulseTime - PULSE_RISE, PULSE_END - PULSE_RISE);
    } else {
      a->pulse = PULSE_OFF;
      a->pulseValue = 0;
    }
    FrameClearContentLayers(a->frameId, MASK_TOP);
  }
  ActionUpdateTick(a);
}

void ActionBuild(ActionBar* a, const CtlProgressPaint* r) {
  const u32 f = a->frameId;
  const BuildRect b = RectOf(r);
  if (r->layerMask & MASK_FILL) {
    if (a->skin == PLAIN_SKIN) {
      const float right =
          UiCtlProgressFillRight(b.rect[0], b.rect[2] - b.rect[0], r->current, r->maximum, 0);
      const float filled[4] = {b.rect[0], b.rect[1], right, b.rect[3]};
      const float rest[4] = {right, b.rect[1], b.rect[2], b.rect[3]};
      AddColour(f, filled, PLAIN_FILLED, 4, b.vertical);
      AddColour(f, rest, PLAIN_REST, 4, b.vertical);
    } else {
      AddFill(f, b, r, ActionSource(a->skin), 4, 0, a->opacity);
    }
  }
  if ((r->layerMask & MASK_PREVIOUS) && a->fade > 0 && a->previousSkin < PLAIN_SKIN)
    AddFill(f, b, r, ActionSource(a->previousSkin), 5, 0,
            a->opacity * UiCtlProgressSmoothFall(a->fade, ACTION_FADE));
  if (r->layerMask & MASK_LABEL)
    AddLabel(f, r);
  if (r->layerMask & MASK_FRAME) {
    const float grow[4] = {-3, -3, 4, 2};
    AddFrameArt(f, r->contentRect, grow, ART_ACTION_FRAME, 8);
  }
  if ((r->layerMask & MASK_TOP) && a->pulse != PULSE_OFF) {
    const FillSource s = {ART_PULSE[a->pulse], {256, 16}, 0, 0};
    AddArt(f, b.rect, s, 9, b.vertical, 0, a->opacity * a->pulseValue);
  }
}

void ActionSetSkin(ActionBar* a, u32 skin) {
  ASSERTMSG(skin <= UI_CTL_PROGRESS_ACTION_SKINS, "skin <= UI_CTL_PROGRESS_ACTION_SKINS");
  if (skin > UI_CTL_PROGRESS_ACTION_SKINS || skin == a->skin)
    return;
  a->previousSkin = a->skin;
  a->skin = skin;
  a->fade = (a->previousSkin != PLAIN_SKIN && skin != PLAIN_SKIN) ? ACTION_FADE : 0;
  FrameClearContentLayers(a->frameId, MASK_FILL | MASK_PREVIOUS);
  ActionUpdateTick(a);
}

void ActionPulse(ActionBar* a, u32 pulse) {
  a->pulse = pulse;
  a->pulseTime = 0;
  a->pulseValue = 0;
  FrameClearContentLayers(a->frameId, MASK_TOP);
  ActionUpdateTick(a);
}

// ---------------------------------------------------------------------------
// Colour bar

struct ColourFade {
  float remaining = 0;
  u32 from = 0xFFFFFFFF;
  u32 to = 0xFFFFFFFF;
  u32 Now() const { return UiCtlProgressBlend(from, to, remaining); }
};

struct ColourBar {
  u32 frameId = 0;
  u32 marker = 0;
  ColourFade border;
  ColourFade fill;
};

void ColourStart(ColourFade& fade, u32 colour) {
  const u32 now = fade.Now();
  fade.from = now;
  fade.to = colour;
  fade.remaining = COLOR_FADE;
}

void ColourBuild(ColourBar* c, const CtlProgressPaint* r) {
  const u32 f = c->frameId;
  const BuildRect b = RectOf(r);
  if (r->layerMask & MASK_FILL) {
    // The fill's shape comes from art 198581's caps; its colour is the fade's.
    const FillSource base = {ART_COLOR_FILL, {16, 16}, 6, 5};
    const float right = UiCtlProgressFillRight(b.rect[0], b.rect[2] - b.rect[0], r->current,
                                               r->maximum, base.capRight - base.capLeft);
    const float rect[4] = {b.rect[0], b.rect[1], right, b.rect[3]};
    AddColour(f, rect, c->fill.Now(), 4, b.vertical);
  }
  if ((r->layerMask & MASK_LABEL) && c->marker && r->maximum) {
    const CtlProgressPaint m = {0, {}, {}, std::min(c->marker, r->maximum), r->maximum, nullptr};
    const float x = UiCtlProgressFillRight(b.rect[0], b.rect[2] - b.rect[0], m.current, m.maximum,
                                           0);
    const float rect[4] = {x - 2, b.rect[1], x + 2, b.rect[3]};
    const FillSource marker = {ART_COLOR_MARKER, {16, 16}, 6, 5};
    AddArt(f, rect, marker, 6, b.vertical);
  }
  if (r->layerMask & MASK_FRAME) {
    const float grow[4] = {-2, -2, 2, 2};
    AddFrameArt(f, r->contentRect, grow, ART_ACTION_FRAME, 8, c->border.Now());
  }
}

// ---------------------------------------------------------------------------
// Thin bar

struct ThinBar {
  u32 frameId = 0;
  float flash = 0;
  float velocity = 0;
  float opacity = 1;
  u32 colour = 0xFFFFFFFF;
};

u32 TowardWhite(u32 colour, float t) {
  u32 out = colour & 0xFF000000;
  for (u32 shift : {0u, 8u, 16u}) {
    const float c = float((colour >> shift) & 0xFF);
    out |= u32(c + (255.0f - c) * std::clamp(t, 0.0f, 1.0f)) << shift;
  }
  return out;
}

void ThinBuild(ThinBar* t, const CtlProgressPaint* r) {
  if (!(r->layerMask & MASK_FILL))
    return;
  const u32 f = t->frameId;
  const BuildRect b = RectOf(r);
  const u32 alpha = u32(t->opacity * t->opacity * 255.0f) << 24;
  AddColour(f, b.rect, alpha, 4, b.vertical);
  const float unit = FrameGetUnitScale() > 0 ? 1.0f / FrameGetUnitScale() : 1.0f;
  auto pixels = [unit](float v) { return std::floor(v * unit) / unit; };
  const float inner[4] = {b.rect[0] + 1, b.rect[1] + 1, b.rect[2] - 1, b.rect[3] - 1};
  const float fraction = r->maximum ? float(double(r->current) / double(r->maximum)) : 0.0f;
  const float width = std::max(0.001f, pixels(fraction * (inner[2] - inner[0])));
  const float fg[4] = {inner[0], inner[1], inner[0] + width, inner[1] + pixels(inner[3] - inner[1])};
  const u32 colour = (TowardWhite(t->colour, t->flash) & 0x00FFFFFF) | alpha;
  AddColour(f, fg, colour, 5, b.vertical);
}

void ThinTick(ThinBar* t, float elapsed) {
  const float c = 2.0f / SPRING_TIME;
  const float x = c * elapsed;
  const float decay = 1.0f / (1.0f + x + x * x / 2 + x * x * x / 6);
  const float d = t->flash;
  const float step = (t->velocity + c * d) * elapsed;
  t->flash = decay * (d + step);
  t->velocity = decay * (t->velocity - c * step);
  if (std::fabs(t->flash) < 0.001f && std::fabs(t->velocity) < 0.001f) {
    t->flash = 0;
    t->velocity = 0;
    FrameUnregisterMessage(t->frameId, FRAME_MSG_TICK);
  }
  FrameClearContentLayers(t->frameId, MASK_FILL | MASK_PREVIOUS);
}

// ---------------------------------------------------------------------------
// Statistic bar

struct StatBar {
  u32 frameId = 0;
  float fade = 0;
  u32 previousSource = NO_SOURCE;
  u32 source = NO_SOURCE;
  u32 value5 = 0;
  u32 value8 = 0;
  u32 skin = STAT_SKIN_NONE;
  u32 colorId = STAT_COLOR_DEFAULT;
  u32 state = 0;
};

void StatSetSource(StatBar* s) {
  const u32 source = UiCtlProgressStatFillSource(s->skin, s->colorId);
  if (source == s->source)
    return;
  s->previousSource = s->source;
  s->source = source;
  s->fade = (s->previousSource != NO_SOURCE && source != NO_SOURCE) ? STAT_FADE : 0;
  if (s->fade > 0)
    FrameRegisterMessage(s->frameId, FRAME_MSG_TICK);
  FrameClearContentLayers(s->frameId, MASK_FILL | MASK_PREVIOUS);
}

void StatFill(StatBar* s, const BuildRect& b, const CtlProgressPaint* r, u32 source, u32 layer,
              float weight) {
  if (source == NO_SOURCE)
    return;
  const u32 tint = source >= UI_CTL_PROGRESS_FILL_SOURCE_TEAM_HEALTH_FIRST
                       ? TEAM_TINT[source - UI_CTL_PROGRESS_FILL_SOURCE_TEAM_HEALTH_FIRST]
                       : 0;
  AddFill(s->frameId, b, r, StatSource(source), layer, tint, weight);
}

void StatBuild(StatBar* s, u32 styles, const CtlProgressPaint* r) {
  const BuildRect b = RectOf(r);
  if (r->layerMask & MASK_FILL)
    StatFill(s, b, r, s->source, 4, 1);
  if ((r->layerMask & MASK_PREVIOUS) && s->fade > 0)
    StatFill(s, b, r, s->previousSource, 5, 1 - UiCtlProgressSmoothFall(s->fade, STAT_FADE));
  if (r->layerMask & MASK_LABEL) {
    if (styles & UI_CTL_PROGRESS_STAT_STYLE_BORDERLESS) {
      // No borders to draw in: the rim lies along the bar's own edges, so
      // the frame's clip keeps it (the empty part of the bar shows as an
      // outlined track).
      constexpr float RIM = 2;
      const float* c = r->contentRect;
      const float inner[4] = {c[0] + RIM, c[1] + RIM, c[2] - RIM, c[3] - RIM};
      const float grow[4] = {-RIM, -RIM, RIM, RIM};
      AddFrameArt(s->frameId, inner, grow, ART_ACTION_FRAME, 6);
    } else {
      const float inset = 7.0f;
      const float grow[4] = {-inset, -inset, inset, inset};
      AddFrameArt(s->frameId, r->contentRect, grow, ART_ACTION_FRAME, 6);
    }
  }
  if (r->layerMask & MASK_FRAME)
    AddLabel(s->frameId, r);
}

}  // namespace

// ---------------------------------------------------------------------------

float UiCtlProgressSmoothFall(float a, float b) {
  if (b <= 0)
    return 1;
  const float u = std::clamp(1.0f - a / b, 0.0f, 1.0f);
  return 3 * u * u - 2 * u * u * u;
}

u32 UiCtlProgressBlend(u32 oldColour, u32 newColour, float remaining) {
  if (remaining <= 0)
    return newColour;
  if (remaining >= COLOR_FADE)
    return oldColour;
  const float s = UiCtlProgressSmoothFall(remaining, COLOR_FADE);
  u32 out = 0;
  for (u32 shift : {0u, 8u, 16u, 24u}) {
    const float o = float((oldColour >> shift) & 0xFF);
    const float n = float((newColour >> shift) & 0xFF);
    out |= (u32(std::floor(o + s * (n - o))) & 0xFF) << shift;
  }
  return out;
}

float UiCtlProgressFillRight(float left, float width, u32 value, u32 maximum, float capSpan) {
  if (!maximum)
    return left;
  const double f = std::min(1.0, double(value) / double(maximum));
  const double span = std::max(0.0, double(width) - double(capSpan));
  return left + float(std::floor(f * span));
}

u32 UiCtlProgressStatFillSource(u32 skin, u32 colorId) {
  if (colorId >= STAT_COLOR_DEFAULT) {
    if (skin <= 6)
      return skin;
    if (skin == 7)
      return 8;
    if (skin == 8)
      return 9;
    return NO_SOURCE;
  }
  return skin == 5 ? UI_CTL_PROGRESS_FILL_SOURCE_TEAM_HEALTH_FIRST + colorId : NO_SOURCE;
}

u32 UiCtlProgressRateArrowRects(const float bounds[4], s32 arrows, float arrowHeight,
                                float textWidth, float (*out)[4], u32 maxOut) {
  ASSERTMSG(MathRectIsValid(bounds), "MathRectIsValid(rect)");
  ASSERTMSG(arrows, "arrows");
  ASSERTMSG(arrowHeight > 0, "arrowHeight > 0");
  ASSERTMSG(textWidth >= 0, "textWidth >= 0");
  if (!MathRectIsValid(bounds) || !arrows || !(arrowHeight > 0) || textWidth < 0)
    return 0;
  const float w = arrowHeight * 10.0f / 16.0f;
  const float centre = (bounds[0] + bounds[2]) / 2;
  const float halfGap = textWidth > 0 ? (textWidth + 2 * w) / 2 : 1.5f * w;
  const u32 n = u32(arrows < 0 ? -s64(arrows) : s64(arrows));
  const float y0 = (bounds[1] + bounds[3] - arrowHeight) / 2;
  u32 count = 0;
  for (u32 i = 0; i < n && count < maxOut; ++i) {
    float x;
    if (arrows > 0)
      x = std::min(bounds[2] - (w + float(n) * w), centre + halfGap) + float(i) * w;
    else
      x = std::max(bounds[0] + (w + float(n) * w), centre - halfGap) - w - float(i) * w;
    const float r[4] = {x, y0, x + w, y0 + arrowHeight};
    if (r[0] < bounds[0] || r[2] > bounds[2] || r[1] < bounds[1] || r[3] > bounds[3])
      break;
    std::copy(r, r + 4, out[count++]);
  }
  return count;
}

void UiCtlProgressAddRateArrows(u32 frameId, u32 layer, const float bounds[4], s32 arrows,
                                float arrowHeight, float textWidth) {
  ASSERTMSG(layer < FRAME_CONTENT_LAYERS, "layer < FRAME_CONTENT_LAYERS");
  if (layer >= FRAME_CONTENT_LAYERS)
    return;
  float rects[16][4];
  const u32 n = UiCtlProgressRateArrowRects(bounds, arrows, arrowHeight, textWidth, rects, 16);
  char16_t art[3];
  FileIdToName(ART_RATE_ARROWS, art);
  const float pos[2] = {arrows > 0 ? 10.0f : 0.0f, 0};
  const float size[2] = {10, 16};
  for (u32 i = 0; i < n; ++i)
    FrameAddArtContent(frameId, rects[i], art, Coord2u{32, 16}, pos, size, 0, 0, layer, nullptr);
}

u32 UiCtlProgressActionProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_GET_BORDERS:
      SetBorders(param, 4, 2, 4, 2);
      return 0;
    case FRAME_MSG_OPACITY:
      if (ActionBar* a = Object<ActionBar>(hdr); a && msg) {
        a->opacity = *static_cast<const float*>(msg);
        FrameClearContentLayers(hdr->frameId, MASK_FILL | MASK_PREVIOUS | MASK_TOP);
      }
      return 0;
    case FRAME_MSG_TICK:
      if (ActionBar* a = Object<ActionBar>(hdr))
        ActionTick(a, static_cast<const FrameTickMsg*>(msg)->smoothed);
      break;
    case CTL_PROGRESS_MSG_DRAW:
      if (ActionBar* a = Object<ActionBar>(hdr))
        ActionBuild(a, static_cast<const CtlProgressPaint*>(msg));
      return 0;
    case UI_CTL_PROGRESS_ACTION_MSG_PULSE_0:
    case UI_CTL_PROGRESS_ACTION_MSG_PULSE_1:
      if (ActionBar* a = Object<ActionBar>(hdr))
        ActionPulse(a, hdr->msgId - UI_CTL_PROGRESS_ACTION_MSG_PULSE_0);
      return 0;
    case UI_CTL_PROGRESS_ACTION_MSG_SKIN:
      if (ActionBar* a = Object<ActionBar>(hdr))
        ActionSetSkin(a, FrameMsgValueOf(msg));
      return 0;
  }
  return SkinProc<ActionBar>(hdr, msg, param);
}

u32 UiCtlProgressColorProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      // The colour bar ticks all its life: a fade may start at any time.
      Create<ColourBar>(hdr);
      FrameRegisterMessage(hdr->frameId, FRAME_MSG_TICK);
      return FrameCallBaseProc(hdr, msg, param);
    case FRAME_MSG_GET_BORDERS:
      SetBorders(param, 2, 2, 2, 2);
      return 0;
    case FRAME_MSG_TICK:
      if (ColourBar* c = Object<ColourBar>(hdr)) {
        const float dt = static_cast<const FrameTickMsg*>(msg)->smoothed;
        if (c->border.remaining > 0) {
          c->border.remaining = std::max(0.0f, c->border.remaining - dt);
          FrameClearContentLayers(hdr->frameId, MASK_FRAME);
        }
        if (c->fill.remaining > 0) {
          c->fill.remaining = std::max(0.0f, c->fill.remaining - dt);
          FrameClearContentLayers(hdr->frameId, MASK_FILL);
        }
      }
      break;
    case CTL_PROGRESS_MSG_DRAW:
      if (ColourBar* c = Object<ColourBar>(hdr))
        ColourBuild(c, static_cast<const CtlProgressPaint*>(msg));
      return 0;
    case UI_CTL_PROGRESS_COLOR_MSG_BORDER:
    case UI_CTL_PROGRESS_COLOR_MSG_FILL: {
      const u32 colour = FrameMsgValueOf(msg);
      const bool border = hdr->msgId == UI_CTL_PROGRESS_COLOR_MSG_BORDER;
      ASSERTMSG(colour, border ? "borderColor" : "fillColor");
      ColourBar* c = Object<ColourBar>(hdr);
      if (!colour || !c)
        return 0;
      ColourStart(border ? c->border : c->fill, colour);
      FrameClearContentLayers(hdr->frameId, border ? MASK_FRAME : MASK_FILL);
      return 0;
    }
    case UI_CTL_PROGRESS_COLOR_MSG_MARKER:
      if (ColourBar* c = Object<ColourBar>(hdr)) {
        c->marker = FrameMsgValueOf(msg);
        FrameClearContentLayers(hdr->frameId, MASK_LABEL);
      }
      return 0;
  }
  return SkinProc<ColourBar>(hdr, msg, param);
}

u32 UiCtlProgressThinProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_GET_BORDERS:
      SetBorders(param, 0, 0, 0, 0);
      return 0;
    case FRAME_MSG_MEASURE: {
      const auto* m = static_cast<const FrameMeasureMsg*>(msg);
      m->outDims[0] = m->availWidth;
      m->outDims[1] = 3;
      return 0;
    }
    case FRAME_MSG_OPACITY:
      if (ThinBar* t = Object<ThinBar>(hdr); t && msg) {
        t->opacity = *static_cast<const float*>(msg);
        FrameClearContentLayers(hdr->frameId, MASK_FILL | MASK_PREVIOUS);
      }
      return 0;
    case FRAME_MSG_TICK:
      if (ThinBar* t = Object<ThinBar>(hdr))
        ThinTick(t, static_cast<const FrameTickMsg*>(msg)->smoothed);
      break;
    case CTL_PROGRESS_MSG_DRAW:
      if (ThinBar* t = Object<ThinBar>(hdr))
        ThinBuild(t, static_cast<const CtlProgressPaint*>(msg));
      return 0;
    case UI_CTL_PROGRESS_THIN_MSG_FLASH:
      if (ThinBar* t = Object<ThinBar>(hdr)) {
        t->flash = 1;
        FrameRegisterMessage(hdr->frameId, FRAME_MSG_TICK);
        FrameClearContentLayers(hdr->frameId, MASK_FILL | MASK_PREVIOUS);
      }
      return 0;
    case UI_CTL_PROGRESS_THIN_MSG_COLOR:
      if (ThinBar* t = Object<ThinBar>(hdr)) {
        t->colour = FrameMsgValueOf(msg);
        FrameClearContentLayers(hdr->frameId, MASK_FILL | MASK_PREVIOUS);
      }
      return 0;
  }
  return SkinProc<ThinBar>(hdr, msg, param);
}

u32 UiCtlProgressStatProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_GET_BORDERS:
      if (hdr->styles & UI_CTL_PROGRESS_STAT_STYLE_BORDERLESS)
        SetBorders(param, 0, 0, 0, 0);
      else
        SetBorders(param, 2, 2, 2, 2);
      return 0;
    case FRAME_MSG_TICK:
      if (StatBar* s = Object<StatBar>(hdr)) {
        s->fade = std::max(0.0f, s->fade - static_cast<const FrameTickMsg*>(msg)->smoothed);
        if (s->fade <= 0)
          FrameUnregisterMessage(hdr->frameId, FRAME_MSG_TICK);
        FrameClearContentLayers(hdr->frameId, MASK_PREVIOUS);
      }
      break;
    case CTL_PROGRESS_MSG_DRAW:
      if (StatBar* s = Object<StatBar>(hdr))
        StatBuild(s, hdr->styles, static_cast<const CtlProgressPaint*>(msg));
      return 0;
    case UI_CTL_PROGRESS_STAT_MSG_STATE_0:
    case UI_CTL_PROGRESS_STAT_MSG_STATE_1:
      if (StatBar* s = Object<StatBar>(hdr)) {
        const u32 bit = hdr->msgId == UI_CTL_PROGRESS_STAT_MSG_STATE_0 ? 1u : 2u;
        s->state = FrameMsgValueOf(msg) ? (s->state | bit) : (s->state & ~bit);
        FrameClearContentLayers(hdr->frameId, MASK_TOP);
      }
      return 0;
    case UI_CTL_PROGRESS_STAT_MSG_VALUE_5:
      if (StatBar* s = Object<StatBar>(hdr)) {
        s->value5 = FrameMsgValueOf(msg);
        FrameClearContentLayers(hdr->frameId, MASK_VALUE_5);
      }
      return 0;
    case UI_CTL_PROGRESS_STAT_MSG_VALUE_8:
      if (StatBar* s = Object<StatBar>(hdr)) {
        s->value8 = FrameMsgValueOf(msg);
        FrameClearContentLayers(hdr->frameId, MASK_FRAME);
      }
      return 0;
    case UI_CTL_PROGRESS_STAT_MSG_SKIN: {
      const u32 skin = FrameMsgValueOf(msg);
      ASSERTMSG(skin <= UI_CTL_PROGRESS_STAT_SKINS, "skin <= UI_CTL_PROGRESS_STAT_SKINS");
      StatBar* s = Object<StatBar>(hdr);
      if (s && skin <= UI_CTL_PROGRESS_STAT_SKINS) {
        s->skin = skin;
        StatSetSource(s);
      }
      return 0;
    }
    case UI_CTL_PROGRESS_STAT_MSG_COLOR: {
      const u32 colorId = FrameMsgValueOf(msg);
      ASSERTMSG(colorId <= UI_CTL_PROGRESS_COLOR_IDS, "colorId <= COLOR_IDS");
      StatBar* s = Object<StatBar>(hdr);
      if (s && colorId <= UI_CTL_PROGRESS_COLOR_IDS) {
        s->colorId = colorId;
        StatSetSource(s);
      }
      return 0;
    }
  }
  return SkinProc<StatBar>(hdr, msg, param);
}
