// Sequence fallbacks and the small model utilities of the agent view. A
// model file need not have every sequence a view asks for: the fixed table
// here names up to two substitutes per sequence, and for the weapon variants
// of a sequence one common sequence that the models module substitutes by
// itself (handed over once, before main). The utilities choose among the
// sequences sharing an id, read lengths, event times and key points, and
// write agent-view warnings to the log. Frame thread only.
#pragma once

#include <cstdarg>

#include "base/rtl/types.h"
#include "engine/gr/grmatrix.h"
#include "engine/model/mdlapi.h"
#include "engine/model/mdlseq.h"

constexpr u32 SEQ_FALLBACKS = 2;
constexpr u32 AV_SEQ_NONE = 0xFFFFFFFF;
constexpr u32 AV_SEQ_FALLBACK_ROWS = 57;
constexpr u32 AV_SEQ_WEAPON_LETTERS = 8;  // "bhwsutpd"

// Index of a lower-case weapon letter, 0..22.
u32 AvSeqLetterIndex(char letter);
// The weapon variant of a sequence id for a letter (modulo 2^32).
u32 AvSeqWeaponVariant(u32 sequence, char letter);

// Built before main; also callable again (tests clear the models module's
// table between cases).
void AvSeqFallbackTableInit();
// The (variant, fallback) pairs handed to the models module, in order.
const ModelSequenceFallback* AvSeqGetWeaponPairs(u32* count);

// Attempt 0 answers the id itself; 1 and 2 the row's fallbacks; -1 when
// the id has no row or the row none. attempt <= SEQ_FALLBACKS.
u32 AvSeqGetFallback(u32 sequence, u32 attempt);

// Index of one of the model's sequences with the id, or -1: variant 0
// chooses at random, variant n the (n - 1)th modulo the count.
s32 AvSeqChoose(HModel model, u32 sequence, u32 variant);
float AvSeqLength(HModel model, s32 seqIndex);
// +infinity for index -1 or no such event.
float AvSeqEventTime(HModel model, s32 seqIndex, u32 eventId);

bool AvModelGetKeyPoint(HModel model, u32 key, Coord3f* out);
bool AvModelGetKeyPoints(HModel model, u32 key, u32 count, Coord3f* out);
void AvKeyPointsFree();

void AvLog(u32 severity, const char16_t* format, ...);
// The text logged last by AvLogAgent is decoded through the text engine;
// the agent name is a coded text (null: the line is logged without it).
void AvLogAgent(u32 severity, const char16_t* agentName, const char16_t* format, ...);

// One step of wrapping into [-pi, pi].
void AvWrapAngle(float* angle);
