// The shader cache of a device context.
//
// It keeps shader programs that material data brings (SHAD records) once per
// distinct content, under small reusable ids with reference counts, and the
// vertex shaders used for drawing, keyed by what selects them: a material's
// own vertex shader by id, or a generated shader by key word, vertex format
// and texGen list. When the device rejects a generated shader the key word
// is simplified one step at a time (a point light fewer, then a directional
// light fewer, then no fog) until it is accepted or nothing is left; the
// requested key keeps whatever was accepted, so it is never generated again.
//
// SHAD records come from files: they are checked against their own size
// before anything is read, and a malformed one is refused with a log line.
#pragma once

#include <memory>
#include <vector>

#include "base/rtl/types.h"

class CGpuDevice;
class CGpuPixelShader;
class CGpuVertexShader;
class CDxShaderCache;

// Registers a named constant with the core and answers its id (the
// callback table's constant registry); null: names that are not built-in
// are left out of constant maps.
using DxConstRegisterProc = u32 (*)(const char* name, u32 registerCount);

constexpr u32 DX_SHADER_ID_NONE = 0xFFFFFFFF;

CDxShaderCache* IDxShaderCacheCreate(CGpuDevice* device, DxConstRegisterProc registerConst);
void IDxShaderCacheDestroy(CDxShaderCache* cache);
// The id of the record's content (one more reference), or DX_SHADER_ID_NONE
// when the record is malformed. `bytes` is what the caller holds of it.
u32 IDxShaderCacheAdd(CDxShaderCache* cache, const void* record, u32 bytes);
void IDxShaderCacheRelease(CDxShaderCache* cache, u32 id);
CGpuPixelShader* IDxShaderCacheGetPixelShader(CDxShaderCache* cache,
                                              const std::vector<u32>** constantMap, u32 id);
CGpuVertexShader* IDxShaderCacheGetVertexShader(CDxShaderCache* cache,
                                                const std::vector<u32>** constantMap,
                                                u32 vertexShaderId, u32 keyFlags, u32 vertexFormat,
                                                u32 texGenCount, const u32* texGen,
                                                u32 boneCapacity);
// Whether a record id holds a pixel shader.
bool IDxShaderCacheIsPixelShader(const CDxShaderCache* cache, u32 id);
// Live shader-data records (tests).
u32 IDxShaderCacheRecordCount(const CDxShaderCache* cache);
