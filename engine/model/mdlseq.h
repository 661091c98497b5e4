// Sequences: named spans of a skeleton's key timeline, sorted by id. An
// instance plays one sequence at a time in its current slot; switching
// fades the old pose out over 0.2 s (a cross-fade through the blending
// slot), ModelBlendSequence lays a second sequence over the current one for
// a while with ramps (an overlay), and a whole-sequence loop is mixed with
// its other end near the seam. Linked children that follow their parent
// play the same id, or its fallback from the process-wide table, or their
// own first sequence.
//
// A looping sequence whose loop start is at or past its end (a zero-length
// loop) holds at its end instead of dividing by zero.
#pragma once

#include <vector>

#include "engine/model/mdlinst.h"

struct ModelSequenceInfo {
  u32 id;
  float duration;  // seconds
  float parameter;
};

struct ModelSequenceFallback {
  u32 id;
  u32 fallbackId;  // 0xFFFFFFFF: none
};

void ModelPlaySequence(HModel model, u32 seqIndex, u32 playFlags);
void ModelPlayAnimation(HModel model, u32 id, u32 playFlags);
void ModelBlendSequence(HModel model, u32 seqIndex, float startOffset, float blendTime,
                        float rampIn, float rampOut, float blendRatio);
// Index of the first record with the id (the insertion point when none) and
// how many records share it.
// Deformers: the bones a partial sequence (variant 0 of the first record
// with the id) drives, each blended over the main pose with the weight
// (clamped to 0..1). Playing them again restarts them (unless the flags
// keep the time, and with it the speed); they end when their clock stops
// or on ModelStopSequence. True when the sequence's deformers play (false,
// logged, when the model has none for it).
bool ModelPlayDeformers(HModel model, u32 id, float weight, u32 playFlags);
// position 0..1 of the sequence.
void ModelSetDeformerPosition(HModel model, u32 id, float position);
// The speed of a playing deformer sequence's clock against model time (1
// normal, 0 holds it; a negative or non-finite speed is taken as 0).
void ModelSetSequenceSpeed(HModel model, u32 id, float speed);
void ModelStopSequence(HModel model, u32 id);
u32 ModelFindSequence(HModel model, u32 id, u32* seqCount);
void ModelGetSequenceInfo(HModel model, u32 seqIndex, ModelSequenceInfo* info);
// The events of a sequence ({code, time in seconds}, in file order) and
// their count: when in the sequence an event code occurs; nothing acts on
// them here. Null and 0 for an index out of range (or a model without
// sequences) and for a sequence without events. The list lives as long as
// the model's skeleton.
const MdlSequenceEvent* ModelGetSequenceEvents(HModel model, u32 seqIndex, u32* count);
void ModelEnumSequences(HModel model, std::vector<u32>* ids);
// Once per process.
void ModelSetSequenceFallbacks(u32 count, const ModelSequenceFallback* fallbacks);
void ModelClearSequenceFallbacks();  // tests

// Event intervals fired by a clock: sound events get times relative to the
// sequence start, spawn events absolute times. The sequence events are
// handled by the sequence event code; tests may watch the intervals.
using ModelSeqEventProc = void (*)(ModelInstance* inst, const MdlSequence* seq, s32 from, s32 to);
ModelSeqEventProc ModelSetSeqEventHook(ModelSeqEventProc proc);

// Engine-internal.
// Advances one slot by dt; true when the pose may have changed.
bool ModelSeqAdvance(ModelInstance* inst, ModelSeqSlot* slot, s32 dt);
// Advances the instance's clocks; answers the blending slot's weight.
float ModelAnimAdvance(ModelInstance* inst, s32 dt);
void ModelSeqStart(ModelInstance* inst, const MdlSequence* seq, u32 playFlags);
void ModelSeqStartById(ModelInstance* inst, u32 id, u32 playFlags);
float ModelBlendRamp(const ModelBlendTiming& t);
