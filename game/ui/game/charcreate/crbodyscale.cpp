// The body step's height slider, its marker and label, kept beside the
// creation model.
#include "game/ui/game/charcreate/crbodyscale.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/controls/ctlslider.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frametext.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grstage.h"
#include "engine/gr/grtrans.h"
#include "engine/text/text.h"
#include "game/ui/game/charcreate/crcontext.h"
#include "game/ui/uiapi.h"
#include "game/ui/uipregame.h"

// Named after the file: the library's files compile in batches.
namespace crbodyscale_impl {

constexpr u32 TEXT_LABEL = 418;
constexpr u32 LABEL_STYLES = 0x24000;
constexpr u32 LABEL_TEXT_STYLE = 8;
constexpr u32 LABEL_COLOUR = 0xFFFFEAB8;
constexpr u32 LABEL_TEXT_FLAGS = 16;
constexpr u32 SLIDER_STYLE = 0x2000;
constexpr u32 SOUND_HEIGHT = 175332;
constexpr u32 ART_BACKGROUND = 164461;
constexpr u32 ART_TRACK = 164459;
constexpr u32 ART_MARKER = 164463;
constexpr float BACKGROUND_WIDTH = 16;
constexpr float FADE_SECONDS = 1;
constexpr float MOVE_LIMIT = 0.1f;
constexpr float OPACITY_LIMIT = 0.2f;
constexpr float TRACK_HEAD = 87;
constexpr float TRACK_SPLIT_U = 0.8300781f;
constexpr float TRACK_SWAY_RATE = 5.737337f;
constexpr float TRACK_SWAY = 0.011021f;
constexpr u32 TEX_OP_BLEND = 7;
// The band's layer reads texture transform 0, which the pre-render pass
// moves to sway it.
constexpr u32 TRACK_LAYER_FLAGS = GR_TEXFLAG_TRANSFORM;
constexpr u32 ART_MATERIAL_FLAGS = 0x3E0;
const char16_t* const FORM = u"CharCreate-AppearanceBodyScale";

struct BodyScale {
  CrContext* context = nullptr;
  u32 frameId = 0;
  float referenceBottom = 1;
  float referenceTop = 1;
  HGrModel track = nullptr;
  float trackTime = 0;
  bool sliderShown = false;  // faded in (or fading in)
};

BodyScale* Of(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<BodyScale*>(*hdr->param) : nullptr;
}

void PlaySound(u32 fileId) {
  char16_t name[3];
  FileIdToName(fileId, name);
  UiPlaySound(name, false);
}

u32 Child(const BodyScale* b, u32 id) { return FrameGetChild(b->frameId, id); }

s32 ContextHeight(const BodyScale* b) {
  return std::clamp(CrContextGetAppearanceValue(b->context, CHAR_APPEARANCE_HEIGHT),
                    CR_HEIGHT_MIN, CR_HEIGHT_MAX);
}

void SliderFromContext(const BodyScale* b) {
  if (u32 slider = Child(b, CR_BODY_SCALE_CHILD_SLIDER))
    FrameSendMessage(slider, CTL_SLIDER_MSG_SET_VALUE, FrameMsgValue(u32(ContextHeight(b))),
                     nullptr);
}

void AskExtent(const BodyScale* b, float out[2]) {
  out[0] = out[1] = 0;
  if (u32 pregame = CrContextGetPregameFrame(b->context); FrameIsValid(pregame))
    FrameSendMessage(pregame, UI_PREGAME_MSG_CREATION_SCREEN, nullptr, out);
}

void Place(BodyScale* b) {
  float extent[2];
  AskExtent(b, extent);
  const u32 slider = Child(b, CR_BODY_SCALE_CHILD_SLIDER);
  if (!slider)
    return;
  if (!CrBodyScaleCanFollow(extent)) {
    if (b->sliderShown) {
      FrameFadeOpacity(slider, 1, 0, FADE_SECONDS, FRAME_FADE_FROM_CURRENT);
      b->sliderShown = false;
    }
    return;
  }
  if (!b->sliderShown && FrameGetOpacity(slider) < 1)
    FrameFadeOpacity(slider, 0, 1, FADE_SECONDS, FRAME_FADE_FROM_CURRENT);
  b->sliderShown = true;
  float screen[2], own[4];
  FrameGetScreenDims(screen);
  FrameGetRect(own, b->frameId);
  const auto local = [&](float v) { return (v + 1) / 2 * screen[1] - own[1]; };
  const CrBodyScalePlacement p = CrBodyScalePlace(local(extent[0]), local(extent[1]), screen[0] / 2);
  FrameSetRect(slider, p.sliderPos, p.sliderSize);
  if (u32 marker = Child(b, CR_BODY_SCALE_CHILD_MARKER))
    FrameSetRect(marker, p.markerPos, p.markerSize);
  if (u32 label = Child(b, CR_BODY_SCALE_CHILD_LABEL))
    FrameSetPos(label, p.labelPos);
}

void Follow(BodyScale* b, float dt) {
  float extent[2];
  AskExtent(b, extent);
  const u32 slider = Child(b, CR_BODY_SCALE_CHILD_SLIDER);
  if (!CrBodyScaleCanFollow(extent)) {
    SliderFromContext(b);
    Place(b);
  } else if (CrBodyScaleMoved(b->referenceTop, extent[1],
                              slider ? FrameGetOpacity(slider) : 1)) {
    b->referenceBottom = extent[0];
    b->referenceTop = extent[1];
    Place(b);
  }
  b->trackTime += dt;
  if (b->track) {
    GrTransformPush(GR_TRANSFORM_TEXTURE);
    GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
    GrTransformTranslate(GR_TRANSFORM_TEXTURE, {CrBodyScaleTrackShift(b->trackTime), 0, 0});
    GrModelSetTextureTransform(b->track, 0);
    GrTransformPop(GR_TRANSFORM_TEXTURE, 1);
  }
}

void Create(const FrameMsgHeader* hdr, CrContext* context) {
  auto* b = new BodyScale();
  b->context = context;
  b->frameId = hdr->frameId;
  *hdr->param = reinterpret_cast<unsigned_ptr>(b);
  const u32 f = hdr->frameId;
  if (const u32 label = FrameCreate(f, LABEL_STYLES, CR_BODY_SCALE_CHILD_LABEL, &CtlTextProc,
                                    const_cast<char16_t*>(TextEncode(TEXT_LABEL)), u"Label")) {
    FrameSetTextStyle(label, LABEL_TEXT_STYLE);
    const u32 colour = LABEL_COLOUR;
    FrameSendMessage(label, CTLTEXT_MSG_SET_COLOR, const_cast<u32*>(&colour), nullptr);
    FrameSendMessage(label, CTLTEXT_MSG_SET_TEXT_FLAGS, FrameMsgValue(LABEL_TEXT_FLAGS), nullptr);
    FrameSetMouseFlags(label, 0, u32(-1));
  }
  const s32 range[2] = {CR_HEIGHT_MIN, CR_HEIGHT_MAX};
  if (const u32 slider = FrameCreate(f, 0, CR_BODY_SCALE_CHILD_SLIDER, &CrScaleSliderProc,
                                     const_cast<s32*>(range), u"ScaleSlider"))
    FrameSetOpacity(slider, 0);  // shown once the model can be followed
  if (const u32 marker = FrameCreate(f, 0, CR_BODY_SCALE_CHILD_MARKER, &CrSliderMarkerProc,
                                     nullptr, u"SliderMarker"))
    FrameSetMouseFlags(marker, 0, u32(-1));
  SliderFromContext(b);
  FrameSetForm(f, FORM);
  for (u32 id : {u32(FRAME_MSG_PRE_RENDER), CR_MSG_APPEARANCE_CHANGED, CR_MSG_SEX_CHANGED,
                 CR_MSG_PROFESSION_CHANGED})
    FrameRegisterMessage(f, id);
}

// The right half of the screen, in the parent's coordinates.
void TakeRightHalf(const BodyScale* b) {
  float screen[2], parent[4] = {0, 0, 0, 0}, pos[2], size[2], parentDims[2];
  FrameGetScreenDims(screen);
  if (u32 p = FrameGetParent(b->frameId))
    FrameGetRect(parent, p);
  const float wantPos[2] = {screen[0] / 2 - parent[0], -parent[1]};
  const float wantSize[2] = {screen[0] / 2, screen[1]};
  u32 anchors = 0;
  FrameGetGeometry(b->frameId, pos, size, parentDims, &anchors);
  if (pos[0] != wantPos[0] || pos[1] != wantPos[1] || size[0] != wantSize[0] ||
      size[1] != wantSize[1])
    FrameSetRect(b->frameId, wantPos, wantSize);
}

// ---- the slider's band ----

struct BandVertex {
  float x, y, z, u, v;
};

HGrModel BuildBand(const float r[4]) {
  char16_t name[3];
  FileIdToName(ART_TRACK, name);
  HGrTexture texture = GrTextureCreateFromFile(name, 0x20);
  if (!texture)
    return nullptr;
  const u32 op = TEX_OP_BLEND, layerFlags = TRACK_LAYER_FLAGS;
  HGrMaterial material =
      GrMaterialCreate(1, &texture, &op, &layerFlags, nullptr, nullptr, ART_MATERIAL_FLAGS, 0);
  HandleClose(texture);
  if (!material)
    return nullptr;
  // The body up to 87 units before the right edge, then the head; v runs
  // against y.
  const float half = 0.5f / 256;
  const float split = std::max(r[0], r[2] - TRACK_HEAD);
  const float xs[3] = {r[0], split, r[2]};
  const float us[3] = {half, TRACK_SPLIT_U, 1 - half};
  BandVertex v[6];
  for (u32 i = 0; i < 3; ++i) {
    v[2 * i] = {xs[i], r[3], 0, us[i], 1.0f / 64};
    v[2 * i + 1] = {xs[i], r[1], 0, us[i], 63.0f / 64};
  }
  u16 indices[12] = {0, 2, 3, 0, 3, 1, 2, 4, 5, 2, 5, 3};
  HGrGeoset geoset =
      GrGeosetCreate(6, GR_FVF_POSITION | GR_FVF_TEXCOORDS(1), v, 12, indices, 0);
  HGrModel model = nullptr;
  if (geoset) {
    HHandle geometry = geoset;
    model = GrModelCreate(1, &geometry, &material, nullptr, nullptr);
    HandleClose(geoset);
  }
  HandleClose(material);
  if (model) {
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrModelSetWorldTransform(model, 0);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
  }
  return model;
}

}  // namespace crbodyscale_impl

bool CrBodyScaleCanFollow(const float extent[2]) {
  if (extent[0] == 0 && extent[1] == 0)
    return false;
  return extent[1] <= 1 && extent[0] >= -1;
}

bool CrBodyScaleMoved(float referenceTop, float top, float sliderOpacity) {
  using namespace crbodyscale_impl;
  if (sliderOpacity < OPACITY_LIMIT)
    return true;
  if (referenceTop == 0)
    return top != 0;
  return std::fabs((top - referenceTop) / referenceTop) > MOVE_LIMIT;
}

CrBodyScalePlacement CrBodyScalePlace(float bottom, float top, float h) {
  const float span = std::max(0.0f, top - bottom);
  CrBodyScalePlacement p = {};
  p.sliderPos[0] = 0;
  p.sliderPos[1] = bottom - 48;
  p.sliderSize[0] = std::max(0.0f, h);
  p.sliderSize[1] = span + 32;
  p.markerPos[0] = h - 32;
  p.markerPos[1] = bottom - 32;
  p.markerSize[0] = 32;
  p.markerSize[1] = span;
  p.labelPos[0] = h - 144;
  p.labelPos[1] = bottom + 82;
  return p;
}

float CrBodyScaleTrackShift(float time) {
  using namespace crbodyscale_impl;
  return std::sin(TRACK_SWAY_RATE * time) * TRACK_SWAY;
}

u32 CrBodyScaleProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace crbodyscale_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      ASSERTMSG(hdr->param && !*hdr->param, "!obj");
      auto* context = msg ? static_cast<CrContext*>(*static_cast<void* const*>(msg)) : nullptr;
      ASSERTMSG(context, "m_context");
      if (context && hdr->param && !*hdr->param)
        Create(hdr, context);
      return FrameCallBaseProc(hdr, msg, param);
    }
    case FRAME_MSG_DESTROY:
      if (BodyScale* b = Of(hdr)) {
        HandleCloseSafe(b->track);
        delete b;
        *hdr->param = 0;
      }
      return FrameCallBaseProc(hdr, msg, param);
  }
  BodyScale* b = Of(hdr);
  if (!b)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case FRAME_MSG_PAINT_DONE: {
      const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
      if (done && (done->invalidLayers & 1u)) {
        char16_t name[3];
        FileIdToName(ART_BACKGROUND, name);
        const float rect[4] = {done->width - BACKGROUND_WIDTH, 0, done->width, done->height};
        const float pos[2] = {0, 0};
        const float size[2] = {16, 16};
        FrameAddArtContent(b->frameId, rect, name, Coord2u{16, 16}, pos, size, TEX_OP_BLEND, 0,
                           0, nullptr);
      }
      break;
    }
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (n && n->childId == CR_BODY_SCALE_CHILD_SLIDER &&
          (n->notifyId == CTL_SLIDER_NOTIFY_VALUE || n->notifyId == CTL_SLIDER_NOTIFY_RELEASE)) {
        CrContextSetAppearanceValue(b->context, CHAR_APPEARANCE_HEIGHT, n->value);
        PlaySound(SOUND_HEIGHT);
        return 0;
      }
      break;
    }
    case FRAME_MSG_SHOW:
      if (FrameMsgValueOf(msg))
        FrameFadeOpacity(b->frameId, 0, 1, FADE_SECONDS, FRAME_FADE_FROM_CURRENT);
      break;
    case FRAME_MSG_LAYOUT:
      b->referenceBottom = b->referenceTop = 1;
      TakeRightHalf(b);
      break;
    case FRAME_MSG_PRE_RENDER:
      Follow(b, msg ? *static_cast<const float*>(msg) : 0);
      return 0;
    case CR_BODY_SCALE_MSG_SET_TRACK:
      HandleCloseSafe(b->track);
      b->track = static_cast<HGrModel>(msg);
      return 0;
    case CR_MSG_APPEARANCE_CHANGED:
    case CR_MSG_SEX_CHANGED:
    case CR_MSG_PROFESSION_CHANGED:
      SliderFromContext(b);
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 CrScaleSliderProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace crbodyscale_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO: {
      auto* info = static_cast<FrameClassInfo*>(msg);
      *info->styles |= SLIDER_STYLE;
      *info->baseProc = &CtlSliderProc;
      return 0;
    }
    case CTL_SLIDER_MSG_METRICS:
      if (auto* m = static_cast<CtlSliderMetrics*>(param)) {
        float screen[2];
        FrameGetScreenDims(screen);
        *m = {16, 32, screen[0] / 2};
      }
      return 0;
    case FRAME_MSG_PAINT: {
      const auto* paint = static_cast<const FramePaintRecord*>(msg);
      if (paint && paint->word1 == CTL_SLIDER_PAINT_TRACK)
        return 0;
      if (paint && paint->word1 == CTL_SLIDER_PAINT_THUMB) {
        if (HGrModel model = BuildBand(paint->rect)) {
          FrameAddModels(hdr->frameId, 1, &model, paint->layer);
          if (u32 owner = FrameGetParent(hdr->frameId))
            FrameSendMessage(owner, CR_BODY_SCALE_MSG_SET_TRACK, HandleDuplicate(model), nullptr);
          HandleClose(model);
        }
        return 0;
      }
      break;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 CrSliderMarkerProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace crbodyscale_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_BORDERS:
      if (param) {
        const float borders[4] = {1, 3, 1, 3};  // left, bottom, right, top
        std::memcpy(param, borders, sizeof(borders));
      }
      return 0;
    case FRAME_MSG_HIT_TEST:
      return 0;
    case FRAME_MSG_PAINT_DONE: {
      const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
      // Drawn on layer 1 whenever it is rebuilt (with layer 0, as a whole).
      if (done && (done->invalidLayers & 2u)) {
        char16_t name[3];
        FileIdToName(ART_MARKER, name);
        FrameAddArtBorder(hdr->frameId, done->frameRect, name, Coord2u{32, 32}, TEX_OP_BLEND, 0,
                          1, nullptr);
      }
      break;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
