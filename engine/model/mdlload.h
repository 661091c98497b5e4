// Parsing of bloated model files into the geometry and skeleton records.
// A main container (type 2 or 5) holds chunk 4000 (geometry) and chunk 4001
// (skeleton), each a header followed by sections in a fixed order, plus
// string tables. Every read is checked against the chunk's end: a damaged
// file is refused with a numbered parse code and the log line
// "Model: load failed on '<name>' (<code>)", and the record stays empty;
// nothing is read outside the chunk. Content the format forbids (a pixel
// shader id of 8, a texture coordinate source below -3, one-key or
// non-increasing key tracks, plane kinds above 4, a vertex format whose
// texture sets are not 0 to n - 1) fails the load in the same way instead
// of stopping the program.
//
// The records keep one copy of their chunk; the views below point into it.
// The graphics objects (geosets, materials, textures) are made from these
// records by the model build.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "base/rtl/array.h"
#include "base/rtl/types.h"
#include "engine/gr/grfvf.h"
#include "engine/model/mdlanim.h"

// Parse codes.
constexpr u32 MDL_PARSE_OK = 0;
constexpr u32 MDL_PARSE_LINEAGE = 2;
constexpr u32 MDL_PARSE_HEADER = 3;
constexpr u32 MDL_PARSE_TRAILING = 4;
constexpr u32 MDL_PARSE_VERSION = 6;
constexpr u32 MDL_PARSE_SEQUENCES = 8;
constexpr u32 MDL_PARSE_KEY_POINTS = 9;
constexpr u32 MDL_PARSE_MATERIALS = 11;
constexpr u32 MDL_PARSE_BONES = 12;
constexpr u32 MDL_PARSE_TEX_ANIMS = 13;
constexpr u32 MDL_PARSE_GEOSETS = 14;
constexpr u32 MDL_PARSE_CLOUDS = 15;
constexpr u32 MDL_PARSE_SCALE_TRACKS = 15;
constexpr u32 MDL_PARSE_CLOTH = 16;
constexpr u32 MDL_PARSE_VIS_TRACKS = 17;
constexpr u32 MDL_PARSE_COLOR_TRACKS = 18;
constexpr u32 MDL_PARSE_EXTENTS = 19;
constexpr u32 MDL_PARSE_LIGHTS = 20;
constexpr u32 MDL_PARSE_SEQ_EVENTS = 23;
constexpr u32 MDL_PARSE_SOUNDS = 25;
constexpr u32 MDL_PARSE_LIGHTNING = 27;
constexpr u32 MDL_PARSE_VIS_GROUPS = 28;
constexpr u32 MDL_PARSE_STREAKS = 29;
constexpr u32 MDL_PARSE_SCALAR_TRACKS = 30;
constexpr u32 MDL_PARSE_BYTE_TRACKS = 31;
constexpr u32 MDL_PARSE_VECTOR_TRACKS = 32;
constexpr u32 MDL_PARSE_DEFORMERS = 33;
constexpr u32 MDL_PARSE_SPAWNS = 34;

constexpr u32 MDL_FILE_VERSION = 38;
constexpr u32 MDL_GEOMETRY_HEADER_BYTES = 84;
constexpr u32 MDL_SKELETON_HEADER_BYTES = 88;
constexpr u32 MDL_MAX_GEOSETS = 254;
constexpr u32 MDL_MAX_MTL_STAGES = 16;
// The largest world-transform index a geoset's matrix list may name (one
// world transform per bone; far beyond any skeleton), so that the tables
// sized by the largest index stay small.
constexpr u32 MDL_MAX_MATRIX_INDEX = 0xFFFF;

// A light animation (geometry section 2) with its key times turned into
// model time units: four tracks in the key-track form (times, then values)
// for the colour (3 bytes per key), intensity, near and far (f32 each).
struct MdlLightAnim {
  u32 lightId;  // 1-based, at most the light count
  u32 keyCount[4];
  std::vector<u8> tracks[4];
};
constexpr u32 MDL_LIGHT_TRACK_COLOR = 0;
constexpr u32 MDL_LIGHT_TRACK_INTENSITY = 1;
constexpr u32 MDL_LIGHT_TRACK_NEAR = 2;
constexpr u32 MDL_LIGHT_TRACK_FAR = 3;

struct MdlGeosetHdr {
  u16 materialIndex;
  u16 flags;
  u32 indexCount[3];
  const u8* indices[3];  // u16 lists; a level without its own list shares the one before
  u32 vertexCount;
  u32 modelFvf;
  GR_FVF grFvf;
  u32 stride;
  const u8* vertices;
  u32 groupCount;
  const u8* groupMatrixCounts;  // u32 each
  u32 matrixCount;
  const u8* matrixIndices;  // u32 each
  u32 seamCount;
  const u8* seams;  // 12 bytes each
};

// A string table chunk (4005, 4006, 4008, 4013, 4014): u32 count, then the
// zero-terminated UTF-16 strings.
using MdlStringTable = std::vector<std::u16string>;

struct MdlGeometry {
  TArray<u8> data;  // the chunk
  MdlStringTable texturePaths;  // chunk 4005
  MdlStringTable binaryPaths;   // chunk 4013
  u32 geometryFlags;
  u32 modelSignature;
  u32 visSignature;
  u32 classFlags;
  u32 lightCount;
  u32 lightAnimCount;
  u32 layeredMtlCount;
  u32 layeredStageCount;
  u32 binaryMtlCount;
  u32 clothCount;
  u32 lightningCount;
  u32 streakCount;
  u32 streakEmitterCount;
  u32 visGroupCount;
  u32 cloudCount;
  u32 emitterCount;
  u32 obstacleCount;
  u32 collisionCount;
  // The collision layers, one after another: {u32 index count, u32 vertex
  // count, u16 indices (whole triangles, each below the vertex count), f32
  // positions}; null when there are none.
  const u8* collisionLayers;
  bool texTypes;              // the stages carry a texture type byte
  const u8* visGroups;        // {n, n x {type, index}} each; or null
  TArray<MdlGeosetHdr> geosets;
  // The effect sections inside `data`, sizes checked by the parse; null when
  // the file has none. Lightnings: the records, then every bolt, then every
  // simple bolt. Streaks: the records, then the emitters. Clouds: the
  // clouds, emitters, obstacle planes, drags and kinds. Cloths: the first
  // cloth head, after the section's own 8-byte head.
  const u8* lights;
  std::vector<MdlLightAnim> lightAnims;
  const u8* lightnings;
  const u8* streaks;
  const u8* clouds;
  const u8* cloths;
  u32 clothBytes;
  // Layered materials: 8-byte records {flags, sort, u32 colour hash, pixel
  // shader id, stage count}, then parallel arrays over all their stages.
  const u8* layeredMtls;
  const u8* stageFlags;      // u16 content flags
  const u8* stageSources;    // s8 texture coordinate source
  const u8* stageTexAnims;   // u32 texture transform hash
  const u8* stageBlends;     // content blend operation
  const u8* stagePaths;      // texture path index (bit 7: cube)
  const u8* stageTypes;      // texture type bytes, null when the file has none
  // Binary materials: 9-byte records {flags, path index, u32 colour hash,
  // value, texture count, constant count}, then their texture references
  // and texture transform references.
  const u8* binaryMtls;
  u32 binaryTexCount;
  const u8* binaryTexPaths;  // texture path index per texture reference
  const u8* binaryTexTypes;  // null when the file has no texture type bytes
  u32 binaryRefCount;
  const u8* binaryRefHashes;  // u32 texture transform hash per reference
  // Animated constants of the binary materials (each material's run in
  // material order): u32 flags (0x1 sequence time; 0x2, 0x4 the track
  // table), u32 track hashes, then NUL-terminated 8-bit names.
  u32 binaryConstCount;
  const u8* binaryConstFlags;
  const u8* binaryConstHashes;
  const u8* binaryConstNames;
};

// A sequence event: a code and its time, the stored time (model units) in
// seconds.
struct MdlSequenceEvent {
  u32 code;
  float time;
};

struct MdlSequence {
  u32 id;
  u8 subSkeleton;
  s32 start;
  s32 end;
  u8 firstEvent;
  u8 endEvent;
  s32 loopOffset;
  float value;
};

// A track of a skeleton table: key times, then keyCount values.
struct MdlTrack {
  u32 hash;
  u32 keyCount;
  const u8* times;
};
// A visibility track: bit number, initial state, key times (no values).
struct MdlVisTrack {
  u32 bit;
  u32 keyCount;
  u32 state;
  const u8* times;
};
// A texture transform animation: offset, flags and its key block (u16
// translation and scale key counts, then the two vector tracks).
constexpr u32 MDL_TEXANIM_GLOBAL_CLOCK = 0x8000000;
constexpr u32 MDL_TEXANIM_PROJECTED = 0x20000000;
struct MdlTexAnim {
  Coord3f offset;
  u32 flags;
  u32 hash;
  const u8* keys;
};
constexpr u32 MDL_SOUND_EVENT_BYTES = 18;
// A deformer record: the bones (1-based, within the skeleton) a partial
// sequence drives, for a sequence id and variant.
struct MdlDeformer {
  u32 sequenceId;
  u32 variant;
  u32 boneCount;
  const u8* bones;  // u32 each
};

struct MdlSkeleton {
  TArray<u8> data;  // the chunk
  MdlStringTable soundPaths;    // chunk 4006
  MdlStringTable lineageNames;  // chunk 4008: the merged animation files
  MdlStringTable spawnNames;    // chunk 4014
  u32 skeletonFlags;
  u32 modelSignature;
  u32 visSignature;
  u32 classFlags;
  u32 kind;
  float scale;
  float fadeDistance;
  float extents[3][3];  // per slot: radius a, heights b and c
  u32 finalPopCount;
  u32 keyPointCount;
  const u8* keyPoints;  // 24 bytes each: u32 key, offset, transform index, visibility track
  TArray<MdlBone> bones;
  TArray<MdlSequence> sequences;
  u32 sequenceEventCount;
  // The sequence events; a sequence owns those from its first event up to
  // its end event.
  std::vector<MdlSequenceEvent> sequenceEvents;
  // The scale tracks inside `data` (checked by the parse): each an 8-byte
  // head {hash, key count}, the i32 key times and the f32 scales.
  const u8* scaleTracks;
  u32 scaleTrackCount;
  TArray<MdlVisTrack> visTracks;
  TArray<MdlDeformer> deformers;
  TArray<MdlTexAnim> texAnims;
  // The track tables: colours (4 bytes: channels 0, 1, 2, alpha), scalars
  // (f32), bytes and four-vectors (4 x f32). Referenced 1-based.
  TArray<MdlTrack> colorTracks, scalarTracks, byteTracks, vectorTracks;
  // Sound events: soundEventCount u32 sequence indices (ascending), then
  // as many 18-byte records {i32 time from the sequence start, u32 sound
  // path index, f32 distance scale, 3 x i16 offset}.
  u32 soundEventCount;
  const u8* soundSequences;
  const u8* soundEvents;
  // Dependency records: {u32 sound path index, u32, u32 key}, by key.
  u32 dependencyCount;
  const u8* dependencies;
  // Spawn events: spawnCount i32 times, then {u32 kind, u32 name index}.
  u32 spawnCount;
  const u8* spawnTimes;
  const u8* spawnRecords;
};

// The arrays of a geometry's cloud section: 88-byte clouds, 80-byte
// emitters, 16-byte obstacle planes, then the obstacles' f32 drags and u32
// kinds.
constexpr u32 MDL_CLOUD_BYTES = 88, MDL_EMITTER_BYTES = 80, MDL_OBSTACLE_PLANE_BYTES = 16;
struct MdlCloudArrays {
  const u8 *emitters, *planes, *drags, *kinds;
};
inline MdlCloudArrays MdlCloudSection(const MdlGeometry& g) {
  MdlCloudArrays a;
  a.emitters = g.clouds + MDL_CLOUD_BYTES * g.cloudCount;
  a.planes = a.emitters + MDL_EMITTER_BYTES * g.emitterCount;
  a.drags = a.planes + MDL_OBSTACLE_PLANE_BYTES * g.obstacleCount;
  a.kinds = a.drags + 4ull * g.obstacleCount;
  return a;
}

// Geometry flags.
constexpr u32 MDL_GEOMETRY_FLAG_RESERVE_IDENTITY = 0x4;    // texture transform after the animations
constexpr u32 MDL_GEOMETRY_FLAG_RESERVE_PROJECTION = 0x8;  // the projection after that
constexpr u32 MDL_GEOMETRY_FLAG_DISK_PATH = 0x40;

// Skeleton flags.
constexpr u32 MDL_SKELETON_FLAG_IMPOSTOR = 0x1;
constexpr u32 MDL_SKELETON_FLAG_ANIMATED = 0x2;
constexpr u32 MDL_SKELETON_FLAG_COMPOSITED = 0x4;

// Chunk parsers: 0 or a parse code. On failure the record is left empty.
u32 MdlParseGeometry(const u8* chunk, u32 bytes, MdlGeometry* geom);
u32 MdlParseSkeleton(const u8* chunk, u32 bytes, MdlSkeleton* skel);
void MdlGeometryClear(MdlGeometry* geom);
void MdlSkeletonClear(MdlSkeleton* skel);

// A table whose strings do not all fit is treated as absent: false, empty.
bool MdlParseStringTable(const u8* chunk, u32 bytes, MdlStringTable* out);

// Parses the requested records from a main container image, with their
// string tables. Logs
// "Model: invalid model file '<name>'" for a container of the wrong type and
// "Model: load failed on '<name>' (<code>)" for a chunk that does not parse.
// True when every requested record loaded; *skeletonCode (optional) gets the
// skeleton chunk's parse code.
bool MdlParseFile(const char16_t* name, const u8* image, u32 bytes, MdlGeometry* geom,
                  MdlSkeleton* skel, u32* skeletonCode = nullptr);

// The collision container (type 2): chunk 4012 (class flags), 4004 (16-byte
// records, version 2), 4007 (bounding cylinders) and 4011 (plane sets).
struct MdlCollisionInfo {
  u32 skeletonClassFlags = 0;
  u32 geometryClassFlags = 0;
  std::vector<std::array<u8, 16>> records;
  std::vector<std::array<u8, 16>> cylinders;
};
struct MdlCollisionPlanes {
  std::vector<u32> flags;        // per plane set: its kind mapped 0..4 -> 12, 13, 14, 4, 8
  std::vector<u32> planeCounts;  // per plane set
  std::vector<std::array<float, 4>> planes;  // nx, ny, nz, d
};
// False, with "Model: invalid collision file '<name>'", when the image is
// not a type-2 container. Records that do not fit end the reading of their
// chunk; what was read before stays.
bool MdlParseCollisionInfo(const char16_t* name, const u8* image, u32 bytes, MdlCollisionInfo* out);
// Also false, with "Model: load failed on '<name>' (35)", for a plane kind
// above 4; the sets before it stay.
bool MdlParseCollisionPlanes(const char16_t* name, const u8* image, u32 bytes,
                             MdlCollisionPlanes* out);
constexpr u32 MDL_PARSE_PLANE_KIND = 35;
