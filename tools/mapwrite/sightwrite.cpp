#include "tools/mapwrite/sightwrite.h"

#include <cstring>

#include "base/rtl/array.h"
#include "base/rtl/bytes.h"
#include "engine/map/services/mschunk.h"

MapBytes MapWriteSightStripped(u32 version) {
  MapBytes out;
  MapPut32(&out, SIGHT_CHUNK_MAGIC);
  MapPut32(&out, version);
  out.push_back(u8(MS_CHUNK_END));
  return out;
}

MapBytes MapWriteSightBlobs(const MapBytes& nodes, const MapBytes& placements,
                            const MapBytes& models, u32 version) {
  TArray<u8> out;
  MsPut32(&out, SIGHT_CHUNK_MAGIC);
  MsPut32(&out, version);
  const MapBytes* blobs[3] = {&nodes, &placements, &models};
  for (u32 tag = 0; tag < 3; ++tag) {
    MsChunkWrite(MAP_STAGE_BLOAT, tag, u32(blobs[tag]->size()), nullptr, &out);
    MsPutBytes(&out, blobs[tag]->data(), blobs[tag]->size());
  }
  MsChunkWrite(MAP_STAGE_BLOAT, MS_CHUNK_END, 0, nullptr, &out);
  return MapBytes(out.Ptr(), out.Ptr() + out.Count());
}

MapBytes MapWriteSight(const MapWriteSightValues& values) {
  MapBytes models;
  std::vector<u32> modelAt;
  for (const MapWriteSightModel& model : values.models) {
    modelAt.push_back(u32(models.size()));
    MapPut32(&models, u32(model.solids.size()));
    const size_t table = models.size();
    models.resize(models.size() + 4 * model.solids.size());
    for (size_t s = 0; s < model.solids.size(); ++s) {
      BytePut32(models.data() + table + 4 * s, u32(models.size()));
      const MapWriteSightSolid& solid = model.solids[s];
      MapPut32(&models, solid.flags);
      MapPut32(&models, u32(solid.planes.size()));
      for (const auto& plane : solid.planes)
        for (float v : plane)
          MapPutFloat(&models, v);
    }
  }
  MapBytes placements;
  for (const MapWriteSightPlacement& p : values.placements) {
    MapPut32(&placements, p.model < modelAt.size() ? modelAt[p.model] : 0xFFFFFF00u);
    for (const auto& row : p.rows)
      for (float v : row)
        MapPutFloat(&placements, v);
    MapPut32(&placements, p.id);
  }
  MapBytes nodes;
  std::vector<u32> nodeAt;
  for (const MapWriteSightNode& node : values.nodes) {
    nodeAt.push_back(u32(nodes.size()));
    MapPut32(&nodes, 0);
    MapPut32(&nodes, 0);
    MapPutFloat(&nodes, node.split);
    MapPut32(&nodes, u32(node.placements.size()));
    for (u32 index : node.placements)
      MapPut32(&nodes, index);
  }
  for (size_t n = 0; n < values.nodes.size(); ++n)
    for (u32 side = 0; side < 2; ++side)
      if (values.nodes[n].children[side] >= 0)
        BytePut32(nodes.data() + nodeAt[n] + 4 * side,
                  nodeAt[size_t(values.nodes[n].children[side])]);
  return MapWriteSightBlobs(nodes, placements, models);
}
