// The map file: a chunk container ("ffvk", type 1 or 3) holding one chunk
// per kind of map content, each in one of three stages (mschunk.h), and for
// kinds that name other files a Dependencies twin with those names. This
// header holds the ids, the map types and the fixed formats the pipeline
// itself reads (Header, Dependencies); the map writer (tools/mapwrite) uses
// the same constants.
#pragma once

#include "base/rtl/types.h"
#include "engine/map/services/mschunk.h"

// Chunk kinds (the base id of a chunk).
enum MapChunkKind : u32 {
  MAP_CHUNKID_HEADER,
  MAP_CHUNKID_EDITOR_OLD,
  MAP_CHUNKID_TERRAIN,
  MAP_CHUNKID_ZONES,
  MAP_CHUNKID_PROPS,
  MAP_CHUNKID_OBSOLETE_1,
  MAP_CHUNKID_WATER,
  MAP_CHUNKID_MISSION,
  MAP_CHUNKID_PATH,
  MAP_CHUNKID_ENVIRONMENT,
  MAP_CHUNKID_LOCATIONS,
  MAP_CHUNKID_OBSOLETE_2,
  MAP_CHUNKID_MAP_PARAMETERS,
  MAP_CHUNKID_EDITOR,
  MAP_CHUNKID_COLLISION,
  MAP_CHUNKID_LIGHT,
  MAP_CHUNKID_SHORE,
  MAP_CHUNKID_SIGHT,
  MAP_CHUNKID_SOUND,
  MAP_CHUNKID_CUBEMAP,
  MAP_CHUNKID_VISDATA,
  MAP_CHUNKID_OCCLUDERS,
  MAP_CHUNKID_PATHENGINE,
  MAP_CHUNKIDS
};

// Chunk types: the data, or the list of files the data name.
constexpr u32 MAP_CHUNK_TYPE_DATA = 0;
constexpr u32 MAP_CHUNK_TYPE_DEPENDENCIES = 1;
constexpr u32 MAP_CHUNK_TYPES = 2;

constexpr u32 TYPE_SHIFT = 24;
constexpr u32 MAP_STAGE_SHIFT = 28;

// Map types. Only client maps are created, loaded and bloated here.
constexpr u32 MAP_TYPE_CLIENT = 0;
constexpr u32 MAP_TYPE_EDIT = 1;
constexpr u32 MAP_TYPE_SERVER = 2;
constexpr u32 MAP_TYPE_EDIT_BLOATED = 3;
constexpr u32 MAP_TYPES = 4;

// Container type bytes: a map image is read with type 1 or 3; conversion of
// a client map writes type 3.
constexpr u32 MAP_RIFF_TYPE_OTHER = 1;
constexpr u32 MAP_RIFF_TYPE_CLIENT = 3;

// Header chunk: u32 magic, u32 version.
constexpr u32 MAP_HEADER_MAGIC = 0x39871124;
constexpr u32 MAP_HEADER_VERSION = 3;
constexpr u32 MAP_HEADER_BYTES = 8;

// Dependencies chunk: u32 signature, u8 version, then UTF-16 names of 1 to
// 259 characters, each followed by a 16-bit 0.
constexpr u32 MAP_PATH_SIGNATURE = 0x29939830;
constexpr u32 MAP_PATH_SIGNATURE_OLD = 0x76981124;  // still read, never written
constexpr u8 MAP_PATH_VERSION = 1;
constexpr u32 MAP_PATH_MAX_NAME = 259;

// The id of a chunk in the container.
u32 MapChunkId(u32 kind, u32 chunkType, u32 stage);
// The display name of a kind ("Header", "Map Parameters", ...).
const char16_t* MapChunkName(u32 kind);
const char16_t* MapStageName(u32 stage);
const char16_t* MapChunkTypeName(u32 chunkType);

// The ordered chunk list of a map type.
struct MapChunkEntry {
  u32 id;
  u32 flags;  // MAP_CHUNK_NO_DEPENDENCIES
};
constexpr u32 MAP_CHUNK_NO_DEPENDENCIES = 1;
const MapChunkEntry* MapTypeChunks(u32 type, u32* count);
