// Expansion of compressed streams. Everything read from the stream is
// checked: a malformed stream makes CmpDecompress fail, never read or write
// outside its buffers.
//
// How it is fast: the waiting bits sit left-aligned in a 64-bit register that
// takes two stream words per load; each table entry holds what its code means
// (a literal, or a length or distance already turned into its base value and
// extra-bit count), so one lookup and one shift decode a symbol with its
// extra bits. While the input and the output have room for any symbol, a
// fast loop runs without per-byte checks and copies matches 8 or 16 bytes at
// a time (writing up to 15 bytes past a match, inside the room it checked);
// the last bytes of input and output go through the same decoding with
// checked reads and exact writes.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "base/compress/cmpformat.h"
#include "base/compress/compress.h"
#include "base/os/errdump/ederror.h"
#include "base/rtl/bytes.h"
#include "base/rtl/log.h"

namespace ICmp {
namespace {

// The stream's 32-bit little-endian words, read from their top bit down.
// Past the last whole word the stream reads as zero bits.
struct CBits {
  // The next bits, left-aligned; below the counted ones, the stream's
  // following bits or zeros.
  u64 rack = 0;
  u32 count = 0;             // bits counted in the rack, 0..63
  const u8* next = nullptr;  // the first word none of whose bits are counted
  const u8* end = nullptr;   // the end of the last whole word

  // At least 32 bits counted; the caller has made sure that 8 bytes can be
  // read at `next`. Loading bits that were already in the rack ORs them onto
  // themselves, so the load needs no branch.
  [[gnu::always_inline]] inline void RefillFast() {
    const u64 words = ByteGet64(next);
    rack |= (words << 32 | words >> 32) >> count;
    next += (~count & 32) >> 3;
    count |= 32;
  }
  // At least 32 bits counted, at any place in the stream.
  [[gnu::always_inline]] inline void RefillChecked() {
    if (count < 32) {
      if (next < end) {
        rack |= static_cast<u64>(ByteGet32(next)) << (32 - count);
        next += 4;
      }
      count += 32;
    }
  }
  template <bool FAST>
  [[gnu::always_inline]] inline void Refill() {
    if constexpr (FAST)
      RefillFast();
    else
      RefillChecked();
  }
  [[gnu::always_inline]] inline void Skip(u32 bits) {
    rack <<= bits;
    count -= bits;
  }
  // Takes 0..32 counted bits.
  [[gnu::always_inline]] inline u32 Take(u32 bits) {
    const u32 value = static_cast<u32>(rack >> 1 >> (63 - bits));
    Skip(bits);
    return value;
  }
};

// A table entry: bits 0-5 the bits to take (code and extra bits), 6-10 the
// extra bits, 16-31 the value; the kind bits below. An entry of no kind is
// no symbol the block may use.
constexpr u32 E_TAKE_MASK = 63;
constexpr u32 E_EXTRA_SHIFT = 6;
constexpr u32 E_VALUE_SHIFT = 16;
constexpr u32 E_LITERAL = 1u << 11;  // a literal byte, or the symbol of a table without extra bits
constexpr u32 E_MATCH = 1u << 12;    // a local match length, or a distance
constexpr u32 E_OLD = 1u << 13;      // an old-data match length
constexpr u32 E_LONG = 1u << 14;     // a code longer than the table's bits

constexpr u32 Meaning(u32 kind, u32 value, u32 extraBits) {
  return kind | value << E_VALUE_SHIFT | extraBits << E_EXTRA_SHIFT | extraBits;
}

// Decoding table of one Huffman code: codes of up to BITS bits are found with
// one lookup of the next BITS bits; longer ones by comparing against the
// range of each length.
template <u32 BITS>
class CHuffTable {
 public:
  // Builds the table from `count` code lengths; meaning(symbol) gives the
  // entry of a symbol without its code bits. False when the lengths
  // over-subscribe the code space.
  template <class MeaningOf>
  bool Build(const u8* lengths, u32 count, MeaningOf meaning) {
    std::array<u32, MAX_CODE_BITS + 1> perLength{};
    u32 used = 0;
    for (u32 s = 0; s < count; ++s) {
      if (lengths[s]) {
        ++perLength[lengths[s]];
        ++used;
      }
    }
    m_maxLength = 0;
    if (!used) {
      // No code at all, or one symbol given a code of no bits.
      m_entries.fill(count ? meaning(count - 1) : 0);
      return true;
    }
    s64 c = 0;
    u32 longCount = 0;
    for (u32 len = 1; len <= MAX_CODE_BITS; ++len) {
      c = 2 * c + 1;
      m_first[len] = c;
      m_perLength[len] = perLength[len];
      if (perLength[len]) {
        if (c + 1 < static_cast<s64>(perLength[len]))
          return false;
        m_maxLength = len;
      }
      m_offset[len] = longCount;
      if (len > BITS)
        longCount += perLength[len];
      c -= perLength[len];
    }
    m_entries.fill(0);
    m_long.resize(longCount);
    s64 nextCode[MAX_CODE_BITS + 1];
    u32 nextLong[MAX_CODE_BITS + 1];
    std::copy(std::begin(m_first), std::end(m_first), nextCode);
    std::copy(std::begin(m_offset), std::end(m_offset), nextLong);
    for (u32 s = 0; s < count; ++s) {
      const u32 len = lengths[s];
      if (!len)
        continue;
      const u32 code = static_cast<u32>(nextCode[len]--);
      if (len <= BITS) {
        std::fill(m_entries.begin() + (code << (BITS - len)),
                  m_entries.begin() + ((code + 1) << (BITS - len)), meaning(s) + len);
      } else {
        m_entries[code >> (len - BITS)] = E_LONG;
        m_long[nextLong[len]++] = meaning(s);
      }
    }
    return true;
  }

  // Decodes one symbol (at least 32 bits counted) and its extra bits into
  // *value; returns its entry, of no kind for a bit pattern that is no code.
  template <bool FAST>
  [[gnu::always_inline]] inline u32 Decode(CBits& bits, u32* value) const {
    bits.Refill<FAST>();
    u32 entry = m_entries[bits.rack >> (64 - BITS)];
    if (entry & E_LONG) [[unlikely]] {
      entry = DecodeLong(&bits);
      bits.Refill<FAST>();
    }
    const u32 take = entry & E_TAKE_MASK;
    const u32 extraMask = (1u << ((entry >> E_EXTRA_SHIFT) & 31)) - 1;
    *value =
        (entry >> E_VALUE_SHIFT) + (static_cast<u32>(bits.rack >> 1 >> (63 - take)) & extraMask);
    bits.Skip(take);
    return entry;
  }

 private:
  // A code longer than BITS bits: takes its code bits and gives its entry
  // with only the extra bits left to take.
  u32 DecodeLong(CBits* bits) const {
    const u32 next = static_cast<u32>(bits->rack >> 32);
    for (u32 len = BITS + 1; len <= m_maxLength; ++len) {
      if (!m_perLength[len])
        continue;
      const s64 code = next >> (32 - len);
      if (code <= m_first[len] && m_first[len] - code < m_perLength[len]) {
        bits->Skip(len);
        return m_long[m_offset[len] + static_cast<u32>(m_first[len] - code)];
      }
    }
    return 0;
  }

  std::array<u32, 1u << BITS> m_entries{};
  u32 m_perLength[MAX_CODE_BITS + 1] = {};
  s64 m_first[MAX_CODE_BITS + 1] = {};   // largest code of each length
  u32 m_offset[MAX_CODE_BITS + 1] = {};  // first entry of each length in m_long
  u32 m_maxLength = 0;
  std::vector<u32> m_long;  // entries of the long codes, by length, then ascending symbol
};

constexpr u32 LIT_BITS = 11;
constexpr u32 DIST_BITS = 10;
constexpr u32 SMALL_BITS = 10;  // old-data offsets and table records

const CHuffTable<SMALL_BITS>& RecordTable() {
  static const CHuffTable<SMALL_BITS> table = [] {
    CHuffTable<SMALL_BITS> t;
    t.Build(s_recordCodeLengths, 256, [](u32 s) { return Meaning(E_LITERAL, s, 0); });
    return t;
  }();
  return table;
}

// Reads one transmitted code table into `lengths` and builds `table` from it.
template <u32 BITS, class MeaningOf>
bool ReadTable(CBits* bits, CHuffTable<BITS>* table, std::vector<u8>* lengths, MeaningOf meaning) {
  bits->RefillChecked();
  const u32 count = bits->Take(16);
  lengths->assign(count, 0);
  const CHuffTable<SMALL_BITS>& records = RecordTable();
  u32 symbol = count;
  while (symbol > 0) {
    u32 record = 0;
    if (!(records.Decode<false>(*bits, &record) & E_LITERAL))
      return false;
    const u32 run = (record >> 5) + 1;
    if (run > symbol)
      return false;
    for (u32 r = 0; r < run; ++r)
      (*lengths)[--symbol] = static_cast<u8>(record & 31);
  }
  return table->Build(lengths->data(), count, meaning);
}

// The longest match and the most a match copy writes past its end.
constexpr u32 MAX_COPY_LENGTH = MAX_MATCH_VALUE + 16;
constexpr u32 COPY_SLOP = 15;
// The most input one step of the fast loop moves past (five refills of one
// word) and reads beyond where it starts (the last refill reads two words).
constexpr u32 STEP_INPUT = 20;
constexpr u32 STEP_READ = 24;
// Room the growing output is given ahead so that the fast loop can run.
constexpr u32 FAST_ROOM = 4096;

// Copies a match of `length` bytes from `distance` bytes back, 8 or 16 bytes
// at a time; may write up to COPY_SLOP bytes past the match.
[[gnu::always_inline]] inline void CopyMatch(u8* dest, u32 distance, u32 length) {
  const u8* src = dest - distance;
  u8* const end = dest + length;
  if (distance >= 16) {
    do {
      std::memcpy(dest, src, 16);
      dest += 16;
      src += 16;
    } while (dest < end);
  } else if (distance >= 8) {
    do {
      std::memcpy(dest, src, 8);
      dest += 8;
      src += 8;
    } while (dest < end);
  } else if (distance == 1) {
    const u64 run = src[0] * 0x0101010101010101ull;
    do {
      std::memcpy(dest, &run, 8);
      dest += 8;
    } while (dest < end);
  } else {
    // The first 8 bytes one by one (an overlapping copy repeats the data);
    // then the pattern repeats from a whole number of periods back, at least
    // 8 bytes away.
    static constexpr u8 PERIODS_BACK[8] = {0, 0, 8, 9, 8, 10, 12, 14};
    for (u32 i = 0; i < 8; ++i)
      dest[i] = src[i];
    dest += 8;
    src = dest - PERIODS_BACK[distance];
    while (dest < end) {
      std::memcpy(dest, src, 8);
      dest += 8;
      src += 8;
    }
  }
}

class CDecoder {
 public:
  // `grow`, when given, is the array that `output` (of `capacity` bytes)
  // lives in; it is enlarged as the output needs room.
  CDecoder(u8* output, u32 capacity, TArray<u8>* grow, u32 outputBytes, const u8* compressed,
           u32 compressedBytes, const u8* old, u32 oldBytes)
      : m_out(output),
        m_capacity(capacity),
        m_grow(grow),
        m_outBytes(outputBytes),
        m_old(old),
        m_oldBytes(oldBytes) {
    m_bits.next = compressed;
    m_bits.end = compressed + (compressedBytes & ~3u);
  }

  bool Run() {
    m_bits.RefillChecked();
    const u32 mode = m_bits.Take(4);
    if (mode > MODE_DELTA)
      return false;
    const bool delta = mode == MODE_DELTA;
    m_localMin = m_bits.Take(4) + 1;
    if (delta)
      m_oldMin = m_bits.Take(4) + 1;
    const u32 localMin = m_localMin;
    const u32 oldMin = m_oldMin;
    auto literalOrLength = [delta, localMin, oldMin](u32 s) {
      if (s < LITERALS)
        return Meaning(E_LITERAL, s, 0);
      if (s < SYMBOLS_PLAIN) {
        const u32 k = s - LITERALS;
        return Meaning(E_MATCH, LengthBase(k) + localMin, LengthExtraBits(k));
      }
      if (delta && s < SYMBOLS_DELTA) {
        const u32 k = s - SYMBOLS_PLAIN;
        return Meaning(E_OLD, LengthBase(k) + oldMin, LengthExtraBits(k));
      }
      return 0u;
    };
    auto distance = [](u32 k) {
      return k < DISTANCE_CODES ? Meaning(E_MATCH, ClassBase(k) + 1, ClassExtraBits(k)) : 0u;
    };
    auto offset = [](u32 s) { return s < OFFSET_SYMBOLS ? Meaning(E_LITERAL, s, 0) : 0u; };

    while (m_done < m_outBytes) {
      if (!ReadTable(&m_bits, &m_lit, &m_lengths, literalOrLength) ||
          !ReadTable(&m_bits, &m_dist, &m_lengths, distance))
        return false;
      if (delta && !ReadTable(&m_bits, &m_offsets, &m_lengths, offset))
        return false;
      m_bits.RefillChecked();
      u32 remaining = (m_bits.Take(4) + 1) * BLOCK_UNIT;
      while (remaining && m_done < m_outBytes) {
        if (!FastSteps(&remaining))
          return false;
        if (!remaining || m_done == m_outBytes)
          break;
        if (!CheckedStep())
          return false;
        --remaining;
      }
    }
    return true;
  }

 private:
  // Makes room for `bytes` more output bytes; the caller has checked that
  // they stay within the output size.
  void MakeRoom(u32 bytes) {
    if (bytes <= m_capacity - m_done)
      return;
    ASSERT(m_grow && bytes <= m_outBytes - m_done);
    const u64 doubled = std::min<u64>(2 * static_cast<u64>(m_capacity), m_outBytes);
    const u32 capacity = static_cast<u32>(std::max<u64>(doubled, u64(m_done) + bytes));
    m_grow->Reallocate(capacity, capacity);
    m_out = m_grow->Ptr();
    m_capacity = capacity;
  }

  // Reads an old-data match's offset and finds its source for `done` bytes
  // out, moving the predicted position (kept as its distance `bias` from the
  // output position). False when the source is outside the older data.
  template <bool FAST>
  [[gnu::always_inline]] inline bool OldSource(CBits& bits, u32 length, u32 done, s64* bias,
                                               u32* source) {
    u32 symbol = 0;
    if (!(m_offsets.Decode<FAST>(bits, &symbol) & E_LITERAL))
      return false;
    const u32 k = symbol >> 1;
    bits.Refill<FAST>();
    const s64 magnitude = ClassBase(k) + bits.Take(ClassExtraBits(k));
    const s64 src = done + *bias + ((symbol & 1) ? -magnitude : magnitude);
    if (src < 0 || src + length > m_oldBytes)
      return false;
    // A source near the last one re-anchors the prediction after the copied
    // bytes; a far one leaves it advancing with the output.
    const s64 reach = m_oldMin + MAX_MATCH_VALUE;
    const s64 jump = src - m_lastSource;
    if (jump <= reach && jump >= -reach)
      *bias = src - done;
    m_lastSource = src;
    *source = static_cast<u32>(src);
    return true;
  }

  // Decodes symbols while the input and the output have room for any step,
  // without checking each byte. False on corrupt data.
  bool FastSteps(u32* remaining) {
    for (;;) {
      if (m_capacity - m_done < FAST_ROOM && m_capacity < m_outBytes)
        MakeRoom(std::min(FAST_ROOM, m_outBytes - m_done));
      const u32 room = m_capacity - m_done;
      const size_t input = static_cast<size_t>(m_bits.end - m_bits.next);
      u32 steps = room > COPY_SLOP ? (room - COPY_SLOP) / MAX_COPY_LENGTH : 0;
      steps =
          std::min<size_t>(steps, input >= STEP_READ ? (input - STEP_READ) / STEP_INPUT + 1 : 0);
      steps = std::min(steps, *remaining);
      if (!steps)
        return true;
      CBits bits = m_bits;
      s64 bias = m_bias;
      u8* const begin = m_out;
      u8* out = begin + m_done;
      for (u32 n = steps; n; --n) {
        u32 value = 0;
        const u32 entry = m_lit.Decode<true>(bits, &value);
        if (entry & E_LITERAL) [[likely]] {
          *out++ = static_cast<u8>(value);
        } else if (entry & E_MATCH) {
          u32 distance = 0;
          if (!(m_dist.Decode<true>(bits, &distance) & E_MATCH) ||
              distance > static_cast<u32>(out - begin))
            return false;
          CopyMatch(out, distance, value);
          out += value;
        } else if (entry & E_OLD) {
          u32 source = 0;
          if (!OldSource<true>(bits, value, static_cast<u32>(out - begin), &bias, &source))
            return false;
          std::memcpy(out, m_old + source, value);
          out += value;
        } else {
          return false;
        }
      }
      m_bits = bits;
      m_bias = bias;
      m_done = static_cast<u32>(out - begin);
      *remaining -= steps;
    }
  }

  // Decodes one symbol with checked reads and exact writes. False on
  // corrupt data.
  bool CheckedStep() {
    u32 value = 0;
    const u32 entry = m_lit.Decode<false>(m_bits, &value);
    if (entry & E_LITERAL) {
      if (m_done == m_capacity)
        MakeRoom(1);
      m_out[m_done++] = static_cast<u8>(value);
      return true;
    }
    const u32 length = value;
    if (entry & E_MATCH) {
      u32 distance = 0;
      if (!(m_dist.Decode<false>(m_bits, &distance) & E_MATCH) || length > m_outBytes - m_done ||
          distance > m_done)
        return false;
      MakeRoom(length);
      // Byte by byte: an overlapping copy repeats the data.
      u8* dest = m_out + m_done;
      const u8* src = dest - distance;
      for (u32 i = 0; i < length; ++i)
        dest[i] = src[i];
      m_done += length;
      return true;
    }
    if (entry & E_OLD) {
      u32 source = 0;
      if (!OldSource<false>(m_bits, length, m_done, &m_bias, &source) ||
          length > m_outBytes - m_done)
        return false;
      MakeRoom(length);
      std::memcpy(m_out + m_done, m_old + source, length);
      m_done += length;
      return true;
    }
    return false;
  }

  u8* m_out;
  u32 m_capacity;  // bytes of m_out
  TArray<u8>* m_grow;
  u32 m_outBytes;
  u32 m_done = 0;
  CBits m_bits;
  const u8* m_old;
  u32 m_oldBytes;
  u32 m_localMin = 0;
  u32 m_oldMin = 0;
  // The decoder's model of where the next old-data match starts, as its
  // distance from the output position, and the last match's source.
  s64 m_bias = 0;
  s64 m_lastSource = 0;
  CHuffTable<LIT_BITS> m_lit;
  CHuffTable<DIST_BITS> m_dist;
  CHuffTable<SMALL_BITS> m_offsets;
  std::vector<u8> m_lengths;
};

// Both entry points: `output` holds `capacity` bytes, and lives in `grow`
// when that is given.
bool Decompress(u8* output, u32 capacity, TArray<u8>* grow, u32 outputBytes, const void* compressed,
                u32 compressedBytes, const void* oldData, u32 oldBytes) {
  // The sizes usually come from the data's own trailer: a stream longer than
  // what it expands to is damaged data, not a caller's mistake.
  if (compressedBytes > outputBytes) {
    LogPrintfAnsi(2, "CmpDecompress(): corrupt data");
    return false;
  }
  if (compressedBytes == outputBytes) {
    if (grow && capacity < outputBytes) {
      grow->Reallocate(outputBytes, outputBytes);
      output = grow->Ptr();
    }
    if (outputBytes)
      std::memcpy(output, compressed, outputBytes);
    return true;
  }
  CDecoder decoder(output, capacity, grow, outputBytes, static_cast<const u8*>(compressed),
                   compressedBytes, static_cast<const u8*>(oldData), oldBytes);
  if (!decoder.Run()) {
    LogPrintfAnsi(2, "CmpDecompress(): corrupt data");
    return false;
  }
  return true;
}

}  // namespace
}  // namespace ICmp

bool CmpDecompress(void* output, u32 outputBytes, const void* compressed, u32 compressedBytes,
                   const void* oldData, u32 oldBytes) {
  ASSERT(output || !outputBytes);
  ASSERT(compressed || !compressedBytes);
  ASSERT(oldData || !oldBytes);
  ASSERT(!ICmp::Overlaps(output, outputBytes, compressed, compressedBytes));
  ASSERT(!ICmp::Overlaps(output, outputBytes, oldData, oldBytes));
  return ICmp::Decompress(static_cast<u8*>(output), outputBytes, nullptr, outputBytes, compressed,
                          compressedBytes, oldData, oldBytes);
}

bool CmpDecompressGrowing(TArray<u8>* output, u32 outputBytes, u32 initialBytes,
                          const void* compressed, u32 compressedBytes, const void* oldData,
                          u32 oldBytes) {
  ASSERT(compressed || !compressedBytes);
  ASSERT(oldData || !oldBytes);
  const u32 initial = std::min(initialBytes, outputBytes);
  output->Reallocate(initial, initial);
  ASSERT(!ICmp::Overlaps(output->Ptr(), initial, compressed, compressedBytes));
  ASSERT(!ICmp::Overlaps(output->Ptr(), initial, oldData, oldBytes));
  return ICmp::Decompress(output->Ptr(), initial, output, outputBytes, compressed, compressedBytes,
                          oldData, oldBytes);
}
