#include "engine/sound/sndscript.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <unordered_map>

#include "base/os/errdump/ederror.h"
#include "base/rtl/bytes.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/path.h"
#include "base/rtl/str.h"
#include "engine/sound/sndcache.h"
#include "engine/sound/sndeax.h"
#include "engine/sound/sndmain.h"
#include "engine/sound/sndmusic.h"
#include "engine/sound/sndsound.h"

const u8 SND_SCRIPT_OP_SIZE[SND_SCRIPT_OPCODES] = {
    2, 2, 5, 1, 1, 1, 1, 3, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

struct CSndScriptCode {
  std::atomic<s32> refs{1};
  std::vector<u8> code;
  std::vector<std::u16string> names;
  std::u16string directory;
  std::u16string name;  // for log lines
};

struct CSndScriptContext {
  CSndScriptCode* code = nullptr;
  SndInfo play;
  std::vector<HSound> subSounds;
  HMusic music = nullptr;
  bool environmentChanged = false;
  s32 environmentIndex = -1;
  u32 baseFlags = 0;
  s32 mode3d = 3;
  u32 pc = 0;
  u32 stackCount = 0;
  s32 stack[SND_SCRIPT_STACK] = {};
  s32 registers[SND_SCRIPT_REGISTERS] = {};
  std::unordered_map<u32, s32> values;
};

namespace {

constexpr u8 OP_END = 10;
constexpr u32 RUN_WHILE_ALIVE = 100;
constexpr u32 RUN_WAIT_FOR_END = 500;
constexpr s32 MAX_WAIT = 300000;

MinStd s_rng = {1, 1};
bool s_seeded = false;

MinStd* Rng() {
  if (!s_seeded) {
    MinStdSeed(&s_rng, 1);
    s_seeded = true;
  }
  return &s_rng;
}

s32 RandomBetween(s32 a, s32 b) {
  const s32 lo = std::min(a, b), hi = std::max(a, b);
  return lo + static_cast<s32>(MinStdRange(Rng(), 0, static_cast<u32>(hi) - static_cast<u32>(lo)));
}

class CMachine {
 public:
  explicit CMachine(CSndScriptContext* c) : m_c(c) {}

  void Push(s32 v) {
    if (m_c->stackCount < SND_SCRIPT_STACK)
      m_c->stack[m_c->stackCount++] = v;
  }
  s32 Pop() {
    if (!m_c->stackCount)
      return m_c->stack[0];
    return m_c->stack[--m_c->stackCount];
  }
  s32 PopRange(s32 lo, s32 hi) {
    const s32 v = Pop();
    return v < lo || v > hi ? lo : v;
  }
  s32& Top() {
    if (!m_c->stackCount)
      m_c->stackCount = 1;
    return m_c->stack[m_c->stackCount - 1];
  }
  s32& Register(u8 n) { return m_c->registers[n < SND_SCRIPT_REGISTERS ? n : 0]; }

 private:
  CSndScriptContext* m_c;
};

bool AnyAlive(CSndScriptContext* c) {
  return !c->subSounds.empty() || (c->music && SndMusicIsAlive(c->music));
}

void LogScriptEnd(const CSndScriptContext* c, const char* why) {
  LogPrintf(2, u"Sound: script '%s' ended: %S", c->code->name.c_str(), why);
}

std::u16string NameOf(const CSndScriptContext* c, s32 n, bool* ok) {
  *ok = n >= 0 && static_cast<size_t>(n) < c->code->names.size();
  if (!*ok)
    return {};
  const std::u16string& name = c->code->names[static_cast<size_t>(n)];
  if (c->code->directory.empty())
    return name.substr(0, FILE_MAX_PATH - 1);
  char16_t path[FILE_MAX_PATH];
  PathCombine(path, c->code->directory.c_str(), name.c_str(), FILE_MAX_PATH);
  return path;
}

void StartMusic(CSndScriptContext* c, s32 n, s32 a, s32 b, s32 cValue) {
  c->play.flags = (c->play.flags & ~SND_TYPE_MASK) | SND_TYPE_MUSIC;
  SndMusicSetScriptValues(static_cast<u32>(a), static_cast<u32>(b), static_cast<u32>(cValue));
  bool ok = false;
  const std::u16string name = NameOf(c, n, &ok);
  if (!ok)
    return;
  HandleCloseSafe(c->music);
  c->music = SndMusicCreate(name.c_str(), c->play);
}

void ResetPlayInfo(CSndScriptContext* c) {
  c->play.flags = c->baseFlags;
  c->play.volumeEnvelope.Clear();
  c->play.frequencyEnvelope.Clear();
  c->play.panEnvelope.Clear();
}

void PlaySub(CSndScriptContext* c, s32 n) {
  if ((c->play.flags & SND_TYPE_MASK) == SND_TYPE_MUSIC) {
    c->play.flags |= SND_FLAG_MUSIC;
    StartMusic(c, n, 0, 0, 0);
    ResetPlayInfo(c);
    return;
  }
  if (c->mode3d == 3) {
    c->mode3d = SndCategoryGet(c->play.categoryId)->mode3d;
    if (c->mode3d == 1)
      c->play.flags |= SND_FLAG_3D | SND_FLAG_DISTANCE_SCALE;
    else if (c->mode3d == 2)
      c->play.flags |= SND_FLAG_3D | SND_FLAG_DISTANCE_SCALE | SND_FLAG_MOVABLE;
  }
  bool ok = false;
  const std::u16string name = NameOf(c, n, &ok);
  if (ok) {
    SndInfo info = c->play;
    // A fire-and-forget controller's sub-sounds keep no handle of their own.
    info.flags &= ~SND_FLAG_NO_HANDLE_INTERNAL;
    if (HSound sound = SndCreate(name.c_str(), &info))
      c->subSounds.push_back(sound);
  }
  ResetPlayInfo(c);
}

}  // namespace

void SndScriptSeed(u32 seed) {
  MinStdSeed(&s_rng, seed);
  s_seeded = true;
}

CSndScriptCode* SndScriptCodeCreate(const char16_t* name, HRiff riff) {
  auto* code = new CSndScriptCode;
  code->name = name;
  u32 bytes = 0;
  if (const void* p = RiffLockChunk(riff, SND_SCRIPT_CHUNK_CODE, &bytes)) {
    code->code.assign(static_cast<const u8*>(p), static_cast<const u8*>(p) + bytes);
    RiffUnlockChunk(riff, SND_SCRIPT_CHUNK_CODE);
  }
  code->code.push_back(OP_END);
  if (const void* p = RiffLockChunk(riff, SND_SCRIPT_CHUNK_NAMES, &bytes)) {
    const u8* b = static_cast<const u8*>(p);
    std::u16string current;
    for (u32 i = 0; i + 1 < bytes; i += 2) {
      const char16_t ch = static_cast<char16_t>(b[i] | (b[i + 1] << 8));
      if (!ch) {
        code->names.push_back(current);
        current.clear();
      } else {
        current.push_back(ch);
      }
    }
    if (!current.empty())
      code->names.push_back(current);
    RiffUnlockChunk(riff, SND_SCRIPT_CHUNK_NAMES);
  }
  if (!ExtractArchiveFileId(name)) {
    char16_t dir[FILE_MAX_PATH];
    PathGetDirectory(dir, name, FILE_MAX_PATH);
    code->directory = dir;
  }
  return code;
}

void SndScriptCodeAddRef(CSndScriptCode* code) {
  code->refs.fetch_add(1);
}

void SndScriptCodeRelease(CSndScriptCode* code) {
  const s32 prevCount = code->refs.fetch_sub(1);
  ASSERT(prevCount);
  if (prevCount == 1)
    delete code;
}

CSndScriptContext* SndScriptContextCreate(CSndScriptCode* code, const SndVec3& position,
                                          float distanceScale, u32 flags) {
  auto* c = new CSndScriptContext;
  SndScriptCodeAddRef(code);
  c->code = code;
  c->play.position = position;
  c->play.distanceScale = distanceScale;
  c->baseFlags = flags | SND_TYPE_EFFECT;
  c->play.flags = c->baseFlags;
  return c;
}

void SndScriptContextDestroy(CSndScriptContext* c) {
  for (HSound s : c->subSounds)
    HandleClose(s);
  HandleCloseSafe(c->music);
  SndScriptCodeRelease(c->code);
  delete c;
}

u32 SndScriptRun(CSndScriptContext* c) {
  std::erase_if(c->subSounds, [](HSound s) {
    if (SndIsPlaying(s))
      return false;
    HandleClose(s);
    return true;
  });
  if (c->music && !SndMusicIsAlive(c->music)) {
    HandleClose(c->music);
    c->music = nullptr;
  }
  CMachine m(c);
  const std::vector<u8>& code = c->code->code;
  const u32 size = static_cast<u32>(code.size());
  for (u32 step = 0; step < SND_SCRIPT_MAX_STEPS; ++step) {
    if (c->pc >= size)
      return AnyAlive(c) ? RUN_WHILE_ALIVE : 0;
    const u8 op = code[c->pc];
    if (op >= SND_SCRIPT_OPCODES || c->pc + SND_SCRIPT_OP_SIZE[op] > size) {
      LogScriptEnd(c, op >= SND_SCRIPT_OPCODES ? "unknown opcode" : "cut-off instruction");
      c->pc = SND_SCRIPT_END;
      return AnyAlive(c) ? RUN_WHILE_ALIVE : 0;
    }
    const u8* operand = &code[c->pc + 1];
    u32 next = c->pc + SND_SCRIPT_OP_SIZE[op];
    SndInfo& p = c->play;
    switch (op) {
      case 0:
        m.Push(m.Register(operand[0]));
        break;
      case 1:
        m.Register(operand[0]) = m.Top();
        break;
      case 2:
        m.Push(static_cast<s32>(ByteGet32(operand)));
        break;
      case 3:
        m.Pop();
        break;
      case 4: {
        const s32 a = m.Pop();
        m.Top() = static_cast<s32>(static_cast<u32>(m.Top()) + static_cast<u32>(a));
        break;
      }
      case 5: {
        const s32 a = m.Pop();
        m.Top() = static_cast<s32>(static_cast<u32>(m.Top()) - static_cast<u32>(a));
        break;
      }
      case 6: {
        const s32 a = m.Pop();
        m.Top() = m.Top() < a ? 1 : 0;
        break;
      }
      case 7:
      case 8:
      case 9: {
        const bool jump = op == 9 || ((m.Pop() == 0) == (op == 7));
        if (jump) {
          next = ByteGet16(operand);
          if (next >= size)
            LogScriptEnd(c, "jump out of the code");
        }
        break;
      }
      case 10:
        next = SND_SCRIPT_END;
        break;
      case 11: {
        const s32 t = m.Pop();
        if (t < 1 || t > MAX_WAIT) {
          c->pc = SND_SCRIPT_END;
          return 1;
        }
        c->pc = next;
        return static_cast<u32>(t);
      }
      case 12: {
        const s32 a = m.Pop(), b = m.Pop();
        m.Push(RandomBetween(a, b));
        break;
      }
      case 13:
        PlaySub(c, m.Pop());
        break;
      case 14:
        p.pan = static_cast<float>(m.PopRange(-100, 100)) / 100.0f;
        p.flags |= SND_FLAG_PAN;
        break;
      case 15:
        p.volumeOffset = SndVolumeToMillibels(static_cast<float>(m.PopRange(0, 100)) / 100.0f);
        p.flags |= SND_FLAG_VOLUME_OFFSET;
        break;
      case 16:
        p.frequencyScale = static_cast<float>(m.PopRange(20, 200)) / 100.0f;
        p.flags |= SND_FLAG_FREQUENCY;
        break;
      case 17: {
        const s32 mode = m.Pop();
        if (mode == 1 && !(p.flags & SND_FLAG_PAN))
          p.flags |= SND_FLAG_3D | SND_FLAG_DISTANCE_SCALE;
        else if (mode == 2 && !(p.flags & SND_FLAG_PAN))
          p.flags |= SND_FLAG_3D | SND_FLAG_DISTANCE_SCALE | SND_FLAG_MOVABLE;
        break;
      }
      case 18:
        m.PopRange(0, 4);
        break;
      case 19: {
        const s32 d = m.Pop();
        p.duration = static_cast<u32>(d);
        if (d)
          p.flags |= SND_FLAG_TIMED;
        else if (!(c->baseFlags & SND_FLAG_NO_HANDLE_INTERNAL))
          p.flags |= SND_FLAG_LOOPING;
        break;
      }
      case 20: {
        const s32 v = m.PopRange(-10000, 0);
        const s32 t = m.Pop();
        p.volumeEnvelope.AddKey(v, static_cast<u32>(t));
        p.flags |= SND_FLAG_VOLUME_ENVELOPE | SND_FLAG_VOLUME_OFFSET;
        break;
      }
      case 21: {
        const float v = static_cast<float>(m.PopRange(-100, 100)) / 100.0f;
        const s32 t = m.Pop();
        p.panEnvelope.AddKey(v, static_cast<u32>(t));
        p.flags |= SND_FLAG_PAN_ENVELOPE | SND_FLAG_PAN;
        break;
      }
      case 22: {
        const float v = static_cast<float>(m.PopRange(20, 200)) / 100.0f;
        const s32 t = m.Pop();
        p.frequencyEnvelope.AddKey(v, static_cast<u32>(t));
        p.flags |= SND_FLAG_FREQUENCY_ENVELOPE | SND_FLAG_FREQUENCY;
        break;
      }
      case 23:
        p.volumeOffset = m.PopRange(-10000, 0);
        p.flags |= SND_FLAG_VOLUME_OFFSET;
        break;
      case 24: {
        const u32 id = static_cast<u32>(m.Pop());
        p.flags = (p.flags & ~SND_TYPE_MASK) | SND_FLAG_CATEGORY;
        p.categoryId = id;
        p.flags |= static_cast<u32>(SndCategoryGet(id)->soundType) & SND_TYPE_MASK;
        break;
      }
      case 25:
        m.Push(SndGetMusicMood());
        break;
      case 26: {
        const s32 n = m.Pop(), a = m.Pop(), b = m.Pop(), cv = m.Pop();
        StartMusic(c, n, a, b, cv);
        break;
      }
      case 27:
        if (AnyAlive(c))
          return RUN_WAIT_FOR_END;
        break;
      case 28: {
        const s32 a = m.Pop();
        m.Top() = m.Top() == a ? 1 : 0;
        break;
      }
      case 29:
        c->environmentIndex = m.Pop();
        c->environmentChanged = true;
        break;
      case 30:
        m.Push(c->music && SndMusicIsAlive(c->music) ? 1 : 0);
        break;
      case 31:
        SndMusicStopQueued();
        break;
      case 32:
        SndSetMusicMood(m.Pop(), 0);
        break;
      case 33:
        m.Push(static_cast<s32>(p.flags & SND_FLAG_PRIORITY));
        break;
      case 34:
        m.Push(SndMusicGetValue());
        break;
      case 35: {
        const s32 b = m.Pop();
        m.Push(SndMusicGetValue() & static_cast<s32>(1u << (static_cast<u32>(b) % 32)));
        break;
      }
      case 36:
        p.flags |= SND_FLAG_FILTER;
        break;
      case 37:
        SndCallValueHook(static_cast<u32>(m.Pop()));
        break;
      case 38:
        SndMusicStopAll(static_cast<u32>(m.Pop()));
        break;
      case 39: {
        const s32 a = m.Pop(), b = m.Pop(), x = m.Pop();
        const s32 lo = std::min(a, b), hi = std::max(a, b);
        s32 r = RandomBetween(lo, hi);
        if (r == x && hi != lo) {
          const u32 span = static_cast<u32>(hi) - static_cast<u32>(lo);
          const u32 k = 1 + MinStdRange(Rng(), 0, span - 1);
          r = lo + static_cast<s32>((static_cast<u32>(r - lo) + k) % (span + 1));
        }
        m.Push(r);
        break;
      }
      case 40: {
        const s32 a = m.Pop();
        m.Top() = m.Top() != a ? 1 : 0;
        break;
      }
      case 41: {
        // Values from the archive: a type or scale out of range takes the
        // range's lower end instead of stopping the program.
        const s32 type = m.PopRange(0, SND_NUM_TYPES - 1);
        const float s = static_cast<float>(m.PopRange(0, 100)) / 100.0f;
        const s32 fade = m.Pop();
        SndSetTypeScale(static_cast<u32>(type), s, static_cast<u32>(fade));
        break;
      }
      case 42: {
        const float s = static_cast<float>(m.PopRange(0, 100)) / 100.0f;
        const s32 fade = m.Pop();
        SndEnvSetOcclusionLimit(s, static_cast<u32>(fade));
        break;
      }
      case 43:
        p.distanceScale = static_cast<float>(m.Pop()) * 12.0f;
        break;
      case 44: {
        const u32 key = static_cast<u32>(m.Pop());
        c->values[key] = m.Pop();
        break;
      }
      case 45: {
        auto it = c->values.find(static_cast<u32>(m.Pop()));
        m.Push(it == c->values.end() ? 0 : it->second);
        break;
      }
      case 46: {
        const u32 key = static_cast<u32>(m.Pop());
        SndSetValue(key, m.Pop());
        break;
      }
      case 47:
        m.Push(SndGetValue(static_cast<u32>(m.Pop())));
        break;
    }
    c->pc = next;
  }
  LogScriptEnd(c, "no wait within 499 instructions");
  c->pc = SND_SCRIPT_END;
  return AnyAlive(c) ? RUN_WHILE_ALIVE : 0;
}

void SndScriptStop(CSndScriptContext* c, u32 fadeMs) {
  c->pc = SND_SCRIPT_END;
  for (HSound s : c->subSounds) {
    SndStop(s, fadeMs);
    HandleClose(s);
  }
  c->subSounds.clear();
  HandleCloseSafe(c->music);
  c->music = nullptr;
}

void SndScriptReset(CSndScriptContext* c) {
  for (HSound s : c->subSounds)
    HandleClose(s);
  c->subSounds.clear();
  HandleCloseSafe(c->music);
  c->music = nullptr;
  c->pc = 0;
  c->stackCount = 0;
  std::memset(c->stack, 0, sizeof(c->stack));
  std::memset(c->registers, 0, sizeof(c->registers));
}

void SndScriptSetPosition(CSndScriptContext* c, const SndVec3& position) {
  c->play.position = position;
  for (HSound s : c->subSounds)
    SndSetPosition(s, position);
}

void SndScriptSetVolume(CSndScriptContext* c, float volume) {
  for (HSound s : c->subSounds)
    SndSetVolume(s, volume);
  if (c->music)
    SndMusicSetVolume(c->music, volume);
}

void SndScriptSetValue(CSndScriptContext* c, u32 key, s32 value) {
  c->values[key] = value;
}

float SndScriptGetValue(CSndScriptContext* c) {
  for (HSound s : c->subSounds) {
    const float v = SndGetScriptValue(s);
    if (v != 0.0f)
      return v;
  }
  return 0.0f;
}

s32 SndScriptGetEnvironmentIndex(CSndScriptContext* c) {
  return c->environmentIndex;
}

bool SndScriptTakeEnvironmentChange(CSndScriptContext* c) {
  const bool changed = c->environmentChanged;
  c->environmentChanged = false;
  return changed;
}

u32 SndScriptProgramCounter(CSndScriptContext* c) {
  return c->pc;
}
