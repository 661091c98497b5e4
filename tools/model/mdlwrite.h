// Writers of the model file formats: a little-endian byte builder, the
// encoders of the stripped form's packed streams (the two delta codes,
// packed unit vectors, texture coordinate runs, quantised Euler angles),
// string tables, chunk containers, the bloated geometry and skeleton chunks
// and AMET effect tables. Each encoder is the inverse of the engine's
// decoder and picks the shortest code. Used by tests now and by the content
// builder later.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "base/rtl/types.h"

// A growing little-endian byte image.
struct MdlBytes {
  std::vector<u8> data;

  u32 Size() const { return static_cast<u32>(data.size()); }
  void U8(u32 v) { data.push_back(static_cast<u8>(v)); }
  void U16(u32 v);
  void U32(u32 v);
  void F32(float v);
  void Bytes(const void* p, size_t n);
  void Bytes(const MdlBytes& other) { Bytes(other.data.data(), other.data.size()); }
  void Zeros(size_t n) { data.insert(data.end(), n, 0); }
  void Str8(const std::string& s);     // with its zero byte
  void Str16(const std::u16string& s); // with its zero u16
  void Patch32(u32 offset, u32 v);
};

// Stripped stream codes.
void MdlWriteSignedDeltaVLE(MdlBytes* out, u16 value, u16 previous);
void MdlWriteDeltaDeltaVLE(MdlBytes* out, const u32* values, u32 count);
// q0 = round((x + 1) x 65535 / 2), q1 = round((y + 1) x 32767 / 2) with bit
// 15 set when z is negative.
u32 MdlPackNormal(float x, float y, float z);
// q = round((a + pi) x 65535 / 2pi) for an angle in -pi..pi.
u16 MdlQuantizeAngle(double angle);
// Rotation keys: the key times, then three signed-delta codes per key, each
// predicted from the same component of the previous key; three angles a key.
void MdlWriteRotationKeys(MdlBytes* out, const u32* times, const u16* angles, u32 count);

// Texture coordinates as run tables and fractions: entries are (u, v) pairs
// in file order (set by set).
struct MdlTexRunsOut {
  std::vector<u16> uLengths, vLengths;
  std::vector<s16> uInts, vInts;
  std::vector<u16> fractions;  // u, v per entry
};
MdlTexRunsOut MdlMakeTexRuns(const std::vector<float>& uv);
// RU, RV, then the run tables in their order.
void MdlWriteTexRuns(MdlBytes* out, const MdlTexRunsOut& runs);

// A string table: u32 count, then the NUL-terminated UTF-16 strings.
void MdlWriteStringTable(MdlBytes* out, const std::vector<std::u16string>& strings);

// A chunk container image: "ffvk", the type byte, then {u32 id, u32 size,
// data} per chunk in the given order.
struct MdlChunk {
  u32 id;
  MdlBytes bytes;
};
std::vector<u8> MdlWriteContainer(u32 type, const std::vector<MdlChunk>& chunks);
// A string table chunk (texture paths 4005, binary material paths 4013).
MdlChunk MdlStringTableChunk(u32 id, const std::vector<std::u16string>& strings);

// AMET effect tables. Names are written as archive file ids when byId is
// set, else as UTF-16 paths.
struct MdlAmetLayer {
  u32 blend = 0;
  u32 texKind = 2;
  u32 texIndex = 0;
  u32 stageFlags = 0;
  s32 texCoordSource = 0;
};
// A binary override entry: the replacement material file (a file id, or a
// path under the art root; 0 or empty: none), its textures (kind 1 a table
// texture, 2 the model's own texture reference) and parameters (kind 3 a
// constant of the value array, 4 a parameter of the binary material).
struct MdlAmetOverride {
  u32 fileId = 0;
  std::u16string path;
  std::vector<u32> texKinds, texIndices;
  std::vector<u32> paramNames, paramKinds, paramIndices;
};
struct MdlAmetEffect {
  u32 id = 0;
  u32 flags = 0;
  std::vector<MdlAmetLayer> layers;
  // One per binary material key (fewer: the rest are empty entries).
  std::vector<MdlAmetOverride> overrides;
};
struct MdlAmetTable {
  bool byId = true;
  std::vector<MdlAmetEffect> effects;  // ascending ids
  std::vector<u32> textureIds;         // byId
  std::vector<std::u16string> texturePaths;
  std::vector<u32> colors;
  // Binary material keys, ascending: file ids (byId) or lower-case paths.
  std::vector<u32> binaryIds;
  std::vector<std::u16string> binaryPaths;
  std::vector<std::string> constantNames;
  std::vector<std::array<u32, 4>> constantValues;
};
std::vector<u8> MdlWriteAmet(const MdlAmetTable& table);

// ---- Bloated model chunks ------------------------------------------------

constexpr u32 MDL_CHUNK_GEOMETRY = 4000;
constexpr u32 MDL_CHUNK_SKELETON = 4001;
constexpr u32 MDL_CHUNK_TEXTURE_PATHS = 4005;
constexpr u32 MDL_CHUNK_SOUND_PATHS = 4006;
constexpr u32 MDL_CHUNK_LINEAGE = 4008;
constexpr u32 MDL_CHUNK_BINARY_PATHS = 4013;
constexpr u32 MDL_CHUNK_SPAWN_NAMES = 4014;
constexpr u32 MDL_CHUNK_COLLISION_RECORDS = 4004;
constexpr u32 MDL_CHUNK_COLLISION_EXTENTS = 4007;
constexpr u32 MDL_CHUNK_COLLISION_PLANES = 4011;
constexpr u32 MDL_CHUNK_COLLISION_FLAGS = 4012;

struct MdlStageOut {
  u16 flags = 0;
  s8 texCoordSource = 0;
  u32 texTransformHash = 0;
  u8 blend = 0;
  u8 pathIndex = 0;
  u8 texType = 0;
};
struct MdlLayeredMtlOut {
  u8 flags = 0;
  u8 sort = 0;
  u32 colorHash = 0;
  u8 pixelShader = 0;
  std::vector<MdlStageOut> stages;
};
struct MdlGeosetOut {
  u16 material = 0;
  u16 flags = 0;
  std::vector<u16> indices[3];  // an empty reduced list reuses the level before
  u32 vertexCount = 0;
  u32 fvf = 0x1;  // model format bits
  std::vector<u8> vertices;  // vertexCount x stride
  std::vector<u32> groupMatrixCounts;
  std::vector<u32> matrixIndices;
  std::vector<u32> seams;  // three words per seam record
};
struct MdlCollisionLayerOut {
  std::vector<u16> indices;
  std::vector<float> positions;  // three per vertex
};
// A binary material: a material file of the 4013 path table with its
// texture references (stage flags, path index, type byte) and animated
// constants. Missing stage flags and type bytes are written as 0.
struct MdlBinaryMtlOut {
  u8 flags = 0;
  u8 pathIndex = 0;
  u32 colorHash = 0;
  u8 value = 0;
  std::vector<u16> texFlags;
  std::vector<u8> texPaths;
  std::vector<u8> texTypes;  // written when the geometry has type bytes
  struct Constant {
    u32 flags = 0;  // 0x1 sequence time; 0x2, 0x4 choose the track table
    u32 hash = 0;   // the animation track's hash (0: not animated)
    std::string name;
  };
  std::vector<Constant> constants;
};
struct MdlGeometryOut {
  u32 flags = 0;
  u32 modelSignature = 0;
  u32 visSignature = 0;
  u32 classFlags = 0;
  bool texTypes = false;
  u32 lightCount = 0;  // records of 28 zero bytes
  std::vector<MdlLayeredMtlOut> layered;
  std::vector<MdlBinaryMtlOut> binary;
  std::vector<u32> binaryRefFlags, binaryRefHashes;  // texture transform references
  std::vector<MdlGeosetOut> geosets;
  std::vector<MdlCollisionLayerOut> collision;
  u32 streakCount = 0;         // 16-byte records, zero
  u32 streakEmitterCount = 0;  // 84-byte records, zero
  std::vector<std::vector<u32>> visGroups;  // type/index pairs
  u32 cloudCount = 0, cloudEmitterCount = 0, cloudObstacleCount = 0;
  // Lightnings: the 48-byte records, then every bolt, then every simple
  // bolt (section flag 0x80 is set for them).
  struct Lightning {
    u8 flags = 0;
    u32 material = 0;
    float lifetime[2] = {1, 1};
    u32 segments = 1;
    float halfWidth = 1;
    struct Bolt {
      u32 point = 0, kind = 0;
      float period = 1, spread[2] = {0, 0};
      u32 targetMask = 0xFFFFFFFF;
    };
    struct SimpleBolt {
      u32 point = 0, kind = 0;
      float value = 0;
      u32 last = 0;
    };
    std::vector<Bolt> bolts;
    std::vector<SimpleBolt> simpleBolts;
  };
  std::vector<Lightning> lightnings;
  // Light animations: key times in seconds; colours of 3 bytes.
  struct LightAnim {
    u32 lightId = 1;
    std::vector<std::pair<float, std::array<u8, 3>>> colors;
    std::vector<std::pair<float, float>> intensity, nearKeys, farKeys;
  };
  std::vector<LightAnim> lightAnims;
};
MdlBytes MdlWriteGeometry(const MdlGeometryOut& g);

struct MdlKeyOut3 {
  s32 time;
  float v[3];
};
struct MdlKeyOut4 {
  s32 time;
  float v[4];
};
struct MdlBoneOut {
  float pivot[3] = {0, 0, 0};
  u32 flags = 0;
  std::vector<MdlKeyOut3> positions;
  std::vector<MdlKeyOut4> rotations;
  std::vector<MdlKeyOut3> scales;
};
struct MdlSequenceOut {
  u8 subSkeleton = 0;
  u32 id = 0;
  s32 start = 0, end = 0;
  u8 firstEvent = 0, endEvent = 0;
  s32 loopOffset = 0;
  float value = 0;
};
struct MdlSkeletonOut {
  u32 flags = 0;
  u32 modelSignature = 0;
  u32 visSignature = 0;
  u32 classFlags = 0;
  float fadeDistance = 0;
  u32 kind = 0;
  float scale = 1;
  u32 stackDepth = 1;
  std::vector<std::array<float, 4>> extents;  // slot (as a number), a, b, c
  u32 keyPointCount = 0;                      // 24-byte records, zero but the key
  std::vector<u32> keyPointKeys;              // keys of the first key points
  std::vector<std::pair<u32, u32>> keyPointBones;  // bone and visibility track of the first ones
  std::vector<MdlBoneOut> bones;
  std::vector<std::vector<s32>> visTracks;  // key times of each
  std::vector<std::pair<s32, u8>> sequenceEvents;
  std::vector<MdlSequenceOut> sequences;
  // Bit number and initial state of each visibility track (default: its
  // own index and 0).
  std::vector<std::pair<u32, u32>> visTrackBits;
  struct Deformer {
    u32 sequenceId = 0;
    u32 variant = 0;
    std::vector<u32> bones;  // 1-based
  };
  std::vector<Deformer> deformers;  // sorted by sequence id, then variant
  struct SoundEvent {
    u32 sequence = 0;  // index; at least the sequence count: an ambient sound
    s32 time = 0;      // from the sequence start
    u32 path = 0;      // into the sound path table (chunk 4006)
    float distanceScale = 1;
    s16 offset[3] = {0, 0, 0};
  };
  std::vector<SoundEvent> soundEvents;  // ascending sequence indices
  // Dependency records {sound path index, carried word, key}, by key.
  std::vector<std::array<u32, 3>> dependencies;
  struct TexAnim {
    float offset[3] = {0, 0, 0};
    u32 flags = 0;
    u32 hash = 0;
    std::vector<MdlKeyOut3> translations, scales;
  };
  std::vector<TexAnim> texAnims;
  // A track of a table: key times and the values' bytes (4 per colour key,
  // 4 per scale or scalar key, 1 per byte key, 16 per vector key).
  struct Track {
    u32 hash = 0;
    std::vector<s32> times;
    std::vector<u8> values;
  };
  std::vector<Track> colorTracks, scaleTracks, scalarTracks, byteTracks, vectorTracks;
  struct Spawn {
    s32 time = 0;
    u32 kind = 0;
    u32 name = 0;  // into the spawn name table (chunk 4014)
  };
  std::vector<Spawn> spawns;
};
MdlBytes MdlWriteSkeleton(const MdlSkeletonOut& s);

// ---- Stripped model chunks -----------------------------------------------

struct MdlStrippedGeosetOut {
  u32 flags = 0;
  u16 material = 0;
  std::vector<u16> indices;
  std::vector<float> positions;  // 3 per vertex
  std::vector<float> normals;    // 3 per vertex, unit length
  std::vector<float> uv;         // u, v per entry, set by set
  u32 texSetCount = 0;
  std::vector<u16> groupVertexCounts;
  std::vector<u8> groupTransformCounts;
  std::vector<u8> transformIndices;
  std::vector<u16> locked;  // vertex indices of 12-byte locked records
};
// A geometry chunk (3000) with a 48-byte header (version 38) and geosets.
MdlBytes MdlWriteStrippedGeometry(const std::vector<MdlStrippedGeosetOut>& geosets,
                                  float lod2Threshold, float lod3Threshold);
// The same with the other sections; each is written when it has content.
// Records whose content the bloat step only carries are written as zeros.
struct MdlStrippedGeometryOut {
  u32 extraFlags = 0;  // e.g. 0x01, a group index in every vertex
  u32 modelSignature = 0, visSignature = 0, classFlags = 0;
  float lod1Threshold = 0, lod2Threshold = 0;
  u32 lightCount = 0;
  std::vector<MdlLayeredMtlOut> layered;
  MdlBytes cloth;  // a stripped cloth section (MdlWriteStrippedClothSection)
  std::vector<MdlStrippedGeosetOut> geosets;
  std::vector<MdlCollisionLayerOut> collision;
  // Section 0x400: collision-shaped layers, each after a lead word.
  struct LeadLayer {
    u32 lead = 0;
    MdlCollisionLayerOut layer;
  };
  std::vector<LeadLayer> leadLayers;
  u32 streakCount = 0, streakEmitterCount = 0;
  std::vector<std::vector<u32>> visGroups;  // type/index pairs
  u32 cloudCount = 0, cloudEmitterCount = 0, cloudObstacleCount = 0;
};
MdlBytes MdlWriteStrippedGeometry(const MdlStrippedGeometryOut& g);
// A skeleton chunk (3001): header, extents, bone tracks (times in the
// delta-delta code, rotations as quantised Euler angles) and sequences.
struct MdlStrippedBoneOut {
  float pivot[3] = {0, 0, 0};
  u32 flags = 0;  // the low byte: stack levels closed after this bone
  std::vector<u32> positionTimes;
  std::vector<float> positions;  // 3 per key
  std::vector<u32> rotationTimes;
  std::vector<std::array<u16, 3>> rotations;
  std::vector<u32> scaleTimes;
  std::vector<float> scales;
};
MdlBytes MdlWriteStrippedSkeleton(u32 extentCount, const std::vector<MdlStrippedBoneOut>& bones,
                                  u32 sequenceCount);
// A skeleton chunk with every section the tests need; sections are written
// when they have content (bones always, with their count).
struct MdlStrippedSequenceOut {
  u32 id = 0;
  s32 start = 0, end = 0;
  u8 firstEvent = 0, endEvent = 0;
  float value = 0;
  s32 loopOffset = 0;
};
struct MdlStrippedSoundOut {
  s32 time = 0;
  u32 sequence = 0;
  u16 variant = 0;
  u8 name = 0;
  float distanceScale = 1;
  s16 position[3] = {0, 0, 0};
};
struct MdlStrippedSkeletonOut {
  u32 modelSignature = 0, visSignature = 0, classFlags = 0;
  u32 headerFlags = 0;  // added to the section flags (0x1: made for combining)
  std::vector<std::array<float, 4>> extents;  // slot (as a number), a, b, c
  std::vector<u32> keyPointKeys;              // one 24-byte key point each
  // The key points' offsets from the root (the origin where none is given).
  std::vector<std::array<float, 3>> keyPointOffsets;
  std::vector<MdlStrippedBoneOut> bones;
  u32 stackDepth = 1;
  std::vector<std::pair<s32, u8>> events;
  std::vector<MdlStrippedSequenceOut> sequences;
  std::vector<std::vector<u32>> deformers;  // bone numbers of each
  std::vector<MdlStrippedSoundOut> sounds;
  bool soundsWide = false;  // the 21-byte form
  u32 dependencyCount = 0;
  std::vector<std::pair<s32, std::pair<u8, u8>>> spawns;  // time, kind, index
  std::vector<std::vector<s32>> visTracks;                // key times of each
  u32 colorTrackCount = 0;                                // two keys each
};
MdlBytes MdlWriteStrippedSkeleton(const MdlStrippedSkeletonOut& s);

// Chunk 3005: the animation files whose sequences the model borrows.
MdlBytes MdlWriteAnimFileList(const std::vector<std::u16string>& names);
// A stripped string chunk (3003, 3004, 3008, 3009): version 1 and a table.
MdlBytes MdlWriteStrippedStrings(const std::vector<std::u16string>& strings);

// ---- Collision container chunks -------------------------------------------

// 4012: version, geometry class flags, skeleton class flags.
MdlBytes MdlWriteCollisionFlags(u32 geometryClassFlags, u32 skeletonClassFlags);
// 4004 (version 2) and 3002: 16-byte records.
MdlBytes MdlWriteCollisionRecords(const std::vector<std::array<u32, 4>>& records);
// 4007: the bounding cylinders {slot, a, b, c}.
MdlBytes MdlWriteCollisionCylinders(const std::vector<std::array<float, 4>>& cylinders);
// 4011 and 3007: records {kind, planes of four f32}.
struct MdlPlaneRecordOut {
  u32 kind = 0;
  std::vector<std::array<float, 4>> planes;
};
MdlBytes MdlWriteCollisionPlanes(const std::vector<MdlPlaneRecordOut>& records);

// A stripped cloth record: vertices are a position and texSets (u, v)
// pairs; the first lockCount are locked. Group words are written for every
// vertex when flags has 0x40, else for the locked vertices only.
struct MdlStrippedClothOut {
  u32 material = 0;
  u8 flags = 0;
  u32 carried32 = 0;  // carried unchanged into the bloated record
  u8 carried8 = 0;
  u8 bend = 0;
  u8 texSets = 0;
  u16 lockCount = 0;
  std::vector<u32> groupTransformCounts;
  std::vector<u32> transformIds;
  std::vector<u32> groupWords;
  std::vector<float> vertices;  // 3 + 2 x texSets per vertex
  std::vector<u16> indices;
  std::vector<std::array<u32, 9>> colliders;
  std::vector<std::pair<u16, u8>> softLocks;  // free vertex, weight
};
// The cloth section: {u32 byte count of the records, u32 record count}, then
// the records.
MdlBytes MdlWriteStrippedClothSection(const std::vector<MdlStrippedClothOut>& cloths);
