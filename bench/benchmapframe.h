// The full generated map (engine/map/proof/mapfull_build.h) as the map
// benchmarks draw it: created from its bloated stream on the test disk, and
// one frame along its camera path with the map's update, its reflection and
// main passes and the drawing of what they collected.
#pragma once

#include <string>

#include "base/rtl/exe/exeio_testutil.h"
#include "base/rtl/file.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grrender.h"
#include "engine/gr/grtrans.h"
#include "engine/map/map.h"
#include "engine/map/proof/mapfull_build.h"
#include "engine/model/mdlview.h"

// Puts the map's files on the test disk, bloats its stream into the default
// archive and creates the map; false when any step fails.
inline bool BenchCreateFullMap(ExeIoTest::CTestIo& io) {
  for (const auto& [path, bytes] : MapFull::Files())
    io.m_disk[path] = bytes;
  const MapBytes stripped = MapFull::StrippedImage();
  if (!MapBloat(MapFull::FILE_ID, u32(stripped.size()), stripped.data(), nullptr, nullptr, 0))
    return false;
  io.RunAll();
  char16_t name[3];
  FileIdToName(MapFull::FILE_ID, name);
  return MapCreate(std::u16string(name, 2).c_str(), 0, nullptr, 0);
}

// Draws frame `frame` of a camera path of `pathFrames` frames at 30 frames
// a second; returns the number of models drawn.
inline u32 BenchDrawMapPathFrame(HGrDevice device, ExeIoTest::CTestIo& io, u32 frame,
                                 u32 pathFrames) {
  float eye[3], target[3];
  MapFull::CameraAt(frame % pathFrames, pathFrames, eye, target);
  const Coord3f e{eye[0], eye[1], eye[2]}, t{target[0], target[1], target[2]}, up{0, 0, -1};
  GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
  GrTransformLookAt(GR_TRANSFORM_VIEW, e, t, up);
  ModelSetView(e.x, e.y, e.z, t.x - e.x, t.y - e.y, t.z - e.z);
  Coord3f dir;
  MapUpdate(1.0f / 30, e, t, up, &dir);
  io.RunAll();
  MapRenderReflection(1.0f / 30, 0, nullptr);
  TArray<HHandle> models(256);
  bool clear = false;
  u32 clearColor = 0;
  MapRender(1.0f / 30, &models, nullptr, &clear, &clearColor);
  if (models.Count())
    GrModelSetTransforms(models.Count(), models.Ptr());
  GrDeviceClear(device, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, clear ? clearColor : 0xFF000000u);
  GrDeviceRenderModels(device, models.Count(), models.Ptr(), 0);
  GrDeviceEndFrame(device);
  return models.Count();
}
