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
