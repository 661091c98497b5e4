// The animated selection ring: one model of two rings around the frame's
// unit square, scaled to the frame when drawn; a frame timer moves the art
// along the ring 60 times a second.
#include "game/ui/controls/uictlanimsel.h"

#include <cmath>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/frame/framecontent.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtrans.h"

// Named after the file: the library's files compile in batches.
namespace uictlanimsel_impl {

constexpr u32 TIMER = 0;
constexpr float TIMER_SECONDS = 0.01666f;
constexpr float WIDTH_THIN = 4.0f / 77;
constexpr float WIDTH_WIDE = 10.0f / 77;
constexpr float SPEED_THIN = 0.2f;
constexpr float SPEED_WIDE = 0.5f;
// Art blended by its alpha over what lies below, as the other interface
// pictures; the inner ring's texture carries one more flag.
constexpr u32 TEX_OP_BLEND = 7;
constexpr u32 TEX_FLAGS_OUTER = 0x300;
constexpr u32 TEX_FLAGS_INNER = 0x300 | 0x800;
constexpr u32 MATERIAL_FLAGS = 0x3E0;

struct RingVertex {
  float x, y, z, u, v;
};
constexpr GR_FVF RING_FVF = GR_FVF_POSITION | GR_FVF_TEXCOORDS(1);

struct AnimSelection {
  u32 frameId = 0;
  float offset = 0;
  float speed = 0;
  HGrModel model = nullptr;
};

AnimSelection* Of(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<AnimSelection*>(*hdr->param) : nullptr;
}

// Two rings of the same shape, the unit square's edge inset by the width;
// u runs 0, 0.25, 0.5, 0.75, 1 at the corners (top left, top right,
// bottom right, bottom left, top left again). The first ring takes the
// art's upper half (v 0.5 outside to 1 inside), the second its lower half.
HGrModel BuildModel(float width) {
  const float xs[5] = {0, 1, 1, 0, 0};
  const float ys[5] = {1, 1, 0, 0, 1};
  const float inX[5] = {width, 1 - width, 1 - width, width, width};
  const float inY[5] = {1 - width, 1 - width, width, width, 1 - width};
  u16 indices[24] = {0, 1, 6, 0, 6, 5, 6, 1, 2, 6, 2, 7, 8, 7, 2, 8, 2, 3, 4, 9, 8, 4, 8, 3};
  char16_t name[3];
  FileIdToName(UI_ANIM_SELECTION_ART, name);
  HGrTexture texture = GrTextureCreateFromFile(name, 0x20);
  if (!texture)
    return nullptr;
  HHandle geometry[2] = {};
  HGrMaterial materials[2] = {};
  for (u32 ring = 0; ring < 2; ++ring) {
    RingVertex v[10];
    const float outside = ring ? 0.0f : 0.5f, inside = ring ? 0.5f : 1.0f;
    for (u32 k = 0; k < 5; ++k) {
      v[k] = {xs[k], ys[k], 0, 0.25f * float(k), outside};
      v[5 + k] = {inX[k], inY[k], 0, 0.25f * float(k), inside};
    }
    geometry[ring] = GrGeosetCreate(10, RING_FVF, v, 24, indices, 0);
    const u32 op = TEX_OP_BLEND;
    const u32 flags = ring ? TEX_FLAGS_INNER : TEX_FLAGS_OUTER;
    materials[ring] =
        GrMaterialCreate(1, &texture, &op, &flags, nullptr, nullptr, MATERIAL_FLAGS, 0);
  }
  HandleClose(texture);
  HGrModel model = nullptr;
  if (geometry[0] && geometry[1] && materials[0] && materials[1])
    model = GrModelCreate(2, geometry, materials, nullptr, nullptr);
  for (u32 i = 0; i < 2; ++i) {
    HandleCloseSafe(geometry[i]);
    HandleCloseSafe(materials[i]);
  }
  return model;
}

void Paint(const AnimSelection* a, const FramePaintDoneMsg* done) {
  if (!a->model || !(done->invalidLayers & (1u << UI_ANIM_SELECTION_LAYER)))
    return;
  GrTransformPush(GR_TRANSFORM_WORLD);
  GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
  GrTransformScale(GR_TRANSFORM_WORLD, {done->width, done->height, 1});
  GrModelSetWorldTransform(a->model, 0);
  GrTransformPop(GR_TRANSFORM_WORLD, 1);
  GrTransformPush(GR_TRANSFORM_TEXTURE);
  GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
  GrTransformTranslate(GR_TRANSFORM_TEXTURE, {-a->offset, 0, 0});
  GrModelSetTextureTransform(a->model, 0);
  GrTransformPop(GR_TRANSFORM_TEXTURE, 1);
  FrameAddModels(a->frameId, 1, &a->model, UI_ANIM_SELECTION_LAYER);
}

}  // namespace uictlanimsel_impl

float UiCtlAnimSelectionWidth(u32 styles) {
  using namespace uictlanimsel_impl;
  return (styles & UI_ANIM_SELECTION_STYLE_THIN) ? WIDTH_THIN : WIDTH_WIDE;
}

float UiCtlAnimSelectionSpeed(u32 styles) {
  using namespace uictlanimsel_impl;
  return (styles & UI_ANIM_SELECTION_STYLE_THIN) ? SPEED_THIN : SPEED_WIDE;
}

float UiCtlAnimSelectionAdvance(float offset, float speed, float elapsed) {
  const float moved = offset + speed * elapsed;
  const float wrapped = moved - std::floor(moved);
  // A sum just below a whole number may round up to it.
  return wrapped < 1 ? wrapped : 0;
}

u32 UiCtlAnimSelectionProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace uictlanimsel_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      ASSERTMSG(hdr->param && !*hdr->param, "!obj");
      if (!hdr->param || *hdr->param)
        return FrameCallBaseProc(hdr, msg, param);
      auto* a = new AnimSelection();
      a->frameId = hdr->frameId;
      a->speed = UiCtlAnimSelectionSpeed(hdr->styles);
      a->model = BuildModel(UiCtlAnimSelectionWidth(hdr->styles));
      *hdr->param = reinterpret_cast<unsigned_ptr>(a);
      FrameSetTimer(hdr->frameId, TIMER, TIMER_SECONDS);
      return FrameCallBaseProc(hdr, msg, param);
    }
    case FRAME_MSG_DESTROY:
      if (AnimSelection* a = Of(hdr)) {
        HandleCloseSafe(a->model);
        delete a;
        *hdr->param = 0;
      }
      return FrameCallBaseProc(hdr, msg, param);
  }
  AnimSelection* a = Of(hdr);
  if (!a)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case FRAME_MSG_TIMER: {
      const auto* timer = static_cast<const FrameTimerMsg*>(msg);
      if (!timer || timer->timerId != TIMER)
        break;
      a->offset = UiCtlAnimSelectionAdvance(a->offset, a->speed, timer->elapsed);
      FrameClearContentLayers(a->frameId, 1u << UI_ANIM_SELECTION_LAYER);
      FrameSetTimer(a->frameId, TIMER, TIMER_SECONDS);
      return 0;
    }
    case FRAME_MSG_PAINT_DONE:
      if (const auto* done = static_cast<const FramePaintDoneMsg*>(msg))
        Paint(a, done);
      break;
  }
  return FrameCallBaseProc(hdr, msg, param);
}
