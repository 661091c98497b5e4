#include "tools/mapwrite/terrainwrite.h"

#include <algorithm>
#include <cstring>
#include <queue>

#include "base/os/errdump/ederror.h"
#include "base/rtl/bytes.h"
#include "engine/map/terrain/trncodec.h"
#include "engine/map/terrain/trnshadow.h"

namespace ITerrain {

void TrnBitWriter::Put(u32 value, u32 count) {
  for (u32 i = count; i-- > 0;) {
    if (m_bitCount % 8 == 0)
      m_bytes.push_back(0);
    if ((value >> i) & 1)
      m_bytes.back() = static_cast<u8>(m_bytes.back() | (0x80 >> (m_bitCount % 8)));
    ++m_bitCount;
  }
}

void TrnBitWriter::AlignToByte() {
  m_bitCount = (m_bitCount + 7) & ~7u;
}

namespace {

u32 BitsFor(u32 range) {
  u32 bits = 1;
  while (bits < 32 && (range >> bits) != 0)
    ++bits;
  return bits;
}

bool Escaped(s32 v) {
  return v < -512 || v > 510;
}

// Huffman code lengths of the used symbols (a lone symbol gets length 1).
std::vector<u8> HuffmanLengths(const std::vector<u32>& freq) {
  std::vector<u8> lengths(freq.size(), 0);
  struct Node {
    u64 weight;
    s32 left, right, symbol;
  };
  std::vector<Node> nodes;
  using Item = std::pair<u64, s32>;
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> heap;
  for (u32 s = 0; s < freq.size(); ++s)
    if (freq[s]) {
      nodes.push_back({freq[s], -1, -1, static_cast<s32>(s)});
      heap.push({freq[s], static_cast<s32>(nodes.size() - 1)});
    }
  if (nodes.size() == 1) {
    lengths[static_cast<size_t>(nodes[0].symbol)] = 1;
    return lengths;
  }
  while (heap.size() > 1) {
    Item a = heap.top();
    heap.pop();
    Item b = heap.top();
    heap.pop();
    nodes.push_back({a.first + b.first, a.second, b.second, -1});
    heap.push({a.first + b.first, static_cast<s32>(nodes.size() - 1)});
  }
  std::vector<std::pair<s32, u32>> stack{{heap.empty() ? -1 : heap.top().second, 0}};
  while (!stack.empty()) {
    auto [n, depth] = stack.back();
    stack.pop_back();
    if (n < 0)
      continue;
    const Node& node = nodes[static_cast<size_t>(n)];
    if (node.symbol >= 0) {
      ASSERT(depth <= TRN_HUFF_MAX_LENGTH);
      lengths[static_cast<size_t>(node.symbol)] = static_cast<u8>(depth);
    } else {
      stack.push_back({node.left, depth + 1});
      stack.push_back({node.right, depth + 1});
    }
  }
  return lengths;
}

}  // namespace

void TrnWriteHeightChunk(TrnBitWriter* out, const TrnHeightChunkCode& chunk) {
  s32 min0 = chunk.blocks[0][0], max0 = min0;
  s32 min1 = 0, max1 = 0;
  bool anyEscape = false;
  std::vector<u32> freq(TRN_HEIGHT_ALPHABET, 0);
  for (const auto& block : chunk.blocks) {
    min0 = std::min(min0, block[0]);
    max0 = std::max(max0, block[0]);
    for (u32 i = 1; i < 16; ++i) {
      if (Escaped(block[i])) {
        min1 = anyEscape ? std::min(min1, block[i]) : block[i];
        max1 = anyEscape ? std::max(max1, block[i]) : block[i];
        anyEscape = true;
        ++freq[TRN_HEIGHT_ESCAPE];
      } else {
        ++freq[static_cast<u32>(block[i] + 512)];
      }
    }
  }
  u32 width0 = BitsFor(static_cast<u32>(max0 - min0));
  u32 width1 = BitsFor(static_cast<u32>(max1 - min1));
  ASSERT(width0 <= 16 && width1 <= 16);
  ASSERT(min0 >= -32768 && min0 <= 32767 && min1 >= -32768 && min1 <= 32767);
  out->Put(static_cast<u32>(min0) & 0xFFFF, 16);
  out->Put(width0 - 1, 4);
  out->Put(static_cast<u32>(min1) & 0xFFFF, 16);
  out->Put(width1 - 1, 4);
  out->AlignToByte();

  std::vector<u8> lengths =
      chunk.forcedLengths.empty() ? HuffmanLengths(freq) : chunk.forcedLengths;
  u32 count[TRN_HUFF_MAX_LENGTH + 1] = {};
  std::vector<u16> order;
  for (u32 s = 0; s < TRN_HEIGHT_ALPHABET; ++s)
    if (lengths[s]) {
      ++count[lengths[s]];
      order.push_back(static_cast<u16>(s));
    }
  std::stable_sort(order.begin(), order.end(),
                   [&](u16 a, u16 b) { return lengths[a] < lengths[b]; });
  u32 widest = *std::max_element(count + 1, count + TRN_HUFF_MAX_LENGTH + 1);
  u32 countBits = BitsFor(widest);
  out->Put(countBits - 1, 8);
  for (u32 L = 1; L <= TRN_HUFF_MAX_LENGTH; ++L)
    out->Put(count[L], countBits);
  for (u16 s : order)
    out->Put(s, 10);
  // Canonical codes in list order.
  std::vector<u32> code(TRN_HEIGHT_ALPHABET, 0);
  u32 next = 0;
  size_t k = 0;
  for (u32 L = 1; L <= TRN_HUFF_MAX_LENGTH; ++L) {
    for (u32 i = 0; i < count[L]; ++i)
      code[order[k++]] = next++;
    next *= 2;
  }
  for (const auto& block : chunk.blocks) {
    out->Put(static_cast<u32>(block[0] - min0), width0);
    for (u32 i = 1; i < 16; ++i) {
      u32 s = Escaped(block[i]) ? TRN_HEIGHT_ESCAPE : static_cast<u32>(block[i] + 512);
      ASSERT(lengths[s]);
      out->Put(code[s], lengths[s]);
      if (s == TRN_HEIGHT_ESCAPE)
        out->Put(static_cast<u32>(block[i] - min1), width1);
    }
  }
  out->AlignToByte();
}

std::vector<u8> TrnEncodeHeights(const std::vector<TrnHeightChunkCode>& chunks) {
  TrnBitWriter out;
  for (const TrnHeightChunkCode& c : chunks)
    TrnWriteHeightChunk(&out, c);
  return out.Bytes();
}

std::vector<float> TrnHeightsOfChunk(const TrnHeightChunkCode& chunk) {
  std::vector<float> out(1024);
  for (u32 b = 0; b < 64; ++b) {
    s32 h[16];
    TrnHeightInverseTransform(chunk.blocks[b], h);
    u32 bx = b % 8, by = b / 8;
    for (u32 r = 0; r < 4; ++r)
      for (u32 i = 0; i < 4; ++i)
        out[(4 * by + r) * 32 + 4 * bx + i] = static_cast<float>(h[r * 4 + i]);
  }
  return out;
}

void TrnWritePackedList(TrnBitWriter* out, const std::vector<u8>& values) {
  ASSERT(values.size() <= 255);
  out->Put(static_cast<u32>(values.size()), 8);
  if (!values.empty()) {
    u32 width = BitsFor(*std::max_element(values.begin(), values.end()));
    ASSERT(width <= 7);
    out->Put(width, 3);
    for (u8 v : values)
      out->Put(v, width);
  }
  out->AlignToByte();
}

void TrnWriteShadowRecord(std::vector<u8>* out, const u8* bits, const u8* mask) {
  std::vector<u8> data;
  TrnShadowEncodeAppend(bits, SHADOW_BITS, SHADOW_PITCH, SHADOW_BITS, &data);
  u8 size[4];
  BytePut32(size, static_cast<u32>(data.size()));
  out->insert(out->end(), size, size + 4);
  out->insert(out->end(), data.begin(), data.end());
  out->insert(out->end(), mask, mask + SHADOW_MASK_BYTES);
}

}  // namespace ITerrain

namespace ITerrain {
namespace {

constexpr u32 CHUNK_MAGIC = 0x87821134;
constexpr u32 CHUNK_VERSION = 17;

void Put32(std::vector<u8>* out, u32 value) {
  u8 b[4];
  BytePut32(b, value);
  out->insert(out->end(), b, b + 4);
}
void PutF(std::vector<u8>* out, float value) {
  u32 bits;
  std::memcpy(&bits, &value, 4);
  Put32(out, bits);
}
void Put16(std::vector<u8>* out, u16 value) {
  out->push_back(static_cast<u8>(value));
  out->push_back(static_cast<u8>(value >> 8));
}
void Append(std::vector<u8>* out, const std::vector<u8>& bytes) {
  out->insert(out->end(), bytes.begin(), bytes.end());
}

// A sub-chunk: the tag, then the size unless stripped, then the payload.
void Sub(std::vector<u8>* out, bool sized, u8 tag, const std::vector<u8>& payload) {
  out->push_back(tag);
  if (sized)
    Put32(out, static_cast<u32>(payload.size()));
  Append(out, payload);
}

// A layer as given, or zeros of its full size.
std::vector<u8> Layer(const std::vector<u8>& given, size_t bytes) {
  return given.empty() ? std::vector<u8>(bytes, 0) : given;
}

std::vector<u8> ShadowRecords(const TrnWriteChunkValues& v) {
  if (!v.shadowRecords.empty())
    return v.shadowRecords;
  static const u8 lit[SHADOW_MAP_BYTES] = {};
  static const u8 mask[SHADOW_MASK_BYTES] = {};
  std::vector<u8> records;
  for (u32 i = 0; i < (v.dimsX / 32) * (v.dimsY / 32); ++i)
    TrnWriteShadowRecord(&records, lit, mask);
  return records;
}

// Tile ids, the two lists and the variant grid, in either stage.
void WriteMiddle(std::vector<u8>* out, bool bloated, const TrnWriteChunkValues& v) {
  const size_t cells = static_cast<size_t>(v.dimsX) * v.dimsY;
  Sub(out, bloated, 2, Layer(v.tileIds, cells));
  for (auto [tag, list] : {std::pair<u8, const std::vector<u8>*>{4, &v.tileTypes},
                           std::pair<u8, const std::vector<u8>*>{5, &v.tileFlags}}) {
    if (bloated) {
      std::vector<u8> payload{static_cast<u8>(list->size())};
      Append(&payload, *list);
      Sub(out, true, tag, payload);
    } else {
      TrnBitWriter bits;
      TrnWritePackedList(&bits, *list);
      Sub(out, false, tag, bits.Bytes());
    }
  }
  Sub(out, bloated, 3, Layer(v.variants, cells / 4));
}

void WriteTail(std::vector<u8>* out, bool bloated, const TrnWriteChunkValues& v) {
  Sub(out, bloated, 7, ShadowRecords(v));
  if (!v.shine.empty())
    Sub(out, bloated, 3, v.shine);
  Sub(out, bloated, 255, {});
}

}  // namespace

std::vector<u8> TrnWriteStrippedChunk(const TrnStrippedHeaderCodes& h,
                                      const std::vector<TrnHeightChunkCode>& heights,
                                      const TrnWriteChunkValues& v) {
  std::vector<u8> out;
  Put32(&out, CHUNK_MAGIC);
  Put32(&out, CHUNK_VERSION);
  std::vector<u8> header;
  Put32(&header, (h.viewChunks & 0x3F) | (h.fixedBits & 3) << 6 | (h.cellSize & 0xFF) << 8 |
                     ((v.dimsY / 32 - 1) & 0xFF) << 16 | ((v.dimsX / 32 - 1) & 0xFF) << 24);
  header.push_back(h.angleCode);
  Put16(&header, h.shadowColor);
  header.push_back(h.ambientCode);
  header.push_back(h.diffuseCode);
  Sub(&out, false, 0, header);
  Sub(&out, false, 1, TrnEncodeHeights(heights));
  WriteMiddle(&out, false, v);
  WriteTail(&out, false, v);
  return out;
}

std::vector<u8> TrnWriteBloatedChunk(const TrnBloatedHeaderValues& h,
                                     const std::vector<float>& heights,
                                     const std::vector<u8>& intensity,
                                     const TrnWriteChunkValues& v) {
  std::vector<u8> out;
  Put32(&out, CHUNK_MAGIC);
  Put32(&out, CHUNK_VERSION);
  std::vector<u8> header;
  Put32(&header, h.dimsX);
  Put32(&header, h.dimsY);
  PutF(&header, h.viewDistance);
  PutF(&header, h.lightAngle);
  Put16(&header, h.shadowColor);
  PutF(&header, h.ambient);
  PutF(&header, h.diffuse);
  Sub(&out, true, 0, header);
  std::vector<u8> heightBytes(heights.size() * 4);
  if (!heights.empty())
    std::memcpy(heightBytes.data(), heights.data(), heightBytes.size());
  Sub(&out, true, 1, heightBytes);
  WriteMiddle(&out, true, v);
  Sub(&out, true, 9, intensity);
  WriteTail(&out, true, v);
  return out;
}

TrnHeightChunkCode TrnReliefChunk(u32 seed) {
  TrnHeightChunkCode chunk{};
  for (u32 b = 0; b < 64; ++b) {
    chunk.blocks[b][0] = -2000 + static_cast<s32>((seed * 97 + b * 31) % 700);
    for (u32 i = 1; i < 16; ++i)
      if ((b + i + seed) % 5 == 0)
        chunk.blocks[b][i] = static_cast<s32>((b * i + seed) % 21) - 10;
  }
  return chunk;
}

}  // namespace ITerrain
