// Shared art routines.
#include "game/ui/uiart.h"

#include <cstring>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/frame/framecontent.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtrans.h"

namespace {

constexpr u32 ART_BAND = 205455;
constexpr u32 ART_PANEL = 164437;
constexpr float BAND_HEIGHT = 128;
constexpr float CAP = 384;
constexpr float CAP_END = 0.75f;
constexpr u32 BAND_FORMAT = 257;

}  // namespace

void UiBandArtVertices(const float size[2], UiBandVertex out[8]) {
  const float w = size[0];
  const float h = size[1];
  float c = CAP;
  float s = CAP_END;
  float r = w - CAP;
  if (r < CAP) {
    c = r = w * 0.5f;
    s = (w * 0.5f) / CAP;
  }
  const float x0 = FrameSnapValue(0);
  const float y0 = FrameSnapValue(h - BAND_HEIGHT);
  const float x3 = FrameSnapValue(w);
  const float y1 = FrameSnapValue(h);
  const float xs[4] = {x0, c, r, x3};
  const float us[4] = {1.0f / 1024, s, s, 0};
  for (int i = 0; i < 4; ++i) {
    out[2 * i] = {xs[i], y1, 0, us[i], 1.0f / 256};
    out[2 * i + 1] = {xs[i], y0, 0, us[i], 255.0f / 256};
  }
}

void UiDrawBandArt(u32 frameId, const float size[2], u32 layer) {
  char16_t name[3];
  FileIdToName(ART_BAND, name);
  HGrTexture texture = GrTextureCreateFromFile(name, 32);
  if (!texture)
    return;
  const u32 texOps[2] = {7, 18};
  HGrMaterial material = GrMaterialCreate(1, &texture, texOps, nullptr, nullptr, nullptr, 0x3E0, 0);
  HandleClose(texture);
  if (!material)
    return;
  UiBandVertex vertices[8];
  UiBandArtVertices(size, vertices);
  u16 indices[18] = {0, 2, 3, 0, 3, 1, 2, 4, 5, 2, 5, 3, 4, 6, 7, 4, 7, 5};
  HGrGeoset geoset = GrGeosetCreate(8, BAND_FORMAT, vertices, 18, indices, 0);
  if (!geoset) {
    HandleClose(material);
    return;
  }
  HGrModel model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
  HandleClose(geoset);
  HandleClose(material);
  if (!model)
    return;
  GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
  GrModelSetWorldTransform(model, 0);
  FrameAddModels(frameId, 1, &model, layer);
  HandleClose(model);
}

u32 UiQuadVertexFormat(u32 n) {
  return 1 + ((1u << n) - 1) * 256;
}

std::vector<float> UiQuadVertices(const float size[2], u32 n, const float (*extents)[2],
                                  const float (*origins)[2]) {
  const float w = size[0];
  const float h = size[1];
  const float corners[4][3] = {{0, h, 0}, {w, h, 0}, {0, 0, 0}, {w, 0, 0}};
  const float du[4] = {0, 1, 0, 1};
  const float dv[4] = {0, 0, 1, 1};
  std::vector<float> out;
  out.reserve(4 * (3 + 2 * n));
  for (int corner = 0; corner < 4; ++corner) {
    out.insert(out.end(), corners[corner], corners[corner] + 3);
    for (u32 i = 0; i < n; ++i) {
      out.push_back(origins[i][0] + du[corner] * extents[i][0]);
      out.push_back(origins[i][1] + dv[corner] * extents[i][1]);
    }
  }
  return out;
}

HGrGeoset UiBuildQuad(const float size[2], u32 n, const float (*extents)[2],
                      const float (*origins)[2]) {
  std::vector<float> vertices = UiQuadVertices(size, n, extents, origins);
  u16 indices[6] = {0, 1, 2, 1, 3, 2};
  return GrGeosetCreate(4, UiQuadVertexFormat(n), vertices.data(), 6, indices, 0);
}

u32 UiPanelArtProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_GET_BORDERS:
      if (param) {
        // {left, bottom, right, top}
        const float borders[4] = {8, 10, 16, 14};
        std::memcpy(param, borders, sizeof(borders));
      }
      return 0;
    case FRAME_MSG_HIT_TEST:
      return 0;
    case FRAME_MSG_PAINT_DONE: {
      const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
      if (done && (done->invalidLayers & 1u)) {
        char16_t name[3];
        FileIdToName(ART_PANEL, name);
        FrameAddArtBorder(hdr->frameId, done->frameRect, name, Coord2u{128, 128}, 7, 0, 0,
                          nullptr);
      }
      break;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
