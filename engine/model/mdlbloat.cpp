#include "engine/model/mdlbloat.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "base/rtl/bytes.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/path.h"
#include "base/services/riff.h"
#include "engine/model/mdlcloth.h"
#include "engine/model/mdlbytes.h"
#include "engine/model/mdlcursor.h"
#include "engine/model/mdldecomp.h"
#include "engine/model/mdlfvf.h"
#include "engine/model/mdlrebloat.h"
#include "engine/model/mdlstripped.h"
#include "engine/services/meshreduce/meshreduce.h"

namespace {

using Bytes = std::vector<u8>;

constexpr u32 GEOMETRY_HEADER = 84;
constexpr u32 GEOSET_HEAD = 36;
constexpr u32 MAX_LOD_INDICES = 65535;
constexpr float LOD_WELD_DISTANCE = 0.1f;
constexpr float LOD_BOUNDARY_WEIGHT = 100.0f;
constexpr float LOD_SEAM_WEIGHT = 100.0f;


std::vector<u16> U16s(const u8* p, u32 n) {
  std::vector<u16> v(n);
  for (u32 i = 0; i < n; ++i)
    v[i] = ByteGet16(p + 2ull * i);
  return v;
}

std::vector<float> F32s(const u8* p, u64 n) {
  std::vector<float> v(n);
  std::memcpy(v.data(), p, 4 * n);
  return v;
}

std::vector<float> Unpack(const u8* packed, u32 count) {
  std::vector<u32> words(count);
  std::memcpy(words.data(), packed, 4ull * count);
  std::vector<float> out(3ull * count);
  IMdlDecompUnpackNormals(count, words.data(), out.data());
  return out;
}

// ---- Geosets --------------------------------------------------------------------

// The two reduced lists; each count stays the full count unless its
// reduction removes at least a tenth of the indices.
void GeosetLods(float threshold1, float threshold2, u32 vertexCount, GR_FVF fvf, u32 stride,
                const u8* vertices, const std::vector<u16>& indices, std::vector<u16>* lod1,
                std::vector<u16>* lod2, u32* count1, u32* count2, const std::vector<u16>& locked) {
  const u32 full = u32(indices.size());
  *count1 = *count2 = full;
  if (threshold1 == 0 && threshold2 == 0)
    return;
  MeshReduceAdjacency adjacency;
  MeshReduceBuildAdjacency(stride, vertexCount, vertices, full, indices.data(), LOD_WELD_DISTANCE,
                           &adjacency);
  const float worthIt = 0.9f * float(full);
  auto reduce = [&](float threshold, std::vector<u16>* out, u32* count) {
    MeshReduceModelLod(fvf, vertexCount, vertices, full, indices.data(), u32(locked.size()),
                       locked.data(), adjacency, threshold, LOD_BOUNDARY_WEIGHT, LOD_SEAM_WEIGHT,
                       out);
    // A list that reaches the 16-bit limit is not used.
    if (out->size() < MAX_LOD_INDICES && float(out->size()) < worthIt)
      *count = u32(out->size());
  };
  if (threshold1 != 0)
    reduce(threshold1, lod1, count1);
  *count2 = *count1;
  if (threshold2 != 0)
    reduce(threshold2, lod2, count2);
}

bool Geoset(const MdlStrippedGeoset& g, bool forceGroup, float lod1Threshold, float lod2Threshold,
            Bytes* dest) {
  const u32 v = g.vertexCount;
  u32 bits, stride;
  MdlFvfFromParts(true, g.tangents != nullptr, g.binormals != nullptr, forceGroup, g.texSetCount,
                  g.groupCount, &bits, &stride);
  const GR_FVF fvf = MdlFvfToGrFvf(bits);
  std::vector<u16> locked(g.lockedCount);
  for (u32 i = 0; i < g.lockedCount; ++i) {
    locked[i] = ByteGet16(g.locked + 12ull * i);
    if (locked[i] >= v)
      return false;
  }

  const std::vector<float> positions = F32s(g.positions, 3ull * v);
  const std::vector<float> normals = Unpack(g.normals, v);
  std::vector<float> tangents, binormals;
  if (g.tangents)
    tangents = Unpack(g.tangents, v);
  if (g.binormals)
    binormals = Unpack(g.binormals, v);
  const u32 entries = v * g.texSetCount;
  std::vector<float> uv(2ull * entries);
  if (entries) {
    const std::vector<u16> tables = U16s(g.runTables, 2 * (g.uRunCount + g.vRunCount));
    const std::vector<u16> fractions = U16s(g.fractions, 2 * entries);
    MdlTexRuns runs;
    runs.uRunCount = g.uRunCount;
    runs.vRunCount = g.vRunCount;
    runs.uLengths = tables.data();
    runs.vLengths = runs.uLengths + g.uRunCount;
    runs.uInts = reinterpret_cast<const s16*>(runs.vLengths + g.vRunCount);
    runs.vInts = runs.uInts + g.uRunCount;
    if (!IMdlDecompUnpackTexCoords(entries, runs, fractions.data(), uv.data()))
      return false;
  }
  const float* sets[8] = {};
  for (u32 s = 0; s < g.texSetCount; ++s)
    sets[s] = uv.data() + 2ull * v * s;
  std::vector<u32> groupVertexCounts(g.groupCount);
  for (u32 i = 0; i < g.groupCount; ++i)
    groupVertexCounts[i] = ByteGet16(g.groupVertexCounts + 2ull * i);

  Bytes vertices(u64(v) * stride, 0);
  MdlFvfInterleave(vertices.data(), fvf, stride, v, positions.data(), normals.data(),
                   tangents.data(), binormals.data(), sets, g.groupCount, groupVertexCounts.data());
  const std::vector<u16> indices = U16s(g.indices, g.indexCount);
  const float t1 = (g.flags & MDL_STRIPPED_GEOSET_NO_LOD1) ? 0 : lod1Threshold;
  const float t2 = (g.flags & MDL_STRIPPED_GEOSET_NO_LOD2) ? 0 : lod2Threshold;
  std::vector<u16> lod1, lod2;
  u32 count1, count2;
  GeosetLods(t1, t2, v, fvf, stride, vertices.data(), indices, &lod1, &lod2, &count1, &count2,
             locked);

  const size_t head = dest->size();
  dest->resize(head + GEOSET_HEAD, 0);
  u8* h = dest->data() + head;
  BytePut16(h, g.materialIndex);
  BytePut16(h + 2, (g.flags & MDL_STRIPPED_GEOSET_HIDDEN_AT_LEAST) ? 1 : 0);
  BytePut32(h + 4, g.indexCount);
  BytePut32(h + 8, count1);
  BytePut32(h + 12, count2);
  BytePut32(h + 16, v);
  BytePut32(h + 20, bits);
  BytePut32(h + 24, g.groupCount);
  BytePut32(h + 28, g.transformIndexCount);
  BytePut32(h + 32, g.lockedCount);
  auto list = [&](const std::vector<u16>& l, u32 count) {
    for (u32 i = 0; i < count; ++i) {
      dest->push_back(u8(l[i]));
      dest->push_back(u8(l[i] >> 8));
    }
  };
  list(indices, g.indexCount);
  if (count1 != g.indexCount)
    list(lod1, count1);
  if (count2 != count1)
    list(lod2, count2);
  dest->insert(dest->end(), vertices.begin(), vertices.end());
  for (u32 i = 0; i < g.groupCount; ++i)
    MdlPut32(dest, g.groupTransformCounts[i]);
  for (u32 i = 0; i < g.transformIndexCount; ++i)
    MdlPut32(dest, g.transformIndices[i]);
  MdlAppend(dest, g.locked, 12ull * g.lockedCount);
  return true;
}

// u32 n (at most limit), then n records copied whole; lead words come
// before the two non-zero counts a and b of 2a + 12b bytes.
bool CopyLayers(CMdlCursor* r, u32 lead, u32 limit, Bytes* out, u32* count) {
  if (!r->U32(count) || *count > limit)
    return false;
  for (u32 i = 0; i < *count; ++i) {
    const u8* head;
    if (!r->Take(4ull * (lead + 2), &head))
      return false;
    MdlAppend(out, head, 4ull * (lead + 2));
    const u32 a = ByteGet32(head + 4 * lead), b = ByteGet32(head + 4 * lead + 4);
    if (!a || !b || !MdlCopy(r, 2ull * a + 12ull * b, out))
      return false;
  }
  return true;
}

bool Model(const u8* chunk, u32 bytes, Bytes* dest) {
  MdlStrippedGeometry walk;
  if (!MdlStrippedWalkGeometry(chunk, bytes, &walk))
    return false;
  const u8* h = chunk;
  const u32 flags = ByteGet32(h + 8);
  u8 header[GEOMETRY_HEADER] = {};
  std::memcpy(header, h, MDL_STRIPPED_GEOMETRY_HEADER_BYTES);
  Bytes body;
  CMdlCursor r(h + MDL_STRIPPED_GEOMETRY_HEADER_BYTES, h + bytes);
  u32 n, a, b, c;
  if (flags & 0x02) {  // lights
    if (!r.U32(&n) || !MdlCopy(&r, 28ull * n, &body))
      return false;
    header[48] = u8(n);
  }
  if (flags & 0x40) {  // light animations
    if (!r.U32(&n) || n > 0xFFFF)
      return false;
    for (u32 i = 0; i < n; ++i) {
      const u8* anim;
      if (!r.Take(24, &anim))
        return false;
      MdlAppend(&body, anim, 24);
      const u64 data = ByteGet32(anim + 8) * 7ull +
                       (u64(ByteGet32(anim + 12)) + ByteGet32(anim + 16) + ByteGet32(anim + 20)) * 8;
      if (!MdlCopy(&r, data, &body))
        return false;
    }
    BytePut16(header + 80, u16(n));
  }
  const u32 texTypes = ByteGet32(h + 32) ? 1 : 0;
  const u32 a1 = h[24], a2 = h[28], b1 = h[25], b2 = h[29], b3 = ByteGet16(h + 26),
            b4 = ByteGet16(h + 30);
  if (a1 && !MdlCopy(&r, 8ull * a1 + 9ull * a2 + texTypes * a2, &body))
    return false;
  if (b1) {
    const u8* start = *r.Position();
    if (!r.Take(9ull * b1 + u64(b2) * (texTypes ? 4 : 3) + 8ull * b3))
      return false;
    for (u32 i = 0; i < b3; ++i)
      if (!r.Str8())
        return false;
    if (!r.Take(8ull * b4))
      return false;
    MdlAppend(&body, start, *r.Position() - start);
  }
  if (flags & 0x20) {  // cloth: the decoded records follow the copied head
    const u8* head;
    if (!r.Take(8, &head) || !r.Take(ByteGet32(head)))
      return false;
    const size_t at = body.size();
    MdlAppend(&body, head, 8);
    Bytes cloth;
    if (!IMdlDecompCloth(head, head + 8 + ByteGet32(head), &cloth))
      return false;
    body.insert(body.end(), cloth.begin(), cloth.end());
    BytePut32(body.data() + at, u32(cloth.size()));
  }
  if (flags & 0x80) {  // lightning: the counts of bolts live in the records
    if (!r.U32(&a) || !r.U32(&b) || !r.U32(&c) || a > 0xFFFF ||
        !MdlCopy(&r, 48ull * a + 24ull * b + 16ull * c, &body))
      return false;
    BytePut16(header + 82, u16(a));
  }
  if (flags & 0x08) {
    if (!r.U32(&n))
      return false;
    BytePut32(header + 68, n);
    const bool forceGroup = (flags & 0x01) != 0;
    for (const MdlStrippedGeoset& g : walk.geosets) {
      float t1, t2;
      std::memcpy(&t1, h + 40, 4);
      std::memcpy(&t2, h + 44, 4);
      if (!Geoset(g, forceGroup, t1, t2, &body))
        return false;
    }
    if (!walk.geosets.empty()) {
      const MdlStrippedGeoset& last = walk.geosets.back();
      r = CMdlCursor(last.locked + 12ull * last.lockedCount, h + bytes);
    }
  }
  if (flags & 0x10) {  // collision layers
    if (!CopyLayers(&r, 0, 0xFFFF, &body, &n))
      return false;
    BytePut16(header + 76, u16(n));
  }
  if (flags & 0x400) {
    if (!CopyLayers(&r, 1, 0xFFFF, &body, &n))
      return false;
    BytePut16(header + 78, u16(n));
  }
  if (flags & 0x200) {  // streaks
    if (!r.U32(&a) || !r.U32(&b) || !MdlCopy(&r, 16ull * a + 84ull * b, &body))
      return false;
    header[49] = u8(a);
    header[50] = u8(b);
  }
  if (flags & 0x100) {  // visibility groups
    if (!r.U32(&n))
      return false;
    for (u32 i = 0; i < n; ++i) {
      u32 k;
      if (!r.U32(&k))
        return false;
      MdlPut32(&body, k);
      if (!MdlCopy(&r, 8ull * k, &body))
        return false;
    }
    BytePut32(header + 72, n);
  }
  if (flags & 0x04) {  // clouds
    u32 words[4];
    for (u32& w : words)
      if (!r.U32(&w))
        return false;
    if (!MdlCopy(&r, words[0], &body))
      return false;
    for (u32 i = 0; i < 4; ++i)
      BytePut32(header + 52 + 4 * i, words[i]);
  }
  if (!r.AtEnd())
    return false;
  MdlAppend(dest, header, GEOMETRY_HEADER);
  dest->insert(dest->end(), body.begin(), body.end());
  return true;
}

// ---- Containers -------------------------------------------------------------------

void PutChunk(HRiff riff, u32 id, const Bytes& bytes) {
  if (bytes.empty())
    return;
  TArray<u8>* out = RiffLockChunkWrite(riff, id);
  out->AppendRun(bytes.data(), u32(bytes.size()));
  RiffUnlockChunkWrite(riff, id);
}

// A chunk's bytes; empty when absent.
struct CChunk {
  CChunk(HRiff riff, u32 id) : m_riff(riff), m_id(id) {
    data = static_cast<const u8*>(RiffLockChunk(riff, id, &bytes));
    if (!data)
      bytes = 0;
  }
  ~CChunk() {
    if (data)
      RiffUnlockChunk(m_riff, m_id);
  }
  const u8* data = nullptr;
  u32 bytes = 0;

 private:
  HRiff m_riff;
  u32 m_id;
};


// ---- The bloat in progress --------------------------------------------------------

struct BloatState {
  u32 type = 0;
  u32 fileId = 0;
  HFile main = nullptr;
  HFile collisionFile = nullptr;
  bool converted = false;
  bool failed = false;
};

std::map<u32, std::unique_ptr<BloatState>>& States() {
  static std::map<u32, std::unique_ptr<BloatState>> states;
  return states;
}

HFile OpenStream(u32 fileId, u8 stream) {
  char16_t name[FILE_ID_MAX_PATH];
  FileIdStreamToName(fileId, stream, name);
  HFile file = FileOpen(name, FILE_OPEN_WRITE, nullptr);
  if (!file)
    LogPrintfAnsi(2, "MdlBloat: stream %u of %#x cannot be opened for writing", stream, fileId);
  return file;
}

bool WriteStream(HFile file, u32 fileId, u8 stream, const void* data, u32 bytes) {
  if (FileWrite(file, data, bytes))
    return true;
  LogPrintfAnsi(2, "MdlBloat: stream %u of %#x could not be written", stream, fileId);
  return false;
}

bool WriteStream(HFile file, u32 fileId, u8 stream, const TArray<u8>& bytes) {
  return WriteStream(file, fileId, stream, bytes.Ptr(), bytes.Count());
}

// Writes a chunk of the source as a stream of its own; false (logged) when
// the stream cannot be opened or written. A chunk the source lacks writes
// nothing and is no failure.
bool WriteRaw(u32 fileId, u8 stream, HRiff source, u32 chunkId) {
  CChunk chunk(source, chunkId);
  if (!chunk.data)
    return true;
  HFile file = OpenStream(fileId, stream);
  if (!file)
    return false;
  const bool written = WriteStream(file, fileId, stream, chunk.data, chunk.bytes);
  HandleClose(file);
  return written;
}

// The two user-interface pictures of a type-5 container (streams 1 and 12);
// false when either could not be written.
bool WritePictures(u32 fileId, HRiff source) {
  const bool picture = WriteRaw(fileId, 1, source, 4003);
  const bool mask = WriteRaw(fileId, 12, source, 4010);
  return picture && mask;
}

// Converts and writes streams 2 and 11; false when a chunk was malformed or
// a stream could not be written.
bool ConvertAndStore(BloatState* state, HRiff source) {
  char16_t name[3];
  FileIdToName(state->fileId, name);
  HRiff dest = RiffCreate(state->type);
  HRiff collision = RiffCreate(2);
  bool ok = IMdlDecompConvert(name, source, dest, collision);
  TArray<u8> bytes(256);
  RiffWrite(dest, &bytes);
  ok = WriteStream(state->main, state->fileId, 2, bytes) && ok;
  bytes.SetCount(0);
  RiffWrite(collision, &bytes);
  ok = WriteStream(state->collisionFile, state->fileId, 11, bytes) && ok;
  HandleClose(dest);
  HandleClose(collision);
  return ok;
}

void Finish(BloatState* state) {
  HandleCloseSafe(state->main);
  HandleCloseSafe(state->collisionFile);
  state->main = state->collisionFile = nullptr;
}

}  // namespace

void IMdlDecompReportFailure(const char16_t* name, u32 chunkId, std::vector<u8>* dest,
                             u32 chunkBytes, const u8* chunk, u32 value) {
  LogPrintf(2, u"Model Decomp failed on '%s' chunk %u size %u flags %x", MdlPrintableName(name).c_str(),
            chunkId, chunkBytes, value);
  LogPrintfAnsi(2, "checksum %x", IMdlDecompChecksum(chunk, chunkBytes));
  dest->clear();
}

bool IMdlDecompModel(const u8* chunk, u32 bytes, std::vector<u8>* dest, u32* classFlags) {
  *classFlags = 0;
  if (!chunk || bytes <= 4)
    return true;
  if (bytes >= MDL_STRIPPED_GEOMETRY_HEADER_BYTES)
    *classFlags = ByteGet32(chunk + 36);
  return Model(chunk, bytes, dest);
}

bool IMdlDecompConvert(const char16_t* name, HRiff source, HRiff dest, HRiff collision) {
  bool ok = true;
  auto fail = [&](u32 id, const CChunk& chunk, Bytes* out, u32 value) {
    IMdlDecompReportFailure(name, id, out, chunk.bytes, chunk.data, value);
    ok = false;
  };
  u32 geometryFlags = 0;
  {
    CChunk chunk(source, 3000);
    Bytes out;
    if (!IMdlDecompModel(chunk.data, chunk.bytes, &out, &geometryFlags))
      fail(3000, chunk, &out, geometryFlags);
    PutChunk(dest, 4000, out);
  }
  // Versioned payloads: the leading u32 1 is dropped, except for 3006.
  const struct {
    u32 from, to;
    bool keepVersion;
  } copies[] = {{3003, 4005, false}, {3004, 4006, false}, {3008, 4013, false},
                {3009, 4014, false}, {3006, 4009, true}};
  for (const auto& c : copies) {
    CChunk chunk(source, c.from);
    if (!chunk.data)
      continue;
    Bytes out;
    if (chunk.bytes < 4 || ByteGet32(chunk.data) != 1) {
      fail(c.from, chunk, &out, 0);
      continue;
    }
    const u32 skip = c.keepVersion ? 0 : 4;
    MdlAppend(&out, chunk.data + skip, chunk.bytes - skip);
    PutChunk(dest, c.to, out);
  }
  MdlSkelBloatOut skel;
  {
    CChunk chunk(source, 3001);
    Bytes out;
    if (!IMdlDecompAnimation(chunk.data, chunk.bytes, &out, name, source, &skel))
      fail(3001, chunk, &out, skel.classFlags);
    PutChunk(dest, 4001, out);
  }
  if (skel.mergedCount) {
    Bytes out;
    MdlPut32(&out, skel.mergedCount);
    out.insert(out.end(), skel.mergedNames.begin(), skel.mergedNames.end());
    PutChunk(dest, 4008, out);
  }
  {
    Bytes out;
    MdlPut32(&out, 1);
    MdlPut32(&out, geometryFlags);
    MdlPut32(&out, skel.classFlags);
    PutChunk(collision, 4012, out);
  }
  {
    CChunk chunk(source, 3002);
    Bytes out;
    if (chunk.bytes >= 8) {
      const u32 n = ByteGet32(chunk.data + 4);
      if (ByteGet32(chunk.data) != 2 || n > (chunk.bytes - 8) / 16) {
        fail(3002, chunk, &out, 0);
      } else {
        MdlAppend(&out, chunk.data, 8 + 16ull * n);
        PutChunk(collision, 4004, out);
      }
    }
  }
  if (skel.cylinderCount) {
    Bytes out;
    MdlPut32(&out, 1);
    MdlPut32(&out, skel.cylinderCount);
    out.insert(out.end(), skel.cylinders.begin(), skel.cylinders.end());
    PutChunk(collision, 4007, out);
  }
  {
    CChunk chunk(source, 3007);
    if (chunk.bytes > 4) {
      Bytes out;
      CMdlCursor r(chunk.data, chunk.data + chunk.bytes);
      u32 version = 0, n = 0;
      bool good = r.U32(&version) && version == 1 && r.U32(&n) && n;
      const u8* records = *r.Position();
      for (u32 i = 0; good && i < n; ++i) {
        u32 kind, m;
        good = r.U32(&kind) && r.U32(&m) && r.Take(16ull * m);
      }
      if (!good) {
        fail(3007, chunk, &out, 0);
      } else {
        MdlPut32(&out, 1);
        MdlPut32(&out, n);
        MdlAppend(&out, records, *r.Position() - records);
        PutChunk(collision, 4011, out);
      }
    }
  }
  return ok;
}

bool IMdlDecompWriteUiImpostor(u32 fileId, HRiff source) {
  {
    CChunk chunk(source, 4003);
    if (!chunk.data)
      return false;
  }
  return WritePictures(fileId, source);
}

bool IMdlDecompUnpackUiImpostor(u32 fileId) {
  char16_t name[FILE_ID_MAX_PATH];
  FileIdStreamToName(fileId, 0, name);
  HFile file = FileOpen(name, FILE_OPEN_READ, nullptr);
  if (!file)
    return false;
  u32 bytes = 0;
  const void* data = FileLockData(file, &bytes);
  bool ok = false;
  if (!data || !bytes) {
    LogPrintfAnsi(2, "IMdlDecompUnpackUiImpostor: unable to lock file %x", fileId);
  } else if (HRiff riff = RiffOpen(RIFF_OPEN_NO_COPY, bytes, data)) {
    ok = IMdlDecompWriteUiImpostor(fileId, riff);
    HandleClose(riff);
  }
  if (data)
    FileUnlockData(file, data);
  HandleClose(file);
  return ok;
}

bool ModelBloatFile(u32 fileId, u32 bytes, const u8* data, u32* stateSlot) {
  auto& states = States();
  std::unique_ptr<BloatState> owned;
  BloatState* state = nullptr;
  if (stateSlot && *stateSlot && states.count(*stateSlot)) {
    state = states[*stateSlot].get();
  } else {
    owned = std::make_unique<BloatState>();
    state = owned.get();
    state->fileId = fileId;
    state->type = RiffGetType(bytes, data);
    if (state->type != 2 && state->type != 5) {
      if (stateSlot)
        *stateSlot = 0;
      return true;
    }
  }
  HRiff source = RiffOpen(RIFF_OPEN_NO_COPY, bytes, data);
  if (!source) {
    // A second call without the model's bytes: nothing more can be written.
    if (stateSlot && *stateSlot) {
      Finish(state);
      states.erase(*stateSlot);
      *stateSlot = 0;
    }
    return false;
  }
  bool ok = true;
  if (!state->converted) {
    state->main = OpenStream(fileId, 2);
    state->collisionFile = state->main ? OpenStream(fileId, 11) : nullptr;
    if (!state->main || !state->collisionFile) {
      Finish(state);
      HandleClose(source);
      if (stateSlot)
        *stateSlot = 0;
      return false;
    }
    state->failed = !ConvertAndStore(state, source);
    state->converted = true;
    Finish(state);
    if (stateSlot && state->type == 5) {
      // The pictures follow on the second call with this slot.
      static u32 s_nextSlot = 0;
      do
        ++s_nextSlot;
      while (!s_nextSlot || states.count(s_nextSlot));
      *stateSlot = s_nextSlot;
      states[s_nextSlot] = std::move(owned);
      HandleClose(source);
      return !state->failed;
    }
  }
  if (state->type == 5 && !WritePictures(state->fileId, source))
    state->failed = true;
  HandleClose(source);
  ok = !state->failed;
  if (stateSlot && *stateSlot) {
    states.erase(*stateSlot);
    *stateSlot = 0;
  }
  return ok;
}

bool ModelRebloatFile(const char16_t* name, u32 fileId) {
  char16_t stripped[FILE_ID_MAX_PATH];
  FileIdStreamToName(fileId, 0, stripped);
  HFile file = FileIdExists(nullptr, fileId, 0) ? FileOpen(stripped, FILE_OPEN_READ, nullptr)
                                                : nullptr;
  u32 bytes = 0;
  const void* data = file ? FileLockData(file, &bytes) : nullptr;
  if (!data || !bytes) {
    LogPrintf(2, u"Model: cannot rebloat '%s' (no stripped file)", MdlPrintableName(name).c_str());
    if (data)
      FileUnlockData(file, data);
    HandleCloseSafe(file);
    return false;
  }
  ModelBloatFile(fileId, bytes, static_cast<const u8*>(data), nullptr);
  FileUnlockData(file, data);
  HandleClose(file);
  return FileIdExists(nullptr, fileId, 2);
}
