// The preference store: values, setters, defaults and the flush timers.
#include "game/pref/pref.h"

#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/os/input/osinput.h"
#include "base/os/sysinfo.h"
#include "base/rtl/array.h"
#include "base/rtl/log.h"
#include "base/rtl/mathutil.h"
#include "base/rtl/propctx.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"
#include "engine/event/event.h"
#include "engine/frame/frame.h"
#include "engine/gr/grdevice.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/param/param.h"
#include "game/pref/prefint.h"
#include "game/uimsg/uimsg.h"
#include "net/cli/netcli.h"

namespace IPref {
namespace {

struct MappedValue {
  u32 key;
  u32 stored;
};

bool s_initialized;
u32 s_enums[PREF_ENUMS];
u32 s_flags[PREF_FLAGS];
char16_t s_strings[PREF_STRINGS][PREF_STRING_CHARS];
u32 s_values[PREF_VALUES];
PrefWindow s_windows[PREF_WINDOWS];
u32 s_keys[KEYS];
// Stored forms that differ from the client form, sorted by value key.
TArray<MappedValue> s_mappedValues;

u32 s_dirtyFlags;
u32 s_firstDirtyFlags;
u32 s_firstDirtyMs[PREF_LOCATION_COUNT];
u32 s_flushDelay[PREF_LOCATION_COUNT];
const u32 s_delay[2] = {3000, 30000};

constexpr u32 NO_DELAY = 0xFFFFFFFF;
constexpr u32 CHARACTER_WINDOW = 93;

// Flags of the chat filter; values whose defaults are their mapping's first
// pair; the clock mode.
constexpr u32 FLAG_CHAT_FILTER_HIGH = 2;
constexpr u32 FLAG_CHAT_FILTER_OFF = 3;
constexpr u32 VALUE_LANGUAGE = 10;
constexpr u32 VALUE_LANGUAGE_AUDIO = 11;
constexpr u32 VALUE_TEXTURE_LOD = 22;
constexpr u32 VALUE_CLOCK_MODE = 40;
constexpr u32 ENUM_REFLECTIONS = 2;
constexpr u32 ENUM_SHADOW_QUALITY = 4;
constexpr u32 ENUM_TERRAIN_QUALITY = 5;
constexpr u32 FLAG_POST_PROCESS = 44;

UploadSink s_uploadSink;

// Binary search of the mapped-value list: the index of the key, or where it
// would go.
u32 FindMapped(u32 key, bool* found) {
  u32 lo = 0, hi = s_mappedValues.Count();
  while (lo < hi) {
    const u32 mid = (lo + hi) / 2;
    if (s_mappedValues[mid].key < key)
      lo = mid + 1;
    else
      hi = mid;
  }
  *found = lo < s_mappedValues.Count() && s_mappedValues[lo].key == key;
  return lo;
}

// A recorded or replayed session writes nothing: its replay must not
// depend on, or change, what is stored.
bool Replaying() {
  return EventContextIsCapture() || EventContextIsRecording();
}

bool Ready() {
  ASSERTMSG(s_initialized, "s_initialized");
  return s_initialized;
}

void Broadcast(u32 msgId, u32 pref, u32 value) {
  UiMsgPref msg{pref, value};
  FrameBroadcastMessage(msgId, &msg, nullptr);
}

void BroadcastWindow(u32 pref) {
  UiMsgPrefWindow msg{pref, &s_windows[pref]};
  FrameBroadcastMessage(UI_MSG_PREF_WINDOW_CHANGED, &msg, nullptr);
}

void ResetWindows() {
  for (u32 pref = 0; pref < PREF_WINDOWS; ++pref)
    DefaultWindow(pref, &s_windows[pref]);
}

void FlushTimer(const EventHeader&, const void* record);

void ClearPending(u32 location) {
  s_flushDelay[location] = NO_DELAY;
  s_dirtyFlags &= ~(1u << location);
  s_firstDirtyFlags &= ~(1u << location);
  s_firstDirtyMs[location] = TimeGetMs();
}

// Hands a blob to the client that keeps it; false while the network client
// still sends the previous account data.
bool UploadBlob(u32 location) {
  ASSERTMSG(location == PREF_LOCATION_ACCT || location == PREF_LOCATION_CHAR,
            "location == PREF_LOCATION_ACCT || location == PREF_LOCATION_CHAR");
  if (location != PREF_LOCATION_ACCT && location != PREF_LOCATION_CHAR)
    return true;
  TArray<u8> blob(256);
  EncodeBlob(location, &blob);
  if (s_uploadSink)
    return s_uploadSink(location, blob.Count(), blob.Ptr());
  if (location == PREF_LOCATION_ACCT)
    return NetCliUploadAccountData(blob.Count(), blob.Ptr());
  CharCliUploadCharPrefs(blob.Count(), blob.Ptr());
  return true;
}

void FlushTimer(const EventHeader&, const void* record) {
  u32 location = 0;
  std::memcpy(&location, record, sizeof(location));
  ASSERTMSG(s_dirtyFlags != 0, "s_dirtyFlags");
  bool written = true;
  switch (location) {
    case PREF_LOCATION_ACCT:
    case PREF_LOCATION_CHAR:
      if (!(s_dirtyFlags & (1u << location)))
        return;
      written = UploadBlob(location);
      break;
    case PREF_LOCATION_LOCAL:
      if (!(s_dirtyFlags & (1u << location)))
        return;
      PrefSaveLocal();
      break;
    default:
      ASSERTMSG(false, "No valid case for switch variable 'location'");
      return;
  }
  ClearPending(location);
  // The network client was still sending the last account data: try again
  // soon rather than lose this change.
  if (!written)
    PrefMarkDirty(location, 0);
}

void SetAccountDefaults() {
  SetString(1, u"", false);
  for (u32 pref = 0; pref < PREF_FLAGS; ++pref) {
    const PrefFlagInfo* info = PrefGetFlagInfo(pref);
    if (info->location == PREF_LOCATION_ACCT && info->defaultKind == PREF_DEFAULT_VALUE)
      SetFlag(pref, info->defaultValue, false);
  }
  for (u32 pref = 0; pref < PREF_VALUES; ++pref) {
    const PrefValueInfo* info = PrefGetValueInfo(pref);
    if (info->defaultKind != PREF_DEFAULT_MAPPING_FIRST)
      continue;
    const PrefMapping* table = nullptr;
    u32 count = 0;
    info->getMappingProc(pref, &table, &count);
    ASSERT(table && count);
    if (table && count)
      SetValue(pref, table[0].clientValue, false);
  }
  SetValue(VALUE_CLOCK_MODE, 0, false);
  std::memcpy(s_keys, ConstPrefGetDefaults(), sizeof(s_keys));
  FrameSetKeyRemap(KEYS, s_keys);
}

void SetCharacterDefaults() {
  for (u32 pref = 0; pref < PREF_FLAGS; ++pref) {
    const PrefFlagInfo* info = PrefGetFlagInfo(pref);
    if (info->location == PREF_LOCATION_CHAR && info->defaultKind == PREF_DEFAULT_VALUE)
      SetFlag(pref, info->defaultValue, false);
  }
}

void SetLocalDefaults() {
  const u32 language = u32(OsGetDefaultLanguage());
  SetValue(VALUE_LANGUAGE, language, false);
  SetValue(VALUE_LANGUAGE_AUDIO, language, false);
  SetFlag(19, 1, false);
  PrefGraphicsDefaults graphics;
  PrefDetectGraphicsDefaults(false, &graphics);
  SetEnumValue(ENUM_REFLECTIONS, graphics.reflections, false);
  SetEnumValue(ENUM_TERRAIN_QUALITY, graphics.terrainQuality, false);
  SetEnumValue(ENUM_SHADOW_QUALITY, graphics.shadowQuality, false);
  SetFlag(FLAG_POST_PROCESS, graphics.postProcess, false);
  SetValue(VALUE_TEXTURE_LOD, graphics.textureLod, false);
  for (u32 pref = 0; pref < PREF_ENUMS; ++pref) {
    const PrefEnumInfo* info = PrefGetEnumInfo(pref);
    if (info->defaultKind == PREF_DEFAULT_INDEX)
      SetEnumIndex(pref, info->defaultValue, false);
    else if (info->defaultKind == PREF_DEFAULT_VALUE)
      SetEnumValue(pref, info->defaultValue, false);
  }
  for (u32 pref = 0; pref < PREF_FLAGS; ++pref) {
    const PrefFlagInfo* info = PrefGetFlagInfo(pref);
    if (info->location == PREF_LOCATION_LOCAL && info->defaultKind == PREF_DEFAULT_VALUE)
      SetFlag(pref, info->defaultValue, false);
  }
  // The local values, and the account's last-visited district languages.
  for (u32 pref = 0; pref < PREF_VALUES; ++pref) {
    const PrefValueInfo* info = PrefGetValueInfo(pref);
    if (info->defaultKind == PREF_DEFAULT_VALUE &&
        (info->location == PREF_LOCATION_LOCAL || (pref >= 3 && pref <= 6)))
      SetValue(pref, info->defaultValue, false);
  }
}

}  // namespace

void DefaultWindow(u32 pref, PrefWindow* record) {
  const bool visible = PrefGetWindowInfo(pref)->flags & PREF_WINDOW_VISIBLE;
  *record = PrefWindow{PREF_WINDOW_FLAG_PLACEMENT | (visible ? PREF_WINDOW_FLAG_VISIBLE : 0u),
                       0, 0, 0, 0};
}

u32 GetEnumIndex(u32 pref) {
  return s_enums[pref];
}

void SetEnumIndex(u32 pref, u32 index, bool markDirty) {
  const PrefEnumInfo* info = PrefGetEnumInfo(pref);
  ASSERT(index < info->count);
  if (index >= info->count || index == s_enums[pref])
    return;
  s_enums[pref] = index;
  if (markDirty)
    PrefMarkDirty(info->location, 0);
  Broadcast(UI_MSG_PREF_ENUM_CHANGED, pref, index);
}

void SetEnumValue(u32 pref, u32 value, bool markDirty) {
  const PrefEnumInfo* info = PrefGetEnumInfo(pref);
  u32 index = 0;
  for (u32 i = 0; i < info->count; ++i) {
    if (info->values[i] == value) {
      index = i;
      break;
    }
  }
  SetEnumIndex(pref, index, markDirty);
}

u32 SetFlag(u32 pref, u32 value, bool markDirty) {
  const PrefFlagInfo* info = PrefGetFlagInfo(pref);
  if (!value == !s_flags[pref])
    return value != 0;
  s_flags[pref] = value;
  if (markDirty)
    PrefMarkDirty(info->location, 0);
  Broadcast(UI_MSG_PREF_FLAG_CHANGED, pref, value);
  return value != 0;
}

void SetString(u32 pref, const char16_t* text, bool markDirty) {
  const PrefStringInfo* info = PrefGetStringInfo(pref);
  ASSERTMSG(text, "text");
  if (!text || (info->filterProc && !info->filterProc(text)))
    return;
  const bool differs = (info->flags & PREF_STRING_CASE_SENSITIVE)
                           ? StrCmp(text, s_strings[pref]) != 0
                           : StrCmpI(text, s_strings[pref]) != 0;
  if (!differs)
    return;
  StrCopy(s_strings[pref], text, PREF_STRING_CHARS);
  if (markDirty)
    PrefMarkDirty(info->location, 0);
}

void SetValue(u32 pref, u32 value, bool markDirty) {
  const PrefValueInfo* info = PrefGetValueInfo(pref);
  if (info->clampProc)
    value = info->clampProc(pref, value);
  if (value == s_values[pref])
    return;
  s_values[pref] = value;
  if (info->getMappingProc) {
    const PrefMapping* table = nullptr;
    u32 count = 0;
    info->getMappingProc(pref, &table, &count);
    ASSERT(table && count);
    u32 stored = 0;
    u32 i = 0;
    for (; i < count && table[i].clientValue != value; ++i) {
    }
    ASSERTMSG(i < count, "mappingPtr != mappingTerm");
    if (i < count)
      stored = table[i].storedValue;
    bool found = false;
    const u32 at = FindMapped(info->key, &found);
    if (stored != value) {
      if (found)
        s_mappedValues[at].stored = stored;
      else
        s_mappedValues.InsertAt(at, MappedValue{info->key, stored});
    } else if (found) {
      s_mappedValues.RemoveAt(at);
    }
  }
  if (markDirty)
    PrefMarkDirty(info->location, 0);
}

void SetStoredValue(u32 pref, u32 stored, bool markDirty) {
  const PrefValueInfo* info = PrefGetValueInfo(pref);
  if (info->getMappingProc) {
    const PrefMapping* table = nullptr;
    u32 count = 0;
    info->getMappingProc(pref, &table, &count);
    if (!table || !count)
      return;
    u32 client = table[0].clientValue;
    for (u32 i = 0; i < count; ++i) {
      if (table[i].storedValue == stored) {
        client = table[i].clientValue;
        break;
      }
    }
    stored = client;
  }
  // Stored values come from a file or the server: one the row's clamp
  // changes is logged and clamped.
  if (info->clampProc) {
    const u32 clamped = info->clampProc(pref, stored);
    if (clamped != stored)
      LogPrintfAnsi(2, "Pref: Stored value out of range (pref: %u, value: %u, clamped: %u)", pref,
                    stored, clamped);
  }
  SetValue(pref, stored, markDirty);
}

u32 SetWindow(u32 pref, const PrefWindow& record, bool markDirty) {
  const PrefWindowInfo* info = PrefGetWindowInfo(pref);
  if (PrefWindowEqual(s_windows[pref], record))
    return 1;
  s_windows[pref] = record;
  if (markDirty)
    PrefMarkDirty(info->location, 1);
  BroadcastWindow(pref);
  return 0;
}

void SetKeys(const u32* bindings, bool markDirty) {
  if (std::memcmp(s_keys, bindings, sizeof(s_keys)) == 0)
    return;
  std::memcpy(s_keys, bindings, sizeof(s_keys));
  if (markDirty)
    PrefMarkDirty(PREF_LOCATION_ACCT, 0);
  FrameSetKeyRemap(KEYS, s_keys);
}

void GraphicsDefaultsFrom(u32 caps, u32 videoMemory, u32 m20, u32 m21, PrefGraphicsDefaults* d) {
  const u32 mb = (videoMemory + 0x80000) >> 20;
  const bool shaders = caps & 0x100;
  const bool caps8000 = caps & 0x8000;
  const bool caps800000 = caps & 0x800000;
  if (!shaders || mb < 32)
    d->reflections = 0;
  else if (s32(m21) < 1)
    d->reflections = 1;
  else if (m21 >= 2)
    d->reflections = 3;
  else
    d->reflections = 2;
  if (mb >= 16 && shaders && (m20 || m21))
    d->terrainQuality = mb > 32 && caps8000 ? 3 : 2;
  else
    d->terrainQuality = 1;
  d->shadowQuality = mb > 32 && s32(m21) >= 1 ? 2 : 1;
  d->postProcess = caps8000 && mb >= 64 && caps800000 && s32(m20) >= 1;
  d->extraOption = caps8000 && caps800000 && s32(m20) >= 2;
  d->textureLod = mb <= 8 ? 2 : mb <= 16 ? 1 : 0;
}

void SetUploadSinkForTests(UploadSink sink) {
  s_uploadSink = sink;
}

u32 DirtyLocationsForTests() {
  return s_dirtyFlags;
}

void ResetForTests() {
  if (PropContextGet())
    for (u32 location = 0; location < PREF_LOCATION_COUNT; ++location)
      EventKillTimer(&FlushTimer, location);
  s_initialized = false;
  std::memset(s_enums, 0, sizeof(s_enums));
  std::memset(s_flags, 0, sizeof(s_flags));
  std::memset(s_strings, 0, sizeof(s_strings));
  std::memset(s_values, 0, sizeof(s_values));
  std::memset(s_windows, 0, sizeof(s_windows));
  std::memset(s_keys, 0, sizeof(s_keys));
  s_mappedValues.SetCount(0);
  s_dirtyFlags = s_firstDirtyFlags = 0;
  for (u32 location = 0; location < PREF_LOCATION_COUNT; ++location) {
    s_firstDirtyMs[location] = 0;
    s_flushDelay[location] = NO_DELAY;
  }
}

}  // namespace IPref

using namespace IPref;

bool PrefIsInitialized() {
  return s_initialized;
}

void PrefInitialize() {
  if (s_initialized)
    return;
  s_initialized = true;
  for (u32 location = 0; location < PREF_LOCATION_COUNT; ++location)
    ClearPending(location);
  ResetWindows();
  SetAccountDefaults();
  SetCharacterDefaults();
  SetLocalDefaults();
  if (ParamGetFlag(PARAM_FLAG_PREFRESETLOCAL))
    return;
  LoadLocal();
}

u32 PrefGetEnum(u32 pref) {
  if (!Ready())
    return 0;
  ASSERTMSG(pref < PREF_ENUMS, "pref < PREF_ENUMS");
  if (pref >= PREF_ENUMS)
    return 0;
  return PrefGetEnumInfo(pref)->values[s_enums[pref]];
}

void PrefSetEnum(u32 pref, u32 value) {
  if (!Ready())
    return;
  ASSERTMSG(pref < PREF_ENUMS, "pref < PREF_ENUMS");
  if (pref < PREF_ENUMS)
    SetEnumValue(pref, value, true);
}

u32 PrefGetFlag(u32 pref) {
  if (!Ready())
    return 0;
  ASSERTMSG(pref < PREF_FLAGS, "pref < PREF_FLAGS");
  return pref < PREF_FLAGS ? s_flags[pref] : 0;
}

u32 PrefSetFlag(u32 pref, u32 value) {
  if (!Ready())
    return 0;
  ASSERTMSG(pref < PREF_FLAGS, "pref < PREF_FLAGS");
  return pref < PREF_FLAGS ? SetFlag(pref, value, true) : 0;
}

u32 PrefGetChatFilter() {
  const u32 home = NetCliGetHomeTerritory();
  if (home == 5 || home == 6)
    return 3;
  if (PrefGetFlag(FLAG_CHAT_FILTER_HIGH))
    return 2;
  if (PrefGetFlag(FLAG_CHAT_FILTER_OFF))
    return 0;
  return 1;
}

void PrefSetChatFilter(u32 level) {
  PrefSetFlag(FLAG_CHAT_FILTER_HIGH, level == 2);
  PrefSetFlag(FLAG_CHAT_FILTER_OFF, level == 0);
}

const char16_t* PrefGetString(u32 pref) {
  if (!Ready())
    return nullptr;
  ASSERTMSG(pref < PREF_STRINGS, "pref < PREF_STRINGS");
  return pref < PREF_STRINGS ? s_strings[pref] : nullptr;
}

void PrefSetString(u32 pref, const char16_t* text) {
  if (!Ready())
    return;
  ASSERTMSG(pref < PREF_STRINGS, "pref < PREF_STRINGS");
  if (pref < PREF_STRINGS)
    SetString(pref, text, true);
}

u32 PrefGetValue(u32 pref) {
  if (!Ready())
    return 0;
  ASSERTMSG(pref < PREF_VALUES, "pref < PREF_VALUES");
  return pref < PREF_VALUES ? s_values[pref] : 0;
}

void PrefSetValue(u32 pref, u32 value) {
  if (!Ready())
    return;
  ASSERTMSG(pref < PREF_VALUES, "pref < PREF_VALUES");
  if (pref >= PREF_VALUES)
    return;
  const PrefValueInfo* info = PrefGetValueInfo(pref);
  if (info->flags & PREF_VALUE_REPORT_CLAMP) {
    ASSERTMSG(info->clampProc, "clampProc");
    const u32 clampedValue = info->clampProc ? info->clampProc(pref, value) : value;
    if (clampedValue != value) {
      LogPrintfAnsi(2, "Pref: Client value out of range (pref: %u, value: %u, clamped: %u)", pref,
                    value, clampedValue);
      ASSERTMSG(clampedValue == value, "clampedValue == clientValue");
    }
  }
  SetValue(pref, value, true);
  Broadcast(UI_MSG_PREF_VALUE_CHANGED, pref, s_values[pref]);
}

u32 PrefGetStoredValue(u32 pref) {
  if (!Ready())
    return 0;
  ASSERTMSG(pref < PREF_VALUES, "pref < PREF_VALUES");
  if (pref >= PREF_VALUES)
    return 0;
  bool found = false;
  const u32 at = FindMapped(PrefGetValueInfo(pref)->key, &found);
  return found ? s_mappedValues[at].stored : s_values[pref];
}

void PrefGetWindow(u32 pref, PrefWindow* record) {
  ASSERTMSG(record, "record");
  if (!Ready() || !record)
    return;
  ASSERTMSG(pref < PREF_WINDOWS, "pref < PREF_WINDOWS");
  if (pref < PREF_WINDOWS)
    *record = s_windows[pref];
}

u32 PrefSetWindow(u32 pref, const PrefWindow& record) {
  if (!Ready())
    return 1;
  ASSERTMSG(pref < PREF_WINDOWS, "pref < PREF_WINDOWS");
  return pref < PREF_WINDOWS ? SetWindow(pref, record, true) : 1;
}

bool PrefIsWindowVisible(u32 pref) {
  if (!Ready())
    return false;
  ASSERTMSG(pref < PREF_WINDOWS, "pref < PREF_WINDOWS");
  return pref < PREF_WINDOWS && (s_windows[pref].flags & PREF_WINDOW_FLAG_VISIBLE);
}

void PrefSetWindowVisible(u32 pref, bool visible) {
  if (!Ready())
    return;
  ASSERTMSG(pref < PREF_WINDOWS, "pref < PREF_WINDOWS");
  if (pref >= PREF_WINDOWS || visible == bool(s_windows[pref].flags & PREF_WINDOW_FLAG_VISIBLE))
    return;
  s_windows[pref].flags ^= PREF_WINDOW_FLAG_VISIBLE;
  PrefMarkDirty(PrefGetWindowInfo(pref)->location, 1);
  BroadcastWindow(pref);
}

bool PrefIsWindowDefault(u32 pref) {
  if (!Ready())
    return false;
  ASSERTMSG(pref < PREF_WINDOWS, "pref < PREF_WINDOWS");
  if (pref >= PREF_WINDOWS)
    return false;
  PrefWindow record;
  DefaultWindow(pref, &record);
  return PrefWindowEqual(s_windows[pref], record);
}

void PrefResetWindow(u32 pref) {
  if (!Ready())
    return;
  ASSERTMSG(pref < PREF_WINDOWS, "pref < PREF_WINDOWS");
  if (pref >= PREF_WINDOWS)
    return;
  PrefWindow record;
  DefaultWindow(pref, &record);
  SetWindow(pref, record, true);
}

bool PrefWindowEqual(const PrefWindow& a, const PrefWindow& b) {
  return a.flags == b.flags && MathRoundToInt(a.left) == MathRoundToInt(b.left) &&
         MathRoundToInt(a.bottom) == MathRoundToInt(b.bottom) &&
         MathRoundToInt(a.right) == MathRoundToInt(b.right) &&
         MathRoundToInt(a.top) == MathRoundToInt(b.top);
}

// Record flags to placement flags, as the window records have always been
// kept: the record's bottom anchor and value go with the placement's flag
// 0x10 and its fourth value, the record's top with 4 and the second value.
void PrefWindowToFrame(const PrefWindow& record, FramePlacement* placement) {
  ASSERTMSG(placement, "placement");
  if (!placement)
    return;
  // The record names its vertical anchors the other way round from the
  // frame system, whose y grows upward: a record anchored "bottom" keeps
  // its distances from the parent's upper edge (FRAME_PLACE_TOP) and its
  // "top" value is the placement's lower-edge value, so a placement read
  // back (PrefWindowFromFrame) lands where it was.
  u32 anchors = 0;
  if (record.flags & PREF_WINDOW_FLAG_PLACEMENT)
    anchors |= FRAME_PLACE_FORM;
  if (record.flags & PREF_WINDOW_FLAG_LEFT)
    anchors |= FRAME_PLACE_LEFT;
  if (record.flags & PREF_WINDOW_FLAG_BOTTOM)
    anchors |= FRAME_PLACE_TOP;
  if (record.flags & PREF_WINDOW_FLAG_RIGHT)
    anchors |= FRAME_PLACE_RIGHT;
  if (record.flags & PREF_WINDOW_FLAG_TOP)
    anchors |= FRAME_PLACE_BOTTOM;
  placement->anchorFlags = anchors;
  placement->edges[0] = record.left;
  placement->edges[1] = record.top;
  placement->edges[2] = record.right;
  placement->edges[3] = record.bottom;
}

void PrefWindowFromFrame(u32 pref, const FramePlacement& placement, PrefWindow* record) {
  ASSERTMSG(record, "record");
  if (!record || !Ready())
    return;
  ASSERTMSG(pref < PREF_WINDOWS, "pref < PREF_WINDOWS");
  if (pref >= PREF_WINDOWS)
    return;
  u32 flags = s_windows[pref].flags & PREF_WINDOW_FLAG_VISIBLE;
  const u32 anchors = placement.anchorFlags;
  if (anchors & FRAME_PLACE_FORM)
    flags |= PREF_WINDOW_FLAG_PLACEMENT;
  if (anchors & FRAME_PLACE_LEFT)
    flags |= PREF_WINDOW_FLAG_LEFT;
  if (anchors & FRAME_PLACE_TOP)
    flags |= PREF_WINDOW_FLAG_BOTTOM;
  if (anchors & FRAME_PLACE_RIGHT)
    flags |= PREF_WINDOW_FLAG_RIGHT;
  if (anchors & FRAME_PLACE_BOTTOM)
    flags |= PREF_WINDOW_FLAG_TOP;
  *record = PrefWindow{flags, placement.edges[0], placement.edges[3], placement.edges[2],
                       placement.edges[1]};
}

const u32* PrefGetKeys() {
  if (!Ready())
    return nullptr;
  return s_keys;
}

void PrefSetKeys(u32 count, const u32* bindings) {
  if (!Ready())
    return;
  ASSERTMSG(count == KEYS, "count == KEYS");
  ASSERTMSG(bindings, "bindings");
  if (count != KEYS || !bindings)
    return;
  SetKeys(bindings, true);
}

void PrefLoadAccount(u32 bytes, const void* data) {
  ASSERTMSG(bytes || !data, "bytes || !data");
  if (!Ready())
    return;
  PrefDecodeBlob(PREF_LOCATION_ACCT, bytes, data);
  FrameSetKeyRemap(KEYS, s_keys);
}

void PrefLoadCharacter(u32 bytes, const void* data) {
  ASSERTMSG(bytes || !data, "bytes || !data");
  if (!Ready())
    return;
  if (s_windows[CHARACTER_WINDOW].flags & PREF_WINDOW_FLAG_VISIBLE) {
    s_windows[CHARACTER_WINDOW].flags &= ~PREF_WINDOW_FLAG_VISIBLE;
    BroadcastWindow(CHARACTER_WINDOW);
  }
  PrefDecodeBlob(PREF_LOCATION_CHAR, bytes, data);
}

void PrefResetDirty() {
  ASSERTMSG(s_initialized, "s_initialized");
  for (u32 location : {PREF_LOCATION_ACCT, PREF_LOCATION_CHAR}) {
    EventKillTimer(&FlushTimer, location);
    ClearPending(location);
  }
  ResetWindows();
  SetAccountDefaults();
  SetCharacterDefaults();
}

void PrefDetectGraphicsDefaults(bool fromDevice, PrefGraphicsDefaults* defaults) {
  ASSERTMSG(defaults, "defaults");
  if (!defaults)
    return;
  u32 caps = 0, memory = 0, m20 = 1, m21 = 1;
  if (fromDevice) {
    caps = GrDeviceGetMetric(nullptr, 19);
    memory = GrDeviceGetMetric(nullptr, GR_METRIC_VIDEO_MEMORY);
    m20 = GrDeviceGetMetric(nullptr, 20);
    m21 = GrDeviceGetMetric(nullptr, 21);
  } else {
    GrDeviceEnumAdapter(0, 0, 0, nullptr, &caps, &memory);
  }
  GraphicsDefaultsFrom(caps, memory, m20, m21, defaults);
}

void PrefMarkDirty(u32 location, u32 volatility) {
  ASSERTMSG(location < PREF_LOCATION_COUNT, "location < PREF_LOCATION_COUNT");
  ASSERTMSG(volatility < 2, "volatility < arrsize(s_delay)");
  if (location >= PREF_LOCATION_COUNT || volatility >= 2)
    return;
  if (Replaying())
    return;
  const u32 now = TimeGetMs();
  u32 waited = 0;
  if (s_firstDirtyFlags & (1u << location)) {
    waited = now - s_firstDirtyMs[location];
  } else {
    s_firstDirtyFlags |= 1u << location;
    s_firstDirtyMs[location] = now;
  }
  const s64 remaining = s64(s_delay[volatility]) - s64(waited);
  const u32 clamped = remaining > 0 ? u32(remaining) : 0;
  const u32 delay = clamped < s_flushDelay[location] ? clamped : s_flushDelay[location];
  EventKillTimer(&FlushTimer, location);
  EventSetTimer(float(delay) / 1000.0f, &FlushTimer, location);
  s_dirtyFlags |= 1u << location;
  s_flushDelay[location] = delay;
}

void PrefSaveLocalOnQuit() {
  if (!s_initialized || !(s_dirtyFlags & (1u << PREF_LOCATION_LOCAL)) || Replaying())
    return;
  PrefSaveLocal();
}

void PrefUploadBlob(u32 location) {
  UploadBlob(location);
}
