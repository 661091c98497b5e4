// Chunk 3001 (stripped skeleton) to chunk 4001 (bloated skeleton): key
// streams decoded, sections reordered into the bloated order, the sequences
// of the animation files named by chunk 3005 merged in (their bloated
// stream 2 is read), and sound events bound to their final sequence index.
#include <cstring>
#include <string>
#include <vector>

#include "base/rtl/bytes.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/path.h"
#include "base/rtl/str.h"
#include "base/services/riff.h"
#include "engine/model/mdlbloat.h"
#include "engine/model/mdlbytes.h"
#include "engine/model/mdlcursor.h"
#include "engine/model/mdldecomp.h"

namespace {

constexpr u32 SKEL_HEADER = 88;
constexpr u32 STRIPPED_HEADER = 44;
constexpr u32 SEQ_BYTES = 23;
constexpr u32 SOUND_BYTES = 21;
constexpr u32 AMBIENT_SOUND_ID = 0xD3BDF2C9;
constexpr u32 AMBIENT_SEQUENCE_INDEX = 0x10000;
constexpr u32 DROPPED_SEQUENCE = 0xFFFFFFFF;
constexpr u32 MAX_MERGED_SEQUENCES = 65535;
constexpr u32 MAX_SKELETONS = 256;  // the model and at most 255 merged files
constexpr u32 MAX_EVENT_INDEX = 255;

using Bytes = std::vector<u8>;


// ---- Stripped sections --------------------------------------------------------

// Key times in the delta-delta code, written as u32 values.
bool Times(CMdlCursor* r, u32 count, Bytes* out) {
  std::vector<u32> times(count);
  u32* write = times.data();
  if (!ExpandUnsignedDeltaDeltaVLEToDword(&write, r->Position(), r->End(), count))
    return false;
  for (u32 t : times)
    MdlPut32(out, t);
  return true;
}

// Bone tracks: a table of 16-byte entries, then one key block per bone.
bool DecompTracks(CMdlCursor* r, Bytes* bones, u8* header) {
  u32 n, x;
  if (!r->U32(&n) || !r->U32(&x) || n > r->Left() / 22)
    return false;
  bones->assign(16ull * n, 0);
  for (u32 i = 0; i < n; ++i) {
    const u8* head;
    if (!r->Take(22, &head))
      return false;
    std::memcpy(bones->data() + 16ull * i, head, 16);
    const u32 t = ByteGet16(head + 16), rot = ByteGet16(head + 18), s = ByteGet16(head + 20);
    MdlPut16(bones, t);
    MdlPut16(bones, rot);
    MdlPut16(bones, s);
    if (!Times(r, t, bones) || !MdlCopy(r, 12ull * t, bones))
      return false;
    const size_t at = bones->size();
    bones->resize(at + 20ull * rot);
    u8* write = bones->data() + at;
    if (!IMdlDecompUnpackRotations(&write, r->Position(), r->End(), rot))
      return false;
    if (!Times(r, s, bones) || !MdlCopy(r, 12ull * s, bones))
      return false;
  }
  BytePut32(header + 44, n);
  BytePut32(header + 48, x);
  return true;
}

bool DecompTextureAnims(CMdlCursor* r, Bytes* anims, u8* header) {
  u32 n, x;
  if (!r->U32(&n) || !r->U32(&x) || n > r->Left() / 24)
    return false;
  anims->assign(20ull * n, 0);
  for (u32 i = 0; i < n; ++i) {
    const u8* head;
    if (!r->Take(24, &head))
      return false;
    std::memcpy(anims->data() + 20ull * i, head, 20);
    const u32 a = ByteGet16(head + 20), b = ByteGet16(head + 22);
    MdlPut16(anims, a);
    MdlPut16(anims, b);
    if (!Times(r, a, anims) || !MdlCopy(r, 12ull * a, anims) || !Times(r, b, anims) ||
        !MdlCopy(r, 12ull * b, anims))
      return false;
  }
  BytePut32(header + 72, n);
  BytePut32(header + 76, x);
  return true;
}

// Sound records in the 21-byte form (variant widened to u16), then the
// dependency records.
bool DecompSoundSection(CMdlCursor* r, Bytes* sounds, Bytes* dependencies, u8* header) {
  u32 word, b;
  if (!r->U32(&word) || !r->U32(&b))
    return false;
  const u32 e = word & 0xFFFF;
  const bool wide = (word & 0x10000) != 0;
  for (u32 i = 0; i < e; ++i) {
    const u8* p;
    if (!r->Take(wide ? SOUND_BYTES : 20, &p))
      return false;
    if (wide) {
      MdlAppend(sounds, p, SOUND_BYTES);
    } else {
      MdlAppend(sounds, p, 8);
      MdlPut16(sounds, p[8]);
      MdlAppend(sounds, p + 9, 11);
    }
  }
  if (!MdlCopy(r, 12ull * b, dependencies))
    return false;
  BytePut32(header + 64, e);
  BytePut32(header + 68, b);
  return true;
}

// u32 k (at most limit), then k records {u32, u32 c, c x keyBytes}.
bool CopyTracks(CMdlCursor* r, u32 keyBytes, u32 limit, Bytes* out, u32* count) {
  if (!r->U32(count) || *count > limit)
    return false;
  for (u32 i = 0; i < *count; ++i) {
    const u8* head;
    if (!r->Take(8, &head))
      return false;
    MdlAppend(out, head, 8);
    if (!MdlCopy(r, u64(ByteGet32(head + 4)) * keyBytes, out))
      return false;
  }
  return true;
}

// ---- Skeletons taking part in a merge ----------------------------------------

struct SkelInfo {
  std::u16string name;
  HFile file = nullptr;
  HRiff riff = nullptr;
  const void* locked = nullptr;
  bool chunkLocked = false;  // chunk 4001 of riff
  u32 skelIndex = 0;
  u32 modelSignature = 0, visSignature = 0, boneCount = 0;
  const u8* events = nullptr;  // eventCount i32 times, then eventCount bytes
  u32 eventCount = 0;
  const u8* sequences = nullptr;  // 23 bytes each
  u32 sequenceCount = 0;
};

void Release(SkelInfo* info) {
  if (info->chunkLocked)
    RiffUnlockChunk(info->riff, 4001);
  if (info->riff)
    HandleClose(info->riff);
  info->chunkLocked = false;
  if (info->file) {
    if (info->locked)
      FileUnlockData(info->file, info->locked);
    HandleClose(info->file);
  }
  info->riff = nullptr;
  info->file = nullptr;
  info->locked = nullptr;
}

// Walks a bloated chunk 4001 with the counts of its own header; true when
// every part fits and the walk ends at the chunk's end.
bool CheckAnimChunk(const u8* chunk, u32 bytes, SkelInfo* info) {
  if (bytes < SKEL_HEADER)
    return false;
  const u8* h = chunk;
  CMdlCursor r(chunk + SKEL_HEADER, chunk + bytes);
  if (!r.Take(16ull * ByteGet32(h + 20)) || !r.Take(24ull * ByteGet32(h + 52)))
    return false;
  const u32 bones = ByteGet32(h + 44);
  if (!r.Take(16ull * bones))
    return false;
  for (u32 i = 0; i < bones; ++i) {
    const u8* c;
    if (!r.Take(6, &c) ||
        !r.Take(16ull * (ByteGet16(c) + ByteGet16(c + 4)) + 20ull * ByteGet16(c + 2)))
      return false;
  }
  for (u32 i = 0, n = ByteGet32(h + 56); i < n; ++i) {
    const u8* head;
    if (!r.Take(12, &head))
      return false;
    if (ByteGet32(head + 4) > 65535) {
      LogPrintfAnsi(2, "PartialSkeleton decomp error");
      return false;
    }
    if (!r.Take(4ull * ByteGet32(head + 4)))
      return false;
  }
  const u32 events = ByteGet16(h + 60);
  const u8* eventBlock;
  if (!r.Take(5ull * events, &eventBlock))
    return false;
  const u32 sequences = ByteGet32(h + 24);
  const u8* seqs;
  if (!r.Take(u64(SEQ_BYTES) * sequences, &seqs))
    return false;
  for (u32 i = 0, n = ByteGet16(h + 82); i < n; ++i) {
    const u8* head;
    if (!r.Take(16, &head) || !r.Take(4ull * ByteGet32(head + 12)))
      return false;
  }
  if (!r.Take(22ull * ByteGet32(h + 64) + 12ull * ByteGet32(h + 68)))
    return false;
  const u32 texAnims = ByteGet32(h + 72);
  if (!r.Take(20ull * texAnims))
    return false;
  for (u32 i = 0; i < texAnims; ++i) {
    const u8* c;
    if (!r.Take(4, &c) || !r.Take(16ull * (ByteGet16(c) + ByteGet16(c + 2))))
      return false;
  }
  auto tracks = [&](u32 count, u32 keyBytes) {
    for (u32 i = 0; i < count; ++i) {
      const u8* head;
      if (!r.Take(8, &head) || !r.Take(u64(ByteGet32(head + 4)) * keyBytes))
        return false;
    }
    return true;
  };
  if (!tracks(ByteGet16(h + 80) + h[84] + h[85], 8) || !tracks(h[86], 5) || !tracks(h[87], 20))
    return false;
  if (!r.Take(12ull * ByteGet16(h + 62)) || !r.AtEnd())
    return false;
  info->modelSignature = ByteGet32(h + 12);
  info->visSignature = ByteGet32(h + 16);
  info->boneCount = bones;
  info->events = eventBlock;
  info->eventCount = events;
  info->sequences = seqs;
  info->sequenceCount = sequences;
  return true;
}

// Opens stream `stream` of a file id pseudo-name, or a disk path, and locks
// its bytes and a container over them.
bool OpenContainer(const std::u16string& name, u8 stream, SkelInfo* info) {
  const u32 fileId = ExtractArchiveFileId(name.c_str());
  if (fileId) {
    if (!FileIdExists(nullptr, fileId, stream)) {
      LogPrintfAnsi(2, "MdlBloat: unable to find anim file 0x%x", fileId);
      return false;
    }
    char16_t streamName[FILE_ID_MAX_PATH];
    FileIdStreamToName(fileId, stream, streamName);
    info->file = FileOpen(streamName, FILE_OPEN_READ, nullptr);
  } else {
    info->file = FileOpen(name.c_str(), FILE_OPEN_READ, nullptr);
  }
  if (!info->file) {
    if (fileId)
      LogPrintfAnsi(2, "MdlBloat: unable to find anim file 0x%x", fileId);
    else
      LogPrintf(2, u"MdlBloat: unable to find anim file %s", name.c_str());
    return false;
  }
  u32 bytes = 0;
  info->locked = FileLockData(info->file, &bytes);
  if (!info->locked || !bytes) {
    LogPrintfAnsi(2, "MdlBloat: unable to lock file %x", fileId);
    Release(info);
    return false;
  }
  info->riff = RiffOpen(RIFF_OPEN_NO_COPY, bytes, info->locked);
  if (!info->riff) {
    LogPrintfAnsi(2, "failed to create riff");
    Release(info);
    return false;
  }
  return true;
}

bool ReadAnimFile(const std::u16string& name, SkelInfo* info) {
  if (!OpenContainer(name, 2, info))
    return false;
  u32 bytes = 0;
  const u8* chunk = static_cast<const u8*>(RiffLockChunk(info->riff, 4001, &bytes));
  info->chunkLocked = chunk != nullptr;
  if (!chunk || !CheckAnimChunk(chunk, bytes, info)) {
    Release(info);
    return false;
  }
  return true;
}

bool IsAbsolute(const std::u16string& name) {
  return !name.empty() &&
         (name[0] == u'/' || name[0] == u'\\' || (name.size() > 1 && name[1] == u':'));
}

// The merge of one level: the files chunk 3005 of `source` lists.
struct Merge {
  std::u16string topDirectory;  // empty when the model is an archive file
  u32 modelSignature, visSignature, boneCount;
  std::vector<SkelInfo>* list;
  u32* mergedCount;
  Bytes* mergedNames;

  // Resolves a listed name against the referencing file; false when it
  // cannot be resolved (a relative name under an archive file).
  bool Resolve(const std::u16string& name, const std::u16string& referencing,
               std::u16string* resolved) {
    if (ExtractArchiveFileId(name.c_str()) || IsAbsolute(name)) {
      *resolved = name;
      return true;
    }
    if (ExtractArchiveFileId(referencing.c_str()))
      return false;
    char16_t dir[FILE_MAX_PATH], joined[FILE_MAX_PATH];
    PathGetDirectory(dir, referencing.c_str(), FILE_MAX_PATH);
    PathCombine(joined, dir, name.c_str(), FILE_MAX_PATH);
    *resolved = joined;
    return true;
  }

  // The name stored in chunk 4008: the pseudo-name, or the path relative to
  // the top model's folder when it lies below it.
  std::u16string Stored(const std::u16string& listed, const std::u16string& resolved) const {
    if (ExtractArchiveFileId(listed.c_str()))
      return listed;
    const size_t n = topDirectory.size();
    if (n && resolved.size() > n &&
        !StrCmpI(resolved.c_str(), topDirectory.c_str(), unsigned(n)))
      return resolved.substr(n);
    return resolved.substr(0, FILE_MAX_PATH - 1);
  }

  bool Listed(const std::u16string& resolved) const {
    for (const SkelInfo& s : *list)
      if (!StrCmpI(s.name.c_str(), resolved.c_str()))
        return true;
    return false;
  }

  void Run(const std::u16string& referencing, HRiff source) {
    u32 bytes = 0;
    const u8* chunk = static_cast<const u8*>(RiffLockChunk(source, 3005, &bytes));
    if (!chunk)
      return;
    std::vector<std::u16string> names;
    if (bytes >= 8 && ByteGet32(chunk) == 1 && ByteGet32(chunk + 4)) {
      const u32 n = ByteGet32(chunk + 4);
      const u8* p = chunk + 8;
      const u8* end = chunk + bytes;
      for (u32 i = 0; i < n; ++i) {
        std::u16string name;
        bool terminated = false;
        for (; end - p >= 2; p += 2) {
          const char16_t c = char16_t(ByteGet16(p));
          if (!c) {
            terminated = true;
            p += 2;
            break;
          }
          name.push_back(c);
        }
        if (!terminated) {
          LogPrintfAnsi(2, "MdlBloat: animation file list runs past its chunk");
          break;
        }
        names.push_back(name);
      }
    }
    RiffUnlockChunk(source, 3005);
    for (const std::u16string& listed : names)
      One(listed, referencing);
  }

  void One(const std::u16string& listed, const std::u16string& referencing) {
    std::u16string resolved;
    if (!Resolve(listed, referencing, &resolved)) {
      LogPrintf(2, u"failed to combine skeleton %s", listed.c_str());
      return;
    }
    // A file already in the merge (a loop of references) or past the
    // byte-sized skeleton index is left out.
    if (Listed(resolved) || list->size() >= MAX_SKELETONS) {
      LogPrintf(2, u"failed to combine skeleton %s", MdlPrintableName(resolved.c_str()).c_str());
      return;
    }
    SkelInfo info;
    bool ok = ReadAnimFile(resolved, &info);
    if (!ok) {
      LogPrintfAnsi(2, "MdlBloat: Parse error");
    } else if (info.modelSignature != modelSignature) {
      LogPrintfAnsi(2, "MdlBloat: Model signatures differ");
      ok = false;
    } else if (info.boneCount != boneCount) {
      LogPrintfAnsi(2, "MdlBloat: Animation counts differ");
      ok = false;
    } else if (info.visSignature != visSignature) {
      LogPrintfAnsi(2, "MdlBloat: Vis signatures differ");
      ok = false;
    }
    if (!ok) {
      LogPrintf(2, u"failed to combine skeleton %s", MdlPrintableName(resolved.c_str()).c_str());
      Release(&info);
      return;
    }
    info.name = resolved;
    info.skelIndex = u32(list->size());
    ++*mergedCount;
    for (char16_t c : Stored(listed, resolved))
      MdlPut16(mergedNames, c);
    MdlPut16(mergedNames, 0);
    list->push_back(info);
    // The merged file's own list, resolved against it.
    SkelInfo stripped;
    if (OpenContainer(resolved, 0, &stripped)) {
      Run(resolved, stripped.riff);
      Release(&stripped);
    }
  }
};

// ---- Sequence merge -------------------------------------------------------------

struct SeqInfo {
  u32 skel;  // position in the SkelInfo list
  u32 sequence;
  const u8* record;  // 23 bytes
};

std::vector<SeqInfo> MergeSequences(const std::vector<SkelInfo>& list) {
  std::vector<SeqInfo> seqs;
  for (u32 s = 0; s < list.size(); ++s)
    for (u32 i = 0; i < list[s].sequenceCount; ++i) {
      const u8* rec = list[s].sequences + SEQ_BYTES * i;
      if (rec[0] == 0)
        seqs.push_back({s, ByteGet32(rec + 1), rec});
    }
  MdlBloatQuickSort(seqs.data(), u32(seqs.size()), [](const SeqInfo& a, const SeqInfo& b) {
    return a.sequence != b.sequence ? a.sequence < b.sequence : a.skel < b.skel;
  });
  u32 kept = 0;
  for (size_t i = 0; i < seqs.size();) {
    size_t end = i;
    while (end < seqs.size() && seqs[end].sequence == seqs[i].sequence)
      ++end;
    u32 first = seqs[i].skel;
    for (size_t k = i; k < end; ++k)
      first = seqs[k].skel < first ? seqs[k].skel : first;
    for (size_t k = i; k < end; ++k) {
      if (seqs[k].skel == first)
        ++kept;
      else
        seqs[k].sequence = DROPPED_SEQUENCE;
    }
    i = end;
  }
  if (kept > MAX_MERGED_SEQUENCES) {
    LogPrintfAnsi(2, "skeleton exceeds maximum sequences after combination");
    seqs.resize(MAX_MERGED_SEQUENCES);
  }
  return seqs;
}

// The kept sequences and their events, renumbered from 0. The event indices
// are bytes: a sequence whose events would pass index 255, or whose range
// does not lie in its file's events, keeps no events.
void BuildSequences(const std::vector<SkelInfo>& list, const std::vector<SeqInfo>& seqs,
                    Bytes* sequences, Bytes* events) {
  Bytes times, codes;
  u32 total = 0;
  for (const SeqInfo& q : seqs) {
    if (q.sequence == DROPPED_SEQUENCE)
      continue;
    const SkelInfo& skel = list[q.skel];
    u32 first = q.record[13], end = q.record[14];
    if (first > end || end > skel.eventCount || total + (end - first) > MAX_EVENT_INDEX) {
      if (first != end)
        LogPrintfAnsi(2, "MdlBloat: events of sequence %u left out", q.sequence);
      first = end = 0;
    }
    sequences->push_back(u8(skel.skelIndex));
    MdlAppend(sequences, q.record + 1, 12);
    sequences->push_back(u8(total));
    sequences->push_back(u8(total + end - first));
    MdlAppend(sequences, q.record + 15, 8);
    for (u32 e = first; e < end; ++e) {
      MdlAppend(&times, skel.events + 4ull * e, 4);
      codes.push_back(skel.events[4ull * skel.eventCount + e]);
    }
    total += end - first;
  }
  MdlAppend(events, times);
  MdlAppend(events, codes);
}

// ---- Sounds -------------------------------------------------------------------

struct Sound {
  u32 sequenceIndex;
  s32 time;
  const u8* record;  // 21 bytes
};

void ResolveSounds(const char16_t* name, const Bytes& sequences, u32 sequenceCount,
                   const Bytes& sounds, const Bytes& dependencies, Bytes* dest, u8* header) {
  std::vector<Sound> resolved;
  const u32 count = u32(sounds.size() / SOUND_BYTES);
  for (u32 i = 0; i < count; ++i) {
    const u8* s = sounds.data() + SOUND_BYTES * i;
    const u32 id = ByteGet32(s + 4), variant = ByteGet16(s + 8);
    u32 lo = 0, hi = sequenceCount;
    while (lo < hi) {
      const u32 mid = (lo + hi) / 2;
      if (ByteGet32(sequences.data() + u64(SEQ_BYTES) * mid + 1) < id)
        lo = mid + 1;
      else
        hi = mid;
    }
    const u32 candidate = lo + variant;
    if (candidate < sequenceCount &&
        ByteGet32(sequences.data() + u64(SEQ_BYTES) * candidate + 1) == id) {
      resolved.push_back({candidate, s32(ByteGet32(s)), s});
    } else if (id == AMBIENT_SOUND_ID) {
      resolved.push_back({AMBIENT_SEQUENCE_INDEX, 0, s});
    } else {
      LogPrintf(2, u"Model (%s): Sound effect missing sequence %u:%u", MdlPrintableName(name).c_str(), id,
                variant);
    }
  }
  MdlBloatQuickSort(resolved.data(), u32(resolved.size()), [](const Sound& a, const Sound& b) {
    return a.sequenceIndex != b.sequenceIndex ? a.sequenceIndex < b.sequenceIndex
                                              : a.time < b.time;
  });
  for (const Sound& s : resolved)
    MdlPut32(dest, s.sequenceIndex);
  for (const Sound& s : resolved) {
    MdlPut32(dest, u32(s.time));
    MdlPut32(dest, s.record[10]);
    MdlAppend(dest, s.record + 11, 10);
  }
  MdlAppend(dest, dependencies);
  BytePut32(header + 64, u32(resolved.size()));
}

}  // namespace

bool IMdlDecompAnimation(const u8* chunk, u32 bytes, std::vector<u8>* dest, const char16_t* name,
                         HRiff source, MdlSkelBloatOut* out) {
  *out = MdlSkelBloatOut();
  if (!chunk || bytes <= 4)
    return true;
  CMdlCursor r(chunk, chunk + bytes);
  const u8* stripped;
  if (!r.Take(STRIPPED_HEADER, &stripped))
    return false;
  u8 header[SKEL_HEADER] = {};
  std::memcpy(header, stripped, STRIPPED_HEADER);
  const u32 flags = ByteGet32(stripped + 8);
  out->classFlags = ByteGet32(stripped + 28);
  const u32 sequenceCount = ByteGet32(stripped + 24);

  Bytes body, bones, events, sequences, deformers, sounds, dependencies, texAnims, colors,
      scales, scalars, byteTracks, vectors, spawns, visTracks;
  // Extents and key points.
  const u32 cylinders = ByteGet32(stripped + 20);
  const u8* cyl;
  if (!r.Take(16ull * cylinders, &cyl))
    return false;
  MdlAppend(&body, cyl, 16ull * cylinders);
  out->cylinders.assign(cyl, cyl + 16ull * cylinders);
  out->cylinderCount = cylinders;
  u32 k;
  if (flags & 0x08) {
    if (!r.U32(&k) || !MdlCopy(&r, 24ull * k, &body))
      return false;
    BytePut32(header + 52, k);
  }
  if ((flags & 0x10) && !DecompTracks(&r, &bones, header))
    return false;
  if (flags & 0x100) {
    if (!r.U32(&k) || k > 0xFFFF || !MdlCopy(&r, 5ull * k, &events))
      return false;
    BytePut16(header + 60, u16(k));
  }
  if (!sequenceCount || sequenceCount > r.Left() / 22)
    return false;
  for (u32 i = 0; i < sequenceCount; ++i) {
    const u8* s = nullptr;
    if (!r.Take(22, &s))
      return false;
    sequences.push_back(0);
    MdlAppend(&sequences, s, 14);       // id, start, end, first and end event
    MdlAppend(&sequences, s + 18, 4);   // loop offset
    MdlAppend(&sequences, s + 14, 4);   // value
  }
  if (flags & 0x4000) {
    if (!r.U32(&k) || !k || k > 0xFFFF)
      return false;
    for (u32 i = 0; i < k; ++i) {
      const u8* head;
      if (!r.Take(16, &head))
        return false;
      MdlAppend(&deformers, head, 16);
      if (!MdlCopy(&r, 4ull * ByteGet32(head + 12), &deformers))
        return false;
    }
    BytePut16(header + 82, u16(k));
  }
  if ((flags & 0x200) && !DecompSoundSection(&r, &sounds, &dependencies, header))
    return false;
  if (flags & 0x40) {
    if (!CopyTracks(&r, 8, 0xFFFF, &colors, &k))
      return false;
    BytePut16(header + 80, u16(k));
  }
  if ((flags & 0x20) && !DecompTextureAnims(&r, &texAnims, header))
    return false;
  const struct {
    u32 flag, keyBytes;
    Bytes* out;
    u32 headerByte;
  } byteCounted[] = {{0x800, 8, &scalars, 85}, {0x2000, 5, &byteTracks, 86}, {0x1000, 20, &vectors, 87}};
  for (const auto& t : byteCounted)
    if (flags & t.flag) {
      if (!CopyTracks(&r, t.keyBytes, 0xFF, t.out, &k))
        return false;
      header[t.headerByte] = u8(k);
    }
  if (flags & 0x8000) {
    u32 a;
    const u8* times;
    const u8* kinds;
    if (!r.U32(&a) || a > 0xFFFF || !r.Take(4ull * a, &times) || !r.Take(2ull * a, &kinds))
      return false;
    MdlAppend(&spawns, times, 4ull * a);
    for (u32 i = 0; i < a; ++i) {
      MdlPut32(&spawns, kinds[i]);
      MdlPut32(&spawns, kinds[a + i]);
    }
    BytePut16(header + 62, u16(a));
  }
  if (flags & 0x80) {
    if (!r.U32(&k))
      return false;
    for (u32 i = 0; i < k; ++i) {
      const u8* head;
      if (!r.Take(12, &head))
        return false;
      MdlAppend(&visTracks, head, 12);
      if (!MdlCopy(&r, 4ull * ByteGet32(head + 4), &visTracks))
        return false;
    }
    BytePut32(header + 56, k);
  }
  if (flags & 0x400) {
    if (!CopyTracks(&r, 8, 0xFF, &scales, &k))
      return false;
    header[84] = u8(k);
  }
  if (!r.AtEnd())
    return false;

  // The model is entry 0 of the merge; the files it names follow.
  std::vector<SkelInfo> list(1);
  list[0].name = name;
  list[0].events = events.data();
  list[0].eventCount = u32(events.size() / 5);
  list[0].sequences = sequences.data();
  list[0].sequenceCount = sequenceCount;
  Merge merge;
  if (!ExtractArchiveFileId(name)) {
    char16_t dir[FILE_MAX_PATH];
    PathGetDirectory(dir, name, FILE_MAX_PATH);
    merge.topDirectory = dir;
  }
  merge.modelSignature = ByteGet32(header + 12);
  merge.visSignature = ByteGet32(header + 16);
  merge.boneCount = ByteGet32(header + 44);
  merge.list = &list;
  merge.mergedCount = &out->mergedCount;
  merge.mergedNames = &out->mergedNames;
  merge.Run(name, source);

  MdlAppend(&body, bones);
  MdlAppend(&body, visTracks);
  Bytes finalSequences;
  u32 finalCount = sequenceCount;
  if (list.size() == 1) {
    MdlAppend(&body, events);
    finalSequences = sequences;
  } else {
    Bytes mergedEvents;
    BuildSequences(list, MergeSequences(list), &finalSequences, &mergedEvents);
    MdlAppend(&body, mergedEvents);
    finalCount = u32(finalSequences.size() / SEQ_BYTES);
    BytePut16(header + 60, u16(mergedEvents.size() / 5));
    BytePut32(header + 24, finalCount);
  }
  MdlAppend(&body, finalSequences);
  MdlAppend(&body, deformers);
  ResolveSounds(name, finalSequences, finalCount, sounds, dependencies, &body, header);
  for (size_t i = 1; i < list.size(); ++i)
    Release(&list[i]);
  for (const Bytes* part : {&texAnims, &colors, &scales, &scalars, &byteTracks, &vectors, &spawns})
    MdlAppend(&body, *part);
  MdlAppend(dest, header, SKEL_HEADER);
  MdlAppend(dest, body);
  return true;
}
