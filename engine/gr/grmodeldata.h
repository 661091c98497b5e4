// The objects behind model handles, for the model modules (grmodel.cpp,
// grcombiner.cpp) and their tests.
//
// The combiner maps the world transforms that game code sets by index onto
// the transforms each vertex group is drawn with. Every group of every
// submodel has a slot in one array of combined transforms; every world
// transform is stored in a slot of the same array (a one-transform group's
// own slot when it can, a slot after the groups otherwise), and a flat
// instruction list fills the group slots from the world slots: four
// sections averaging four, three, two and one transforms, each ended by
// GR_COMBINE_END. Setting a world transform only marks the combiner dirty;
// the list runs, and the bounds are recomputed, when something next reads
// the transforms or bounds.
#pragma once

#include <vector>

#include "engine/gr/grid.h"
#include "engine/gr/grmodel.h"

constexpr u32 GR_COMBINE_END = 0xFFFFFFFF;

struct GrCombiner {
  // A submodel with dynamic geometry: whose bound is copied into which
  // group bound before every update.
  struct DynamicBound {
    CGrGeometry* geometry;
    u32 group;
  };
  std::vector<DynamicBound> m_dynasetToBound;
  std::vector<GrBound> m_combinedBound;      // per group, in the group's space
  u32 m_combinedDirty = 0;
  std::vector<u32> m_groupStart;             // per submodel, then the group count
  std::vector<GrMatrix> m_combined;          // group slots, then world-only slots
  std::vector<GrSphere> m_combinedTransformedBound;  // per group, world space
  std::vector<u32> m_instructions;
  std::vector<u32> m_worldToCombined;        // per world transform: its slot
};

class CGrModel : public CDdiIdObject {
 public:
  CGrModel() : CDdiIdObject(DDI_ID_MODEL) {}
  ~CGrModel() override;

  u32 m_cachedCount = 0;
  GrCombiner m_combiner;
  u32 m_tag = 0;
  CGrTransformSnapshot* m_frustum = nullptr;
  CGrLightZone* m_lightZone = nullptr;
  CGrLightZone* m_secondLightZone = nullptr;
  u32 m_layer = 0;
  std::vector<GrMatrix> m_perturbTransforms;
  u32 m_renderRefCount = 0;
  std::vector<GrSubmodel> m_submodel;
  std::vector<GrMatrix> m_textureTransforms;
};

// Combiner operations (grcombiner.cpp).
// Builds the slots, the instruction list and the group bounds from the
// submodels' geometry; the combined transforms are zero and dirty.
void IGrCombinerBuild(CGrModel* model);
// Runs the instructions when dirty and recomputes the bounds; does nothing
// when neither dirty nor holding dynamic geometry.
void IGrCombinerUpdate(CGrModel* model);
inline bool IGrCombinerNeedsUpdate(const CGrModel* model) {
  return model->m_combiner.m_combinedDirty || !model->m_combiner.m_dynasetToBound.empty();
}
// The slot of world transform `index` (asserted in range).
GrMatrix* IGrCombinerWorld(CGrModel* model, u32 index);
// The world transforms the model's submodels name (the largest index plus one).
u32 IGrCombinerWorldCount(const CGrModel* model);
// Copies of all world transforms, and their return after a rebuild.
std::vector<GrMatrix> IGrCombinerSaveWorld(CGrModel* model);
void IGrCombinerRestoreWorld(CGrModel* model, const std::vector<GrMatrix>& saved);
