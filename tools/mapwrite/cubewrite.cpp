#include "tools/mapwrite/cubewrite.h"

#include <cstring>

#include "base/rtl/array.h"
#include "base/rtl/bytes.h"
#include "engine/gr/img/imgfile.h"
#include "engine/gr/img/imgmem.h"
#include "engine/map/cubemap/mapcube.h"
#include "engine/map/services/mschunk.h"

namespace {

constexpr u32 DDS_CAPS2 = 112;
constexpr u32 DDS_CUBE_ALL_FACES = 0x200 | 0xFC00;
constexpr u32 DDS_HEADER_BYTES = 128;


}  // namespace

MapBytes MapWriteCubeMap(const std::vector<MapWriteCubeProbe>& probes, u32 version) {
  MapBytes out;
  MapPut32(&out, MAP_CUBEMAP_SIGNATURE);
  MapPut32(&out, version);
  out.push_back(0);
  out.push_back(u8(probes.size()));
  out.push_back(u8(probes.size() >> 8));
  for (const MapWriteCubeProbe& probe : probes) {
    MapPut32(&out, u32(probe.image.size()));
    MapPutFloat(&out, probe.x);
    MapPutFloat(&out, probe.y);
    MapPutFloat(&out, probe.z);
    MapPut32(&out, probe.flags);
    out.insert(out.end(), probe.image.begin(), probe.image.end());
  }
  out.push_back(255);
  return out;
}

MapBytes MapWriteCubeImage(u32 side, const u32 colours[6]) {
  // The header of one face's surface, marked as a cube of all six faces,
  // then the faces one after another.
  const Coord2u dims{side, side};
  u8** face = ImgMemAlloc(GR_FORMAT_ARGB_8888, dims, 1, nullptr);
  ImgFileData file;
  ImgDdsWrite(face, nullptr, GR_FORMAT_ARGB_8888, dims, 1, file);
  MemFree(face);
  MapBytes out(file.Ptr(), file.Ptr() + DDS_HEADER_BYTES);
  out[DDS_CAPS2] = u8(DDS_CUBE_ALL_FACES);
  out[DDS_CAPS2 + 1] = u8(DDS_CUBE_ALL_FACES >> 8);
  for (u32 f = 0; f < 6; ++f)
    for (u32 i = 0; i < side * side; ++i)
      MapPut32(&out, colours[f]);
  return out;
}
