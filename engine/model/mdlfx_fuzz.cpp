// Fuzz target of a model file's effect records (clouds with their emitters
// and obstacles, streaks with their emitters, lightnings with their bolts,
// a cloth) as the loader reads them and the instance builds, animates and
// draws them.
//
// The input is laid over a template file that holds one of each: its
// first bytes change the record counts, the rest is XOR-ed over the
// records (clouds, streaks, lightnings, then the cloth), so the empty input
// is a valid model and every mutation stays close to one the parse lets
// through. Each run builds the model, renders a few frames and writes every
// effect's vertices; an index naming no vertex of its draw stops the run.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/rtl/exe/exeio_testutil.h"
#include "base/rtl/propctx.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeom.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grrecord.h"
#include "engine/gr/grtrans.h"
#include "engine/model/mdlapi.h"
#include "engine/model/mdlcloth.h"
#include "engine/model/mdlinst.h"
#include "engine/model/mdlview.h"
#include "tools/model/mdlwrite.h"

namespace {

constexpr u32 CLOUD_BYTES = 88, EMITTER_BYTES = 80, OBSTACLE_BYTES = 24;
constexpr u32 STREAK_BYTES = 16, STREAK_EMITTER_BYTES = 84;
constexpr u32 LIGHTNING_BYTES = 48, BOLT_BYTES = 24, SIMPLE_BOLT_BYTES = 16;
constexpr u32 COUNT_BYTES = 8;

// Record counts: the template's, each changed by an input byte within a
// small range (the records' content is what is fuzzed, not the file's
// size).
struct Counts {
  u32 clouds = 1, emitters = 2, obstacles = 1;
  u32 streaks = 1, streakEmitters = 2;
  u32 lightnings = 1, bolts = 2, simpleBolts = 1;  // bolts of each lightning
};

Counts ReadCounts(const u8* data, size_t size) {
  Counts c;
  u32* fields[COUNT_BYTES] = {&c.clouds,  &c.emitters,       &c.obstacles, &c.streaks,
                              &c.streakEmitters, &c.lightnings, &c.bolts,     &c.simpleBolts};
  const u32 limits[COUNT_BYTES] = {4, 8, 4, 4, 8, 3, 5, 5};
  for (u32 i = 0; i < COUNT_BYTES && i < size; ++i)
    *fields[i] = (*fields[i] + data[i]) % limits[i];
  // The parse wants bolts of both kinds once there is a lightning, and
  // emitters once there is a streak.
  c.bolts = c.bolts ? c.bolts : 1;
  c.simpleBolts = c.simpleBolts ? c.simpleBolts : 1;
  c.streakEmitters = c.streaks && !c.streakEmitters ? 1 : c.streakEmitters;
  return c;
}

void Put32(u8* at, u32 value) { std::memcpy(at, &value, 4); }
void PutF(u8* at, float value) { std::memcpy(at, &value, 4); }

// A cloth hanging from its first row, as the bloat step writes it.
std::vector<u8> TemplateCloth() {
  MdlStrippedClothOut c;
  c.texSets = 1;
  c.lockCount = 3;
  const float weight = 1.0f;
  std::memcpy(&c.carried32, &weight, 4);
  c.carried8 = 4;
  for (u32 y = 0; y <= 2; ++y)
    for (u32 x = 0; x <= 2; ++x)
      c.vertices.insert(c.vertices.end(), {float(x), float(y), 0, float(x) / 2, float(y) / 2});
  for (u16 y = 0; y < 2; ++y) {
    for (u16 x = 0; x < 2; ++x) {
      const u16 k = u16(3 * y + x);
      c.indices.insert(c.indices.end(),
                       {k, u16(k + 1), u16(k + 3), u16(k + 3), u16(k + 1), u16(k + 4)});
    }
  }
  c.groupTransformCounts = {1};
  c.transformIds = {0};
  c.groupWords = {0, 0, 0};
  c.colliders.push_back({0, 2, 0, 0, 0, 0, 0, 0x3F800000, 0x3F000000});
  const MdlBytes section = MdlWriteStrippedClothSection({c});
  std::vector<u8> out;
  IMdlDecompCloth(section.data.data(), section.data.data() + section.Size(), &out);
  return out;
}

// XORs the input (from *at on) over `bytes`, as far as it reaches.
void Overlay(const u8* data, size_t size, size_t* at, u8* bytes, size_t count) {
  for (size_t i = 0; i < count && *at < size; ++i) bytes[i] ^= data[(*at)++];
}

std::vector<u8> BuildFile(const u8* data, size_t size) {
  const Counts n = ReadCounts(data, size);
  size_t at = COUNT_BYTES;
  MdlGeometryOut g;
  g.layered.resize(1);
  g.layered[0].stages.resize(1);
  MdlGeosetOut s;
  for (float x : {0.0f, 1.0f, 0.0f}) {
    const float v[3] = {x, x == 0 ? 0.0f : 1.0f, 1};
    const u8* p = reinterpret_cast<const u8*>(v);
    s.vertices.insert(s.vertices.end(), p, p + 12);
    s.indices[0].push_back(u16(s.vertexCount++));
  }
  s.groupMatrixCounts.push_back(1);
  s.matrixIndices.push_back(0);
  g.geosets.push_back(s);
  g.streakCount = n.streaks;
  g.streakEmitterCount = n.streaks ? n.streakEmitters : 0;
  g.cloudCount = n.clouds;
  g.cloudEmitterCount = n.clouds ? n.emitters : 0;
  g.cloudObstacleCount = n.clouds ? n.obstacles : 0;
  for (u32 i = 0; i < n.lightnings; ++i) {
    MdlGeometryOut::Lightning l;
    l.segments = 4;
    l.lifetime[0] = 0.2f, l.lifetime[1] = 0.5f;
    l.bolts.resize(n.bolts);
    l.simpleBolts.resize(n.simpleBolts);
    for (auto& b : l.bolts) b.period = 0.05f;
    g.lightnings.push_back(l);
  }
  std::vector<u8> chunk = MdlWriteGeometry(g).data;
  const size_t materialEnd = MDL_GEOMETRY_HEADER_BYTES + 8 + 9;

  // Clouds end the chunk: every emitter and obstacle on the first cloud.
  const size_t cloudBytes = size_t(CLOUD_BYTES) * g.cloudCount +
                            size_t(EMITTER_BYTES) * g.cloudEmitterCount +
                            size_t(OBSTACLE_BYTES) * g.cloudObstacleCount;
  u8* clouds = chunk.data() + chunk.size() - cloudBytes;
  for (u32 i = 0; i < g.cloudCount; ++i) {
    u8* c = clouds + CLOUD_BYTES * i;
    Put32(c + 4, i ? 0 : 0xFFFFFFFF);
    PutF(c + 16, 1.5f);
    const float values[9] = {0.5f, 0, 0, -10, 0, 0, 0, 1, 2};
    for (u32 k = 0; k < 9; ++k) PutF(c + 24 + 4 * k, values[k]);
    Put32(c + 80, i ? 0 : g.cloudEmitterCount);
    Put32(c + 84, i ? 0 : g.cloudObstacleCount);
  }
  u8* emitters = clouds + CLOUD_BYTES * g.cloudCount;
  for (u32 i = 0; i < g.cloudEmitterCount; ++i) {
    u8* e = emitters + EMITTER_BYTES * i;
    Put32(e + 20, i % 5);
    const float values[14] = {0.1f, 0, 1, 0, 0, 5, 0, 0, 0, 0, 0, 0, 1, 1};
    for (u32 k = 0; k < 14; ++k) PutF(e + 24 + 4 * k, values[k]);
  }
  u8* planes = emitters + EMITTER_BYTES * g.cloudEmitterCount;
  for (u32 i = 0; i < g.cloudObstacleCount; ++i) {
    PutF(planes + 16 * i + 8, 1);
    PutF(planes + 16 * g.cloudObstacleCount + 4 * i, 0.5f);
    Put32(planes + 20 * g.cloudObstacleCount + 4 * i, i % 4);
  }
  Overlay(data, size, &at, clouds, cloudBytes);

  // Streaks come just before the clouds.
  const size_t streakBytes =
      size_t(STREAK_BYTES) * g.streakCount + size_t(STREAK_EMITTER_BYTES) * g.streakEmitterCount;
  u8* streaks = clouds - streakBytes;
  for (u32 i = 0; i < g.streakEmitterCount; ++i) {
    u8* e = streaks + STREAK_BYTES * g.streakCount + STREAK_EMITTER_BYTES * i;
    Put32(e, 0xF);
    Put32(e + 4, i % g.streakCount);
    PutF(e + 68, 1), PutF(e + 72, 0.1f), PutF(e + 76, 1);
  }
  Overlay(data, size, &at, streaks, streakBytes);

  // Lightnings follow the materials; their bolt counts stay as written, so
  // the section keeps its size.
  const size_t lightningBytes =
      size_t(n.lightnings) *
      (LIGHTNING_BYTES + BOLT_BYTES * n.bolts + SIMPLE_BOLT_BYTES * n.simpleBolts);
  u8* lightnings = chunk.data() + materialEnd;
  Overlay(data, size, &at, lightnings, lightningBytes);
  for (u32 i = 0; i < n.lightnings; ++i) {
    Put32(lightnings + LIGHTNING_BYTES * i + 40, n.bolts);
    Put32(lightnings + LIGHTNING_BYTES * i + 44, n.simpleBolts);
  }

  // The cloth section goes before the lightnings: its head, then the record.
  std::vector<u8> cloth = TemplateCloth();
  Overlay(data, size, &at, cloth.data(), cloth.size());
  std::vector<u8> section(8);
  Put32(section.data(), u32(cloth.size()));
  Put32(section.data() + 4, 1);
  section.insert(section.end(), cloth.begin(), cloth.end());
  chunk.insert(chunk.begin() + ptrdiff_t(materialEnd), section.begin(), section.end());
  chunk[8] |= 0x20;

  MdlSkeletonOut k;
  k.extents = {{0, 36, 72, 0}};
  k.bones.assign(3, MdlBoneOut{});
  k.stackDepth = 3;
  MdlSequenceOut seq;
  seq.id = 1;
  seq.end = 100000;
  k.sequences = {seq};
  return MdlWriteContainer(2, {{MDL_CHUNK_GEOMETRY, MdlBytes{chunk}},
                               {MDL_CHUNK_SKELETON, MdlWriteSkeleton(k)},
                               MdlStringTableChunk(MDL_CHUNK_TEXTURE_PATHS, {u"skin.blp"})});
}

// Writes every effect's vertices as the back end would, and checks that
// each index names a vertex of its draw.
void DrawEffects(HModel model) {
  CGrModel* gr = IGrModelFromHandle(ModelGetGrModel(model));
  u32 count = 0;
  GrSubmodel* submodels = IGrModelGetSubmodels(gr, &count);
  GrMatrix view;
  GrMatrixIdentity(&view);
  for (u32 i = 0; i < count; ++i) {
    const u32 id = submodels[i].geometryId;
    if (id == DDI_INVALID_ID) continue;
    const u32 vertexCount = DdiGeometryGetVertexCount(id);
    const u32 indexCount = DdiGeometryGetIndexCount(id);
    if (!vertexCount) continue;
    const GR_FVF fvf = DdiGeometryGetFvf(id);
    std::vector<u8> vertices(size_t(vertexCount) * GrFvfGetVertexSize(fvf));
    std::vector<u16> indices(indexCount);
    u32 transformCount = 0;
    const GrMatrix* transforms = nullptr;
    IGrModelGetSubmodelTransforms(gr, i, &transformCount, &transforms);
    u32 placed = 0;
    DdiGeometryOutput(vertexCount, vertices.data(), fvf, indexCount, indices.data(), id,
                      IGrTransformGetId(IGrTransformGetCurrent()), transforms, &placed, 0);
    for (u16 index : indices)
      if (index >= vertexCount) std::abort();
  }
}

// What a model needs around it, made afresh for each input: a context, a
// device on the recording back end and files in memory.
struct World {
  World() {
    context = PropContextCreate(PROP_FLAG_INTERACTIVE);
    PropContextSet(context);
    device = GrDeviceCreate(DDI_INTERFACE_DX9, 0, nullptr);
    for (u32 slot = 0; slot < GR_TRANSFORMS; ++slot) GrTransformLoadIdentity(slot);
    ModelSetView(0, -100, 0, 0, 1, 0);
  }
  ~World() {
    ModelDestroyAll();
    if (device) HandleClose(device);
    io.RunAll();
    PropContextSet(nullptr);
    PropContextDestroy(context);
  }
  ExeIoTest::CTestIo io;
  CGrRecorder recorder;
  PropContext* context = nullptr;
  HGrDevice device = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  World world;
  world.io.m_disk[u"/game/fx.mdl"] = BuildFile(data, size);
  HModel model = ModelCreateEx(u"/game/fx.mdl", {0, 0, 0}, 0, nullptr);
  if (model) {
    for (u32 frame = 0; frame < 4; ++frame) {
      ModelUpdateAll(0.25f);
      ModelRenderList list;
      ModelRender(model, 0.25f, &list, 0);
    }
    DrawEffects(model);
    HandleClose(model);
  }
  return 0;
}
