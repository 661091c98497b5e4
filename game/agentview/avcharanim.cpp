#include "game/agentview/avcharanim.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"
#include "engine/model/mdlinfo.h"
#include "engine/model/mdlseq.h"
#include "game/agentview/avseq.h"

namespace {

constexpr s32 NONE = -1;
constexpr u16 CACHE_NONE = 0xFFFF;

// clang-format off
constexpr CharAnimationRow s_rows[CHAR_ANIMATIONS] = {
    {0x33E48DF5, NONE, 0, false, 0, false, false, 0},
    {0x33E48D3C, NONE, 0, false, 0, false, false, 0},
    {0x33E46F23, NONE, 0, false, 0, false, false, 0},
    {0x3712868A, NONE, 1, false, 0, false, true, 0},
    {0x372F7BDC, NONE, 16, false, 0, false, false, 4},
    {0x370D234D, 0x33E3FEA7, 16, false, 0, false, false, 4},
    {0x33E46E31, NONE, 16, false, 0, false, false, 4},
    {0x37128598, NONE, 17, false, 0, false, true, 4},
    {0x31B7057B, NONE, 24, false, 0, false, false, 4},
    {0x372F7CCE, NONE, 24, false, 0, false, false, 4},
    {0x300025FB, NONE, 24, false, 0, false, false, 4},
    {0x370D243F, NONE, 24, false, 0, false, false, 4},
    {-3, NONE, 32, false, 0x2, false, false, 4},
    {-3, NONE, 32, false, 0x2, false, false, 0},
    {0x3001CE8E, NONE, 48, false, 0, false, false, 4},
    {0x30022D0D, NONE, 48, false, 0, false, false, 4},
    {0x33BBD495, NONE, 48, false, 0, false, false, 4},
    {0x365BE353, NONE, 64, false, 0x8, false, false, 0},
    {0x337428C9, NONE, 64, false, 0x8, false, false, 0},
    {0x3712C1C2, NONE, 64, false, 0x8, false, false, 0},
    {0x372C6088, NONE, 64, false, 0x8, false, false, 0},
    {0x365BD0E4, NONE, 64, false, 0x8, false, false, 0},
    {0x37136D6F, NONE, 64, false, 0x8, false, false, 0},
    {0x372D0C35, NONE, 64, false, 0x8, false, false, 0},
    {0x365BEA51, NONE, 64, false, 0x8, false, false, 0},
    {0x304ED229, NONE, 64, false, 0x8, false, false, 0},
    {0x304FEF53, NONE, 64, false, 0x8, false, false, 0},
    {0x371386DC, NONE, 64, false, 0x8, false, false, 0},
    {0x372D25A2, NONE, 64, false, 0x8, false, false, 0},
    {0x35A3BF31, 0x00000000, 64, false, 0x8, false, false, 0},
    {0x365BF223, 0x37316AC3, 64, false, 0x8, false, false, 0},
    {0x36FF1A97, NONE, 64, false, 0x8, false, false, 0},
    {0x304FEF10, NONE, 64, false, 0x8, false, false, 0},
    {0x35B1C59C, NONE, 80, false, 0, false, false, 4},
    {0x33D7112B, 0x300F0B66, 80, false, 0x400, false, false, 4},
    {0x3712868A, NONE, 272, false, 0, true, false, 0},
    {0x30321B82, NONE, 272, false, 0x1, false, false, 0},
    {0x3158BD67, NONE, 272, false, 0x1, false, false, 0},
    {0x36557AF2, NONE, 272, false, 0x1, false, false, 0},
    {0x3719E6E0, NONE, 272, false, 0x1, false, false, 0},
    {0x305EA15B, NONE, 272, false, 0, false, false, 0},
    {0x337C96C1, NONE, 288, false, 0, true, false, 4},
    {0x3001DCFE, NONE, 288, false, 0, true, false, 4},
    {0x3011E7B1, NONE, 288, false, 0, true, false, 4},
    {0x34D2901F, NONE, 288, true, 0, true, false, 4},
    {-4, NONE, 288, false, 0, false, false, 4},
    {0x34249693, NONE, 288, false, 0x1, false, false, 4},
    {0x35621277, NONE, 288, false, 0x1, false, false, 4},
    {0x30398267, NONE, 288, false, 0x1, false, false, 4},
    {0x3160244C, NONE, 288, false, 0x1, false, false, 4},
    {0x305009BE, NONE, 288, false, 0x1, false, false, 4},
    {0x3176ABA3, NONE, 288, false, 0x1, false, false, 4},
    {0x37306E37, 0x30500FF1, 288, false, 0x1, false, false, 4},
    {0x338019B5, NONE, 384, false, 0, false, false, 4},
    {0x36738A6D, NONE, 384, false, 0, false, false, 4},
    {0x338019B5, 0x36D2D133, 512, false, 0x410, false, false, 4},
    {0x3001EFF5, NONE, 513, false, 0x410, false, false, 4},
    {0x33E47BF0, NONE, 512, false, 0x410, false, false, 0},
    {0x33D7112B, 0x300F0B66, 513, false, 0x410, false, false, 4},
    {-2, NONE, 768, false, 0, false, false, 4},
    {-2, NONE, 768, false, 0, false, false, 0},
    {0x30213BC4, NONE, 1280, false, 0, false, false, 7},
    {0x30213BC4, NONE, 1280, false, 0x400, false, false, 4},
};

constexpr char s_letters[WEAPON_KINDS] = {'u', 's', 'w', 'h', 'b', 't', 'p', 'r', 'c', 'd', 'y', 'a'};
constexpr u8 s_fallbacks[WEAPON_KINDS][8] = {
    {0, 1, 9, 5, 3, 4, 8, 7},  {1, 9, 5, 0, 3, 4, 8, 7},  {2, 1, 9, 5, 0, 3, 4, 7},
    {3, 4, 2, 1, 9, 0, 8, 7},  {4, 1, 2, 9, 0, 3, 8, 7},  {5, 1, 7, 8, 0, 4, 3, 9},
    {6, 3, 4, 0, 1, 8, 7, 9},  {7, 1, 2, 8, 9, 0, 4, 3},  {8, 7, 1, 2, 9, 0, 3, 4},
    {9, 1, 2, 5, 0, 3, 8, 4},  {10, 3, 8, 2, 1, 0, 7, 9}, {11, 5, 1, 8, 2, 7, 3, 9},
};

constexpr u32 s_idleIds[ANIM_SET_MAX_IDLES] = {0x3036F616, 0x313AC9D1, 0x358F8A7B,
                                               0x48A1B171, 0x5E4178FF, 0xBEC590C6};

constexpr u8 s_moveTables[5][8] = {
    {29, 29, 29, 20, 18, 19, 29, 29},  // P
    {30, 30, 26, 20, 18, 19, 25, 30},  // R
    {24, 28, 26, 20, 18, 19, 25, 27},  // F
    {21, 23, 26, 20, 18, 19, 25, 22},  // C
    {17, 17, 17, 20, 18, 19, 17, 17},  // W
};
// clang-format on

struct Cache {
  std::vector<std::unique_ptr<AnimationSet>> sets;  // by insertion
  std::vector<AnimationSet*> idle;                  // in release order
  u32 lastPurge = 0;
  bool purged = false;
  u32 built = 0;
};

Cache& C() {
  static Cache cache;
  return cache;
}

u32 NameHash(const std::u16string& name) {
  u32 h = 2166136261u;
  for (char16_t c : name) {
    char16_t l = (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
    h = (h ^ l) * 16777619u;
  }
  return h;
}

bool NameEqual(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'A' && x <= u'Z')
      x = static_cast<char16_t>(x + 32);
    if (y >= u'A' && y <= u'Z')
      y = static_cast<char16_t>(y + 32);
    if (x != y)
      return false;
  }
  return true;
}

void Destroy(AnimationSet* set) {
  Cache& c = C();
  c.idle.erase(std::remove(c.idle.begin(), c.idle.end(), set), c.idle.end());
  for (auto it = c.sets.begin(); it != c.sets.end(); ++it) {
    if (it->get() == set) {
      c.sets.erase(it);
      return;
    }
  }
}

void Purge() {
  Cache& c = C();
  if (c.idle.empty())
    return;
  const u32 now = TimeGetMs();
  if (c.purged && static_cast<s32>(now - c.lastPurge) < static_cast<s32>(ANIM_SET_PURGE_MS))
    return;
  c.purged = true;
  c.lastPurge = now;
  std::vector<AnimationSet*> old;
  for (AnimationSet* set : c.idle) {
    if (static_cast<s32>(now - set->releasedMs) > static_cast<s32>(ANIM_SET_IDLE_MS))
      old.push_back(set);
  }
  for (AnimationSet* set : old) {
    set->refCount = 0;
    Destroy(set);
  }
}

const AnimationGroup* FindGroup(const AnimationSet* set, u32 id, u32* index) {
  auto it = std::lower_bound(set->groups.begin(), set->groups.end(), id,
                             [](const AnimationGroup& g, u32 v) { return g.id < v; });
  if (it == set->groups.end() || it->id != id)
    return nullptr;
  *index = static_cast<u32>(it - set->groups.begin());
  return &*it;
}

AnimResolution FromGroup(const AnimationSet* set, u32 g) {
  const AnimationGroup& group = set->groups[g];
  u32 index = group.first;
  if (group.count >= 2)
    index += RandomGet() % group.count;
  return {true, group.id, index};
}

}  // namespace

const CharAnimationRow& CharAnimGetRow(u32 animation) {
  ASSERT(animation < CHAR_ANIMATIONS);
  return s_rows[animation < CHAR_ANIMATIONS ? animation : 0];
}
char WeaponKindLetter(u32 kind) { return s_letters[kind % WEAPON_KINDS]; }
const u8* WeaponKindFallbacks(u32 kind) { return s_fallbacks[kind % WEAPON_KINDS]; }

AnimationSet::~AnimationSet() { ASSERT(!refCount); }

AnimationSet* AvCharAnimSetGet(HModel model, bool wantIdles) {
  Purge();
  Cache& c = C();
  char16_t buffer[261] = {};
  ModelGetFileName(model, buffer, 261);
  std::u16string name(buffer);
  const u32 hash = NameHash(name);
  AnimationSet* set = nullptr;
  for (auto& s : c.sets) {
    if (s->hash == hash && NameEqual(s->fileName, name)) {
      set = s.get();
      break;
    }
  }
  if (set && set->idle) {
    c.idle.erase(std::remove(c.idle.begin(), c.idle.end(), set), c.idle.end());
    set->idle = false;
  }
  if (!set) {
    auto built = std::make_unique<AnimationSet>();
    built->fileName = name;
    built->hash = hash;
    std::vector<u32> ids;
    ModelEnumSequences(model, &ids);
    ModelEnumKeyNames(model, &built->keys);
    std::sort(built->keys.begin(), built->keys.end());
    for (u32 i = 0; i < ids.size(); ++i) {
      if (!built->groups.empty() && built->groups.back().id == ids[i])
        ++built->groups.back().count;
      else
        built->groups.push_back({ids[i], i, 1});
    }
    ASSERT(built->groups.size() < (1u << 16) - 1);
    if (wantIdles) {
      for (const AnimationGroup& g : built->groups) {
        if ((g.id - 0x30000000u) % 23u != 4)
          continue;
        if (std::find(std::begin(s_idleIds), std::end(s_idleIds), g.id) != std::end(s_idleIds) &&
            built->idles.size() < ANIM_SET_MAX_IDLES)
          built->idles.push_back(g.id);
      }
    }
    built->cache.assign(WEAPON_KINDS * CHAR_ANIMATIONS, 0);
    built->refCount = 1;  // the cache's
    set = built.get();
    c.sets.push_back(std::move(built));
    ++c.built;
  }
  ++set->refCount;
  return set;
}

void AvCharAnimSetRelease(AnimationSet* set) {
  Purge();
  ASSERT(set->refCount > 0);
  if (set->refCount <= 0)
    return;
  if (--set->refCount == 0) {
    Destroy(set);
    return;
  }
  if (set->refCount == 1 && !set->idle) {
    set->idle = true;
    set->releasedMs = TimeGetMs();
    C().idle.push_back(set);
  }
}

void AvCharAnimSetReleaseAll() {
  Cache& c = C();
  std::vector<AnimationSet*> idle = c.idle;
  for (AnimationSet* set : idle) {
    ASSERT(set->refCount == 1);
    set->refCount = 0;
    Destroy(set);
  }
  c.idle.clear();
  c.purged = false;
}

u32 AvCharAnimSetCount() { return static_cast<u32>(C().sets.size()); }
u32 AvCharAnimSetBuilt() { return C().built; }

AnimResolution Resolve(AnimationSet* set, u32 w, u32 a) {
  const AnimResolution none{false, 0xFFFFFFFF, 0};
  if (w >= WEAPON_KINDS || a >= CHAR_ANIMATIONS)
    return none;
  u16& entry = set->cache[w + WEAPON_KINDS * a];
  if (entry == CACHE_NONE)
    return none;
  if (entry)
    return FromGroup(set, entry - 1u);
  const CharAnimationRow& row = s_rows[a];
  for (s32 code : {row.codeA, row.codeB}) {
    if (code < 0)
      continue;
    for (u32 attempt = 0; attempt <= SEQ_FALLBACKS; ++attempt) {
      const u32 e = AvSeqGetFallback(static_cast<u32>(code), attempt);
      if (e == AV_SEQ_NONE)
        continue;
      u8 kinds[WEAPON_KINDS];
      u32 n = 0;
      if (attempt == 0 && row.exactFirst) {
        kinds[n++] = s_fallbacks[w][0];
      } else {
        for (u8 k : s_fallbacks[w])
          kinds[n++] = k;
        for (u8 k = 0; k < WEAPON_KINDS; ++k) {
          if (std::find(std::begin(s_fallbacks[w]), std::end(s_fallbacks[w]), k) ==
              std::end(s_fallbacks[w]))
            kinds[n++] = k;
        }
      }
      for (u32 i = 0; i < n; ++i) {
        u32 g = 0;
        if (FindGroup(set, AvSeqWeaponVariant(e, s_letters[kinds[i]]), &g)) {
          entry = static_cast<u16>(g + 1);
          return FromGroup(set, g);
        }
      }
    }
  }
  entry = CACHE_NONE;
  return none;
}

AnimResolution ResolveKind(AnimationSet* set, u32 w, u32 code) {
  if (w >= WEAPON_KINDS)
    w = 0;
  const char letters[4] = {s_letters[w], s_letters[s_fallbacks[w][1]], s_letters[s_fallbacks[w][2]],
                           'u'};
  for (char letter : letters) {
    u32 g = 0;
    if (const AnimationGroup* group = FindGroup(set, AvSeqWeaponVariant(code, letter), &g))
      return {true, group->id, group->first};
  }
  return {false, 0xFFFFFFFF, 0};
}

bool HasKey(const AnimationSet* set, u32 key) {
  return std::binary_search(set->keys.begin(), set->keys.end(), key);
}

u32 RandomIdle(const AnimationSet* set) {
  if (set->idles.empty())
    return 0xFFFFFFFF;
  return set->idles[RandomGet() % set->idles.size()];
}

u32 ChooseMoveAnimation(const CharMoveInput& in) {
  const float speed2 = in.vx * in.vx + in.vy * in.vy;
  if (speed2 == 0) {
    if (in.status & 0x2000)
      return 31;
    if (in.status & 0x4000)
      return 32;
    return CHAR_ANIMATION_NONE;
  }
  const float speed = std::sqrt(speed2);
  const float ux = in.vx / speed, uy = in.vy / speed;
  const float dot = in.fx * ux + in.fy * uy;
  u32 d;
  if (dot > 0.92388f) {
    d = 0;
  } else if (dot < -0.92388f) {
    d = 4;
  } else {
    const bool s = uy * in.fx - ux * in.fy >= 0;
    if (dot > 0.382683f)
      d = s ? 7 : 1;
    else if (dot > -0.382683f)
      d = s ? 6 : 2;
    else
      d = s ? 5 : 3;
  }
  u32 table;
  if (in.status & CHAR_STATUS_STANCE_P)
    table = 0;
  else if (in.player && speed2 >= 99225.0f)
    table = 1;
  else if (speed2 >= 22500.0f && in.inStance)
    table = 3;
  else if (speed2 >= 22500.0f)
    table = 2;
  else
    table = 4;
  return s_moveTables[table][d];
}

u32 ChooseIdleAnimation(bool dead, u32 status, bool inStance, u32 classFlags) {
  if (dead)
    return 61;
  if (status & 0x4000)
    return 0;
  if (status & 0x2000)
    return 1;
  if (inStance || ((classFlags & 0x8000) && (RandomGet() & 3) == 3))
    return (RandomGet() & 7) < 5 ? 7 : 3;
  return 2;
}

u32 ChooseStandingAnimation(bool dead, const CharMoveInput& in, u32 classFlags) {
  if (dead)
    return 61;
  const u32 move = ChooseMoveAnimation(in);
  return move != CHAR_ANIMATION_NONE ? move
                                     : ChooseIdleAnimation(false, in.status, in.inStance, classFlags);
}

u32 AnimationStateUpdate(u32 state, u32 current, u32 animation) {
  const CharAnimationRow& row = CharAnimGetRow(animation);
  u32 clear = row.keeps20 ? 0 : 0x20;
  if (current < CHAR_ANIMATIONS)
    clear |= s_rows[current].stateBits;
  const u32 set = row.stateBits | (row.attack ? 0x20u : 0u);
  return (state & ~clear) | set;
}

float AnimationSpeed(float duration, float seconds, const char16_t* agentName) {
  if (std::isinf(seconds))
    return 1.0f;
  const float speed = duration / seconds;
  if (speed > 50.0f) {
    AvLogAgent(2, agentName, u"Animation scale limit exceeded");
    return 1.0f;
  }
  return speed;
}
