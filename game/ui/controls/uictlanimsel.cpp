// The animated selection ring. Two rings over the same rectangle, one
// showing the upper half of the art (its outer edge) and one the lower half
// (its inner edge, drawn with the additive flag); u runs 0, 0.25, 0.5, 0.75,
// 1 at the corners round the ring and moves back by the offset, which a
// timer advances sixty times a second.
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
#include "engine/gr/grtexture.h"
#include "engine/gr/grtrans.h"

namespace {

constexpr float WIDE = 10.0f / 77.0f;
constexpr float THIN = 4.0f / 77.0f;
constexpr float SPEED_WIDE = 0.5f;
constexpr float SPEED_THIN = 0.2f;
constexpr float TICK = 0.01666f;
constexpr u32 TIMER = 0;
constexpr u32 TEXTURE_FLAGS = 0x20;
constexpr u32 MATERIAL_FLAGS = 0x3E0;
constexpr u32 ADDITIVE_LAYER_FLAG = 0x800;
constexpr u32 TEX_OP_BLEND = 7;
constexpr GR_FVF RING_FVF = GR_FVF_POSITION | GR_FVF_TEXCOORDS(1);

struct RingVertex {
  float x, y, z, u, v;
};

struct AnimSelection {
  u32 frameId = 0;
  float offset = 0;
  float speed = SPEED_WIDE;
  HGrMaterial materials[2] = {};
};

AnimSelection* Of(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<AnimSelection*>(*hdr->param) : nullptr;
}

void CreateMaterials(AnimSelection* s) {
  char16_t name[FILE_ID_MAX_PATH];
  FileIdToName(UI_ANIM_SELECTION_ART, name);
  HGrTexture texture = GrTextureCreateFromFile(name, TEXTURE_FLAGS);
  if (!texture)
    return;
  for (u32 m = 0; m < 2; ++m) {
    const u32 op = TEX_OP_BLEND;
    const u32 layer = m ? ADDITIVE_LAYER_FLAG : 0;
    s->materials[m] = GrMaterialCreate(1, &texture, &op, &layer, nullptr, nullptr, MATERIAL_FLAGS, 0);
  }
  HandleClose(texture);
}

// The ring over the rectangle, its width a share of each side.
HGrModel BuildRing(const AnimSelection* s, const float r[4], float share) {
  if (!s->materials[0] || !s->materials[1])
    return nullptr;
  const float wx = (r[2] - r[0]) * share, wy = (r[3] - r[1]) * share;
  const float xs[5] = {r[0], r[2], r[2], r[0], r[0]};
  const float ys[5] = {r[3], r[3], r[1], r[1], r[3]};
  const float inX[5] = {r[0] + wx, r[2] - wx, r[2] - wx, r[0] + wx, r[0] + wx};
  const float inY[5] = {r[3] - wy, r[3] - wy, r[1] + wy, r[1] + wy, r[3] - wy};
  u16 indices[24] = {0, 1, 6, 0, 6, 5, 6, 1, 2, 6, 2, 7, 8, 7, 2, 8, 2, 3, 4, 9, 8, 4, 8, 3};
  HHandle geometry[2] = {};
  for (u32 ring = 0; ring < 2; ++ring) {
    RingVertex v[10];
    const float outside = ring ? 0.5f : 0.0f, inside = ring ? 1.0f : 0.5f;
    for (u32 k = 0; k < 5; ++k) {
      const float u = 0.25f * float(k) - s->offset;
      v[k] = {xs[k], ys[k], 0, u, outside};
      v[5 + k] = {inX[k], inY[k], 0, u, inside};
    }
    geometry[ring] = GrGeosetCreate(10, RING_FVF, v, 24, indices, 0);
  }
  HGrModel model = nullptr;
  if (geometry[0] && geometry[1]) {
    HGrMaterial materials[2] = {s->materials[0], s->materials[1]};
    model = GrModelCreate(2, geometry, materials, nullptr, nullptr);
  }
  for (HHandle g : geometry)
    HandleCloseSafe(g);
  if (model) {
    GrModelSetLayer(model, 6);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrModelSetWorldTransform(model, 0);
  }
  return model;
}

}  // namespace

float UiCtlAnimSelectionGetOffset(u32 frameId) {
  float offset = -1;
  if (FrameIsValid(frameId) && FrameHasClass(frameId, &UiCtlAnimSelectionProc))
    FrameSendMessage(frameId, FRAME_MSG_EX + 100, nullptr, &offset);
  return offset;
}

u32 UiCtlAnimSelectionProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      ASSERTMSG(hdr->param && !*hdr->param, "!obj");
      if (!hdr->param || *hdr->param)
        return 0;
      auto* s = new AnimSelection();
      s->frameId = hdr->frameId;
      s->speed = (hdr->styles & UI_ANIM_SELECTION_STYLE_THIN) ? SPEED_THIN : SPEED_WIDE;
      *hdr->param = reinterpret_cast<unsigned_ptr>(s);
      CreateMaterials(s);
      FrameSetTimer(hdr->frameId, TIMER, TICK);
      return 0;
    }
    case FRAME_MSG_DESTROY: {
      AnimSelection* s = Of(hdr);
      if (!s)
        return 0;
      for (HGrMaterial m : s->materials)
        HandleCloseSafe(m);
      delete s;
      *hdr->param = 0;
      return 0;
    }
  }
  AnimSelection* s = Of(hdr);
  if (!s)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case FRAME_MSG_EX + 100:  // the read-out of tests
      if (param)
        *static_cast<float*>(param) = s->offset;
      return 0;
    case FRAME_MSG_TIMER: {
      const auto* t = static_cast<const FrameTimerMsg*>(msg);
      if (!t || t->timerId != TIMER)
        break;
      const float moved = s->offset + s->speed * t->elapsed;
      s->offset = moved - std::floor(moved);
      FrameSetTimer(hdr->frameId, TIMER, TICK);
      FrameClearContent(hdr->frameId);
      return 0;
    }
    case FRAME_MSG_PAINT_DONE: {
      const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
      if (!done)
        break;
      const float share = (hdr->styles & UI_ANIM_SELECTION_STYLE_THIN) ? THIN : WIDE;
      if (HGrModel model = BuildRing(s, done->clientRect, share)) {
        FrameAddModels(hdr->frameId, 1, &model, UI_ANIM_SELECTION_LAYER);
        HandleClose(model);
      }
      break;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
