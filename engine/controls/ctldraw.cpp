// Drawing helpers the controls share.
#include "engine/controls/ctl.h"
#include "engine/frame/framecontent.h"
#include "engine/gr/grsolid.h"

namespace {

// The material flags of the frame system's flat quads.
constexpr u32 FLAT_MATERIAL_FLAGS = 0x3E0;

}  // namespace

void CtlAddFlatQuad(u32 frameId, const float rect[4], u32 colour, u32 layer, void** outModel) {
  HGrMaterial material = GrMaterialCreateColorEx(&colour, FLAT_MATERIAL_FLAGS, 0);
  const float uvPos[2] = {0, 0};
  const float uvDims[2] = {1, 1};
  FrameAddModelContent(frameId, rect, material, uvPos, uvDims, layer,
                       reinterpret_cast<HGrModel*>(outModel));
  HandleCloseSafe(material);
}
