// The straightforward decoder the fast one replaced, kept as the reference
// that the differential tests hold the fast decoder to: bit by bit the same
// reading of the format, one word per refill, a byte loop per match.
#include "base/compress/reference_decoder_test.h"

#include <array>
#include <cstring>
#include <vector>

#include "base/compress/cmpformat.h"
#include "base/rtl/bytes.h"

namespace cmptest {
namespace {

using namespace ICmp;
// Reads the stream's 32-bit little-endian words from their top bit down.
// Past the last whole word the stream reads as zero bits.
class CBitReader {
 public:
  CBitReader(const u8* data, u32 bytes) : m_data(data), m_words(bytes / 4) {}

  u32 Read(u32 bits) {
    if (!bits)
      return 0;
    Refill();
    const u32 value = static_cast<u32>(m_rack >> (64 - bits));
    Skip(bits);
    return value;
  }
  // The next 32 bits of the stream, without taking them.
  u32 Peek32() {
    Refill();
    return static_cast<u32>(m_rack >> 32);
  }
  void Skip(u32 bits) {
    m_rack <<= bits;
    m_rackBits -= bits;
  }

 private:
  void Refill() {
    while (m_rackBits <= 32) {
      u32 word = 0;
      if (m_next < m_words) {
        word = ByteGet32(m_data + 4 * static_cast<size_t>(m_next++));
      }
      m_rack |= static_cast<u64>(word) << (32 - m_rackBits);
      m_rackBits += 32;
    }
  }

  const u8* m_data;
  u32 m_words;
  u32 m_next = 0;
  u64 m_rack = 0;  // waiting bits, left-aligned
  u32 m_rackBits = 0;
};

constexpr u32 FAST_BITS = 8;
constexpr u32 HASH_SIZE = 1 << FAST_BITS;
constexpr u32 NO_SYMBOL = 0xFFFFFFFF;

// Decoding table of one Huffman code: codes up to 8 bits are found with one
// lookup; longer codes by comparing against the range of each length.
class CHuffTable {
 public:
  // Builds the table from `count` code lengths. False when the lengths
  // over-subscribe the code space.
  bool Build(const u8* lengths, u32 count) {
    m_zeroBitSymbol = NO_SYMBOL;
    m_fast.fill(0);
    m_perLength.fill(0);
    u32 used = 0;
    for (u32 s = 0; s < count; ++s) {
      if (lengths[s]) {
        ++m_perLength[lengths[s]];
        ++used;
      }
    }
    m_symbolCount = count;
    if (!used) {
      // No code at all, or one symbol given a code of no bits.
      if (count)
        m_zeroBitSymbol = count - 1;
      return true;
    }
    s64 c = 0;
    u32 offset = 0;
    m_maxLength = 0;
    for (u32 len = 1; len <= MAX_CODE_BITS; ++len) {
      c = 2 * c + 1;
      m_first[len] = c;
      m_offset[len] = offset;
      if (m_perLength[len]) {
        if (c + 1 < static_cast<s64>(m_perLength[len]))
          return false;
        m_maxLength = len;
      }
      c -= m_perLength[len];
      offset += m_perLength[len];
    }
    m_sorted.resize(used);
    u32 fill[MAX_CODE_BITS + 1];
    for (u32 len = 1; len <= MAX_CODE_BITS; ++len)
      fill[len] = m_offset[len];
    for (u32 s = 0; s < count; ++s) {
      const u32 len = lengths[s];
      if (!len)
        continue;
      const u32 index = fill[len]++;
      m_sorted[index] = s;
      if (len <= FAST_BITS) {
        const u32 code = static_cast<u32>(m_first[len]) - (index - m_offset[len]);
        const u32 begin = code << (FAST_BITS - len);
        const u32 end = (code + 1) << (FAST_BITS - len);
        for (u32 e = begin; e < end; ++e)
          m_fast[e] = s | (len << 24);
      }
    }
    return true;
  }

  // Decodes one symbol; NO_SYMBOL for a bit pattern that is no code.
  u32 Decode(CBitReader* bits) const {
    if (m_zeroBitSymbol != NO_SYMBOL)
      return m_zeroBitSymbol;
    const u32 next = bits->Peek32();
    const u32 entry = m_fast[next >> (32 - FAST_BITS)];
    if (entry) {
      bits->Skip(entry >> 24);
      return entry & 0xFFFFFF;
    }
    for (u32 len = FAST_BITS + 1; len <= m_maxLength; ++len) {
      if (!m_perLength[len])
        continue;
      const s64 code = next >> (32 - len);
      if (code <= m_first[len] && m_first[len] - code < m_perLength[len]) {
        bits->Skip(len);
        return m_sorted[m_offset[len] + static_cast<u32>(m_first[len] - code)];
      }
    }
    return NO_SYMBOL;
  }

  u32 SymbolCount() const { return m_symbolCount; }

 private:
  std::array<u32, HASH_SIZE> m_fast{};  // symbol | length << 24; 0 = longer or no code
  std::array<u32, MAX_CODE_BITS + 1> m_perLength{};
  s64 m_first[MAX_CODE_BITS + 1] = {};  // largest code of each length
  u32 m_offset[MAX_CODE_BITS + 1] = {};
  u32 m_maxLength = 0;
  u32 m_symbolCount = 0;
  u32 m_zeroBitSymbol = NO_SYMBOL;
  std::vector<u32> m_sorted;  // symbols by length, then ascending
};

const CHuffTable& RecordTable() {
  static const CHuffTable table = [] {
    CHuffTable t;
    t.Build(s_recordCodeLengths, 256);
    return t;
  }();
  return table;
}

// Reads one transmitted code table.
bool ReadTable(CBitReader* bits, CHuffTable* table, std::vector<u8>* lengths) {
  const u32 count = bits->Read(16);
  lengths->assign(count, 0);
  const CHuffTable& records = RecordTable();
  u32 symbol = count;
  while (symbol > 0) {
    const u32 record = records.Decode(bits);
    const u32 run = (record >> 5) + 1;
    if (record == NO_SYMBOL || run > symbol)
      return false;
    for (u32 r = 0; r < run; ++r)
      (*lengths)[--symbol] = static_cast<u8>(record & 31);
  }
  return table->Build(lengths->data(), count);
}

class CDecoder {
 public:
  CDecoder(u8* output, u32 outputBytes, const u8* compressed, u32 compressedBytes, const u8* old,
           u32 oldBytes)
      : m_out(output),
        m_outBytes(outputBytes),
        m_bits(compressed, compressedBytes),
        m_old(old),
        m_oldBytes(oldBytes) {}

  bool Run() {
    const u32 mode = m_bits.Read(4);
    if (mode > MODE_DELTA)
      return false;
    const bool delta = mode == MODE_DELTA;
    m_localMin = m_bits.Read(4) + 1;
    if (delta)
      m_oldMin = m_bits.Read(4) + 1;
    const u32 alphabet = delta ? SYMBOLS_DELTA : SYMBOLS_PLAIN;
    while (m_done < m_outBytes) {
      if (!ReadTable(&m_bits, &m_lit, &m_lengths) || !ReadTable(&m_bits, &m_dist, &m_lengths))
        return false;
      if (delta && !ReadTable(&m_bits, &m_offsets, &m_lengths))
        return false;
      const u32 symbols = (m_bits.Read(4) + 1) * BLOCK_UNIT;
      for (u32 i = 0; i < symbols && m_done < m_outBytes; ++i) {
        const u32 symbol = m_lit.Decode(&m_bits);
        if (symbol >= alphabet)
          return false;
        if (symbol < LITERALS) {
          m_out[m_done++] = static_cast<u8>(symbol);
          ++m_predicted;
        } else if (symbol < SYMBOLS_PLAIN) {
          if (!LocalMatch(symbol - LITERALS))
            return false;
        } else if (!OldMatch(symbol - SYMBOLS_PLAIN)) {
          return false;
        }
      }
    }
    return true;
  }

 private:
  u32 ReadLength(u32 code, u32 minimum) {
    return LengthBase(code) + m_bits.Read(LengthExtraBits(code)) + minimum;
  }

  bool LocalMatch(u32 code) {
    const u32 length = ReadLength(code, m_localMin);
    const u32 k = m_dist.Decode(&m_bits);
    if (k >= DISTANCE_CODES)
      return false;
    const u32 distance = ClassBase(k) + m_bits.Read(ClassExtraBits(k)) + 1;
    if (length > m_outBytes - m_done || distance > m_done)
      return false;
    // Byte by byte: an overlapping copy repeats the data.
    u8* dest = m_out + m_done;
    const u8* src = dest - distance;
    for (u32 i = 0; i < length; ++i)
      dest[i] = src[i];
    m_done += length;
    m_predicted += length;
    return true;
  }

  bool OldMatch(u32 code) {
    const u32 length = ReadLength(code, m_oldMin);
    const u32 symbol = m_offsets.Decode(&m_bits);
    if (symbol >= OFFSET_SYMBOLS)
      return false;
    const u32 k = symbol >> 1;
    const s64 magnitude = ClassBase(k) + m_bits.Read(ClassExtraBits(k));
    const s64 source = m_predicted + ((symbol & 1) ? -magnitude : magnitude);
    if (length > m_outBytes - m_done || source < 0 || source + length > m_oldBytes)
      return false;
    const s64 reach = m_oldMin + MAX_MATCH_VALUE;
    const s64 jump = source - m_lastSource;
    if (jump > reach || jump < -reach)
      m_predicted += length;
    else
      m_predicted = source + length;
    m_lastSource = source;
    std::memcpy(m_out + m_done, m_old + source, length);
    m_done += length;
    return true;
  }

  u8* m_out;
  u32 m_outBytes;
  u32 m_done = 0;
  CBitReader m_bits;
  const u8* m_old;
  u32 m_oldBytes;
  u32 m_localMin = 0;
  u32 m_oldMin = 0;
  // The decoder's model of where the next old-data match starts.
  s64 m_predicted = 0;
  s64 m_lastSource = 0;
  CHuffTable m_lit;
  CHuffTable m_dist;
  CHuffTable m_offsets;
  std::vector<u8> m_lengths;
};

}  // namespace

bool ReferenceDecompress(u8* output, u32 outputBytes, const u8* compressed, u32 compressedBytes,
                         const u8* old, u32 oldBytes) {
  if (compressedBytes > outputBytes)
    return false;
  if (compressedBytes == outputBytes) {
    if (outputBytes)
      std::memcpy(output, compressed, outputBytes);
    return true;
  }
  CDecoder decoder(output, outputBytes, compressed, compressedBytes, old, oldBytes);
  return decoder.Run();
}

}  // namespace cmptest
