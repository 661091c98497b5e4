// The Zones chunk: the Bloated reader (ZnImport) and the Stripped-to-Bloated
// converter (ZnBloat), each a fixed list of steps over the chunk data. Every
// field is taken through the cursor, which refuses a read past the end.
#include <cmath>
#include <cstring>
#include <string>

#include "base/rtl/bytes.h"
#include "base/rtl/log.h"
#include "engine/map/services/mschunk.h"
#include "engine/map/zones/znint.h"

namespace IZones {
namespace {

constexpr u32 TAG_DEFINITIONS = 1;
constexpr u32 TAG_CLUSTER_MODELS = 2;
constexpr u32 TAG_ZONES = 3;
constexpr u32 TAG_COVERAGE = 4;
constexpr u32 ZONE_LAYER_COLUMN_BYTES = 25;  // five words, a pattern byte, a model count
constexpr u32 ZONE_MODEL_COLUMN_BYTES = 8;   // a probability and a flags word
constexpr float ZONE_ALTITUDE_STEP = 0.762939453125f;  // 50000 / 65536
constexpr float ZONE_ALTITUDE_BASE = -25000.0f;

// The bytes of a definition's column block, or 0 when it could not fit in
// any chunk.
u64 ColumnBytes(u32 layers, u32 models) {
  return u64(layers) * ZONE_LAYER_COLUMN_BYTES + u64(models) * ZONE_MODEL_COLUMN_BYTES;
}

const u8* Take(const u8** cursor, const u8* end, u64 bytes) {
  if (bytes > u64(end - *cursor))
    return nullptr;
  return MsCursorTake(cursor, end, size_t(bytes));
}

struct ImportContext {
  MapZones* zones;
  const u8* cursor;
  const u8* end;
  const char16_t* nameCursor;  // null when the chunk has no names left
  std::vector<std::u16string> names;  // the model names consumed so far
  u32 sectionEnd = 0;
};

bool NextName(ImportContext* c, std::u16string* name) {
  if (!c->nameCursor || !*c->nameCursor) {
    LogPrintf(2, u"Zones: the definitions name more models than the chunk's file list holds");
    return false;
  }
  *name = c->nameCursor;
  c->nameCursor += name->size() + 1;
  return true;
}

bool ImportHeader(ImportContext* c) {
  u32 magic = 0, version = 0;
  return MsCursorGet32(&c->cursor, c->end, &magic) && magic == ZONES_CHUNK_MAGIC &&
         MsCursorGet32(&c->cursor, c->end, &version) && version == ZONES_CHUNK_VERSION;
}

// The columns of one definition, copied into aligned storage.
struct Columns {
  std::vector<u32> fadeClass, layerModels, modelFlags;
  std::vector<float> spacing, keepOut, density, scale, probability;
  std::vector<u8> pattern;
};

void ReadWords(const u8** at, u32 count, std::vector<u32>* out) {
  out->resize(count);
  for (u32 i = 0; i < count; ++i, *at += 4)
    (*out)[i] = ByteGet32(*at);
}
void ReadFloats(const u8** at, u32 count, std::vector<float>* out) {
  out->resize(count);
  for (u32 i = 0; i < count; ++i, *at += 4)
    (*out)[i] = ByteGetFloat(*at);
}

bool ImportDefinitions(ImportContext* c) {
  u32 count = 0;
  if (!MsChunkRead(MAP_STAGE_BLOAT, &c->cursor, c->end, TAG_DEFINITIONS) ||
      !MsCursorGet32(&c->cursor, c->end, &count))
    return false;
  Columns cols;
  std::vector<std::u16string> names;
  for (u32 d = 0; d < count; ++d) {
    u32 id = 0, layers = 0, models = 0;
    if (!MsCursorGet32(&c->cursor, c->end, &id) || !MsCursorGet32(&c->cursor, c->end, &layers) ||
        !MsCursorGet32(&c->cursor, c->end, &models))
      return false;
    const u8* at = Take(&c->cursor, c->end, ColumnBytes(layers, models));
    if (!at)
      return false;
    ReadWords(&at, layers, &cols.fadeClass);
    ReadFloats(&at, layers, &cols.spacing);
    ReadFloats(&at, layers, &cols.keepOut);
    ReadFloats(&at, layers, &cols.density);
    ReadFloats(&at, layers, &cols.scale);
    cols.pattern.assign(at, at + layers);
    at += layers;
    ReadWords(&at, layers, &cols.layerModels);
    ReadFloats(&at, models, &cols.probability);
    ReadWords(&at, models, &cols.modelFlags);
    names.resize(models);
    for (u32 m = 0; m < models; ++m) {
      if (!NextName(c, &names[m]))
        return false;
      c->names.push_back(names[m]);
    }
    for (u32 i = 0; i < layers; ++i) {
      if (cols.pattern[i] > 4) {
        LogPrintf(2, u"Zones: Zone id #%d has a layer of pattern %u", int(id), u32(cols.pattern[i]));
        return false;
      }
      if (cols.layerModels[i] > ZONE_MAX_LAYER_MODELS) {
        LogPrintf(2, u"Zones: Zone id #%d has a layer of %u models", int(id), cols.layerModels[i]);
        return false;
      }
    }
    ZoneDefColumns columns;
    columns.layerCount = layers;
    columns.fadeClass = cols.fadeClass.data();
    columns.spacing = cols.spacing.data();
    columns.keepOut = cols.keepOut.data();
    columns.density = cols.density.data();
    columns.scale = cols.scale.data();
    columns.pattern = cols.pattern.data();
    columns.layerModels = cols.layerModels.data();
    columns.modelCount = models;
    columns.probability = cols.probability.data();
    columns.modelFlags = cols.modelFlags.data();
    columns.names = names.data();
    if (!c->zones->defs.Create(id, columns))
      return false;
  }
  return true;
}

// Texture size of a 4-bit size code.
void SizeOfCode(u32 code, u32 size[2]) {
  size[0] = 8u << ((code + 1) / 2);
  size[1] = 8u << (code / 2);
}

bool ImportClusterModels(ImportContext* c) {
  u8 count = 0;
  if (!MsChunkRead(MAP_STAGE_BLOAT, &c->cursor, c->end, TAG_CLUSTER_MODELS) ||
      !MsCursorGet8(&c->cursor, c->end, &count))
    return false;
  if (!count)
    return true;
  const u8* indices = Take(&c->cursor, c->end, u64(count) * 4);
  const u8* codes = indices ? Take(&c->cursor, c->end, (u64(count) + 1) / 2) : nullptr;
  if (!codes)
    return false;
  std::vector<std::u16string> names(count);
  std::vector<u32> sizes(size_t(count) * 2);
  for (u32 i = 0; i < count; ++i) {
    const u32 index = ByteGet32(indices + 4 * i);
    if (index >= c->names.size()) {
      LogPrintf(2, u"Zones: cluster model %u names model %u of %u", i, index,
                u32(c->names.size()));
      return false;
    }
    names[i] = c->names[index];
    const u32 code = (codes[i / 2] >> (4 * (i & 1))) & 0xF;
    SizeOfCode(code, &sizes[2 * i]);
  }
  c->zones->models.SetClusterModels(count, names.data(),
                                    reinterpret_cast<const u32(*)[2]>(sizes.data()));
  return true;
}

// A Bloated zone record, kept until the coverage bytes it points into are read.
struct ZoneRecord {
  u32 defId;
  u32 seed;
  float altitude;
  std::vector<float> vertices;
  u32 coverageOffset;
  s32 coverageRect[4];
};

bool ReadBloatedZones(ImportContext* c, std::vector<ZoneRecord>* records) {
  u32 count = 0;
  if (!MsChunkRead(MAP_STAGE_BLOAT, &c->cursor, c->end, TAG_ZONES) ||
      !MsCursorGet32(&c->cursor, c->end, &count))
    return false;
  for (u32 i = 0; i < count; ++i) {
    u32 defId = 0, vertexCount = 0;
    u8 seed = 0;
    float altitude = 0;
    if (!MsCursorGet32(&c->cursor, c->end, &defId) || !MsCursorGet8(&c->cursor, c->end, &seed) ||
        !MsCursorGetFloat(&c->cursor, c->end, &altitude) ||
        !MsCursorGet32(&c->cursor, c->end, &vertexCount))
      return false;
    const u8* vertices = Take(&c->cursor, c->end, u64(vertexCount) * 8);
    const u8* tail = vertices ? Take(&c->cursor, c->end, 20) : nullptr;
    if (!tail)
      return false;
    if (vertexCount > ZONE_MAX_VERTICES) {
      LogPrintf(2, u"Zone vertex count exceeded 100");
      continue;
    }
    if (!std::isfinite(altitude)) {
      LogPrintf(2, u"Zones: zone %u has an altitude that is not a number", i);
      return false;
    }
    ZoneRecord r;
    r.defId = defId;
    r.seed = seed;
    r.altitude = ZoneRoundEven(altitude);
    r.vertices.resize(size_t(vertexCount) * 2);
    for (size_t k = 0; k < r.vertices.size(); ++k)
      r.vertices[k] = ByteGetFloat(vertices + 4 * k);
    r.coverageOffset = ByteGet32(tail);
    for (u32 k = 0; k < 4; ++k)
      r.coverageRect[k] = s32(ByteGet32(tail + 4 + 4 * k));
    records->push_back(std::move(r));
  }
  return true;
}

bool ImportCoverage(ImportContext* c) {
  u32 bytes = 0;
  if (!MsChunkRead(MAP_STAGE_BLOAT, &c->cursor, c->end, TAG_COVERAGE, &bytes))
    return false;
  const u8* data = Take(&c->cursor, c->end, bytes);
  if (!data)
    return false;
  c->zones->set.SetCoverageBytes(data, bytes);
  return true;
}

bool CreateZones(ImportContext* c, const std::vector<ZoneRecord>& records) {
  for (const ZoneRecord& r : records) {
    Zone* zone = c->zones->set.AddZone(&c->zones->defs, r.defId, u32(r.vertices.size() / 2),
                                       r.vertices.data(), r.seed, r.altitude, r.coverageOffset,
                                       r.coverageRect);
    if (!zone)
      return false;
    c->zones->set.RegisterZone(zone);
  }
  c->zones->set.Compact();
  return true;
}

// --- bloat ---------------------------------------------------------------

struct BloatContext {
  const u8* cursor;
  const u8* end;
  TArray<u8>* out;
};

// Copies a sized sub-chunk of the given tag unchanged.
bool CopySubChunk(BloatContext* c, u32 tag) {
  const u8* start = c->cursor;
  u32 bytes = 0;
  if (!MsChunkRead(MAP_STAGE_BLOAT, &c->cursor, c->end, tag, &bytes) ||
      !Take(&c->cursor, c->end, bytes))
    return false;
  MsPutBytes(c->out, start, size_t(c->cursor - start));
  return true;
}

// Moves past a wide string and its terminator.
bool SkipWideString(BloatContext* c) {
  for (;;) {
    u16 ch = 0;
    if (!MsCursorGet16(&c->cursor, c->end, &ch))
      return false;
    if (!ch)
      return true;
  }
}

bool BloatDefinitions(BloatContext* c) {
  u32 count = 0;
  if (!MsChunkRead(MAP_STAGE_STRIP, &c->cursor, c->end, TAG_DEFINITIONS) ||
      !Take(&c->cursor, c->end, 4) || !MsCursorGet32(&c->cursor, c->end, &count))
    return false;
  u32 sizePos = 0;
  MsChunkWrite(MAP_STAGE_BLOAT, TAG_DEFINITIONS, 0, &sizePos, c->out);
  MsPut32(c->out, count);
  for (u32 d = 0; d < count; ++d) {
    u32 id = 0, layers = 0, models = 0;
    if (!MsCursorGet32(&c->cursor, c->end, &id) || !SkipWideString(c) ||
        !MsCursorGet32(&c->cursor, c->end, &layers) ||
        !MsCursorGet32(&c->cursor, c->end, &models))
      return false;
    const u64 bytes = ColumnBytes(layers, models);
    const u8* columns = Take(&c->cursor, c->end, bytes);
    if (!columns)
      return false;
    MsPut32(c->out, id);
    MsPut32(c->out, layers);
    MsPut32(c->out, models);
    MsPutBytes(c->out, columns, size_t(bytes));
  }
  MsChunkFinish(MAP_STAGE_BLOAT, sizePos, c->out);
  return true;
}

bool BloatZones(BloatContext* c, CZoneSet* set, CZoneDefs* defs) {
  u32 count = 0;
  if (!MsChunkRead(MAP_STAGE_STRIP, &c->cursor, c->end, TAG_ZONES) ||
      !Take(&c->cursor, c->end, 4) || !MsCursorGet32(&c->cursor, c->end, &count))
    return false;
  struct Kept {
    u32 defId;
    float altitude;
  };
  std::vector<Kept> kept;
  std::vector<float> vertices;
  for (u32 i = 0; i < count; ++i) {
    u32 defId = 0, vertexCount = 0;
    u8 seed = 0;
    u16 altitudeCode = 0;
    if (!MsCursorGet32(&c->cursor, c->end, &defId) || !MsCursorGet8(&c->cursor, c->end, &seed) ||
        !MsCursorGet16(&c->cursor, c->end, &altitudeCode) ||
        !MsCursorGet32(&c->cursor, c->end, &vertexCount))
      return false;
    const u8* data = Take(&c->cursor, c->end, u64(vertexCount) * 8);
    if (!data)
      return false;
    // The import skips such a zone; building its tree here could take
    // time and memory growing with the square of its vertex count.
    if (vertexCount > ZONE_MAX_VERTICES) {
      LogPrintf(2, u"Zone vertex count exceeded 100");
      continue;
    }
    vertices.resize(size_t(vertexCount) * 2);
    for (size_t k = 0; k < vertices.size(); ++k)
      vertices[k] = ByteGetFloat(data + 4 * k);
    const float altitude = float(altitudeCode) * ZONE_ALTITUDE_STEP + ZONE_ALTITUDE_BASE;
    if (!set->AddZone(defs, 0, vertexCount, vertices.data(), seed, altitude, ZONE_BUILD_COVERAGE,
                      nullptr))
      return false;
    kept.push_back({defId, altitude});
  }
  set->Compact();
  u32 sizePos = 0;
  MsChunkWrite(MAP_STAGE_BLOAT, TAG_ZONES, 0, &sizePos, c->out);
  MsPut32(c->out, u32(kept.size()));
  const std::vector<float>& all = set->GetVertices();
  for (size_t i = 0; i < kept.size(); ++i) {
    const Zone& zone = *set->Zones()[i];
    MsPut32(c->out, kept[i].defId);
    MsPut8(c->out, u8(zone.seed));
    MsPutFloat(c->out, kept[i].altitude);
    MsPut32(c->out, zone.vertexCount);
    for (u32 k = 0; k < 2 * zone.vertexCount; ++k)
      MsPutFloat(c->out, all[2 * size_t(zone.firstVertex) + k]);
    MsPut32(c->out, zone.coverageOffset);
    for (s32 v : zone.coverageRect)
      MsPut32(c->out, u32(v));
  }
  MsChunkFinish(MAP_STAGE_BLOAT, sizePos, c->out);
  return true;
}

}  // namespace
}  // namespace IZones

using namespace IZones;

MapZones* ZnImport(const float mapRect[4], u32 mapFlags, u32 length, const u8* data,
                   const char16_t* fileNames) {
  ASSERTMSG(length == 0 || data, "bloatDataLength == 0 || bloatData");
  auto* zones = new MapZones(mapRect, mapFlags, true);
  ImportContext c{zones, data, data + length, fileNames, {}};
  std::vector<ZoneRecord> records;
  const bool ok = data && ImportHeader(&c) && ImportDefinitions(&c) && ImportClusterModels(&c) &&
                  ReadBloatedZones(&c, &records) && ImportCoverage(&c) &&
                  CreateZones(&c, records) && MsChunkRead(MAP_STAGE_BLOAT, &c.cursor, c.end, MS_CHUNK_END);
  if (!ok) {
    ZnDestroy(zones);
    return nullptr;
  }
  zones->placement->Activate();
  return zones;
}

bool ZnBloat(const float mapRect[4], u32 mapFlags, u32 length, const u8* data,
             TArray<u8>* buffer) {
  ASSERTMSG(buffer, "buffer");
  ASSERTMSG(length == 0 || data, "stripDataLength == 0 || stripData");
  if (!buffer || !data)
    return false;
  MapZones zones(mapRect, mapFlags, false);
  BloatContext c{data, data + length, buffer};
  u32 magic = 0;
  u8 version = 0;
  if (!MsCursorGet32(&c.cursor, c.end, &magic) || magic != ZONES_CHUNK_MAGIC ||
      !MsCursorGet8(&c.cursor, c.end, &version) || version != ZONES_CHUNK_VERSION)
    return false;
  MsPut32(buffer, ZONES_CHUNK_MAGIC);
  MsPut32(buffer, ZONES_CHUNK_VERSION);
  bool ok = BloatDefinitions(&c) && CopySubChunk(&c, TAG_CLUSTER_MODELS) &&
            BloatZones(&c, &zones.set, &zones.defs);
  if (ok) {
    const std::vector<u8>& coverage = zones.set.GetCoverageBytes();
    MsChunkWrite(MAP_STAGE_BLOAT, TAG_COVERAGE, u32(coverage.size()), nullptr, buffer);
    MsPutBytes(buffer, coverage.data(), coverage.size());
    ok = CopySubChunk(&c, MS_CHUNK_END);
  }
  zones.set.ClearZones(&zones.defs);
  return ok;
}
