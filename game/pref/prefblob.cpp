// The account and character blobs (encoder, decoder, version converters)
// and the local section "Prefs" of archive file 3.
//
// Blob: u16 version, then sections {u8 tag, u16 length, content}, all
// little-endian. Blobs come from the servers: every read below is checked
// against the end, nothing is allocated by a count read from a blob, and a
// malformed blob never reaches an assertion.
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/os/input/osinput.h"
#include "base/rtl/bytes.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/mathutil.h"
#include "base/rtl/str.h"
#include "base/services/bitio.h"
#include "base/services/profile.h"
#include "game/const/const.h"
#include "game/pref/prefint.h"

namespace IPref {
namespace {

constexpr u32 LOCAL_FILE_ID = 3;
constexpr const char16_t* LOCAL_SECTION = u"Prefs";
// A string of a server location keeps at most this many characters, so its
// count with the terminator fits a byte.
constexpr u32 BLOB_STRING_CHARS = 254;

// ---- writing ----

void Put8(TArray<u8>* out, u32 value) {
  out->Push(u8(value));
}
void Put16(TArray<u8>* out, u32 value) {
  out->Push(u8(value));
  out->Push(u8(value >> 8));
}

// A section's tag and a length filled in by End.
u32 Begin(TArray<u8>* out, char tag) {
  Put8(out, u8(tag));
  Put16(out, 0);
  return out->Count();
}
void End(TArray<u8>* out, u32 start) {
  BytePut16(out->Ptr() + start - 2, u16(out->Count() - start));
}

// The keys a section stores, a bit each. Written as whole 32-bit words, as
// many as the highest key needs; none when no key is stored.
struct KeyMask {
  u8 bits[32] = {};
  bool any = false;
  u32 maxKey = 0;

  void Add(u32 key) {
    ASSERT(key < 8 * sizeof(bits));
    any = true;
    maxKey = key > maxKey ? key : maxKey;
    bits[key / 8] |= u8(1 << (key % 8));
  }
  bool Has(u32 key) const { return bits[key / 8] & (1 << (key % 8)); }
  u32 Bytes() const { return any ? 4 * (maxKey / 32 + 1) : 0; }
};

// A section that opens with its mask of keys: the tag, the mask's byte count
// and the mask. Returns the start for End.
u32 BeginMasked(TArray<u8>* out, char tag, const KeyMask& keys) {
  const u32 start = Begin(out, tag);
  Put8(out, keys.Bytes());
  out->AppendRun(keys.bits, keys.Bytes());
  return start;
}

void EncodeFlags(u32 location, TArray<u8>* out) {
  KeyMask present, values;
  for (u32 pref = 0; PrefFlagNextAt(location, &pref); ++pref) {
    const u32 key = PrefGetFlagInfo(pref)->key;
    present.Add(key);
    if (PrefGetFlag(pref))
      values.Add(key);
  }
  // The values take as many bytes as the mask of the keys stored.
  const u32 start = BeginMasked(out, 'f', present);
  out->AppendRun(values.bits, present.Bytes());
  End(out, start);
}

void EncodeKeys(TArray<u8>* out) {
  const u32* keys = PrefGetKeys();
  const u32* defaults = ConstPrefGetDefaults();
  const u32 start = Begin(out, 'K');
  const u32 countAt = out->Count();
  Put16(out, 0);
  u32 count = 0;
  for (u32 key = 0; key < KEYS; ++key) {
    if (keys[key] == defaults[key])
      continue;
    ASSERTMSG(keys[key] <= 0xFFFF, "*keyPtr <= (word)-1");
    Put16(out, key);
    Put16(out, keys[key]);
    ++count;
  }
  BytePut16(out->Ptr() + countAt, u16(count));
  End(out, start);
}

void EncodeStrings(u32 location, TArray<u8>* out) {
  const u32 start = Begin(out, 's');
  for (u32 pref = 0; PrefStringNextAt(location, &pref); ++pref) {
    const char16_t* text = PrefGetString(pref);
    u32 length = StrLen(text);
    if (length > BLOB_STRING_CHARS)
      length = BLOB_STRING_CHARS;
    Put8(out, length + 1);
    for (u32 i = 0; i < length; ++i)
      Put16(out, text[i]);
    Put16(out, 0);
  }
  End(out, start);
}

u32 WidthCode(u32 value) {
  const u32 high = MathHighBitPos(value);
  return high < 3 ? 0 : high < 7 ? 1 : high < 15 ? 2 : 3;
}

void EncodeValues(u32 location, TArray<u8>* out) {
  KeyMask present;
  for (u32 pref = 0; PrefValueNextAt(location, &pref); ++pref)
    present.Add(PrefGetValueInfo(pref)->key);
  const u32 start = BeginMasked(out, 'v', present);
  BitWriter writer;
  BitWriterInit(&writer, out);
  for (u32 key = 0; key < 8 * present.Bytes(); ++key) {
    if (!present.Has(key))
      continue;
    const u32 value = PrefGetStoredValue(PrefValueFindKey(key));
    const u32 code = WidthCode(value);
    BitWriterWrite(&writer, 2, code);
    BitWriterWrite(&writer, 4u << code, value);
  }
  BitWriterFlush(&writer);
  End(out, start);
}

// One horizontal or vertical pair: the near anchor, the far anchor, the
// near and far values.
void WindowPair(bool nearAnchor, bool farAnchor, s32 nearValue, s32 farValue, s16* position,
                s16* extent) {
  s16 pos, ext;
  if (nearAnchor) {
    pos = s16(nearValue);
    ext = s16(farValue - nearValue);
  } else if (farAnchor) {
    pos = s16(farValue);
    ext = s16(nearValue - farValue);
  } else {
    pos = s16(nearValue);
    ext = s16(nearValue + farValue);
  }
  *position = pos;
  *extent = ext < 0 ? 0 : ext;
}

void PutPair(TArray<u8>* out, bool isShort, s16 position, s16 extent) {
  if (isShort) {
    Put8(out, u8(s8(position)));
    Put8(out, u8(extent));
  } else {
    Put16(out, u16(position));
    Put16(out, u16(extent));
  }
}

bool IsShort(s16 position, s16 extent) {
  const s32 magnitude = position < 0 ? -s32(position) : s32(position);
  return u16(extent) < 255 && magnitude < 127;
}

bool WindowStored(const PrefWindow& record) {
  const u32 both = PREF_WINDOW_FLAG_VISIBLE | PREF_WINDOW_FLAG_PLACEMENT;
  return (record.flags & both) != both;
}

void EncodeWindows(u32 location, TArray<u8>* out) {
  KeyMask present;
  for (u32 pref = 0; PrefWindowNextAt(location, &pref); ++pref) {
    PrefWindow record;
    PrefGetWindow(pref, &record);
    if (WindowStored(record))
      present.Add(PrefGetWindowInfo(pref)->key);
  }
  const u32 start = BeginMasked(out, 'w', present);
  for (u32 key = 0; key < 8 * present.Bytes(); ++key) {
    if (!present.Has(key))
      continue;
    PrefWindow record;
    PrefGetWindow(PrefWindowFindKey(key), &record);
    const u32 f = record.flags;
    s16 hPos, hExt, vPos, vExt;
    WindowPair(f & PREF_WINDOW_FLAG_LEFT, f & PREF_WINDOW_FLAG_RIGHT, MathRoundToInt(record.left),
               MathRoundToInt(record.right), &hPos, &hExt);
    WindowPair(f & PREF_WINDOW_FLAG_BOTTOM, f & PREF_WINDOW_FLAG_TOP,
               MathRoundToInt(record.bottom), MathRoundToInt(record.top), &vPos, &vExt);
    const bool hShort = IsShort(hPos, hExt), vShort = IsShort(vPos, vExt);
    u32 entry = (f & PREF_WINDOW_FLAG_VISIBLE) | ((f >> 2) & 0xF) << 1;
    entry |= (hShort ? 0x20u : 0u) | (vShort ? 0x40u : 0u);
    Put8(out, entry);
    PutPair(out, hShort, hPos, hExt);
    PutPair(out, vShort, vPos, vExt);
  }
  End(out, start);
}

// ---- reading ----

struct Reader {
  const u8* data;
  u32 size;
  u32 pos;

  u32 Left() const { return size - pos; }
  bool Get8(u32* value) {
    if (Left() < 1)
      return false;
    *value = data[pos++];
    return true;
  }
  bool Get16(u32* value) {
    if (Left() < 2)
      return false;
    *value = ByteGet16(data + pos);
    pos += 2;
    return true;
  }
  bool Skip(u32 bytes) {
    if (Left() < bytes)
      return false;
    pos += bytes;
    return true;
  }
  // `bytes` bytes read in place: `run` points into the blob.
  bool GetRun(u32 bytes, const u8** run) {
    *run = Here();
    return Skip(bytes);
  }
  const u8* Here() const { return data + pos; }
};

bool MaskBit(const u8* mask, u32 bit) {
  return mask[bit / 8] & (1 << (bit % 8));
}

bool DecodeFlags(u32 location, Reader* in) {
  u32 n = 0;
  const u8* present = nullptr;
  const u8* values = nullptr;
  if (!in->Get8(&n) || !in->GetRun(n, &present) || !in->GetRun(n, &values))
    return false;
  for (u32 key = 0; key < 8 * n; ++key) {
    if (!MaskBit(present, key))
      continue;
    const u32 pref = PrefFlagFindKey(key);
    if (pref < PREF_FLAGS && PrefGetFlagInfo(pref)->location == location)
      SetFlag(pref, MaskBit(values, key), false);
  }
  return true;
}

bool DecodeKeys(u32 location, bool wide, Reader* in) {
  u32 count = 0;
  if (!(wide ? in->Get16(&count) : in->Get8(&count)))
    return false;
  u32 keys[KEYS];
  std::memcpy(keys, PrefGetKeys(), sizeof(keys));
  u32 read = 0;
  for (; read < count; ++read) {
    u32 key = 0, binding = 0;
    const bool ok = wide ? in->Get16(&key) && in->Get16(&binding)
                         : in->Get8(&key) && in->Get8(&binding);
    if (!ok || key >= KEYS)
      break;
    keys[key] = binding;
  }
  if (location == PREF_LOCATION_ACCT)
    SetKeys(keys, false);
  return read == count;
}

bool DecodeStrings(u32 location, Reader* in) {
  for (u32 pref = 0; PrefStringNextAt(location, &pref); ++pref) {
    u32 n = 0;
    if (!in->Get8(&n))
      return false;
    if (!n)
      continue;
    const u8* chars = nullptr;
    if (!in->GetRun(2 * n, &chars))
      return false;
    char16_t text[PREF_STRING_CHARS];
    const u32 kept = n < PREF_STRING_CHARS ? n : PREF_STRING_CHARS - 1;
    for (u32 i = 0; i < kept; ++i)
      text[i] = char16_t(ByteGet16(chars + 2 * i));
    text[kept] = 0;
    SetString(pref, text, false);
  }
  return true;
}

bool DecodeValues(u32 location, Reader* in) {
  u32 n = 0;
  const u8* present = nullptr;
  if (!in->Get8(&n) || !in->GetRun(n, &present))
    return false;
  BitReader bits;
  BitReaderInit(&bits, in->Here(), in->Left());
  for (u32 key = 0; key < 8 * n; ++key) {
    if (!MaskBit(present, key))
      continue;
    const u32 code = BitReaderRead(&bits, 2);
    const u32 value = BitReaderRead(&bits, 4u << code);
    if (bits.m_overrun)
      return false;
    const u32 pref = PrefValueFindKey(key);
    if (pref < PREF_VALUES && PrefGetValueInfo(pref)->location == location)
      SetStoredValue(pref, value, false);
  }
  in->Skip(BitReaderBytesUsed(&bits));
  return true;
}

bool GetPair(Reader* in, bool isShort, s32* position, s32* extent) {
  u32 a = 0, b = 0;
  if (isShort) {
    if (!in->Get8(&a) || !in->Get8(&b))
      return false;
    *position = s8(u8(a));
  } else {
    if (!in->Get16(&a) || !in->Get16(&b))
      return false;
    *position = s16(u16(a));
  }
  *extent = s32(b);
  return true;
}

bool DecodeWindows(u32 location, Reader* in) {
  u32 n = 0;
  const u8* present = nullptr;
  if (!in->Get8(&n) || !in->GetRun(n, &present))
    return false;
  for (u32 key = 0; key < 8 * n; ++key) {
    if (!MaskBit(present, key))
      continue;
    u32 entry = 0;
    s32 hPos = 0, hExt = 0, vPos = 0, vExt = 0;
    if (!in->Get8(&entry) || !GetPair(in, entry & 0x20, &hPos, &hExt) ||
        !GetPair(in, entry & 0x40, &vPos, &vExt))
      return false;
    PrefWindow record{(entry & 1) | ((entry >> 1) & 0xF) << 2, 0, 0, 0, 0};
    s32 left, right, bottom, top;
    if (entry & 0x2)
      left = hPos, right = hPos + hExt;
    else if (entry & 0x8)
      right = hPos, left = hPos + hExt;
    else
      left = hPos, right = hExt - hPos;
    if (entry & 0x4)
      bottom = vPos, top = vPos + vExt;
    else if (entry & 0x10)
      top = vPos, bottom = vPos + vExt;
    else
      bottom = vPos, top = vExt - vPos;
    record.left = float(left), record.right = float(right);
    record.bottom = float(bottom), record.top = float(top);
    const u32 pref = PrefWindowFindKey(key);
    if (pref < PREF_WINDOWS && PrefGetWindowInfo(pref)->location == location)
      SetWindow(pref, record, false);
  }
  return true;
}

// True when the sections were read to the end.
bool DecodeSections(u32 location, Reader* in) {
  while (in->Left() >= 1) {
    u32 tag = 0, length = 0;
    in->Get8(&tag);
    if (!in->Get16(&length))
      return false;
    bool ok;
    switch (tag) {
      case 'f':
        ok = DecodeFlags(location, in);
        break;
      case 'K':
        ok = DecodeKeys(location, true, in);
        break;
      case 'k':
        ok = DecodeKeys(location, false, in);
        break;
      case 's':
        ok = DecodeStrings(location, in);
        break;
      case 'v':
        ok = DecodeValues(location, in);
        break;
      case 'w':
        ok = DecodeWindows(location, in);
        break;
      default:
        ok = in->Skip(length);
        break;
    }
    if (!ok)
      return false;
  }
  return true;
}

// ---- converters ----

// Reads a converter's input after checking its leading version.
bool OpenVersion(u32 bytes, const u8* data, u32 version, Reader* in, TArray<u8>* out,
                 u32 newVersion) {
  *in = Reader{data, bytes, 0};
  u32 stored = 0;
  if (!in->Get16(&stored) || stored != version)
    return false;
  out->SetCount(0);
  Put16(out, newVersion);
  return true;
}

// Copies `bytes` bytes of the input.
bool Copy(Reader* in, u32 bytes, TArray<u8>* out) {
  const u8* from = nullptr;
  if (!in->GetRun(bytes, &from))
    return false;
  out->AppendRun(from, bytes);
  return true;
}

// An old key section {byte count, count byte pairs}, with or without a
// length in front of the copy.
bool CopyOldKeys(Reader* in, TArray<u8>* out, bool withLength) {
  u32 count = 0;
  if (!in->Get8(&count))
    return false;
  const u32 start = withLength ? Begin(out, 'k') : (Put8(out, 'k'), 0u);
  Put8(out, count);
  if (!Copy(in, 2 * count, out))
    return false;
  if (withLength)
    End(out, start);
  return true;
}

// A blob of flag and key sections only, as the early versions hold: the
// keys are copied and `flags` rewrites the flag section (its tag read).
bool ConvertFlagsAndKeys(u32 bytes, const u8* data, u32 fromVersion, TArray<u8>* out,
                         bool (*flags)(Reader* in, TArray<u8>* out)) {
  Reader in;
  if (!OpenVersion(bytes, data, fromVersion, &in, out, fromVersion + 1))
    return false;
  while (in.Left()) {
    u32 tag = 0;
    in.Get8(&tag);
    if (tag == 'f') {
      if (!flags(&in, out))
        return false;
    } else if (tag == 'k') {
      if (!CopyOldKeys(&in, out, false))
        return false;
    } else {
      return false;
    }
  }
  return true;
}

bool Account1To2(u32 bytes, const u8* data, void*, TArray<u8>* out) {
  return ConvertFlagsAndKeys(bytes, data, 1, out, [](Reader* reader, TArray<u8>* out) {
    Reader& in = *reader;
    u32 w = 0;
    if (!in.Get16(&w))
      return false;
    Put8(out, 'f');
    Put16(out, 0x78);
    Put16(out, (w & 0x38) | ((w & 0x40) ^ 0x40));
    return true;
  });
}

bool Account2To3(u32 bytes, const u8* data, void*, TArray<u8>* out) {
  return ConvertFlagsAndKeys(bytes, data, 2, out, [](Reader* reader, TArray<u8>* out) {
    Reader& in = *reader;
    Put8(out, 'f');
    Put8(out, 2);
    return Copy(&in, 4, out);
  });
}

// Windows whose entries lose their visible bit on the way to version 4.
constexpr u32 HIDDEN_AT_4_FIRST = 44, HIDDEN_AT_4_LAST = 72;

bool Account3To4(u32 bytes, const u8* data, void*, TArray<u8>* out) {
  Reader in;
  if (!OpenVersion(bytes, data, 3, &in, out, 4))
    return false;
  while (in.Left()) {
    u32 tag = 0, n = 0;
    in.Get8(&tag);
    if (tag == 'k') {
      if (!CopyOldKeys(&in, out, true))
        return false;
      continue;
    }
    if (tag != 'f' && tag != 's' && tag != 'w')
      return false;
    if (!in.Get8(&n))
      return false;
    const u32 start = Begin(out, char(tag));
    Put8(out, n);
    if (tag == 'f' || tag == 's') {
      if (!Copy(&in, 2 * n, out))
        return false;
    } else {
      const u8* mask = in.Here();
      if (!Copy(&in, n, out))
        return false;
      for (u32 key = 0; key < 8 * n; ++key) {
        if (!MaskBit(mask, key))
          continue;
        u32 entry = 0;
        if (!in.Get8(&entry))
          return false;
        if (key >= HIDDEN_AT_4_FIRST && key <= HIDDEN_AT_4_LAST)
          entry &= ~1u;
        Put8(out, entry);
        if (!Copy(&in, ((entry & 0x20) ? 2 : 4) + ((entry & 0x40) ? 2 : 4), out))
          return false;
      }
    }
    End(out, start);
  }
  return true;
}

// Versions 4 to 7 differ from the next one only in what the decoder resets.
bool AccountNextVersion(u32 bytes, const u8* data, void*, TArray<u8>* out) {
  if (bytes < 2)
    return false;
  const u32 version = ByteGet16(data);
  if (version < 4 || version > 7)
    return false;
  out->SetCount(0);
  Put16(out, version + 1);
  out->AppendRun(data + 2, bytes - 2);
  return true;
}

bool Character2To3(u32 bytes, const u8* data, void*, TArray<u8>* out) {
  Reader in;
  if (!OpenVersion(bytes, data, 2, &in, out, 3))
    return false;
  u32 flags = 0;
  if (!in.Get8(&flags) || in.Left() % 2 || in.Left() / 2 > 0xFF)
    return false;
  Put8(out, 'f');
  Put16(out, ((flags & 1) ? 0x08 : 0) | ((flags & 2) ? 0x10 : 0) | ((flags & 4) ? 0x20 : 0));
  const u32 pairs = in.Left() / 2;
  if (pairs) {
    Put8(out, 'k');
    Put8(out, pairs);
    Copy(&in, 2 * pairs, out);
  }
  return true;
}

bool Character3To4(u32 bytes, const u8* data, void*, TArray<u8>* out) {
  return ConvertFlagsAndKeys(bytes, data, 3, out, [](Reader* reader, TArray<u8>* out) {
    Reader& in = *reader;
    u32 w = 0;
    if (!in.Get16(&w))
      return false;
    Put8(out, 'f');
    Put16(out, w);
    Put16(out, w);
    return true;
  });
}

bool Character4To5(u32 bytes, const u8* data, void*, TArray<u8>* out) {
  Reader in;
  if (!OpenVersion(bytes, data, 4, &in, out, 5))
    return false;
  TArray<u8> dropped;
  while (in.Left()) {
    u32 tag = 0, count = 0;
    in.Get8(&tag);
    if (tag == 'f') {
      Put8(out, 'f');
      Put16(out, 5);
      Put8(out, 2);
      if (!Copy(&in, 4, out))
        return false;
    } else if (tag == 'k') {
      if (!in.Get8(&count) || !in.Skip(2 * count))
        return false;
    } else if (tag == 'w') {
      if (!in.Get8(&count))
        return false;
      for (u32 i = 0; i < count; ++i) {
        u32 key = 0, entry = 0;
        if (!in.Get8(&key) || !in.Get8(&entry) ||
            !in.Skip(((entry & 0x20) ? 2 : 4) + ((entry & 0x40) ? 2 : 4)))
          return false;
      }
    } else {
      return false;
    }
  }
  return true;
}

const VersionConverter s_accountConverters[] = {
    nullptr,           Account1To2,        Account2To3,        Account3To4,
    AccountNextVersion, AccountNextVersion, AccountNextVersion, AccountNextVersion,
};
const VersionConverter s_characterConverters[] = {
    nullptr, nullptr, Character2To3, Character3To4, Character4To5,
};

// What an account blob of an older version resets once read to its end.
void ResetAfterUpgrade(u32 storedVersion) {
  u32 windows[2] = {PREF_WINDOWS, PREF_WINDOWS};
  switch (storedVersion) {
    case 4:
      windows[0] = 18, windows[1] = 56;
      break;
    case 5:
      windows[0] = 7;
      break;
    case 6:
      windows[0] = 73;
      break;
    case 7:
      windows[0] = 55;
      break;
    default:
      break;
  }
  for (u32 pref : windows) {
    if (pref >= PREF_WINDOWS)
      continue;
    PrefWindow record;
    DefaultWindow(pref, &record);
    SetWindow(pref, record, false);
  }
}

HProfile OpenLocalProfile(char16_t name[3]) {
  FileIdToName(LOCAL_FILE_ID, name);
  return ProfileCreate();
}

}  // namespace

u32 VersionUpgradeRun(const u8* data, u32 bytes, u32 fromVersion, u32 toVersion,
                      const VersionConverter* converters, u32 converterCount, void* context,
                      TArray<u8>* out) {
  TArray<u8> scratch(256);
  TArray<u8>* arrays[2] = {out, &scratch};
  const u8* current = data;
  u32 currentBytes = bytes;
  TArray<u8>* holder = nullptr;  // the array with the last successful result
  u32 version = fromVersion;
  for (u32 step = 0; version < toVersion; ++step) {
    if (version >= converterCount || !converters[version])
      break;
    TArray<u8>* target = arrays[step % 2];
    if (target == holder)
      target = arrays[(step + 1) % 2];
    target->SetCount(0);
    if (!converters[version](currentBytes, current, context, target))
      break;
    holder = target;
    current = target->Ptr();
    currentBytes = target->Count();
    ++version;
  }
  if (holder != out) {
    if (holder)
      out->Assign(holder->Ptr(), holder->Count());
    else
      out->Assign(data, bytes);
  }
  return version;
}

const VersionConverter* GetConverters(u32 location, u32* count) {
  if (location == PREF_LOCATION_ACCT) {
    *count = ArrSize(s_accountConverters);
    return s_accountConverters;
  }
  *count = ArrSize(s_characterConverters);
  return s_characterConverters;
}

void EncodeBlob(u32 location, TArray<u8>* blob) {
  ASSERTMSG(location == PREF_LOCATION_ACCT || location == PREF_LOCATION_CHAR,
            "location == PREF_LOCATION_ACCT || location == PREF_LOCATION_CHAR");
  Put16(blob, location == PREF_LOCATION_ACCT ? PREF_ACCOUNT_VERSION : PREF_CHARACTER_VERSION);
  EncodeFlags(location, blob);
  if (location == PREF_LOCATION_ACCT)
    EncodeKeys(blob);
  EncodeStrings(location, blob);
  EncodeValues(location, blob);
  EncodeWindows(location, blob);
}

void LoadLocal() {
  char16_t name[3];
  HProfile profile = OpenLocalProfile(name);
  if (!ProfileAddFile(profile, name)) {
    HandleClose(profile);
    return;
  }
  for (u32 pref = 0; const PrefFlagInfo* info = PrefFlagNextAt(PREF_LOCATION_LOCAL, &pref);
       ++pref) {
    if (info->name)
      SetFlag(pref, ProfileGetUnsigned(profile, LOCAL_SECTION, info->name, PrefGetFlag(pref)),
              false);
  }
  for (u32 pref = 0; const PrefEnumInfo* info = PrefEnumNextAt(PREF_LOCATION_LOCAL, &pref);
       ++pref) {
    const u32 index = ProfileGetUnsigned(profile, LOCAL_SECTION, info->name, GetEnumIndex(pref));
    // An index the row does not have keeps what is there.
    if (index < info->count)
      SetEnumIndex(pref, index, false);
  }
  for (u32 pref = 0; const PrefValueInfo* info = PrefValueNextAt(PREF_LOCATION_LOCAL, &pref);
       ++pref) {
    SetStoredValue(
        pref, ProfileGetUnsigned(profile, LOCAL_SECTION, info->name, PrefGetStoredValue(pref)),
        false);
  }
  for (u32 pref = 0; const PrefStringInfo* info = PrefStringNextAt(PREF_LOCATION_LOCAL, &pref);
       ++pref) {
    SetString(pref, ProfileGetString(profile, LOCAL_SECTION, info->name, PrefGetString(pref)),
              false);
  }
  HandleClose(profile);
}

}  // namespace IPref

using namespace IPref;

void PrefDecodeBlob(u32 location, u32 bytes, const void* data) {
  u32 current;
  const VersionConverter* converters;
  u32 converterCount;
  switch (location) {
    case PREF_LOCATION_ACCT:
      current = PREF_ACCOUNT_VERSION;
      converters = s_accountConverters;
      converterCount = ArrSize(s_accountConverters);
      break;
    case PREF_LOCATION_CHAR:
      current = PREF_CHARACTER_VERSION;
      converters = s_characterConverters;
      converterCount = ArrSize(s_characterConverters);
      break;
    default:
      ASSERTMSG(false, "No valid case for switch variable 'location'");
      return;
  }
  if (bytes < 2 || !data)
    return;
  const u8* blob = static_cast<const u8*>(data);
  const u32 stored = ByteGet16(blob);
  if (stored > current)
    return;
  TArray<u8> upgraded(256);
  if (stored < current) {
    if (VersionUpgradeRun(blob, bytes, stored, current, converters, converterCount, nullptr,
                          &upgraded) != current)
      return;
    blob = upgraded.Ptr();
    bytes = upgraded.Count();
  }
  Reader in{blob, bytes, 2};
  const bool complete = DecodeSections(location, &in);
  if (location == PREF_LOCATION_ACCT && complete)
    ResetAfterUpgrade(stored);
}

bool PrefSaveLocal() {
  char16_t name[3];
  HProfile profile = OpenLocalProfile(name);
  for (u32 pref = 0; const PrefFlagInfo* info = PrefFlagNextAt(PREF_LOCATION_LOCAL, &pref);
       ++pref) {
    if (info->name)
      ProfileSetUnsigned(profile, LOCAL_SECTION, info->name, PrefGetFlag(pref) ? 1 : 0);
  }
  for (u32 pref = 0; const PrefEnumInfo* info = PrefEnumNextAt(PREF_LOCATION_LOCAL, &pref);
       ++pref)
    ProfileSetUnsigned(profile, LOCAL_SECTION, info->name, GetEnumIndex(pref));
  for (u32 pref = 0; const PrefValueInfo* info = PrefValueNextAt(PREF_LOCATION_LOCAL, &pref);
       ++pref)
    ProfileSetUnsigned(profile, LOCAL_SECTION, info->name, PrefGetValue(pref));
  for (u32 pref = 0; const PrefStringInfo* info = PrefStringNextAt(PREF_LOCATION_LOCAL, &pref);
       ++pref)
    ProfileSetString(profile, LOCAL_SECTION, info->name, PrefGetString(pref));
  const bool saved = ProfileSaveFile(profile, name);
  if (!saved)
    LogPrintfAnsi(2, "Failed to write preferences file to archive.");
  HandleClose(profile);
  return saved;
}
