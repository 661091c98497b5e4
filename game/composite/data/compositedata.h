// The composite data: everything a composite (a character model assembled
// from pieces) can be made of, read from archive file 13290. A table of
// composite records, numbered from 0 in file order (the number is the
// composite id; record 0 is a dummy), each naming the geometry and texture
// files of one body part, face, hair style, emblem, skeleton or wearable
// item; and per race, profession and type the lists of ids a character may
// choose from. The file comes from outside: a damaged one is refused with a
// log line, deleted from the archive so that it is fetched again, and the
// client goes on without composite data (composites stay empty). Ids from
// outside beyond the records are logged and answered as absent.
//
// Also here: the texture cache by file id through which composites get
// their textures (with half-size requests and provisional textures while a
// full-size file is still downloading) and the skin cache of monster
// classes. Frame thread only.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/types.h"
#include "engine/gr/grtexture.h"

constexpr u32 COMPOSITE_DATA_FILE_ID = 13290;
constexpr u32 COMPOSITE_PROFESSIONS = 11;
constexpr u32 COMPOSITE_TYPES = 20;
constexpr u32 COMPOSITE_FILES = 11;
constexpr u32 COMPOSITE_MAX_IDS = 65535;
constexpr u32 COMPOSITE_CLASS_WEARABLE = 14;
constexpr u32 COMPOSITE_CLASS_NONE = 20;

// Header bits.
constexpr u32 COMPOSITE_FLAG_DYE_MASK = 0x800;
constexpr u32 COMPOSITE_FLAG_OVERLAY = 0x4000;
constexpr u32 COMPOSITE_FLAG_DEV = 0x20000;

// Id list types.
constexpr u32 COMPOSITE_TYPE_SKELETON = 1;
constexpr u32 COMPOSITE_TYPE_SKELETON_ALT = 2;
constexpr u32 COMPOSITE_TYPE_EMBLEM = 9;
constexpr u32 COMPOSITE_TYPE_FACE_SEX1 = 10;
constexpr u32 COMPOSITE_TYPE_FACE_SEX0 = 11;
constexpr u32 COMPOSITE_TYPE_HAIR_SEX1 = 12;
constexpr u32 COMPOSITE_TYPE_HAIR_SEX0 = 13;

struct CompositeRecord {
  u32 header;
  u32 file[COMPOSITE_FILES];
  u32 Profession() const { return (header >> 18) & 0xF; }
  u32 Class() const { return header >> 22; }
};

// Parses a composite data file and, on success, makes it the current data.
// On failure the current data are emptied and the reason is logged.
bool CompositeDataParse(const void* data, u32 bytes);
// Loads archive file 13290; a file that does not parse is deleted from the
// archive (which is flushed) so that it is downloaded again.
bool CompositeDataLoad();
// Empties the data (tests, shutdown).
void CompositeDataClear();
bool CompositeDataIsLoaded();

u32 CompositeDataGetRecordCount();
// Null (logged) for id 0 and ids beyond the records.
const CompositeRecord* CompositeDataGetRecord(u32 id);
// The ids of a type for a race and profession, or null with count 0. A
// profession without a list of its own uses its chapter's race.
const u16* CompositeDataGetIdList(u32 type, u32 race, u32 profession, u32* count);
u32 CompositeDataGetItemClass(u32 id);
bool CompositeDataIsWearable(u32 id);
bool CompositeDataMatchesClass(u32 id, u32 profession, u32 itemClass);

// Download manifests: the files of the given records; of every record.
void CompositeCollectFiles(u32 idCount, const u32* ids, TArray<u32>* files);
void CompositeCollectAllFiles(TArray<u32>* files);

// ---- texture caches ----
// Cache flags: bit 0 half size; bit 1 full size wanted, a placeholder
// allowed while the full-size file is missing.
constexpr u32 COMPOSITE_CACHE_HALF = 0x1;
constexpr u32 COMPOSITE_CACHE_PLACEHOLDER = 0x2;
// Images larger than this along either side are never upscaled into a
// placeholder; they load as the plain file.
constexpr u32 COMPOSITE_PLACEHOLDER_MAX_DIM = 1024;

// A duplicate handle of the cached texture (the caller closes it).
HGrTexture CompositeTextureGet(u32 fileId, u32 flags, bool* placeholder);
// The hue-shifted skin of a monster class: a duplicate, or null.
HGrTexture CompositeSkinCacheGet(u32 classId);
// The cache takes its own duplicate.
void CompositeSkinCachePut(u32 classId, HGrTexture texture);
void CompositeCacheFlush();
u32 CompositeTextureCacheCount();
u32 CompositeSkinCacheCount();
