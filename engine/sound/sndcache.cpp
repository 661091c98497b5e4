#include "engine/sound/sndcache.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <list>
#include <memory>
#include <unordered_map>

#include "base/os/errdump/ederror.h"
#include "base/os/exe/memory.h"
#include "base/os/ospath.h"
#include "base/rtl/log.h"
#include "base/rtl/mathutil.h"
#include "base/rtl/str.h"
#include "base/services/profile.h"
#include "base/services/riff.h"
#include "engine/sound/sndinternal.h"
#include "engine/sound/sndmain.h"
#include "engine/sound/sndscript.h"
#include "engine/sound/sndsound.h"

namespace {

constexpr u32 RIFF_TYPE_SCRIPT = 8;

std::unordered_multimap<u32, CSndCacheImp*> s_entries;
std::list<CSndCacheImp*> s_pending;
std::list<CSndCacheImp*> s_lru;
u32 s_cacheBytes = 0;
u32 s_budget = 0x1000000;

std::unordered_map<u32, std::unique_ptr<SndCategory>> s_categories;
bool s_categoryFileLoaded = false;
bool s_solo = false;

void RemoveFromLru(CSndCacheImp* entry) {
  if (entry->inLru) {
    s_lru.remove(entry);
    entry->inLru = false;
  }
}

void RemovePending(CSndCacheImp* entry) {
  if (entry->pending) {
    s_pending.remove(entry);
    entry->pending = false;
  }
}

void AddBytes(CSndCacheImp* entry, u32 bytes) {
  entry->cacheBytes += bytes;
  s_cacheBytes += bytes;
}


void DestroyEntry(CSndCacheImp* entry) {
  ASSERT(entry->sounds.empty());
  if (entry->prototype)
    SndGetDevice()->ReleaseSound(entry->prototype);
  ASSERT(s_cacheBytes >= entry->cacheBytes);
  s_cacheBytes -= entry->cacheBytes;
  if (entry->decodeTask)
    HandleClose(entry->decodeTask);
  // The data stay locked only while the entry decodes or streams from them.
  if (entry->fileData)
    FileUnlockData(entry->file, entry->fileData);
  HandleCloseSafe(entry->file);
  if (entry->script)
    SndScriptCodeRelease(entry->script);
  if (entry->meter)
    SndFilterChainRelease(entry->meter);
  auto range = s_entries.equal_range(entry->hash);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second == entry) {
      s_entries.erase(it);
      break;
    }
  }
  RemovePending(entry);
  RemoveFromLru(entry);
  delete entry;
}

bool IsKeptType(u32 flags) {
  const u32 type = flags & SND_TYPE_MASK;
  return (flags & SND_FLAG_LOOPING) || type == SND_TYPE_MUSIC || type == SND_TYPE_DIALOG;
}

void ReleaseFileData(CSndCacheImp* entry) {
  if (entry->fileData)
    FileUnlockData(entry->file, entry->fileData);
  entry->fileData = nullptr;
  entry->fileBytes = 0;
  HandleCloseSafe(entry->file);
  entry->file = nullptr;
}

// The loading stage of an entry: false while it waits.
void AdvanceLoading(CSndCacheImp* entry) {
  if (entry->state != CSndCacheImp::LOADING || entry->prototype || entry->script ||
      entry->IsStreamed())
    return;
  if (!entry->decodeTask) {
    if (!entry->file) {
      entry->state = CSndCacheImp::FAILED;
      return;
    }
    if (!FileIsReady(entry->file))
      return;
    u32 bytes = 0;
    const void* data = FileLockData(entry->file, &bytes);
    if (RiffGetType(bytes, data) == RIFF_TYPE_SCRIPT) {
      HRiff riff = RiffOpen(0, bytes, data);
      entry->script = riff ? SndScriptCodeCreate(entry->name.c_str(), riff) : nullptr;
      if (riff)
        HandleClose(riff);
      AddBytes(entry, bytes);
      FileUnlockData(entry->file, data);
      HandleClose(entry->file);
      entry->file = nullptr;
      entry->state = entry->script ? CSndCacheImp::LOADED : CSndCacheImp::FAILED;
      return;
    }
    const u32 type = entry->flags & SND_TYPE_MASK;
    const bool decode = IsKeptType(entry->flags) ||
                        (SndGetTypeVolume(type < SND_NUM_TYPES ? type : 0) >= 0.01f &&
                         SndCacheBufferTasks() < SndGetMaxDecodeTasks());
    if (!decode || !bytes) {
      FileUnlockData(entry->file, data);
      HandleClose(entry->file);
      entry->file = nullptr;
      entry->state = CSndCacheImp::FAILED;
      // Dropped for the moment (a quiet type, a busy decoder), not broken:
      // the next request loads the file again.
      entry->dropped = bytes != 0;
      return;
    }
    entry->fileData = data;
    entry->fileBytes = bytes;
    if (entry->flags & SND_FLAG_FILTER)
      entry->meter = SndFilterCreate(0);
    if (SndDecodeShouldStream(data, bytes, entry->flags)) {
      entry->flags |= SND_FLAG_STREAMING;
      entry->state = CSndCacheImp::LOADED;
      return;
    }
    entry->decodeTask =
        SndDecodeTaskCreate(entry->file, data, bytes, entry->flags, entry->meter);
    return;
  }
  SndDeviceSound* sound = nullptr;
  u32 bytes = 0;
  if (!SndDecodeTaskGetResult(&entry->decodeTask, &sound, &bytes, &entry->format))
    return;
  if (entry->decodeTask) {
    HandleClose(entry->decodeTask);
    entry->decodeTask = nullptr;
  }
  if (!sound && bytes) {
    // Refused by the decode: it stopped at the budget.
    LogPrintf(2, u"Sound '%s' decodes to more than the cache budget of %u bytes: not played",
              SndFileRefName(entry->name.c_str()).c_str(), s_budget);
    bytes = 0;
  }
  entry->prototype = sound;
  entry->bufferBytes = bytes;
  entry->state = sound ? CSndCacheImp::LOADED : CSndCacheImp::FAILED;
  AddBytes(entry, bytes);
  ReleaseFileData(entry);
}

// Advances an entry: loading, then the sounds waiting for it.
void Advance(CSndCacheImp* entry) {
  AdvanceLoading(entry);
  bool waiting = entry->state == CSndCacheImp::LOADING;
  if (entry->state != CSndCacheImp::LOADING) {
    // A sound may destroy others of the entry while starting (the active
    // cap): walk a copy and skip the ones gone.
    std::vector<CSoundImp*> sounds = entry->sounds;
    for (CSoundImp* sound : sounds) {
      if (std::find(entry->sounds.begin(), entry->sounds.end(), sound) == entry->sounds.end())
        continue;
      if (sound->m_buffer || sound->m_context || sound->isVirtual)
        continue;
      if (entry->state == CSndCacheImp::FAILED) {
        sound->Destroy();
        continue;
      }
      if (entry->IsStreamed() && !sound->UpdateStream()) {
        waiting = true;
        continue;
      }
      if (entry->script) {
        sound->AttachScript(entry->script);
      } else if (!sound->Start()) {
        sound->Destroy();
      } else if (entry->meter) {
        SndFilterChainReset(entry->meter);  // read back in step with this start
      }
    }
  }
  if (waiting) {
    if (!entry->pending) {
      s_pending.push_back(entry);
      entry->pending = true;
    }
  } else {
    RemovePending(entry);
  }
}

SndCategory* MakeCategory(u32 id) {
  auto category = std::make_unique<SndCategory>();
  category->id = id;
  if (!s_categoryFileLoaded) {
    category->minSounds = 4;
    category->currentMax = 8;
    category->maxSounds = 12;
  }
  SndCategory* result = category.get();
  s_categories[id] = std::move(category);
  return result;
}

}  // namespace

// --- entries --------------------------------------------------------------------

void CSndCacheImp::AddSound(CSoundImp* sound) {
  sounds.push_back(sound);
  RemoveFromLru(this);
}

void CSndCacheImp::RemoveSound(CSoundImp* sound) {
  std::erase(sounds, sound);
  if (sounds.empty() && !inLru) {
    s_lru.push_back(this);
    inLru = true;
  }
}

SndDeviceSound* CSndCacheImp::CreateDeviceSound() {
  ASSERT(!(flags & SND_FLAG_STREAMING));
  if (state != LOADED || !prototype)
    return nullptr;
  SndDeviceSound* sound = SndGetDevice()->DuplicateSound(prototype);
  if (!sound) {
    SndGetDevice()->ReleaseSound(prototype);
    prototype = nullptr;
    ASSERT(s_cacheBytes >= cacheBytes);
    s_cacheBytes -= cacheBytes;
    cacheBytes = 0;
    state = FAILED;
  }
  return sound;
}

HDecodeTask CSndCacheImp::CreateStream(u32 soundFlags) {
  if (!fileData)
    return nullptr;
  return SndDecodeTaskCreate(file, fileData, fileBytes, soundFlags | SND_FLAG_STREAMING, meter);
}

void CSndCacheImp::AddStreamBytes() {
  AddBytes(this, bufferBytes);
}

void CSndCacheImp::ReleaseStreamBytes() {
  ASSERT(s_cacheBytes >= bufferBytes);
  ASSERT(cacheBytes >= bufferBytes);
  s_cacheBytes -= bufferBytes;
  cacheBytes -= bufferBytes;
}

void CSndCacheImp::AdvanceFilter(u32 elapsedMs) {
  if (!meter)
    return;
  SndFilterChainSetStep(meter, elapsedMs);
  meter->ReadLevel(&level);
}

CSoundImp* SndCacheCreateSound(const char16_t* name, void* handle, const SndInfo& info) {
  char16_t buffer[FILE_MAX_PATH];
  StrCopy(buffer, name, FILE_MAX_PATH);
  const u32 hash = StrHashI(buffer);
  CSndCacheImp* entry = nullptr;
  auto range = s_entries.equal_range(hash);
  for (auto it = range.first; it != range.second; ++it) {
    CSndCacheImp* e = it->second;
    if ((e->flags & SND_CACHE_KEY_FLAGS) == (info.flags & SND_CACHE_KEY_FLAGS) &&
        !StrCmpI(e->name.c_str(), buffer)) {
      entry = e;
      break;
    }
  }
  if (entry && (info.flags & SND_FLAG_UNIQUE) && !entry->sounds.empty())
    return nullptr;
  if (entry && entry->dropped) {
    entry->dropped = false;
    entry->flags = info.flags;
    entry->state = CSndCacheImp::LOADING;
    entry->file = FileOpen(buffer, FILE_OPEN_READ, nullptr);
    if (!entry->file)
      entry->state = CSndCacheImp::FAILED;
  }
  if (!entry) {
    entry = new CSndCacheImp;
    entry->name = buffer;
    entry->hash = hash;
    entry->flags = info.flags;
    s_entries.emplace(hash, entry);
    s_pending.push_back(entry);
    entry->pending = true;
    u32 error = 0;
    entry->file = FileOpen(buffer, FILE_OPEN_READ, &error);
    if (!entry->file) {
      LogPrintf(2, u"Sound '%s' not found", SndFileRefName(entry->name.c_str()).c_str());
      entry->state = CSndCacheImp::FAILED;
    }
  }
  auto* sound = new CSoundImp(entry, static_cast<CSoundHandle*>(handle), info);
  Advance(entry);
  return sound;
}

// --- the per-frame steps ----------------------------------------------------------

void SndSetCacheBudget() {
  OsMemoryStatus status{};
  OsGetMemoryStatus(&status);
  s_budget = status.totalPhysical < 272 ? 0x1000000 : status.totalPhysical < 400 ? 0x2000000
                                                                                 : 0x4000000;
}

void SndSetCacheBudgetBytes(u32 bytes) {
  s_budget = bytes;
}

u32 SndGetCacheBudget() {
  return s_budget;
}

void SndCacheUpdatePending() {
  std::vector<CSndCacheImp*> entries(s_pending.begin(), s_pending.end());
  for (CSndCacheImp* entry : entries) {
    Advance(entry);
    if (entry->meter)
      entry->AdvanceFilter(0);
  }
}

void SndCacheTrim() {
  while (s_cacheBytes >= s_budget && !s_lru.empty())
    DestroyEntry(s_lru.front());
}

void SndCacheKeepScripts() {
  std::vector<CSndCacheImp*> doomed;
  for (auto& [hash, entry] : s_entries) {
    if (!entry->HasScript())
      doomed.push_back(entry);
  }
  for (CSndCacheImp* entry : doomed) {
    while (!entry->sounds.empty())
      entry->sounds.front()->Destroy();
    DestroyEntry(entry);
  }
}

void SndCacheShutdown() {
  std::vector<CSndCacheImp*> all;
  for (auto& [hash, entry] : s_entries)
    all.push_back(entry);
  for (CSndCacheImp* entry : all) {
    while (!entry->sounds.empty())
      entry->sounds.front()->Destroy();
    DestroyEntry(entry);
  }
  ASSERT(s_pending.empty());
  ASSERT(s_lru.empty());
}

void SndCacheRefreshType(u32 type) {
  for (auto& [hash, entry] : s_entries) {
    std::vector<CSoundImp*> sounds = entry->sounds;
    for (CSoundImp* sound : sounds)
      sound->RefreshTypeVolume(type);
  }
}

u32 SndCacheBytes() {
  return s_cacheBytes;
}

u32 SndCacheEntryCount() {
  return static_cast<u32>(s_entries.size());
}

// --- categories -------------------------------------------------------------------

u32 SndCategoryIdOf(const char* name) {
  u32 letters[7], radix[7];
  bool ended = false;
  for (int i = 0; i < 7; ++i) {
    const u8 c = ended ? 0 : static_cast<u8>(name[i]);
    if (!c)
      ended = true;
    if (c >= 'a' && c <= 'z') {
      s32 v = c - 'a';
      if (c > 'j')
        v -= 1;
      if (c > 'u')
        v -= 1;
      if (c == 'v')
        v -= 4;
      if (c > 'y')
        v -= 1;
      if (c == 'z')
        v -= 1;
      letters[i] = static_cast<u32>(v);
      radix[i] = 23;
    } else {
      letters[i] = 0;
      radix[i] = 1;
    }
  }
  u32 id = letters[6];
  for (int i = 5; i >= 0; --i)
    id = letters[i] + radix[i] * id;
  return 0x30000000 + id;
}

void SndLoadCategoryFile(const char16_t* name) {
  if (!name || !name[0]) {
    s_categoryFileLoaded = false;
    return;
  }
  HProfile profile = ProfileCreate();
  if (!ProfileAddFile(profile, name)) {
    LogPrintf(2, u"Sound: Failed to load category init file %s", SndFileRefName(name).c_str());
    s_categoryFileLoaded = false;
    HandleClose(profile);
    return;
  }
  s_categoryFileLoaded = true;
  HProfSectionEnum sections = ProfileEnumSections(profile);
  while (const char16_t* section = ProfileSectionEnumNext(sections)) {
    if (!section[0])
      continue;  // the lines before the first section, which no category is
    if (StrLen(section) > 7) {
      LogPrintf(2, u"Sound: Category name '%s' is longer than seven characters", section);
      continue;
    }
    char name8[8] = {};
    StrUnicodeToAnsi(name8, section, 8);
    const u32 id = SndCategoryIdOf(name8);
    auto found = s_categories.find(id);
    SndCategory* category = found != s_categories.end() ? found->second.get() : MakeCategory(id);
    category->volume = ProfileGetInt(profile, section, u"Volume", 0, 0);
    category->effects = ProfileGetInt(profile, section, u"Effects", -10000, 0);
    category->minSounds = ProfileGetInt(profile, section, u"MinSounds", 4, 0);
    category->maxSounds = ProfileGetInt(profile, section, u"MaxSounds", 8, 0);
    category->currentMax = category->maxSounds;
    category->soundType = ProfileGetInt(profile, section, u"SoundType", 0, 0);
    category->mode3d = ProfileGetInt(profile, section, u"3DMode", 0, 0);
    category->solo = ProfileGetInt(profile, section, u"Solo", 0, 0);
    category->mute = ProfileGetInt(profile, section, u"Mute", 0, 0);
    if (category->solo)
      s_solo = true;
    std::memcpy(category->name, name8, 8);
    SndCategoryUpdate(category);
  }
  HandleClose(sections);
  HandleClose(profile);
}

SndCategory* SndCategoryGet(u32 id) {
  auto it = s_categories.find(id);
  if (it != s_categories.end())
    return it->second.get();
  auto def = s_categories.find(SND_CATEGORY_DEFAULT);
  return def != s_categories.end() ? def->second.get() : MakeCategory(SND_CATEGORY_DEFAULT);
}

void SndCategoryUpdate(SndCategory* c) {
  if ((!s_solo || c->solo) && !c->mute) {
    const float value = static_cast<float>(c->maxSounds - c->minSounds) * SndGetHeadroom() +
                        static_cast<float>(c->minSounds);
    const s32 m = static_cast<s32>(MathRoundF(value));
    if (std::abs(m - c->currentMax) > 1)
      c->currentMax = m;
  } else {
    c->currentMax = 0;
  }
}

void SndCategoryUpdateAll() {
  for (auto& [id, category] : s_categories)
    SndCategoryUpdate(category.get());
}

void SndCategoryDestroyAll() {
  s_categories.clear();
  s_solo = false;
  s_categoryFileLoaded = false;  // the categories it made are gone with it
}

u32 SndGetDefaultCategoryId() {
  return SND_CATEGORY_DEFAULT;
}

u32 SndGetMusicCategoryId() {
  return SND_CATEGORY_MUSIC;
}
