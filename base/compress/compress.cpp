// The compressor: LZ77 with lazy matching over a 32 KiB window, Huffman
// codes built per block, and in delta mode matches against older data.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "base/compress/cmpformat.h"
#include "base/compress/compress.h"
#include "base/os/errdump/ederror.h"
#include "base/rtl/bytes.h"

namespace ICmp {
namespace {

constexpr u32 MIN_LENGTH = 3;                                     // shortest local match
constexpr u32 MIN_OLD_LENGTH = 6;                                 // shortest old-data match
constexpr u32 MAX_LENGTH = MIN_LENGTH + MAX_MATCH_VALUE;          // 258
constexpr u32 MAX_OLD_LENGTH = MIN_OLD_LENGTH + MAX_MATCH_VALUE;  // 261
constexpr u32 HASH_BITS = 15;
constexpr u32 OLD_HASH_BITS = 18;
constexpr u32 MAX_POSSIBLE_BITS = 48;
constexpr s32 NO_POSITION = -0x40000000;  // so far back that every chain ends at once

// Fixed pseudo-random value per byte value; a position's hash is the sum of
// the values of its bytes.
constexpr std::array<u32, 256> MakeHashValues() {
  std::array<u32, 256> values{};
  u32 state = 0x9E3779B9;
  for (u32& v : values) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    v = state;
  }
  return values;
}
constexpr std::array<u32, 256> s_hashValues = MakeHashValues();

// Packs values most significant bit first into 32-bit little-endian words.
// Words past the limit are dropped; the caller then stores the source as it
// is.
class CBitWriter {
 public:
  CBitWriter(u8* output, u32 limitBytes) : m_pos(output), m_end(output + limitBytes) {}

  void Write(u32 bits, u32 value) {
    if (!bits)
      return;
    m_rack = (m_rack << bits) | value;
    m_rackBits += bits;
    if (m_rackBits >= 32) {
      m_rackBits -= 32;
      Store(static_cast<u32>(m_rack >> m_rackBits));
      m_rack &= (u64{1} << m_rackBits) - 1;
    }
  }
  void Flush() {
    if (m_rackBits)
      Store(static_cast<u32>(m_rack << (32 - m_rackBits)));
    m_rack = 0;
    m_rackBits = 0;
  }
  bool Full() const { return m_full; }
  u8* Position() const { return m_pos; }

 private:
  void Store(u32 word) {
    if (m_end - m_pos < 4) {
      m_full = true;
      return;
    }
    BytePut32(m_pos, word);
    m_pos += 4;
  }

  u8* m_pos;
  u8* m_end;
  u64 m_rack = 0;
  u32 m_rackBits = 0;
  bool m_full = false;
};

// One Huffman code built from the counts of a block.
struct CCode {
  std::vector<u8> lengths;
  std::vector<u32> codes;
};

}  // namespace

// Code lengths from counts: a Huffman tree built by the two-queue method,
// depths limited to 31 bits, lengths handed to symbols by frequency.
void BuildCodeLengths(const u32* counts, u32 count, std::vector<u8>* lengths) {
  while (count && !counts[count - 1])
    --count;
  lengths->assign(count, 0);
  std::vector<u32> order;
  for (u32 s = 0; s < count; ++s) {
    if (counts[s])
      order.push_back(s);
  }
  if (order.size() < 2)
    return;
  std::stable_sort(order.begin(), order.end(),
                   [counts](u32 a, u32 b) { return counts[a] > counts[b]; });

  struct Node {
    u64 weight;
    s32 parent;
    bool leaf;
  };
  std::vector<Node> queue;
  queue.reserve(2 * order.size());
  size_t head = 0;
  s64 leaf = static_cast<s64>(order.size()) - 1;  // least frequent end first
  for (;;) {
    const size_t waiting = queue.size() - head;
    if (leaf >= 0 &&
        (waiting < 2 || counts[order[leaf]] <= queue[head].weight + queue[head + 1].weight)) {
      queue.push_back({counts[order[leaf]], -1, true});
      --leaf;
    } else if (waiting >= 2) {
      queue[head].parent = queue[head + 1].parent = static_cast<s32>(queue.size());
      queue.push_back({queue[head].weight + queue[head + 1].weight, -1, false});
      head += 2;
    } else {
      break;
    }
  }
  u32 perDepth[MAX_POSSIBLE_BITS + 1] = {};
  std::vector<u32> depth(queue.size(), 0);
  for (size_t e = queue.size() - 1; e-- > 0;) {
    depth[e] = depth[queue[e].parent] + 1;
    if (queue[e].leaf) {
      ASSERT(depth[e] <= MAX_POSSIBLE_BITS);
      ++perDepth[depth[e]];
    }
  }
  // Limit the depths to the longest code the format carries.
  for (u32 d = MAX_POSSIBLE_BITS; d > MAX_CODE_BITS; --d) {
    while (perDepth[d]) {
      u32 j = d - 2;
      while (!perDepth[j])
        --j;
      perDepth[d] -= 2;
      perDepth[d - 1] += 1;
      perDepth[j + 1] += 2;
      perDepth[j] -= 1;
    }
  }
  size_t next = 0;
  for (u32 d = 1; d <= MAX_CODE_BITS; ++d) {
    for (u32 n = 0; n < perDepth[d]; ++n)
      (*lengths)[order[next++]] = static_cast<u8>(d);
  }
}

namespace {

const std::array<u32, 256>& RecordCodes() {
  static const std::array<u32, 256> codes = [] {
    std::array<u32, 256> c{};
    AssignCodes(s_recordCodeLengths, 256, c.data());
    return c;
  }();
  return codes;
}

// Builds a code from counts and transmits its lengths as runs.
void WriteTable(CBitWriter* bits, const u32* counts, u32 count, CCode* code) {
  BuildCodeLengths(counts, count, &code->lengths);
  const u32 n = static_cast<u32>(code->lengths.size());
  code->codes.assign(n, 0);
  AssignCodes(code->lengths.data(), n, code->codes.data());
  bits->Write(16, n);
  const std::array<u32, 256>& records = RecordCodes();
  u32 symbol = n;
  while (symbol > 0) {
    const u8 length = code->lengths[symbol - 1];
    u32 run = 1;
    while (run < 8 && symbol - run > 0 && code->lengths[symbol - run - 1] == length)
      ++run;
    const u32 record = (run - 1) << 5 | length;
    bits->Write(s_recordCodeLengths[record], records[record]);
    symbol -= run;
  }
}

struct Match {
  u32 length = 0;  // 0: none
  bool old = false;
  u32 distance = 0;  // local: 1..32768
  s64 source = 0;    // old data: position of the copied bytes
};

class CEncoder {
 public:
  CEncoder(CBitWriter* bits, const u8* source, u32 bytes, const u8* old, u32 oldBytes)
      : m_bits(bits), m_src(source), m_n(bytes), m_old(old), m_oldBytes(old ? oldBytes : 0) {
    m_head.assign(1 << HASH_BITS, NO_POSITION);
    m_chain.assign(WINDOW, NO_POSITION);
    m_symbols.reserve(16384);
    m_distances.reserve(6144);
  }

  void Run() {
    m_delta = m_old != nullptr;
    m_bits->Write(4, MIN_LENGTH - 1);
    if (m_delta) {
      m_bits->Write(4, MIN_OLD_LENGTH - 1);
      IndexOld();
    }
    Match pending;
    u32 i = 0;
    while (i < m_n && !m_bits->Full()) {
      Match current = FindLocal(i);
      if (m_delta) {
        const Match old = FindOld(i);
        if (old.length > current.length)
          current = old;
      }
      if (!pending.length) {
        if (current.length)
          pending = current;
        else
          EmitLiteral(m_src[i]);
        Index(i++);
      } else if (pending.length >= current.length) {
        EmitMatch(pending);
        const u32 end = i - 1 + pending.length;
        for (u32 j = i; j < end; ++j)
          Index(j);
        i = end;
        pending = Match();
      } else {
        EmitLiteral(m_src[i - 1]);
        pending = current;
        Index(i++);
      }
    }
    if (pending.length)
      EmitMatch(pending);
    EmitBlock();
  }

 private:
  u32 Hash(const u8* p, u32 bytes, u32 bits) const {
    u32 sum = 0;
    for (u32 k = 0; k < bytes; ++k)
      sum += s_hashValues[p[k]];
    return sum & ((1u << bits) - 1);
  }

  void Index(u32 j) {
    if (j + MIN_LENGTH >= m_n)
      return;
    s32& head = m_head[Hash(m_src + j, MIN_LENGTH, HASH_BITS)];
    m_chain[j & (WINDOW - 1)] = head;
    head = static_cast<s32>(j);
  }

  void IndexOld() {
    m_oldHead.assign(1 << OLD_HASH_BITS, -1);
    if (m_oldBytes <= MIN_OLD_LENGTH)
      return;
    m_oldChain.assign(m_oldBytes - MIN_OLD_LENGTH, -1);
    for (u32 j = 0; j + MIN_OLD_LENGTH < m_oldBytes; ++j) {
      s32& head = m_oldHead[Hash(m_old + j, MIN_OLD_LENGTH, OLD_HASH_BITS)];
      m_oldChain[j] = head;
      head = static_cast<s32>(j);
    }
  }

  Match FindLocal(u32 i) const {
    Match best;
    if (i + MIN_LENGTH > m_n)
      return best;
    const u32 limit = std::min(MAX_LENGTH, m_n - i);
    s64 candidate = (m_head[Hash(m_src + i, MIN_LENGTH, HASH_BITS)]);
    for (u32 examined = 1; candidate >= 0 && i - candidate <= WINDOW; ++examined) {
      if ((examined == 64 || examined == 128 || examined == 192) && best.length > 9)
        break;
      if (examined == 256 || i + best.length >= m_n)
        break;
      const u8* cand = m_src + candidate;
      const u8* here = m_src + i;
      if (cand[best.length] == here[best.length] && cand[0] == here[0] && cand[1] == here[1] &&
          cand[2] == here[2]) {
        u32 length = MIN_LENGTH;
        while (length < limit && cand[length] == here[length])
          ++length;
        if (length > best.length) {
          best.length = length;
          best.distance = static_cast<u32>(i - candidate);
          if (length == MAX_LENGTH)
            break;
        }
      }
      candidate = m_chain[candidate & (WINDOW - 1)];
    }
    return best;
  }

  Match FindOld(u32 i) const {
    Match best;
    best.old = true;
    if (i + MIN_OLD_LENGTH > m_n || m_oldChain.empty())
      return best;
    const u32 reach = std::min(m_oldBytes, m_n);
    const u8* here = m_src + i;
    s32 candidate = m_oldHead[Hash(here, MIN_OLD_LENGTH, OLD_HASH_BITS)];
    for (u32 examined = 1; candidate >= 0; ++examined) {
      if ((examined == 64 || examined == 128 || examined == 192) && best.length > 12)
        break;
      if (examined == 256 || i + best.length >= m_n)
        break;
      const u32 c = static_cast<u32>(candidate);
      candidate = m_oldChain[c];
      if (c + best.length >= reach)
        continue;
      const u8* cand = m_old + c;
      if (cand[best.length] != here[best.length] || std::memcmp(cand, here, MIN_OLD_LENGTH))
        continue;
      const u32 limit = std::min({MAX_OLD_LENGTH, m_oldBytes - c, m_n - i});
      u32 length = MIN_OLD_LENGTH;
      while (length < limit && cand[length] == here[length])
        ++length;
      if (length > best.length) {
        best.length = length;
        best.source = c;
        if (length == MAX_OLD_LENGTH)
          break;
      }
    }
    return best;
  }

  void EmitLiteral(u8 byte) {
    m_symbols.push_back(byte);
    ++m_litFreq[byte];
    ++m_predicted;
    Appended();
  }

  void EmitMatch(const Match& match) {
    if (!match.old) {
      const u32 value = match.length - MIN_LENGTH;
      m_symbols.push_back(static_cast<u16>(256 + value));
      m_distances.push_back(static_cast<u16>(match.distance - 1));
      ++m_litFreq[LITERALS + LengthCode(value)];
      ++m_distFreq[ClassOf(match.distance - 1)];
      m_predicted += match.length;
    } else {
      // Offsets are coded against the decoder's prediction of the source.
      const u32 value = match.length - MIN_OLD_LENGTH;
      const s64 offset = match.source - m_predicted;
      m_symbols.push_back(static_cast<u16>(512 + value));
      m_offsets.push_back(static_cast<s32>(offset));
      ++m_litFreq[SYMBOLS_PLAIN + LengthCode(value)];
      ++m_offsetFreq[OffsetSymbol(static_cast<s32>(offset))];
      const s64 reach = MIN_OLD_LENGTH + MAX_MATCH_VALUE;
      const s64 jump = match.source - m_lastSource;
      if (jump > reach || jump < -reach)
        m_predicted += match.length;
      else
        m_predicted = match.source + match.length;
      m_lastSource = match.source;
    }
    ++m_matches;
    Appended();
  }

  static u32 OffsetSymbol(s32 offset) {
    const u32 magnitude = offset < 0 ? 0u - static_cast<u32>(offset) : static_cast<u32>(offset);
    return 2 * ClassOf(magnitude) + (offset < 0 ? 1 : 0);
  }

  // Cuts the block at a multiple of 4096 symbols once it is full or the
  // share of matches changes markedly.
  void Appended() {
    const u32 count = static_cast<u32>(m_symbols.size());
    if (count % BLOCK_UNIT)
      return;
    if (count == MAX_BLOCK_SYMBOLS || 2 * static_cast<s64>(m_matches) - m_recorded >= 5120)
      EmitBlock();
    else
      m_recorded = m_matches;
  }

  void EmitBlock() {
    if (m_symbols.empty())
      return;
    CCode lit, dist, offs;
    WriteTable(m_bits, m_litFreq.data(), m_delta ? SYMBOLS_DELTA : SYMBOLS_PLAIN, &lit);
    WriteTable(m_bits, m_distFreq.data(), DISTANCE_SYMBOLS, &dist);
    if (m_delta)
      WriteTable(m_bits, m_offsetFreq.data(), OFFSET_SYMBOLS, &offs);
    const u32 count = static_cast<u32>(m_symbols.size());
    m_bits->Write(4, (count + BLOCK_UNIT - 1) / BLOCK_UNIT - 1);
    size_t nextDistance = 0, nextOffset = 0;
    for (const u16 entry : m_symbols) {
      if (entry < 256) {
        m_bits->Write(lit.lengths[entry], lit.codes[entry]);
        continue;
      }
      const bool old = entry >= 512;
      const u32 value = entry - (old ? 512 : 256);
      const u32 lengthCode = LengthCode(value);
      const u32 symbol = (old ? SYMBOLS_PLAIN : LITERALS) + lengthCode;
      m_bits->Write(lit.lengths[symbol], lit.codes[symbol]);
      m_bits->Write(LengthExtraBits(lengthCode), value - LengthBase(lengthCode));
      if (!old) {
        const u32 d = m_distances[nextDistance++];
        const u32 k = ClassOf(d);
        m_bits->Write(dist.lengths[k], dist.codes[k]);
        m_bits->Write(ClassExtraBits(k), d - ClassBase(k));
      } else {
        const s32 offset = m_offsets[nextOffset++];
        const u32 symbolO = OffsetSymbol(offset);
        const u32 magnitude = offset < 0 ? 0u - static_cast<u32>(offset) : static_cast<u32>(offset);
        m_bits->Write(offs.lengths[symbolO], offs.codes[symbolO]);
        m_bits->Write(ClassExtraBits(symbolO >> 1), magnitude - ClassBase(symbolO >> 1));
      }
    }
    m_symbols.clear();
    m_distances.clear();
    m_offsets.clear();
    m_litFreq.fill(0);
    m_distFreq.fill(0);
    m_offsetFreq.fill(0);
    m_matches = 0;
    m_recorded = 0;
  }

  CBitWriter* m_bits;
  const u8* m_src;
  u32 m_n;
  const u8* m_old;
  u32 m_oldBytes;
  bool m_delta = false;
  std::vector<s32> m_head;   // latest position of each hash
  std::vector<s32> m_chain;  // previous position with the same hash, by position mod 32768
  std::vector<s32> m_oldHead;
  std::vector<s32> m_oldChain;
  // The current block: 0..255 literals, 256..511 local matches of length
  // entry - 253, 512..767 old-data matches of length entry - 506.
  std::vector<u16> m_symbols;
  std::vector<u16> m_distances;  // distance - 1
  std::vector<s32> m_offsets;
  std::array<u32, SYMBOLS_DELTA> m_litFreq{};
  std::array<u32, DISTANCE_SYMBOLS> m_distFreq{};
  std::array<u32, OFFSET_SYMBOLS> m_offsetFreq{};
  u32 m_matches = 0;
  s64 m_recorded = 0;
  s64 m_predicted = 0;
  s64 m_lastSource = 0;
};

}  // namespace
}  // namespace ICmp

void CmpCompress(void* output, u32* outputBytes, const void* source, u32 sourceBytes,
                 const void* oldData, u32 oldBytes, u32 flags) {
  ASSERT(!flags);
  ASSERT(outputBytes);
  ASSERT((output && source) || !sourceBytes);
  ASSERT(oldData || !oldBytes);
  ASSERT(!ICmp::Overlaps(output, sourceBytes, source, sourceBytes));
  ASSERT(!ICmp::Overlaps(output, sourceBytes, oldData, oldBytes));
  const u64 src = sourceBytes, old = oldBytes;
  const bool delta = oldData && oldBytes && old * 2 >= src && src * 2 >= old;
  auto* out = static_cast<u8*>(output);
  ICmp::CBitWriter bits(out, sourceBytes & ~3u);
  bits.Write(4, delta ? ICmp::MODE_DELTA : ICmp::MODE_PLAIN);
  if (sourceBytes) {
    ICmp::CEncoder encoder(&bits, static_cast<const u8*>(source), sourceBytes,
                           delta ? static_cast<const u8*>(oldData) : nullptr, oldBytes);
    encoder.Run();
  }
  bits.Flush();
  const u32 written = static_cast<u32>(bits.Position() - out);
  if (bits.Full() || static_cast<u64>(written) + 4 > sourceBytes) {
    if (sourceBytes)
      std::memcpy(output, source, sourceBytes);
    *outputBytes = sourceBytes;
    return;
  }
  *outputBytes = written;
}
