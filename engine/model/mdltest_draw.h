// Shared by tests and benchmarks that draw real models (here and in the
// map): a model file of one geoset with its extent. Needs no test framework.
#pragma once

#include <array>
#include <vector>

#include "engine/model/mdlapi.h"
#include "tools/model/mdlwrite.h"

// A model file of one geoset (on one still bone) with extent 0 = {radius,
// top, bottom} and sequence 0 playing for 1000 s; classFlags is the
// geometry record's class flags word.
inline std::vector<u8> MdlTestMeshFile(const MdlGeosetOut& geoset,
                                       const std::array<float, 3>& extent, u32 classFlags = 0) {
  MdlGeometryOut g;
  g.classFlags = classFlags;
  g.layered.resize(1);
  g.layered[0].stages.resize(1);
  g.geosets.push_back(geoset);
  MdlSkeletonOut k;
  k.extents = {{0, extent[0], extent[1], extent[2]}};
  k.bones.assign(1, MdlBoneOut{});
  k.stackDepth = 1;
  MdlSequenceOut seq;
  seq.id = 0;
  seq.end = 1000 * s32(MODEL_UNITS_PER_SECOND);
  k.sequences = {seq};
  return MdlWriteContainer(2, {{MDL_CHUNK_GEOMETRY, MdlWriteGeometry(g)},
                               {MDL_CHUNK_SKELETON, MdlWriteSkeleton(k)},
                               MdlStringTableChunk(MDL_CHUNK_TEXTURE_PATHS, {u"skin.blp"})});
}
