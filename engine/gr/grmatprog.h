// Material programs: ready-made pixel and vertex shader programs (Direct3D 9
// shader tokens, stored as given) with the names of the shader constants
// they read. Water, sky, terrain and model code create them from byte code
// built into the client and name them, pass by pass, in
// GrMaterialCreateProgram. Callers hold HGrMaterialProgram handles (access
// key 'grmp'); a back end knows a program as an id object of type 8 (pixel)
// or 9 (vertex) and reads its bytes and constant names through callback
// slots 27 and 28. Callers make program materials only when the device's
// capability word has bit 0x200.
//
// Programs are interned by kind and byte code: the same code of the same
// kind is one program (and one id) whatever constant list it is asked with,
// keeping the first list. Constant lists are interned by their names. The
// code and the names never change for the life of a program.
//
// Programs are created on the interactive thread; the callbacks run inside
// the device flush on the same thread.
#pragma once

#include "base/rtl/handle.h"
#include "base/rtl/types.h"

using HGrMaterialProgram = HHandle;

constexpr u32 GR_MATERIAL_PROGRAM_ACCESS_KEY = HandleKey("grmp");

// Program kinds: 0 is a pixel program, any other value a vertex program.
constexpr u32 GR_PROGRAM_PIXEL = 0;
constexpr u32 GR_PROGRAM_VERTEX = 1;

class CGrMaterialProgram;

// A copy of size bytes of code; constants are constantCount 8-bit names
// (copied). 0 when the size, the data or the names are missing.
HGrMaterialProgram GrMaterialProgramCreate(u32 kind, u32 size, const void* data,
                                           u32 constantCount, const char* const* constants);

// Engine-internal: program materials hold programs by object.
CGrMaterialProgram* IGrMaterialProgramFromHandle(HGrMaterialProgram program);
void IGrMaterialProgramAddRef(CGrMaterialProgram* program);
void IGrMaterialProgramRelease(CGrMaterialProgram* program);
u32 IGrMaterialProgramGetId(const CGrMaterialProgram* program);
bool IGrMaterialProgramIsVertex(const CGrMaterialProgram* program);

// Back-end callbacks, slots 27 (pixel program ids) and 28 (vertex program
// ids). A program without constants answers a count of 0 and no array.
void DdiMaterialAuxAGetInfo(u32 programId, u32* bytes, const void** code, u32* constantCount,
                            const char* const** constantNames);
void DdiMaterialAuxBGetInfo(u32 programId, u32* bytes, const void** code, u32* constantCount,
                            const char* const** constantNames);
