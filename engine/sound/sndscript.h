// Sound scripts: a sound file may hold a small program (a chunk container of
// type 8: chunk 1 the name table of UTF-16 strings, chunk 2 the bytecode)
// instead of audio. Playing it makes a controller sound without a voice of
// its own that runs the program: it plays other files as sub-sounds with
// chosen volume, pan, pitch, envelopes, category and 3-D mode, waits, draws
// random numbers, reads and writes keyed values, ducks sound types, sets the
// environment and drives music.
//
// Contract: the bytecode comes from the archive and is never trusted: a
// stack that over- or underflows, an unknown opcode, an instruction cut off
// by the end, a jump out of the code or a runaway loop (499 instructions in
// one run) never stops the program; the last three end the script, with one
// log line naming the script. Frame thread only.
#pragma once

#include <string>
#include <vector>

#include "base/services/riff.h"
#include "base/rtl/time.h"
#include "engine/sound/sndtypes.h"

constexpr u32 SND_SCRIPT_END = 0xFFFFFFFF;
constexpr u32 SND_SCRIPT_MAX_STEPS = 499;
constexpr u32 SND_SCRIPT_STACK = 32;
constexpr u32 SND_SCRIPT_REGISTERS = 32;
constexpr u32 SND_SCRIPT_OPCODES = 48;
constexpr u32 SND_SCRIPT_CHUNK_NAMES = 1;
constexpr u32 SND_SCRIPT_CHUNK_CODE = 2;
// Bytes of each instruction, opcode included, by opcode.
extern const u8 SND_SCRIPT_OP_SIZE[SND_SCRIPT_OPCODES];

struct CSndScriptCode;
struct CSndScriptContext;

CSndScriptCode* SndScriptCodeCreate(const char16_t* name, HRiff riff);
void SndScriptCodeAddRef(CSndScriptCode* code);
void SndScriptCodeRelease(CSndScriptCode* code);

CSndScriptContext* SndScriptContextCreate(CSndScriptCode* code, const SndVec3& position,
                                          float distanceScale, u32 flags);
void SndScriptContextDestroy(CSndScriptContext* context);
u32 SndScriptRun(CSndScriptContext* context);
void SndScriptStop(CSndScriptContext* context, u32 fadeMs);
void SndScriptReset(CSndScriptContext* context);
void SndScriptSetPosition(CSndScriptContext* context, const SndVec3& position);
void SndScriptSetVolume(CSndScriptContext* context, float volume);
void SndScriptSetValue(CSndScriptContext* context, u32 key, s32 value);
float SndScriptGetValue(CSndScriptContext* context);
s32 SndScriptGetEnvironmentIndex(CSndScriptContext* context);
bool SndScriptTakeEnvironmentChange(CSndScriptContext* context);
void SndScriptSeed(u32 seed);
// The program counter of a context (for tests).
u32 SndScriptProgramCounter(CSndScriptContext* context);
