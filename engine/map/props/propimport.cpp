// The Props chunk: the Bloated import and the Stripped-to-Bloated bloat.
#include <cmath>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/rtl/bytes.h"
#include "base/rtl/log.h"
#include "engine/map/props/props.h"
#include "engine/map/services/mschunk.h"

namespace {

constexpr u32 B = MAP_STAGE_BLOAT;
constexpr u32 S = MAP_STAGE_STRIP;
constexpr float ANGLE_STEP = 6.28318530717958647692f / 256.0f;
constexpr float SCALE_STEP = 1.9921875f / 256.0f;
constexpr float SCALE_BASE = 0.0078125f;

PropVec3 IReadVec3(const u8* at) {
  PropVec3 v;
  std::memcpy(&v.x, at, 4);
  std::memcpy(&v.y, at + 4, 4);
  std::memcpy(&v.z, at + 8, 4);
  return v;
}
float IFloat(const u8* at) {
  float v;
  std::memcpy(&v, at, 4);
  return v;
}

bool IHeader(const u8** cursor, const u8* end, u8* version) {
  const u8* header = MsCursorTake(cursor, end, 5);
  if (!header || ByteGet32(header) != PROPS_CHUNK_MAGIC)
    return false;
  *version = header[4];
  return *version == PROPS_VERSION || *version == PROPS_VERSION_ALT;
}

// Sub-chunk 0 of the Bloated stage.
bool IImportProps(Props* props, const u8** cursor, const u8* end, const char16_t* names) {
  u16 count = 0;
  if (!MsChunkRead(B, cursor, end, 0) || !MsCursorGet16(cursor, end, &count))
    return false;
  if (!count)
    return true;
  const std::vector<const char16_t*> list = PropIndexNames(names);
  props->pool.reserve(count);
  for (u32 i = 0; i < count; ++i) {
    const u8* record = MsCursorTake(cursor, end, PROP_BLOATED_RECORD_BYTES);
    if (!record)
      return false;
    const u16 nameIndex = ByteGet16(record);
    if (nameIndex >= list.size())
      return false;
    // The model takes scales in (0, 10000) only.
    const float scale = IFloat(record + 38);
    if (!(scale > 0.0f && scale < PROP_SCALE_LIMIT)) {
      LogPrintfAnsi(2, "Props: prop %u has scale %g", i, double(scale));
      return false;
    }
    IProps::Prop* prop =
        PropAdd(props, list[nameIndex], IReadVec3(record + 2), IReadVec3(record + 26),
                IReadVec3(record + 14), scale, IFloat(record + 42), record[46]);
    const u32 pointCount = record[47];
    if (!pointCount)
      continue;
    const u8* points = MsCursorTake(cursor, end, size_t(pointCount) * 8);
    if (!points)
      return false;
    std::vector<PropPoint2> footprint(pointCount);
    std::memcpy(footprint.data(), points, size_t(pointCount) * 8);
    prop->pointCount = pointCount;
    prop->firstPoint = props->pointStore.Add(pointCount, footprint.data());
  }
  return true;
}

// A counted list of fixed-size entries; copied when `into` is given.
template <typename T>
bool IImportList(const u8** cursor, const u8* end, u32 tag, u32 entryBytes, std::vector<T>* into,
                 void (*decode)(const u8*, T*)) {
  u32 count = 0;
  if (!MsChunkRead(B, cursor, end, tag) || !MsCursorGet32(cursor, end, &count))
    return false;
  const u8* entries = MsCursorTake(cursor, end, size_t(count) * entryBytes);
  if (!entries)
    return false;
  if (into) {
    into->resize(count);
    for (u32 i = 0; i < count; ++i)
      decode(entries + size_t(i) * entryBytes, &(*into)[i]);
  }
  return true;
}

void IDecodePoint(const u8* at, PropCollisionPoint* p) {
  const PropVec3 v = IReadVec3(at);
  p->x = v.x;
  p->y = v.y;
  p->z = v.z;
  p->group = ByteGet32(at + 12);
  p->flags = ByteGet32(at + 16);
  p->portal = ByteGet16(at + 20);
  p->portalGroup = ByteGet16(at + 22);
}
void IDecodeGroup(const u8* at, u16* g) {
  *g = ByteGet16(at);
}
void IDecodePortal(const u8* at, PropPoint2* p) {
  p->x = IFloat(at);
  p->y = IFloat(at + 4);
}

// Sub-chunk 4: the prop ids.
bool IImportIds(Props* props, const u8** cursor, const u8* end, u32 stage) {
  u16 count = 0;
  if (!MsChunkRead(stage, cursor, end, 4) || !MsCursorGet16(cursor, end, &count))
    return false;
  const u8* pairs = MsCursorTake(cursor, end, size_t(count) * 4);
  if (!pairs)
    return false;
  props->idRecords.reserve(count);
  for (u32 i = 0; i < count; ++i) {
    const u32 id = ByteGet16(pairs + 4 * i);
    const u32 index = ByteGet16(pairs + 4 * i + 2);
    // The index names a prop of this chunk; one past them is damage.
    if (index >= props->propArray.Count())
      return false;
    props->idRecords.push_back({id, index});
    props->idTable.emplace(id, index);
    IProps::Prop* prop = props->propArray[index];
    prop->idRecord = &props->idRecords.back();
    if (!(prop->flags & PROP_FLAG_ID_FADES))
      prop->flags |= PROP_FLAG_NO_FADE;
  }
  return true;
}

// Sub-chunk 6 (optional): blit texture 3 names.
bool IImportTextures(Props* props, const u8** cursor, const u8* end, const char16_t* names) {
  const u8* at = *cursor;
  u32 tag = 0;
  if (!MsChunkReadNext(B, &at, end, &tag) || tag != 6)
    return true;
  *cursor = at;
  u8 zero = 1;
  u16 count = 0;
  if (!MsCursorGet8(cursor, end, &zero) || zero != 0 || !MsCursorGet16(cursor, end, &count))
    return false;
  const u8* pairs = MsCursorTake(cursor, end, size_t(count) * 4);
  if (!pairs)
    return false;
  const std::vector<const char16_t*> list = PropIndexNames(names);
  for (u32 i = 0; i < count; ++i) {
    const u32 index = ByteGet16(pairs + 4 * i);
    const u32 name = ByteGet16(pairs + 4 * i + 2);
    if (index >= props->propArray.Count())
      return false;
    if (name < list.size())
      props->propArray[index]->textureName = list[name];
  }
  return true;
}

}  // namespace

Props* PropImport(const float mapRect[4], u32 bytes, const u8* data, const char16_t* names,
                  bool keep) {
  ASSERTMSG(data || !bytes, "data");
  Props* props = PropCreate(mapRect);
  const u8* cursor = data;
  const u8* end = data + bytes;
  u8 version = 0;
  const bool ok =
      data && IHeader(&cursor, end, &version) && IImportProps(props, &cursor, end, names) &&
      IImportList<PropCollisionPoint>(&cursor, end, 1, PROP_COLLISION_POINT_BYTES,
                                      keep ? &props->collisionPoints : nullptr, IDecodePoint) &&
      IImportList<u16>(&cursor, end, 2, 2, keep ? &props->groupTable : nullptr, IDecodeGroup) &&
      IImportList<PropPoint2>(&cursor, end, 3, 8, keep ? &props->portalPoints : nullptr,
                              IDecodePortal) &&
      IImportIds(props, &cursor, end, B) && IImportTextures(props, &cursor, end, names) &&
      MsChunkRead(B, &cursor, end, MS_CHUNK_END);
  if (ok)
    return props;
  PropDestroy(props);
  return nullptr;
}

bool PropBloat(u32 bytes, const u8* data, const char16_t* names, MsProgress* progress,
               TArray<u8>* out) {
  ASSERTMSG(data || !bytes, "data");
  ASSERTMSG(out, "buffer");
  const u8* cursor = data;
  const u8* end = data + bytes;
  u8 version = 0;
  if (!data || !IHeader(&cursor, end, &version))
    return false;
  MsPut32(out, PROPS_CHUNK_MAGIC);
  MsPut8(out, PROPS_VERSION);

  // Sub-chunk 0: the records with their vectors from the angle bytes.
  u16 count = 0;
  if (!MsChunkRead(S, &cursor, end, 0) || !MsCursorGet16(&cursor, end, &count))
    return false;
  u32 sizePos = 0;
  MsChunkWrite(B, 0, 0, &sizePos, out);
  MsPut16(out, count);
  const u32 recordsAt = out->Count();
  for (u32 i = 0; i < count; ++i) {
    const u8* record = MsCursorTake(&cursor, end, PROP_STRIPPED_RECORD_BYTES);
    if (!record)
      return false;
    const float scale = float(record[17]) * SCALE_STEP + SCALE_BASE;
    const float a = float(record[14]) * ANGLE_STEP;
    const float b = float(record[15]) * ANGLE_STEP;
    const float c = float(record[16]) * ANGLE_STEP;
    const float sA = std::sin(a), cA = std::cos(a);
    const float sB = std::sin(b), cB = std::cos(b);
    const float sC = std::sin(c), cC = std::cos(c);
    const float forward[3] = {sC * cB - cC * sA * sB, cC * cA, -sC * sB - cC * sA * cB};
    const float up[3] = {-sB * cA, -sA, -cA * cB};
    MsPutBytes(out, record, 14);  // name index and position
    for (float v : up)
      MsPutFloat(out, v);
    for (float v : forward)
      MsPutFloat(out, v);
    MsPutFloat(out, scale);
    MsPutFloat(out, 0.0f);  // radius: the collision build fills it
    MsPut8(out, record[18]);
    const u32 pointCount = record[19];
    MsPut8(out, u8(pointCount));
    const u8* points = MsCursorTake(&cursor, end, size_t(pointCount) * 4);
    if (!points)
      return false;
    const float x = IFloat(record + 2), y = IFloat(record + 6);
    for (u32 p = 0; p < pointCount; ++p) {
      MsPutFloat(out, x + float(s16(ByteGet16(points + 4 * p))));
      MsPutFloat(out, y + float(s16(ByteGet16(points + 4 * p + 2))));
    }
  }
  std::vector<PropCollisionPoint> collision;
  std::vector<u16> groups;
  std::vector<PropVec3> portals;
  if (count && !PropCollisionBuild(count, out->Count() - recordsAt, out->Ptr() + recordsAt, names,
                                   progress, &collision, &groups, &portals))
    return false;
  MsChunkFinish(B, sizePos, out);

  MsChunkWrite(B, 1, 4 + u32(collision.size()) * PROP_COLLISION_POINT_BYTES, nullptr, out);
  MsPut32(out, u32(collision.size()));
  for (const PropCollisionPoint& p : collision) {
    MsPutFloat(out, p.x);
    MsPutFloat(out, p.y);
    MsPutFloat(out, p.z);
    MsPut32(out, p.group);
    MsPut32(out, p.flags);
    MsPut16(out, p.portal);
    MsPut16(out, p.portalGroup);
  }
  MsChunkWrite(B, 2, 4 + u32(groups.size()) * 2, nullptr, out);
  MsPut32(out, u32(groups.size()));
  for (u16 g : groups)
    MsPut16(out, g);
  MsChunkWrite(B, 3, 4 + u32(portals.size()) * 8, nullptr, out);
  MsPut32(out, u32(portals.size()));
  for (const PropVec3& p : portals) {
    MsPutFloat(out, p.x);
    MsPutFloat(out, p.y);
  }

  // Sub-chunk 4: the ids, copied.
  u16 ids = 0;
  if (!MsChunkRead(S, &cursor, end, 4) || !MsCursorGet16(&cursor, end, &ids))
    return false;
  const u8* pairs = MsCursorTake(&cursor, end, size_t(ids) * 4);
  if (!pairs)
    return false;
  MsChunkWrite(B, 4, 2 + u32(ids) * 4, nullptr, out);
  MsPut16(out, ids);
  MsPutBytes(out, pairs, size_t(ids) * 4);

  // Sub-chunk 6 when present, copied.
  const u8* at = cursor;
  u32 tag = 0;
  if (MsChunkReadNext(S, &at, end, &tag) && tag == 6) {
    cursor = at;
    u8 zero = 1;
    u16 textures = 0;
    if (!MsCursorGet8(&cursor, end, &zero) || zero != 0 ||
        !MsCursorGet16(&cursor, end, &textures))
      return false;
    const u8* entries = MsCursorTake(&cursor, end, size_t(textures) * 4);
    if (!entries)
      return false;
    MsChunkWrite(B, 6, 3 + u32(textures) * 4, nullptr, out);
    MsPut8(out, 0);
    MsPut16(out, textures);
    MsPutBytes(out, entries, size_t(textures) * 4);
  }
  if (!MsChunkRead(S, &cursor, end, MS_CHUNK_END))
    return false;
  MsChunkWrite(B, MS_CHUNK_END, 0, nullptr, out);
  return true;
}
