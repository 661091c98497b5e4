#include "game/agentview/avseq.h"

#include <cmath>
#include <limits>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/crc.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"
#include "engine/model/mdlinfo.h"
#include "engine/model/mdlload.h"
#include "engine/model/mdlseq.h"

namespace {

constexpr u32 W = 0x9F04883F;
constexpr u32 N = AV_SEQ_NONE;

struct FallbackRow {
  u32 sequence;
  u32 fallback[SEQ_FALLBACKS];
  u32 weaponVariants;
};

constexpr FallbackRow s_rows[AV_SEQ_FALLBACK_ROWS] = {
    {0x337C96C1, {0x3712868A, N}, W},          {0x34D2901F, {0x337C96C1, 0x3712868A}, W},
    {0x30213BC4, {0x3001EFF5, N}, W},          {0x3001DCFE, {0x337C96C1, 0x3712868A}, W},
    {0x33E47BF0, {N, N}, N},                   {0x3001EFF5, {0x338019B5, N}, W},
    {0x37128598, {0x3712868A, 0x33E46F23}, N}, {0x33E46E31, {0x33E46F23, N}, N},
    {0x370D234D, {0x33E48D3C, N}, N},          {0x372F7BDC, {0x33E48DF5, N}, N},
    {0x30022D0D, {0x3001CE8E, N}, N},          {0x3001CE8E, {0x3001EFF5, N}, W},
    {0x3011E7B1, {0x337C96C1, N}, W},          {0x35B1C59C, {0x33E46F23, N}, N},
    {0x365BD0E4, {0x365BEA51, 0x365BE353}, W}, {0x37136D6F, {0x371386DC, 0x365BEA51}, W},
    {0x372D0C35, {0x372D25A2, 0x365BEA51}, W}, {0x35A3BF31, {0x365BE353, 0x365BEA51}, W},
    {0x365BEA51, {0x37316AC3, 0x365BE353}, W}, {0x371386DC, {0x365BEA51, 0x365BE353}, W},
    {0x372D25A2, {0x365BEA51, 0x365BE353}, W}, {0x304ED229, {0x365BEA51, 0x365BE353}, W},
    {0x304FEF53, {0x365BEA51, 0x365BE353}, W}, {0x37316AC3, {0x365BEA51, 0x365BE353}, W},
    {0x300025FB, {0x33E46F23, N}, N},          {0x33E48D3C, {0x33E46F23, N}, N},
    {0x305EA15B, {0x30321B82, 0x3158BD67}, W}, {0x34249693, {0x35731EB7, 0x305009BE}, W},
    {0x30398267, {0x305009BE, 0x337C96C1}, W}, {0x3160244C, {0x30398267, 0x305009BE}, W},
    {0x305009BE, {0x3176ABA3, 0x337C96C1}, W}, {0x3176ABA3, {0x305009BE, 0x337C96C1}, W},
    {0x3869A0D8, {0x3712868A, N}, N},          {0x37306E37, {0x305009BE, 0x337C96C1}, W},
    {0x30500FF1, {0x37306E37, 0x337C96C1}, W}, {0x35621277, {0x35731EB7, 0x305009BE}, W},
    {0x30321B82, {0x3158BD67, 0x3712868A}, W}, {0x3158BD67, {0x30321B82, 0x3712868A}, W},
    {0x36557AF2, {0x30321B82, 0x3158BD67}, W}, {0x3719E6E0, {0x30321B82, 0x33E46F23}, W},
    {0x300F0B66, {0x3712868A, N}, N},          {0x3712868A, {0x33E46F23, N}, N},
    {0x33D7112B, {0x300F0B66, 0x3712868A}, N}, {0x33E46F23, {0x3712868A, N}, N},
    {0x370D243F, {0x33D7112B, N}, N},          {0x372F7CCE, {0x370D243F, N}, N},
    {0x338019B5, {N, N}, N},                   {0x36FF1A97, {0x304FEF10, 0x33E46F23}, W},
    {0x304FEF10, {0x36FF1A97, 0x33E46F23}, W}, {0x33E48DF5, {0x33E48D3C, 0x33E46F23}, N},
    {0x36738A6D, {0x338019B5, N}, N},          {0x31B7057B, {0x300025FB, 0x33E46F23}, N},
    {0x33BBD495, {0x300F0B66, 0x305009BE}, W}, {0x337428C9, {0x365BE353, N}, W},
    {0x3712C1C2, {0x365BE353, N}, W},          {0x372C6088, {0x365BE353, N}, W},
    {0x365BE353, {0x365BEA51, 0x337428C9}, W},
};

constexpr char s_weaponLetters[] = "bhwsutpd";

// The open-addressing index: twice the smallest power of two not below the
// row count plus one.
constexpr u32 SlotCount() {
  u32 p = 1;
  while (p < AV_SEQ_FALLBACK_ROWS + 1)
    p <<= 1;
  return p * 2;
}
constexpr u32 INDEX_SLOTS = SlotCount();

struct IndexSlot {
  u32 key;
  const FallbackRow* row;
};

struct FallbackIndex {
  IndexSlot slots[INDEX_SLOTS];
  std::vector<ModelSequenceFallback> pairs;
};

FallbackIndex& Index() {
  static FallbackIndex index;
  return index;
}

const FallbackRow* FindRow(u32 sequence) {
  const FallbackIndex& index = Index();
  u32 h = HashDword(&sequence);
  for (;;) {
    const u32 slot = h & (INDEX_SLOTS - 1);
    if (index.slots[slot].key == AV_SEQ_NONE)
      return nullptr;
    if (index.slots[slot].key == sequence)
      return index.slots[slot].row;
    h = slot + 1;
  }
}

std::vector<Coord3f> s_actionPoints;

// Before main: the index and the models module's weapon-variant table.
const bool s_tableBuilt = [] {
  AvSeqFallbackTableInit();
  return true;
}();

}  // namespace

u32 AvSeqLetterIndex(char c) {
  const u32 v = static_cast<u32>(c - 'a');
  return v - (c >= 'k') - (c >= 'v') - 4 * (c == 'v') - (c == 'z') - (c >= 'z');
}

u32 AvSeqWeaponVariant(u32 sequence, char letter) {
  return sequence * 23u + AvSeqLetterIndex(letter) + 0xE0000000u;
}

void AvSeqFallbackTableInit() {
  FallbackIndex& index = Index();
  for (IndexSlot& slot : index.slots)
    slot = {AV_SEQ_NONE, nullptr};
  index.pairs.clear();
  for (const FallbackRow& row : s_rows) {
    u32 h = HashDword(&row.sequence);
    for (;;) {
      const u32 slot = h & (INDEX_SLOTS - 1);
      if (index.slots[slot].key == AV_SEQ_NONE) {
        index.slots[slot] = {row.sequence, &row};
        break;
      }
      h = slot + 1;
    }
    if (row.weaponVariants == AV_SEQ_NONE)
      continue;
    for (u32 i = 0; i < AV_SEQ_WEAPON_LETTERS; ++i)
      index.pairs.push_back({AvSeqWeaponVariant(row.sequence, s_weaponLetters[i]), row.weaponVariants});
  }
  ModelClearSequenceFallbacks();
  ModelSetSequenceFallbacks(static_cast<u32>(index.pairs.size()), index.pairs.data());
}

const ModelSequenceFallback* AvSeqGetWeaponPairs(u32* count) {
  *count = static_cast<u32>(Index().pairs.size());
  return Index().pairs.data();
}

u32 AvSeqGetFallback(u32 sequence, u32 attempt) {
  ASSERT(attempt <= SEQ_FALLBACKS);
  if (attempt == 0)
    return sequence;
  if (attempt > SEQ_FALLBACKS)
    return AV_SEQ_NONE;
  const FallbackRow* row = FindRow(sequence);
  return row ? row->fallback[attempt - 1] : AV_SEQ_NONE;
}

s32 AvSeqChoose(HModel model, u32 sequence, u32 variant) {
  u32 count = 0;
  const u32 first = ModelFindSequence(model, sequence, &count);
  if (count == 0)
    return -1;
  if (count == 1)
    return static_cast<s32>(first);
  if (variant)
    return static_cast<s32>(first + (variant - 1) % count);
  return static_cast<s32>(first + RandomGet() % count);
}

float AvSeqLength(HModel model, s32 seqIndex) {
  if (seqIndex < 0)
    return 1.0f;
  ModelSequenceInfo info{};
  ModelGetSequenceInfo(model, static_cast<u32>(seqIndex), &info);
  return info.duration;
}

float AvSeqEventTime(HModel model, s32 seqIndex, u32 eventId) {
  const float none = std::numeric_limits<float>::infinity();
  if (seqIndex < 0)
    return none;
  u32 count = 0;
  const MdlSequenceEvent* events = ModelGetSequenceEvents(model, static_cast<u32>(seqIndex), &count);
  for (u32 i = 0; i < count; ++i) {
    if (events[i].code == eventId)
      return events[i].time;
  }
  return none;
}

bool AvModelGetKeyPoints(HModel model, u32 key, u32 count, Coord3f* out) {
  ASSERT(!s_actionPoints.size());
  s_actionPoints.clear();
  ModelGetKeyPoints(model, key, &s_actionPoints, nullptr);
  const bool found = s_actionPoints.size() >= count && count > 0;
  for (u32 i = 0; i < count; ++i)
    out[i] = found ? s_actionPoints[i] : Coord3f{0, 0, 0};
  s_actionPoints.clear();
  return found;
}

bool AvModelGetKeyPoint(HModel model, u32 key, Coord3f* out) {
  return AvModelGetKeyPoints(model, key, 1, out);
}

void AvKeyPointsFree() {
  std::vector<Coord3f>().swap(s_actionPoints);
}

void AvLog(u32 severity, const char16_t* format, ...) {
  char16_t buffer[256];
  va_list args;
  va_start(args, format);
  StrPrintfV(buffer, 256, format, args);
  va_end(args);
  LogPrintf(severity, u"%s", buffer);
}

void AvLogAgent(u32 severity, const char16_t* agentName, const char16_t* format, ...) {
  char16_t buffer[256];
  va_list args;
  va_start(args, format);
  StrPrintfV(buffer, 256, format, args);
  va_end(args);
  (void)agentName;
  LogPrintf(severity, u"%s", buffer);
}

void AvWrapAngle(float* angle) {
  constexpr float PI = 3.14159265358979f;
  if (*angle > PI)
    *angle -= 2 * PI;
  else if (*angle < -PI)
    *angle += 2 * PI;
}
