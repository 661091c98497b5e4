// The Terrain chunk's import and bloat, sub-chunk by sub-chunk in the
// chunk's fixed order.
#include "engine/map/mapterrain.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "engine/map/cubemap/mapcube.h"
#include "engine/map/services/mschunk.h"
#include "engine/map/terrain/trnchunk.h"
#include "engine/map/terrain/trncodec.h"
#include "engine/map/terrain/trnshiny.h"
#include "engine/map/terrain/trntexture.h"

namespace ITerrain {
namespace {

constexpr u32 SHINE_BYTES = 17;

// The read side shared by both directions: the cursor, the end, and the
// progress task around each step.
struct Reader {
  const u8* cursor;
  const u8* end;
  MsProgress* progress;
};

template <class Step>
bool RunStep(MsProgress* progress, float cost, Step step) {
  if (progress)
    progress->PushTask(cost);
  const bool ok = step();
  if (progress)
    progress->PopTask();
  return ok;
}

bool ReadMagic(const u8** cursor, const u8* end) {
  u32 magic = 0, version = 0;
  return MsCursorGet32(cursor, end, &magic) && MsCursorGet32(cursor, end, &version) &&
         magic == TERRAIN_CHUNK_MAGIC && version == TERRAIN_CHUNK_VERSION;
}

// --- import ------------------------------------------------------------------

// A Bloated sub-chunk with `tag` whose payload is exactly `need` bytes long
// at least; the payload start goes to *payload and the cursor moves past the
// whole sub-chunk.
bool TakeSized(Reader* r, u32 tag, size_t need, const u8** payload, u32* size = nullptr) {
  u32 bytes = 0;
  if (!MsChunkRead(MAP_STAGE_BLOAT, &r->cursor, r->end, tag, &bytes) || bytes < need)
    return false;
  *payload = r->cursor;
  r->cursor += bytes;
  if (size)
    *size = bytes;
  return true;
}

// A layer of dims.x * dims.y values in chunk order into its grid, tile by
// tile straight from the (unaligned) payload.
template <class T>
bool ImportLayer(Reader* r, u32 tag, CTiledGrid<T>* grid) {
  const TrnDims d = grid->Dims();
  const u8* payload;
  if (!TakeSized(r, tag, static_cast<size_t>(d.x) * d.y * sizeof(T), &payload))
    return false;
  for (u32 cy = 0; cy < d.y / 32; ++cy)
    for (u32 cx = 0; cx < d.x / 32; ++cx, payload += 1024 * sizeof(T))
      std::memcpy(grid->Tile(cy * grid->TilesPerRow() + cx), payload, 1024 * sizeof(T));
  grid->FillBorder();
  return true;
}

// A Bloated byte list: count n, then n bytes.
bool ImportList(Reader* r, u32 tag, std::vector<u8>* values) {
  const u8* payload;
  u32 size;
  if (!TakeSized(r, tag, 1, &payload, &size) || size < 1u + payload[0])
    return false;
  values->assign(payload + 1, payload + 1 + payload[0]);
  return true;
}

CTerrain* ImportHeader(Reader* r, const TrnRectF& mapRect, u32 flags) {
  const u8* payload;
  TrnChunkHeader header;
  if (!TakeSized(r, TRN_TAG_HEADER, TERRAIN_BLOATED_HEADER_BYTES, &payload) ||
      !TrnReadBloatedHeader(payload, TERRAIN_BLOATED_HEADER_BYTES, &header) ||
      !TrnValidateHeader(header))
    return nullptr;
  CTerrain* terrain = TrnCreateForImport(header.dims, mapRect, flags);
  terrain->update->viewRadius =
      std::max(3u, static_cast<u32>(std::lround(header.viewDistance / 3072.0f)));
  terrain->tex.ambient = std::max(0.01f, header.ambient);
  terrain->tex.lightAngle = header.lightAngle;
  terrain->tex.lightDir = TrnLightDirFromAngle(header.lightAngle);
  terrain->tex.shadowColor = header.shadowColor;
  terrain->tex.diffuse = std::max(0.01f, header.diffuse);
  return terrain;
}

bool ImportShine(Reader* r, CTexMgr* tex) {
  u32 tag = 0;
  const u8* back = r->cursor;
  if (!MsChunkReadNext(MAP_STAGE_BLOAT, &r->cursor, r->end, &tag) ||
      tag != TRN_TAG_VARIANTS) {
    r->cursor = back;
    return true;
  }
  r->cursor = back;
  const u8* payload;
  if (!TakeSized(r, TRN_TAG_VARIANTS, SHINE_BYTES, &payload))
    return false;
  const u8* at = payload + 1;  // the first byte is not read
  for (float& value : tex->shine) {
    MsCursorGetFloat(&at, payload + SHINE_BYTES, &value);
    if (!std::isfinite(value)) {
      LogPrintfAnsi(2, "Terrain: a shine setting is not a finite number");
      return false;
    }
  }
  tex->hasShine = true;
  return true;
}

// The dependency names: the shine texture first when flagged, then the
// tile textures.
void ImportNames(const char16_t* names, u32 flags, CTexMgr* tex) {
  tex->tileTextures.clear();
  if (!names)
    return;
  bool shineFirst = (flags & TRN_FLAG_SHINE_TEXTURE) != 0;
  for (const char16_t* name = names; *name; name += std::char_traits<char16_t>::length(name) + 1) {
    if (shineFirst) {
      tex->shineTexture = name;
      shineFirst = false;
    } else {
      tex->tileTextures.emplace_back(name);
    }
  }
}

// The steps after the header, in the chunk's order.
bool ImportBody(Reader* r, CTerrain* terrain) {
  CMapMgr& store = terrain->mapMgr;
  MsProgress* p = r->progress;
  std::vector<u8> list;
  return RunStep(p, 0.1f,
                 [&] {
                   if (!ImportLayer(r, TRN_TAG_HEIGHTS, &store.heights))
                     return false;
                   store.ChunkRangesUpdateAll();
                   return true;
                 }) &&
         RunStep(p, 0.1f, [&] { return ImportLayer(r, TRN_TAG_TILE_IDS, &store.tileIds); }) &&
         RunStep(p, 0.1f,
                 [&] {
                   if (!ImportList(r, TRN_TAG_TILE_TYPES, &list))
                     return false;
                   store.SetTileTypes(static_cast<u32>(list.size()), list.data());
                   return true;
                 }) &&
         RunStep(p, 0.1f,
                 [&] {
                   if (!ImportList(r, TRN_TAG_TILE_FLAGS, &list))
                     return false;
                   std::vector<u32> flags(list.begin(), list.end());
                   for (u32& f : flags)
                     f &= 0x7F;
                   // Every tile of the type list has flags; those the list
                   // leaves out have none.
                   if (flags.size() < store.GetTileCount())
                     flags.resize(store.GetTileCount(), 0);
                   store.SetTileFlags(static_cast<u32>(flags.size()), flags.data());
                   return true;
                 }) &&
         RunStep(p, 0.1f,
                 [&] {
                   const u8* payload;
                   u32 size;
                   if (!TakeSized(r, TRN_TAG_VARIANTS, 0, &payload, &size))
                     return false;
                   return store.VariantGridRead(&payload, payload + size);
                 }) &&
         RunStep(p, 0.12f, [&] { return ImportLayer(r, TRN_TAG_INTENSITY, &store.intensity); }) &&
         RunStep(p, 0.12f,
                 [&] {
                   const u8* payload;
                   u32 size;
                   return TakeSized(r, TRN_TAG_SHADOWS, 0, &payload, &size) &&
                          store.shadows.Read(payload, payload + size);
                 }) &&
         RunStep(p, 0.04f, [&] { return ImportShine(r, &terrain->tex); }) &&
         RunStep(p, 0.12f, [&] {
           u32 bytes = 0;
           return MsChunkRead(MAP_STAGE_BLOAT, &r->cursor, r->end, TRN_TAG_END, &bytes) &&
                  bytes == 0;
         });
}

// --- bloat -------------------------------------------------------------------

struct BloatContext {
  Reader in;
  TArray<u8>* out;
  TrnDims dims{0, 0};
  float lightAngle = 0;
  u32 heightsAt = 0;  // offset of the decoded heights in the output
};

u32 BeginSub(BloatContext* c, u32 tag) {
  u32 sizePos = 0;
  MsChunkWrite(MAP_STAGE_BLOAT, tag, 0, &sizePos, c->out);
  return sizePos;
}
void EndSub(BloatContext* c, u32 sizePos) {
  MsChunkFinish(MAP_STAGE_BLOAT, sizePos, c->out);
}

bool BloatHeader(BloatContext* c, const TrnRectF& mapRect) {
  TrnChunkHeader header;
  if (!MsChunkRead(MAP_STAGE_STRIP, &c->in.cursor, c->in.end, TRN_TAG_HEADER))
    return false;
  const u8* packed = MsCursorTake(&c->in.cursor, c->in.end, TERRAIN_STRIPPED_HEADER_BYTES);
  // Checked as the import checks it, so a terrain that could never load is
  // not decoded (up to 8192 x 8192 heights) first.
  if (!packed || !TrnReadStrippedHeader(packed, TERRAIN_STRIPPED_HEADER_BYTES, &header) ||
      !TrnValidateHeader(header))
    return false;
  // The rectangle comes from the same file: a terrain that does not cover
  // it exactly cannot be placed on the map.
  if (static_cast<float>(header.dims.x) * XY_DIST != mapRect.x1 - mapRect.x0 ||
      static_cast<float>(header.dims.y) * XY_DIST != mapRect.y1 - mapRect.y0) {
    LogPrintfAnsi(2, "Terrain: %u x %u cells do not cover the map rectangle", header.dims.x,
                  header.dims.y);
    return false;
  }
  u8 bytes[TERRAIN_BLOATED_HEADER_BYTES];
  TrnWriteBloatedHeader(header, bytes);
  MsChunkWrite(MAP_STAGE_BLOAT, TRN_TAG_HEADER, TERRAIN_BLOATED_HEADER_BYTES, nullptr, c->out);
  MsPutBytes(c->out, bytes, sizeof bytes);
  c->dims = header.dims;
  c->lightAngle = header.lightAngle;
  return true;
}

bool BloatHeights(BloatContext* c) {
  std::vector<u8> heights;
  if (!MsChunkRead(MAP_STAGE_STRIP, &c->in.cursor, c->in.end, TRN_TAG_HEIGHTS) ||
      !TrnDecodeHeights(c->dims.x, c->dims.y, &c->in.cursor, c->in.end, &heights))
    return false;
  MsChunkWrite(MAP_STAGE_BLOAT, TRN_TAG_HEIGHTS, static_cast<u32>(heights.size()), nullptr,
               c->out);
  c->heightsAt = c->out->Count();
  MsPutBytes(c->out, heights.data(), heights.size());
  return true;
}

// A sub-chunk of `bytes` bytes copied as it is.
bool BloatCopy(BloatContext* c, u32 tag, size_t bytes) {
  if (!MsChunkRead(MAP_STAGE_STRIP, &c->in.cursor, c->in.end, tag))
    return false;
  const u8* data = MsCursorTake(&c->in.cursor, c->in.end, bytes);
  if (!data)
    return false;
  MsChunkWrite(MAP_STAGE_BLOAT, tag, static_cast<u32>(bytes), nullptr, c->out);
  MsPutBytes(c->out, data, bytes);
  return true;
}

// A list with count 0 writes nothing.
bool BloatList(BloatContext* c, u32 tag) {
  std::vector<u8> values;
  if (!MsChunkRead(MAP_STAGE_STRIP, &c->in.cursor, c->in.end, tag) ||
      !TrnReadPackedList(&c->in.cursor, c->in.end, &values))
    return false;
  if (values.empty())
    return true;
  MsChunkWrite(MAP_STAGE_BLOAT, tag, static_cast<u32>(values.size() + 1), nullptr, c->out);
  MsPut8(c->out, static_cast<u8>(values.size()));
  MsPutBytes(c->out, values.data(), values.size());
  return true;
}

void BloatIntensity(BloatContext* c) {
  const size_t cells = static_cast<size_t>(c->dims.x) * c->dims.y;
  std::vector<float> heights(cells);
  std::memcpy(heights.data(), c->out->Ptr() + c->heightsAt, cells * sizeof(float));
  std::vector<u8> intensity;
  intensity.reserve(cells);
  TrnIntensityBakeAll(c->dims.x, c->dims.y, TrnLightDirFromAngle(c->lightAngle), heights.data(),
                      &intensity);
  MsChunkWrite(MAP_STAGE_BLOAT, TRN_TAG_INTENSITY, static_cast<u32>(cells), nullptr, c->out);
  MsPutBytes(c->out, intensity.data(), intensity.size());
}

// Records are re-written from a table, so a chunk without shadows gets an
// empty record per terrain chunk. The records run to the next tag, which
// the table reader finds by reading exactly one record per chunk.
bool BloatShadows(BloatContext* c) {
  CShadowTable table;
  table.Create(c->dims.x / 32, c->dims.y / 32);
  const u8* back = c->in.cursor;
  u32 tag = 0;
  if (MsChunkReadNext(MAP_STAGE_STRIP, &c->in.cursor, c->in.end, &tag) &&
      tag == TRN_TAG_SHADOWS) {
    const u8* start = c->in.cursor;
    if (!table.Read(start, c->in.end))
      return false;
    c->in.cursor = start + table.RecordBytes();
  } else {
    c->in.cursor = back;
  }
  std::vector<u8> records;
  table.Write(&records);
  const u32 sizePos = BeginSub(c, TRN_TAG_SHADOWS);
  MsPutBytes(c->out, records.data(), records.size());
  EndSub(c, sizePos);
  return true;
}

bool BloatShine(BloatContext* c) {
  const u8* back = c->in.cursor;
  u32 tag = 0;
  if (!MsChunkReadNext(MAP_STAGE_STRIP, &c->in.cursor, c->in.end, &tag) ||
      tag != TRN_TAG_VARIANTS) {
    c->in.cursor = back;
    return true;
  }
  c->in.cursor = back;
  return BloatCopy(c, TRN_TAG_VARIANTS, SHINE_BYTES);
}

bool BloatEnd(BloatContext* c) {
  if (!MsChunkRead(MAP_STAGE_STRIP, &c->in.cursor, c->in.end, TRN_TAG_END))
    return false;
  MsChunkWrite(MAP_STAGE_BLOAT, TRN_TAG_END, 0, nullptr, c->out);
  return true;
}

}  // namespace

CTerrain* TrnDataImport(const TrnRectF& mapRect, u32 flags, u32 dataLength, const u8* data,
                        const char16_t* names, MsProgress* progress) {
  ASSERTMSG(!dataLength || data, "!dataLength || data");
  Reader r{data, data + dataLength, progress};
  if (!data || !RunStep(progress, 0.04f, [&] { return ReadMagic(&r.cursor, r.end); }))
    return nullptr;
  CTerrain* terrain = nullptr;
  if (!RunStep(progress, 0.1f, [&] { return (terrain = ImportHeader(&r, mapRect, flags)); }))
    return nullptr;
  if (!ImportBody(&r, terrain)) {
    TrnDestroy(terrain);
    return nullptr;
  }
  // Tile ids index the tile table: an id past it would read outside it.
  const CMapMgr& store = terrain->mapMgr;
  for (u32 cy = 0; cy < store.dims.y / 32; ++cy)
    for (u32 cx = 0; cx < store.dims.x / 32; ++cx)
      if (TrnFindBadTileId(store.tileIds.Tile(cy * store.tileIds.TilesPerRow() + cx), 1024,
                           store.GetTileCount()) >= 0) {
        LogPrintfAnsi(2, "Terrain: a tile id is past the %u tiles of the tile table",
                      store.GetTileCount());
        TrnDestroy(terrain);
        return nullptr;
      }
  ImportNames(names, flags, &terrain->tex);
  CTexMgr& tex = terrain->tex;
  if (tex.hasShine) {
    const float nscale = tex.shine[0], height = tex.shine[1], scale = tex.shine[2],
                strength = tex.shine[3];
    TrnTexSetShiny(terrain, nullptr, strength, scale, nscale, height);
    if (!tex.shineTexture.empty())
      TrnTexSetShiny(terrain, tex.shineTexture.c_str(), strength, scale, nscale, height);
  }
  std::vector<const char16_t*> tileNames;
  for (const std::u16string& name : terrain->tex.tileTextures)
    tileNames.push_back(name.c_str());
  TrnTexSetTileTextures(terrain, static_cast<u32>(tileNames.size()), tileNames.data());
  // Shiny chunks reflect the map's nearest cube map.
  TrnTexSetCubeMapSource(terrain, MapGetNearestCubeMap);
  return terrain;
}

CTerrain* TrnImport(const TrnRectF& mapRect, u32 flags, u32 dataLength, const u8* data,
                    const char16_t* names, MsProgress* progress) {
  CTerrain* terrain = TrnDataImport(mapRect, flags, dataLength, data, names, progress);
  if (!terrain)
    LogPrintf(2, u"Terrain: Failed to import data.");
  return terrain;
}

bool TrnBloat(const TrnRectF& mapRect, u32 stripDataLength, const u8* stripData,
              MsProgress* progress, TArray<u8>* out) {
  ASSERTMSG(!stripDataLength || stripData, "!stripDataLength || stripData");
  ASSERTMSG(out, "buffer");
  if (!stripData)
    return false;
  BloatContext c{{stripData, stripData + stripDataLength, progress}, out};
  auto magic = [&] {
    const u8* at = c.in.cursor;
    if (!ReadMagic(&c.in.cursor, c.in.end))
      return false;
    MsPutBytes(out, at, 8);
    return true;
  };
  auto layer = [&](u32 tag, size_t perCell) {
    return [&c, tag, perCell] {
      return BloatCopy(&c, tag, static_cast<size_t>(c.dims.x) * c.dims.y / perCell);
    };
  };
  return RunStep(progress, 0.04f, magic) &&
         RunStep(progress, 0.1f, [&] { return BloatHeader(&c, mapRect); }) &&
         RunStep(progress, 0.1f, [&] { return BloatHeights(&c); }) &&
         RunStep(progress, 0.1f, layer(TRN_TAG_TILE_IDS, 1)) &&
         RunStep(progress, 0.1f, [&] { return BloatList(&c, TRN_TAG_TILE_TYPES); }) &&
         RunStep(progress, 0.1f, [&] { return BloatList(&c, TRN_TAG_TILE_FLAGS); }) &&
         RunStep(progress, 0.1f, layer(TRN_TAG_VARIANTS, 4)) &&
         RunStep(progress, 0.1f, [&] { return BloatIntensity(&c), true; }) &&
         RunStep(progress, 0.1f, [&] { return BloatShadows(&c); }) &&
         RunStep(progress, 0.04f, [&] { return BloatShine(&c); }) &&
         RunStep(progress, 0.04f, [&] { return BloatEnd(&c); });
}

}  // namespace ITerrain
