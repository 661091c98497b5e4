// AMET model effect tables: one little-endian block of 32-bit words, used in
// place, whose offsets are self-relative (a stored offset is added to the
// position of the word that holds it). A table holds numbered effects, each
// a list of texture layers, plus the textures and solid colours they use.
//
// AmetLoad reads a file whole and checks its header (magic "AMET", version
// 1, the third word below the byte count). The file comes from the archive
// or the network, so every offset and count the lookup follows is checked
// against the buffer before it is read: a table that points outside itself
// is refused with a log line, never read past its end.
#pragma once

#include <string>
#include <vector>

#include "base/rtl/array.h"
#include "base/rtl/types.h"

constexpr u32 AMET_MAGIC = 0x54454D41;  // "AMET"
constexpr u32 AMET_VERSION = 1;
constexpr u32 AMET_FLAG_BY_ID = 1;     // textures and binary materials named by file id

// Layer texture kinds.
constexpr u32 AMET_TEX_COLOR = 0;
constexpr u32 AMET_TEX_TEXTURE = 1;
constexpr u32 AMET_TEX_NONE = 2;

struct AmetLayer {
  u32 blend;
  u32 texKind;
  u32 texIndex;
  u32 stageFlags;
  s32 texCoordSource;
};

// Reads the file into the (empty) buffer; true with *data at the buffer's
// start when the header is valid.
bool AmetLoad(const char16_t* fileName, TArray<u8>* dataBuffer, const u8** data);
// The header test alone, on a block already in memory.
bool AmetIsValid(const u8* data, u32 bytes);

// Finds an effect by id (binary search over the ascending id array). Copies
// at most maxLayers of its layers; false when the id is absent or the table
// is damaged (logged). Out values are written only on success.
bool AmetFindEffect(const u8* data, u32 bytes, u32 id, u32* effectFlags, AmetLayer* layers,
                    u32 maxLayers, u32* layerCount);

// The table's textures and solid colours. A texture entry is an archive
// file id (tables with AMET_FLAG_BY_ID) or a path under the art root.
struct AmetTextures {
  bool byId = false;
  std::vector<u32> ids;
  std::vector<std::u16string> paths;
  std::vector<u32> colors;
};
// False (logged) when the table points outside itself.
bool AmetReadTextures(const u8* data, u32 bytes, AmetTextures* out);

// Binary materials: a table names the material files it overrides by keys
// (archive file ids, or lower-case paths under the art root, ascending);
// each effect holds one override entry per key.
struct AmetParam {
  u32 name;   // index into the constant name array (kind 3)
  u32 kind;   // 3: a constant the table holds; 4: a parameter of the material
  u32 index;  // constant value entry (kind 3), parameter number (kind 4)
};
struct AmetOverride {
  u32 fileId = 0;       // by-id tables; 0 none
  std::u16string path;  // path tables; empty none
  std::vector<u32> texKinds, texIndices;
  std::vector<AmetParam> params;
};
constexpr u32 AMET_OVERRIDE_TABLE_TEXTURE = 1;
constexpr u32 AMET_OVERRIDE_MODEL_TEXTURE = 2;
constexpr u32 AMET_PARAM_CONSTANT = 3;
constexpr u32 AMET_PARAM_MATERIAL = 4;

bool AmetIsById(const u8* data);
// The position of a binary material key: a file id in by-id tables, else
// the path (compared without case, then exactly). False when absent or the
// table is damaged (logged).
bool AmetFindBinaryKey(const u8* data, u32 bytes, u32 fileId, const std::u16string& path,
                       u32* index);
// Override entry `keyIndex` of an effect. False when the effect is absent
// or the table is damaged (logged).
bool AmetReadOverride(const u8* data, u32 bytes, u32 effectId, u32 keyIndex, AmetOverride* out);
// Entries of the constant name and value arrays; false (logged) when they
// lie outside the table.
bool AmetConstantName(const u8* data, u32 bytes, u32 index, std::string* name);
bool AmetConstantValue(const u8* data, u32 bytes, u32 index, float value[4]);
