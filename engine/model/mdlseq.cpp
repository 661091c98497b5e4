#include "engine/model/mdlseq.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "base/os/errdump/ederror.h"
#include "base/rtl/bytes.h"
#include "base/rtl/log.h"
#include "base/rtl/path.h"
#include "engine/model/mdlevents.h"

namespace {

constexpr s32 CROSS_FADE_UNITS = 20000;   // 0.2 s
constexpr s32 LOOP_SEAM_UNITS = 10000;    // each side of a loop seam
constexpr u32 KEEP_SEQUENCE_KEY = 0x8EBF;  // children on this key keep their time
constexpr u32 NO_FALLBACK = 0xFFFFFFFF;

std::unordered_map<u32, u32>* s_fallback = nullptr;
ModelSeqEventProc s_eventHook = nullptr;

s32 Units(float seconds) { return s32(seconds * float(MODEL_UNITS_PER_SECOND)); }

const TArray<MdlSequence>& Sequences(const ModelInstance* inst) {
  return inst->skel->data.sequences;
}

// First record whose id is not below `id`; *count gets the run of equal ids.
u32 LowerBound(const TArray<MdlSequence>& seqs, u32 id, u32* count) {
  u32 lo = 0, hi = seqs.Count();
  while (lo < hi) {
    const u32 mid = lo + (hi - lo) / 2;
    if (seqs[mid].id < id)
      lo = mid + 1;
    else
      hi = mid;
  }
  u32 n = 0;
  while (lo + n < seqs.Count() && seqs[lo + n].id == id) ++n;
  *count = n;
  return lo;
}

// The id, else its fallback (one step), else the first record.
const MdlSequence* FindWithFallback(const ModelInstance* inst, u32 id) {
  const TArray<MdlSequence>& seqs = Sequences(inst);
  u32 count = 0;
  u32 index = LowerBound(seqs, id, &count);
  if (!count && s_fallback) {
    auto it = s_fallback->find(id);
    if (it != s_fallback->end() && it->second != NO_FALLBACK)
      index = LowerBound(seqs, it->second, &count);
  }
  return count ? &seqs[index] : &seqs[0];
}

void Fire(ModelInstance* inst, const MdlSequence* seq, s32 from, s32 to) {
  if (from >= to)
    return;
  ModelFireSequenceEvents(inst, seq, from, to);
  if (s_eventHook)
    s_eventHook(inst, seq, from, to);
}

void FollowParent(ModelInstance* inst, u32 id) {
  for (u32 p = 0; p < inst->actionPoints.size(); ++p) {
    const u32 key = ModelKeyPointKey(inst, p);
    for (ModelInstance* child : inst->actionPoints[p].children) {
      if (!(child->flags & MDLI_FOLLOW_SEQUENCES) || !Sequences(child).Count())
        continue;
      u32 flags = child->current.flags;
      if (key == KEEP_SEQUENCE_KEY || (child->flags & MDLI_ONE_SHOT))
        flags |= SEQ_PLAY_KEEP;
      ModelSeqStart(child, FindWithFallback(child, id), flags);
    }
  }
}

ModelInstance* WithSequences(HModel model) {
  ModelInstance* inst = ModelFromHandle(model);
  return Sequences(inst).Count() ? inst : nullptr;
}

}  // namespace

ModelSeqEventProc ModelSetSeqEventHook(ModelSeqEventProc proc) {
  ModelSeqEventProc old = s_eventHook;
  s_eventHook = proc;
  return old;
}

bool ModelSeqAdvance(ModelInstance* inst, ModelSeqSlot* slot, s32 dt) {
  const MdlSequence* seq = slot->seq;
  const s32 s = seq->start, e = seq->end, t = slot->time;
  if (slot->flags & SEQ_PLAY_FROZEN)
    return s != e;
  const s32 n = t + dt;
  slot->time = n;
  if (s <= n && n < e) {
    Fire(inst, seq, t, n);
    return true;
  }
  if (s == e)
    return false;
  const s32 loopStart = s + seq->loopOffset;
  if ((slot->flags & SEQ_PLAY_ONCE) || loopStart >= e || loopStart < s) {
    // Played once, or a loop of no length: hold the last pose.
    slot->time = e;
    if (t >= e)
      return false;
    Fire(inst, seq, t, e);
    return true;
  }
  const s32 length = e - loopStart;
  if (n >= e)
    slot->time = loopStart + (n - loopStart) % length;
  else
    slot->time = e - (e - n) % length;
  Fire(inst, seq, t, e);
  Fire(inst, seq, loopStart, slot->time);
  return true;
}

float ModelBlendRamp(const ModelBlendTiming& b) {
  const float e = float(b.elapsed), i = float(b.rampIn), o = float(b.rampOut),
              t = float(b.blendTime);
  if (e < i)
    return 1 - (i - e) / i;
  if (e > t - o)
    return 1 - (e + o - t) / o;
  return 1;
}

float ModelAnimAdvance(ModelInstance* inst, s32 dt) {
  if (!inst->current.seq)
    return 0;
  if (ModelSeqAdvance(inst, &inst->current, dt))
    inst->flags |= MDLI_DIRTY;
  ModelBlendTiming& b = inst->blend;
  float w = 0;
  if ((inst->flags & MDLI_OVERLAY) || b.blendTime) {
    // An overlay or a cross-fade: both end by themselves.
    b.elapsed += dt;
    if (b.elapsed > 0 && b.elapsed < b.blendTime) {
      w = ModelBlendRamp(b) * b.ratio;
      if (ModelSeqAdvance(inst, &inst->blending, dt))
        inst->flags |= MDLI_DIRTY;
    } else {
      b.elapsed = 0;
      b.blendTime = 0;
      inst->flags &= ~MDLI_OVERLAY;
    }
  } else {
    // Near either end of a whole-sequence loop, mix in the other end.
    const ModelSeqSlot& c = inst->current;
    const s32 s = c.seq->start, e = c.seq->end;
    if (!(c.flags & (SEQ_PLAY_CUT | SEQ_PLAY_ONCE)) && c.seq->loopOffset == 0 &&
        e - s > 2 * LOOP_SEAM_UNITS) {
      if (c.time - s < LOOP_SEAM_UNITS) {
        inst->blending = {c.flags, e, c.seq};
        b.ratio = 0;
        w = 0.5f - float(c.time - s) / float(2 * LOOP_SEAM_UNITS);
      } else if (e - c.time < LOOP_SEAM_UNITS) {
        inst->blending = {c.flags, s, c.seq};
        b.ratio = 0;
        w = 0.5f - float(e - c.time) / float(2 * LOOP_SEAM_UNITS);
      }
    }
  }
  // Deformers run on clocks of their own; one whose clock has stopped ends.
  for (size_t i = 0; i < inst->deformers.size();) {
    ModelDeformerEntry& d = inst->deformers[i];
    s32 step = dt;
    if (d.speed != 1.0f) {
      const float scaled = float(dt) * d.speed + d.carry;
      step = s32(scaled);
      d.carry = scaled - float(step);
    }
    if (ModelSeqAdvance(inst, &d.slot, step)) {
      inst->flags |= MDLI_DIRTY;
      ++i;
    } else {
      inst->deformers.erase(inst->deformers.begin() + i);
    }
  }
  return w;
}

void ModelSeqStart(ModelInstance* inst, const MdlSequence* seq, u32 playFlags) {
  ModelBlendTiming& b = inst->blend;
  if ((playFlags & SEQ_PLAY_KEEP) && inst->current.seq == seq) {
    inst->current.flags = playFlags;
    inst->flags |= MDLI_DIRTY;
    return;
  }
  if (playFlags & SEQ_PLAY_CUT) {
    b.ratio = 0;
    b.elapsed = 0;
    b.blendTime = 0;
    inst->flags &= ~MDLI_OVERLAY;
  } else if (inst->flags & MDLI_OVERLAY) {
    const float w = ModelBlendRamp(b) * b.ratio;
    if (w < 0.5f) {
      inst->blending = inst->current;
      b.ratio = 1 - w;
      b.blendTime = s32(w * 0.2f * float(MODEL_UNITS_PER_SECOND));
      b.rampIn = 0;
      b.rampOut = b.blendTime;
    }
  } else if (b.elapsed >= b.blendTime || ModelBlendRamp(b) * b.ratio < 0.5f) {
    if (inst->current.seq) {
      inst->blending = inst->current;
      b.ratio = 1.0f;
      b.blendTime = CROSS_FADE_UNITS;
      b.rampIn = 0;
      b.rampOut = CROSS_FADE_UNITS;
      b.elapsed = 0;
    }
  }
  inst->current = {playFlags, (playFlags & SEQ_PLAY_FROM_END) ? seq->end : seq->start, seq};
  inst->flags |= MDLI_DIRTY;
  FollowParent(inst, seq->id);
}

void ModelSeqStartById(ModelInstance* inst, u32 id, u32 playFlags) {
  if (Sequences(inst).Count())
    ModelSeqStart(inst, FindWithFallback(inst, id), playFlags);
}

void ModelPlaySequence(HModel model, u32 seqIndex, u32 playFlags) {
  ModelInstance* inst = WithSequences(model);
  if (!inst)
    return;
  ASSERT(seqIndex < Sequences(inst).Count());
  ModelSeqStart(inst, &Sequences(inst)[seqIndex], playFlags);
}

void ModelPlayAnimation(HModel model, u32 id, u32 playFlags) {
  ModelSeqStartById(ModelFromHandle(model), id, playFlags);
}

void ModelBlendSequence(HModel model, u32 seqIndex, float startOffset, float blendTime,
                        float rampIn, float rampOut, float blendRatio) {
  ASSERT(blendRatio > 0 && blendRatio <= 1.0f);
  ModelInstance* inst = WithSequences(model);
  if (!inst)
    return;
  const s32 offset = Units(startOffset), total = Units(blendTime), in = Units(rampIn),
            out = Units(rampOut);
  ASSERT(in + out <= total);
  if (inst->flags & MDLI_OVERLAY)
    return;
  ASSERT(seqIndex < Sequences(inst).Count());
  const MdlSequence* seq = &Sequences(inst)[seqIndex];
  inst->blend = {0, blendRatio, total, in, out};
  const s32 start = seq->start + offset;
  inst->blending = {0, start < seq->end ? start : seq->end, seq};
  inst->flags |= MDLI_OVERLAY | MDLI_DIRTY;
  FollowParent(inst, seq->id);
}

namespace {

// The first record with the id, or null.
const MdlSequence* FindExact(const ModelInstance* inst, u32 id) {
  u32 count = 0;
  const u32 index = LowerBound(Sequences(inst), id, &count);
  return count ? &Sequences(inst)[index] : nullptr;
}

void LogNoDeformers(const ModelInstance* inst, u32 id, u32 variant) {
  CFileRefName ref;
  FileRefName(&ref, inst->skel->name.c_str());
  if (variant == NO_FALLBACK)
    LogPrintf(0, u"model %s has no deformers for sequence 0x%x", ref.Get(), id);
  else
    LogPrintf(0, u"model %s has no deformers for sequence 0x%x:%d", ref.Get(), id, variant);
}

}  // namespace

bool ModelPlayDeformers(HModel model, u32 id, float weight, u32 playFlags) {
  ModelInstance* inst = WithSequences(model);
  if (!inst)
    return false;
  const MdlSequence* seq = FindExact(inst, id);
  if (!seq) {
    LogNoDeformers(inst, id, NO_FALLBACK);
    return false;
  }
  weight = weight < 0 ? 0 : weight > 1 ? 1 : weight;
  bool running = false;
  for (ModelDeformerEntry& e : inst->deformers) {
    if (e.slot.seq != seq)
      continue;
    running = true;
    e.slot.flags = playFlags;
    if (!(playFlags & SEQ_PLAY_KEEP)) {
      e.slot.time = seq->start;
      e.speed = 1.0f;
      e.carry = 0;
    }
  }
  inst->flags |= MDLI_DIRTY;
  if (running)
    return true;
  const TArray<MdlDeformer>& table = inst->skel->SequenceSkeleton(seq).deformers;
  for (u32 d = 0; d < table.Count(); ++d) {
    const MdlDeformer& r = table[d];
    if (r.sequenceId != id || r.variant != 0)
      continue;
    for (u32 b = 0; b < r.boneCount; ++b)
      inst->deformers.push_back({{playFlags, seq->start, seq}, ByteGet32(r.bones + 4 * b) - 1, weight});
    std::stable_sort(inst->deformers.begin(), inst->deformers.end(),
                     [](const ModelDeformerEntry& a, const ModelDeformerEntry& b) {
                       return a.bone < b.bone;
                     });
    return true;
  }
  LogNoDeformers(inst, id, 0);
  return false;
}

void ModelSetDeformerPosition(HModel model, u32 id, float position) {
  ModelInstance* inst = WithSequences(model);
  const MdlSequence* seq = inst ? FindExact(inst, id) : nullptr;
  if (!seq)
    return;
  position = position < 0 ? 0 : position > 1 ? 1 : position;
  for (ModelDeformerEntry& e : inst->deformers)
    if (e.slot.seq == seq)
      e.slot.time = seq->start + s32(position * float(seq->end - seq->start));
  inst->flags |= MDLI_DIRTY;
}

void ModelSetSequenceSpeed(HModel model, u32 id, float speed) {
  ModelInstance* inst = WithSequences(model);
  const MdlSequence* seq = inst ? FindExact(inst, id) : nullptr;
  if (!seq)
    return;
  if (!(speed > 0) || !std::isfinite(speed))
    speed = 0;
  for (ModelDeformerEntry& e : inst->deformers) {
    if (e.slot.seq == seq) {
      e.speed = speed;
      e.carry = 0;
    }
  }
}

void ModelStopSequence(HModel model, u32 id) {
  ModelInstance* inst = WithSequences(model);
  const MdlSequence* seq = inst ? FindExact(inst, id) : nullptr;
  if (!seq)
    return;
  std::erase_if(inst->deformers, [seq](const ModelDeformerEntry& e) { return e.slot.seq == seq; });
  inst->flags |= MDLI_DIRTY;
}

u32 ModelFindSequence(HModel model, u32 id, u32* seqCount) {
  ASSERT(seqCount);
  return LowerBound(Sequences(ModelFromHandle(model)), id, seqCount);
}

void ModelGetSequenceInfo(HModel model, u32 seqIndex, ModelSequenceInfo* info) {
  ASSERT(info);
  ModelInstance* inst = ModelFromHandle(model);
  const TArray<MdlSequence>& seqs = Sequences(inst);
  if (!seqs.Count()) {
    *info = {0, 0, 0};
    return;
  }
  if (seqIndex >= seqs.Count()) {
    CFileRefName ref;
    FileRefName(&ref, inst->skel->name.c_str());
    LogPrintf(2, u"Attempt to query invalid sequence %d on model %s", seqIndex, ref.Get());
    seqIndex = 0;
  }
  const MdlSequence& s = seqs[seqIndex];
  *info = {s.id, float(s.end - s.start) * 0.00001f, s.value};
}

const MdlSequenceEvent* ModelGetSequenceEvents(HModel model, u32 seqIndex, u32* count) {
  ASSERTMSG(count, "count");
  const ModelInstance* inst = ModelFromHandle(model);
  const TArray<MdlSequence>& seqs = Sequences(inst);
  *count = 0;
  if (seqIndex >= seqs.Count())
    return nullptr;
  // The parse keeps every range inside the skeleton's event list.
  const MdlSequence& s = seqs[seqIndex];
  const std::vector<MdlSequenceEvent>& events = inst->skel->data.sequenceEvents;
  ASSERT(s.firstEvent <= s.endEvent && s.endEvent <= events.size());
  if (s.firstEvent == s.endEvent)
    return nullptr;
  *count = u32(s.endEvent - s.firstEvent);
  return events.data() + s.firstEvent;
}

void ModelEnumSequences(HModel model, std::vector<u32>* ids) {
  ASSERT(ids);
  const TArray<MdlSequence>& seqs = Sequences(ModelFromHandle(model));
  for (u32 i = 0; i < seqs.Count(); ++i) ids->push_back(seqs[i].id);
}

void ModelSetSequenceFallbacks(u32 count, const ModelSequenceFallback* fallbacks) {
  ASSERT(!s_fallback);
  s_fallback = new std::unordered_map<u32, u32>();
  for (u32 i = 0; i < count; ++i) s_fallback->emplace(fallbacks[i].id, fallbacks[i].fallbackId);
}

void ModelClearSequenceFallbacks() {
  delete s_fallback;
  s_fallback = nullptr;
}
