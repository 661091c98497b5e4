// The divider (uictldivider.h).
#include "game/ui/controls/uictldivider.h"

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/frame/framecontent.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grtexture.h"

namespace uictldivider_impl {

constexpr float HEAVY_LEFT = 7, HEAVY_RIGHT = 8;
constexpr float HEAVY_EDGE = 5;
constexpr float HEAVY_THICKNESS = 12;
constexpr u32 ART_TEXTURE_FLAGS = 16;
constexpr u32 ART_TEX_OP = 7;
constexpr u32 ART_LAYER_FLAGS = 384;

void Paint(u32 frame, u32 styles, const float r[4]) {
  char16_t name[FILE_ID_MAX_PATH];
  if (styles & UI_DIVIDER_STYLE_HEAVY) {
    FileIdToName(UI_DIVIDER_ART_HEAVY, name);
    const float rect[4] = {r[0] - HEAVY_LEFT, r[1], r[2] + HEAVY_RIGHT, r[3]};
    const float margins[4] = {HEAVY_EDGE, 0, HEAVY_EDGE, 0};
    FrameAddArtStretched(frame, rect, margins, name, Coord2u{32, 8}, 0, 0, 0, nullptr);
    return;
  }
  FileIdToName((styles & UI_DIVIDER_STYLE_ALT) ? UI_DIVIDER_ART_ALT : UI_DIVIDER_ART, name);
  if (!(styles & UI_DIVIDER_STYLE_VERTICAL)) {
    const float pos[2] = {0, 0}, size[2] = {32, 4};
    FrameAddArtContent(frame, r, name, Coord2u{32, 4}, pos, size, 0, 0, 0, nullptr);
    return;
  }
  // The same art turned a quarter: along the line is along the art's width.
  HGrTexture texture = GrTextureCreateFromFile(name, ART_TEXTURE_FLAGS);
  if (!texture)
    return;
  const u32 op = ART_TEX_OP, flags = ART_LAYER_FLAGS;
  HGrMaterial material = GrMaterialCreate(1, &texture, &op, &flags, nullptr, nullptr, 0, 0);
  HandleClose(texture);
  if (!material)
    return;
  const float uv[4][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
  if (HGrModel model = FrameQuadCreateCorners(r, uv, material)) {
    FrameAddModels(frame, 1, &model, 0);
    HandleClose(model);
  }
  HandleClose(material);
}

}  // namespace uictldivider_impl

void UiDividerBorders(u32 styles, float unit, float out[4]) {
  const bool heavy = styles & UI_DIVIDER_STYLE_HEAVY;
  const bool vertical = styles & UI_DIVIDER_STYLE_VERTICAL;
  out[0] = heavy ? 0 : vertical ? 3 * unit : 0;
  out[1] = heavy ? 0 : vertical ? 0 : 3 * unit;
  out[2] = heavy ? 0 : vertical ? 3 * unit : 0;
  out[3] = heavy ? 0 : vertical ? 0 : 4 * unit;
}

float UiDividerThickness(u32 styles, float unit) {
  return (styles & UI_DIVIDER_STYLE_HEAVY) ? uictldivider_impl::HEAVY_THICKNESS * unit : unit;
}

u32 UiCtlDividerProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace uictldivider_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      FrameSetMouseFlags(hdr->frameId, 0, 0xFFFFFFFF);
      break;
    case FRAME_MSG_PAINT_DONE:
      if (const auto* paint = static_cast<const FramePaintDoneMsg*>(msg);
          paint && (paint->invalidLayers & 1))
        Paint(hdr->frameId, hdr->styles, paint->clientRect);
      break;
    case FRAME_MSG_GET_BORDERS:
      if (auto* b = static_cast<float*>(param))
        UiDividerBorders(hdr->styles, FrameGetUnitScale(), b);
      return 0;
    case FRAME_MSG_MEASURE:
      if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
        const float t = UiDividerThickness(hdr->styles, FrameGetUnitScale());
        float borders[4];
        UiDividerBorders(hdr->styles, FrameGetUnitScale(), borders);
        if (hdr->styles & UI_DIVIDER_STYLE_VERTICAL) {
          m->outDims[0] = t + borders[0] + borders[2];
          m->outDims[1] = m->availHeight;
        } else {
          m->outDims[0] = m->availWidth;
          m->outDims[1] = t + borders[1] + borders[3];
        }
      }
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}
