// The capture glow over a skill icon: three quads of one glow texture, each
// on its own transform group, turning and shrinking while the glow fades in,
// holds and fades out; after three seconds the frame goes.
#include <algorithm>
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
#include "game/ui/game/controls/gmctlskimageeffect.h"

// Named after the file: the library's files compile in batches.
namespace gmctlskcapture_impl {

constexpr u32 GLOW_FILE = 85012;
constexpr float PI = 3.14159265358979f;
constexpr u32 TEX_OP = 4;
constexpr u32 LAYER_VALUE = 410;
constexpr u32 MATERIAL_FLAGS = 0x3E0;

struct Vertex {
  float x, y, z;
  u32 group;
  float u, v;
};

struct Capture {
  u32 frameId = 0;
  HGrModel model = nullptr;
  float elapsed = 0;
  float size[2] = {0, 0};
};

Capture* Of(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<Capture*>(*hdr->param) : nullptr;
}

HGrModel BuildModel() {
  char16_t name[3];
  FileIdToName(GLOW_FILE, name);
  HGrTexture texture = GrTextureCreateFromFile(name, 48);
  if (!texture)
    return nullptr;
  const float uv[3][4] = {{-0.0078125f, 0.0234375f, 0.3984375f, 0.4296875f},
                          {-0.0078125f, 0.0234375f, 0.3984375f, 0.4296875f},
                          {0.390625f, 0.375f, 1.015625f, 1.0f}};
  Vertex v[12];
  u16 indices[18];
  for (u32 q = 0; q < 3; ++q) {
    const float* t = uv[q];
    v[q * 4 + 0] = {-1, -1, 0, q, t[0], t[3]};
    v[q * 4 + 1] = {1, -1, 0, q, t[2], t[3]};
    v[q * 4 + 2] = {1, 1, 0, q, t[2], t[1]};
    v[q * 4 + 3] = {-1, 1, 0, q, t[0], t[1]};
    const u16 b = u16(q * 4);
    const u16 tri[6] = {b, u16(b + 2), u16(b + 1), b, u16(b + 3), u16(b + 2)};
    std::copy(tri, tri + 6, indices + q * 6);
  }
  const u32 groupTransforms[3] = {1, 1, 1};
  const u32 transformIndices[3] = {0, 1, 2};
  HGrGeoset geoset = GrGeosetCreateGroups(12, GR_FVF_POSITION | GR_FVF_GROUP | GR_FVF_TEXCOORDS(1),
                                          v, 18, indices, 3, groupTransforms, 3, transformIndices,
                                          0);
  const u32 texOp = TEX_OP, value = LAYER_VALUE;
  HGrMaterial material =
      GrMaterialCreate(1, &texture, &texOp, &value, nullptr, nullptr, MATERIAL_FLAGS, 0);
  HandleClose(texture);
  HGrModel model = nullptr;
  if (geoset && material) {
    HHandle g = geoset;
    model = GrModelCreate(1, &g, &material, nullptr, nullptr);
    if (model)
      GrModelSetLayer(model, 6);
  }
  HandleCloseSafe(geoset);
  HandleCloseSafe(material);
  return model;
}

void Place(Capture* c) {
  if (!c->model)
    return;
  const float t = std::min(c->elapsed / GM_CTL_SK_CAPTURE_SECONDS, 1.0f);
  const u8 b = u8(std::floor(GmCtlSkCaptureBrightness(t) * 255));
  const u32 colour = u32(b) << 24 | u32(b) << 16 | u32(b) << 8 | b;
  GrModelSetColor(c->model, &colour);
  const float k = (c->size[0] + c->size[1]) / 2 * 0.8f;
  const float scale[3] = {1 - 0.25f * t, 1 - 0.25f * t, (0.5f * (1 - t) + 0.5f) * 1.5f};
  const float angle[3] = {PI * t, -3 * PI * t / 5, PI * t / 2};
  for (u32 g = 0; g < 3; ++g) {
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, Coord3f{c->size[0] / 2, c->size[1] / 2, 0});
    GrTransformRotate(GR_TRANSFORM_WORLD, angle[g], Coord3f{0, 0, -1});
    GrTransformScaleUniform(GR_TRANSFORM_WORLD, k * scale[g]);
    GrModelSetWorldTransform(c->model, g);
  }
}

}  // namespace gmctlskcapture_impl

float GmCtlSkCaptureBrightness(float t) {
  float b = 1;
  if (t <= 0.1f)
    b = t / 0.1f;
  else if (t > 0.9f)
    b = 1 - (t - 0.9f) / 0.1f;
  return std::clamp(b, 0.0f, 1.0f);
}

u32 GmCtlSkCaptureProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmctlskcapture_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      ASSERTMSG(hdr->param && !*hdr->param, "!*hdr.param");
      if (hdr->param && !*hdr->param) {
        auto* c = new Capture();
        c->frameId = hdr->frameId;
        c->model = BuildModel();
        *hdr->param = reinterpret_cast<unsigned_ptr>(c);
        FrameSetMouseFlags(hdr->frameId, 0, u32(-1));
        FrameRegisterMessage(hdr->frameId, FRAME_MSG_PRE_RENDER);
      }
      return FrameCallBaseProc(hdr, msg, param);
    }
    case FRAME_MSG_DESTROY:
      if (Capture* c = Of(hdr)) {
        HandleCloseSafe(c->model);
        delete c;
        *hdr->param = 0;
      }
      return FrameCallBaseProc(hdr, msg, param);
  }
  Capture* c = Of(hdr);
  if (!c)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case FRAME_MSG_PAINT_DONE: {
      const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
      if (done && (done->invalidLayers & (1u << 4)) && c->model) {
        c->size[0] = done->width;
        c->size[1] = done->height;
        Place(c);
        FrameAddModels(c->frameId, 1, &c->model, 4);
      }
      break;
    }
    case FRAME_MSG_PRE_RENDER: {
      const auto* seconds = static_cast<const float*>(msg);
      c->elapsed += seconds ? *seconds : 0;
      float pos[2], size[2] = {0, 0}, parent[2];
      u32 anchor = 0;
      FrameGetGeometry(c->frameId, pos, size, parent, &anchor);
      c->size[0] = size[0];
      c->size[1] = size[1];
      Place(c);
      if (c->elapsed >= GM_CTL_SK_CAPTURE_SECONDS) {
        FrameDestroy(c->frameId);
        return 0;
      }
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
