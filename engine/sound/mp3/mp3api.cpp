// The decoder's process-wide tables and its public entry points.

#include "engine/sound/mp3/mp3api.h"

#include <cmath>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "engine/sound/mp3/mp3decode.h"

Mp3Tables s_mp3;
bool s_mp3Started = false;

namespace {

// Escape lengths of tables 16..31.
const s32 IMP3_LINBITS[16] = {1, 2, 3, 4, 6, 8, 10, 13, 4, 5, 6, 7, 8, 9, 11, 13};

// Fills the decoding table of `bits` bits that continues the code at tree
// node `node`, `depth` bits into the code.
void IMp3BuildLevel(Mp3HuffTable* t, bool quad, int node, int depth, int bits, u16* dst) {
  for (int pattern = 0; pattern < (1 << bits); ++pattern) {
    int n = node;
    int used = 0;
    bool missing = false;
    while (used < bits && t->tree[n].x == -1) {
      const int child = t->tree[n].child[(pattern >> (bits - 1 - used)) & 1];
      ++used;
      if (!child) {
        missing = true;  // not a code of the table: taken as value 0
        break;
      }
      n = child;
    }
    if (missing || t->tree[n].x != -1) {
      const Mp3HuffNode& leaf = t->tree[n];
      const u32 value = missing ? 0
                        : quad  ? u32(leaf.y | (leaf.y << 4))
                                : u32(leaf.x + 16 * leaf.y);
      dst[pattern] = u16(value | (u32(depth + used) << 8));
    } else {
      const int offset = t->poolUsed;
      t->poolUsed += 16;
      ASSERT(t->poolUsed <= MP3_HUFF_POOL);
      IMp3BuildLevel(t, quad, n, depth + bits, 4, t->pool + offset);
      dst[pattern] = u16(MP3_HUFF_SUBTABLE | u32(offset));
    }
  }
}

void IMp3BuildHuffman() {
  for (int slot = 0; slot < MP3_HUFF_SLOTS; ++slot) {
    s_mp3.linbits[slot] = slot >= 16 && slot < 32 ? IMP3_LINBITS[slot - 16] : 0;
    // Tables 4 and 14 are not used by the standard and decode as 5 and 15;
    // 16..23 and 24..31 share one code set each.
    int codes = slot;
    if (slot == 4 || slot == 14)
      codes = slot + 1;
    if (slot >= 16 && slot < 24)
      codes = 16;
    if (slot >= 24 && slot < 32)
      codes = 24;
    s_mp3.codeSlot[slot] = slot == 0 ? 0 : codes;
  }
  for (int slot = 1; slot < MP3_HUFF_SLOTS; ++slot) {
    Mp3HuffTable& t = s_mp3.huff[slot];
    for (Mp3HuffNode& node : t.tree)
      node = {{0, 0}, -1, 0};
    t.hasCodes = false;
    int nextNode = 1;
    for (const Mp3HuffCode& code : MP3_HUFF_CODES) {
      if (code.table != slot)
        continue;
      t.hasCodes = true;
      int node = 0;
      for (int b = code.length - 1; b >= 0; --b) {
        const int bit = (code.bits >> b) & 1;
        if (!t.tree[node].child[bit]) {
          ASSERT(nextNode < MP3_HUFF_TREE_NODES);
          t.tree[node].child[bit] = s16(nextNode++);
        }
        node = t.tree[node].child[bit];
      }
      t.tree[node].x = code.x;
      t.tree[node].y = code.y;
    }
    t.poolUsed = 0;
    if (t.hasCodes)
      IMp3BuildLevel(&t, slot >= 32, 0, 0, MP3_HUFF_FIRST_BITS, t.lookup);
  }
  // Every slot with codes of its own was filled; the others borrow them.
  for (int slot = 1; slot < MP3_HUFF_SLOTS; ++slot)
    ASSERT(s_mp3.huff[s_mp3.codeSlot[slot]].hasCodes);
}

void IMp3BuildRequantTables() {
  const double e = double(4.0f / 3.0f);
  for (int i = 0; i < MP3_POW_ENTRIES; ++i)
    s_mp3.pow43[i] = float(std::pow(double(i), e));
  for (int k = 0; k < 256; ++k) {
    s_mp3.gainHalf[k] = float(std::pow(2.0, -k / 2.0));
    s_mp3.gainQuarter[k] = float(std::pow(2.0, -2.0 * k));
  }
  memcpy(s_mp3.regionBands, MP3_LONG_BANDS, sizeof(s_mp3.regionBands));
  s_mp3.regionBands[1][18] = 332;
  for (int row = 0; row < 6; ++row) {
    const s16* s = MP3_SHORT_BANDS[row];
    for (int b = 0; b < 13; ++b) {
      const int n = s[b + 1] - s[b];
      for (int w = 0; w < 3; ++w)
        for (int k = 0; k < n; ++k) {
          const int f = s[b] + k;
          s_mp3.reorder[row][3 * s[b] + w * n + k] = s16(18 * (f / 6) + 6 * w + f % 6);
        }
    }
  }
}

}  // namespace

int Mp3Startup() {
  if (s_mp3Started)
    return 1;
  IMp3BuildHuffman();
  IMp3BuildRequantTables();
  for (int i = 0; i < 512; ++i) {
    const int p = 32 * (i % 32) + i / 32;
    if (p < 528) {
      const float d = float(double(MP3_SYNTH_WINDOW_D[i]) / 65536.0 * 16383.5);
      s_mp3.synthWindow[p] = d;
      s_mp3.synthWindow[p + 16] = d;
    }
  }
  for (int q = 0; q < 32; ++q)
    for (int r = 0; r < MP3_SYNTH_ROWS; ++r)
      s_mp3.synthColumns[q][r] = r <= 16 ? s_mp3.synthWindow[q + 32 * r] : 0.0f;
  Mp3BuildSynthTables();
  s_mp3.cpuFeatures = Mp3GetCpuFeatures();
  Mp3SelectKernels(s_mp3.cpuFeatures);
  s_mp3Started = true;
  return 1;
}

int Mp3Shutdown() {
  return 1;
}

int Mp3Open(Mp3Decoder* mp, const void* data, s32 size, Mp3WaveFormat* format) {
  ASSERT(s_mp3Started);
  memset(mp, 0, sizeof(*mp));
  mp->data = static_cast<const u8*>(data);
  mp->size = data && size > 0 ? size : 0;
  if (!Mp3FindFrame(mp, 0))
    return 0;
  mp->nextSearchPos = 0;
  if (format) {
    format->formatTag = 1;
    format->channels = u16(mp->channels);
    format->samplesPerSec = u32(mp->sampleRate);
    format->avgBytesPerSec = u32(mp->channels * mp->sampleRate * 2);
    format->blockAlign = u16(mp->channels * 2);
    format->bitsPerSample = 16;
    format->extraSize = 0;
  }
  return 1;
}

int Mp3Decode(Mp3Decoder* mp, u8** dstPtr, u32* dstBytes) {
  ASSERT(s_mp3Started);
  ASSERT(mp);
  ASSERT(dstPtr);
  ASSERT(dstBytes);
  mp->producedBytes = 0;
  mp->deliveredBytes = 0;
  if (!Mp3FindFrame(mp, mp->nextSearchPos))
    return MP3_DECODE_END;
  mp->nextSearchPos = -1;
  // A frame that fits is decoded straight into the caller's buffer; one that
  // may not goes to the staging buffer and is dropped if it does not fit.
  const bool direct = u32(mp->channels * mp->granules * 1152) <= *dstBytes;
  Mp3DecodeFrame(mp, direct ? *dstPtr : mp->pcm);
  if (mp->producedBytes > *dstBytes)
    return MP3_DECODE_NO_ROOM;
  if (!direct && mp->producedBytes)
    memcpy(*dstPtr, mp->pcm, mp->producedBytes);
  *dstPtr += mp->producedBytes;
  *dstBytes -= mp->producedBytes;
  mp->deliveredBytes += mp->producedBytes;
  return mp->deliveredBytes ? MP3_DECODE_OK : MP3_DECODE_END;
}

u32 Mp3GetFrameBytes(u32 rate, u32 channels, u32 bytesPerSample) {
  ASSERTMSG(channels == 1 || channels == 2, "channels==1 || channels==2");
  ASSERT(bytesPerSample == 2);
  return (rate < 32000 ? 576 : 1152) * channels * bytesPerSample;
}
