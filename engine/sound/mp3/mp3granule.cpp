// Granule decoding: scale factors, Huffman decoding, requantisation, stereo
// processing with the short-block reordering, and alias reduction.

#include <cmath>
#include <cstring>

#include "engine/sound/mp3/mp3decode.h"

const s16 MP3_LONG_BANDS[6][23] = {
    {0,   6,   12,  18,  24,  30,  36,  44,  54,  66,  80, 96,
     116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
    {0,   6,   12,  18,  24,  30,  36,  44,  54,  66,  80, 96,
     114, 136, 162, 194, 232, 278, 330, 394, 464, 540, 576},
    {0,   6,   12,  18,  24,  30,  36,  44,  54,  66,  80, 96,
     116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
    {0,  4,  8,   12,  16,  20,  24,  30,  36,  44,  52, 62,
     74, 90, 110, 134, 162, 196, 238, 288, 342, 418, 576},
    {0,  4,  8,   12,  16,  20,  24,  30,  36,  42,  50, 60,
     72, 88, 106, 128, 156, 190, 230, 276, 330, 384, 576},
    {0,  4,   8,   12,  16,  20,  24,  30,  36,  44,  54, 66,
     82, 102, 126, 156, 194, 240, 296, 364, 448, 550, 576},
};
const s16 MP3_SHORT_BANDS[6][14] = {
    {0, 4, 8, 12, 18, 24, 32, 42, 56, 74, 100, 132, 174, 192},
    {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 136, 180, 192},
    {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 134, 174, 192},
    {0, 4, 8, 12, 16, 22, 30, 40, 52, 66, 84, 106, 136, 192},
    {0, 4, 8, 12, 16, 22, 28, 38, 50, 64, 80, 100, 126, 192},
    {0, 4, 8, 12, 16, 22, 30, 42, 58, 78, 104, 138, 180, 192},
};

namespace {

const s32 IMP3_SLEN1[16] = {0, 0, 0, 0, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4};
const s32 IMP3_SLEN2[16] = {0, 1, 2, 3, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 2, 3};
const s32 IMP3_PRETAB[22] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 3, 3, 3, 2, 0};
// Values per partition by table number and block kind (normal, pure short, mixed).
const s32 IMP3_LSF_PARTITIONS[6][3][4] = {
    {{6, 5, 5, 5}, {9, 9, 9, 9}, {6, 9, 9, 9}},
    {{6, 5, 7, 3}, {9, 9, 12, 6}, {6, 9, 12, 6}},
    {{11, 10, 0, 0}, {18, 18, 0, 0}, {15, 18, 0, 0}},
    {{7, 7, 7, 0}, {12, 12, 12, 0}, {6, 15, 12, 0}},
    {{6, 6, 6, 3}, {12, 9, 9, 6}, {6, 12, 9, 6}},
    {{8, 8, 5, 0}, {15, 12, 9, 0}, {6, 18, 9, 0}},
};
constexpr float IMP3_SQRT_HALF = 0.70710677f;

inline s32 IMp3ReadScale(Mp3Decoder* mp, int length) {
  return length ? s32(Mp3GetBits(mp->reservoir, &mp->reservoirBitPos, length)) : 0;
}

// Most bits one big-values pair can use: the longest code, two 13-bit
// escapes and two signs. A reloaded word always holds at least 57.
constexpr int IMP3_PAIR_BITS = MP3_HUFF_MAX_CODE_LENGTH + 2 * 13 + 2;
static_assert(IMP3_PAIR_BITS <= 57);
// The reservoir's slack covers what damaged side information can make a
// granule read behind the reservoir's fill (at most 8187 bytes): three
// earlier granules of 4095 bits, at most 256 bits of scale factors, 511
// pairs, and the 8 bytes of one word.
static_assert((MP3_RESERVOIR_BYTES - 5) * 8 + 3 * 4095 + 256 + 511 * IMP3_PAIR_BITS + 64 <=
              (MP3_RESERVOIR_BYTES + MP3_RESERVOIR_SLACK) * 8);

inline bool IMp3IsMixed(const Mp3GranuleInfo& gi) {
  return Mp3IsShort(gi) && gi.mixedBlock;
}

// Reads 57 or more bits at a bit position as the top of a 64-bit word.
inline u64 IMp3Peek64(const u8* buffer, s32 pos) {
  u64 word;
  memcpy(&word, buffer + (pos >> 3), 8);
  return __builtin_bswap64(word) << (pos & 7);
}

// Decodes one Huffman code of a table at the top of `word`; returns the
// code's value byte and the bits it used.
inline u32 IMp3DecodeCode(const Mp3HuffTable& t, u64 word, int* used) {
  u32 entry = t.lookup[word >> (64 - MP3_HUFF_FIRST_BITS)];
  if (entry & MP3_HUFF_SUBTABLE) {
    int shift = MP3_HUFF_FIRST_BITS;
    do {
      entry = t.pool[(entry & ~MP3_HUFF_SUBTABLE) + u32((word << shift) >> 60)];
      shift += 4;
    } while (entry & MP3_HUFF_SUBTABLE);
  }
  *used = int(entry >> 8);
  return entry & 0xFF;
}

// Decodes big-value pairs of one region from `line` up to `end`; returns
// the line reached. Tables with escapes read linbits more bits after a 15.
template <bool ESCAPES>
inline int IMp3DecodePairs(const Mp3HuffTable& t, int linbits, const u8* res, s32* pos, s16* out,
                           int line, int end) {
  s32 p = *pos;
  // The word holds the bits from p on; it is reloaded when fewer than a
  // pair's worst case (code, two escapes, two signs) remain.
  u64 word = IMp3Peek64(res, p);
  int avail = 64 - (p & 7);
  for (; line < end; line += 2) {
    if (avail < IMP3_PAIR_BITS) {
      word = IMp3Peek64(res, p);
      avail = 64 - (p & 7);
    }
    int used;
    const u32 value = IMp3DecodeCode(t, word, &used);
    word <<= used;
    u32 v[2] = {value & 15, value >> 4};
    for (int k = 0; k < 2; ++k) {
      if constexpr (ESCAPES) {
        if (v[k] == 15) {
          v[k] += u32(word >> (64 - linbits));
          word <<= linbits;
          used += linbits;
        }
      }
      // A sign bit follows every value that is not 0.
      const u32 nonZero = v[k] != 0;
      v[k] |= u32(word >> 63) * nonZero * MP3_SIGN_FLAG;
      word <<= nonZero;
      used += int(nonZero);
    }
    out[line] = s16(v[0]);
    out[line + 1] = s16(v[1]);
    p += used;
    avail -= used;
  }
  *pos = p;
  return line;
}

// Intensity factors of the lines of one stereo granule.
struct IMp3Intensity {
  s8 position[MP3_LINES];  // -1: none
  float left[MP3_LINES];
  float right[MP3_LINES];
};

void IMp3Factors(const Mp3Decoder* mp, int p, float* left, float* right) {
  if (mp->frame.id == 1) {
    const double ratio = std::tan(double(float(p * M_PI / 12.0)));
    *left = float(ratio / (1.0 + ratio));
    *right = float(1.0 / (1.0 + ratio));
  } else {
    Mp3LsfIntensityRatios(p, mp->intensityScale ? 0.70710677f : 0.8408964f, left, right);
  }
}

void IMp3AssignLines(const Mp3Decoder* mp, IMp3Intensity* is, int first, int end, int p,
                     int illegal) {
  if (p == illegal)
    return;
  float left, right;
  IMp3Factors(mp, p, &left, &right);
  for (int i = first; i < end && i < MP3_LINES; ++i) {
    is->position[i] = s8(p);
    is->left[i] = left;
    is->right[i] = right;
  }
}

void IMp3CopyLine(IMp3Intensity* is, int from, int first, int end) {
  for (int i = first; i < end && i < MP3_LINES; ++i) {
    is->position[i] = is->position[from];
    is->left[i] = is->left[from];
    is->right[i] = is->right[from];
  }
}

// Assigns intensity positions from the right channel's scale factors.
void IMp3IntensityPositions(const Mp3Decoder* mp, int gr, const float* s, IMp3Intensity* is) {
  const Mp3GranuleInfo& gi = mp->granule[gr][0];
  const Mp3ScaleFactors& sf = mp->scale[gr][1];
  const int row = Mp3BandRow(mp);
  const s16* l = MP3_LONG_BANDS[row];
  const s16* sb = MP3_SHORT_BANDS[row];
  const bool mpeg1 = mp->frame.id == 1;
  auto illegalLong = [&](int b) { return mpeg1 ? 7 : mp->illegalLong[b]; };
  auto illegalShort = [&](int b) { return mpeg1 ? 7 : mp->illegalShort[b]; };

  if (!Mp3IsShort(gi)) {
    int highest = 0;
    for (int i = MP3_LINES - 1; i >= 0; --i)
      if (s[i] != 0.0f) {
        highest = i;
        break;
      }
    int band = 0;
    while (band < 22 && l[band] <= highest)
      ++band;
    for (; band <= 20; ++band)
      IMp3AssignLines(mp, is, l[band], l[band + 1], sf.longBand[band], illegalLong(band));
    IMp3CopyLine(is, l[20], l[21], l[22]);
    return;
  }
  const bool mixed = IMp3IsMixed(gi);
  const int lowest = mixed ? 3 : 0;
  int largestStart = 0;
  for (int w = 0; w < 3; ++w) {
    int start = lowest;
    for (int b = 12; b >= lowest && start == lowest; --b) {
      const int n = sb[b + 1] - sb[b];
      const int first = 3 * sb[b] + w * n;
      for (int k = 0; k < n; ++k)
        if (s[first + k] != 0.0f) {
          start = b + 1;
          break;
        }
    }
    largestStart = start > largestStart ? start : largestStart;
    for (int b = start; b <= 11; ++b) {
      const int n = sb[b + 1] - sb[b];
      const int first = 3 * sb[b] + w * n;
      IMp3AssignLines(mp, is, first, first + n, sf.shortBand[w][b], illegalShort(b));
    }
    const int n12 = sb[13] - sb[12];
    const int first12 = 3 * sb[12] + w * n12;
    IMp3CopyLine(is, 3 * sb[11] + w * (sb[12] - sb[11]), first12, first12 + n12);
  }
  if (mixed && largestStart <= 3) {
    int band = 0;
    for (int i = 53; i >= 0; --i)
      if (s[i] != 0.0f) {
        while (band < 22 && l[band] <= i)
          ++band;
        break;
      }
    for (; band <= 7; ++band)
      IMp3AssignLines(mp, is, l[band], l[band + 1], sf.longBand[band], illegalLong(band));
  }
}

// Moves one channel's lines from decoding order to IMDCT order, in place;
// long blocks are in that order already.
void IMp3Reorder(const Mp3GranuleInfo& gi, const s16* map, float* lines) {
  if (!Mp3IsShort(gi))
    return;
  float in[MP3_LINES];
  memcpy(in, lines, sizeof(in));
  for (int i = gi.mixedBlock ? 36 : 0; i < MP3_LINES; ++i)
    lines[map[i]] = in[i];
}

}  // namespace

bool Mp3IsShort(const Mp3GranuleInfo& gi) {
  return gi.windowSwitching && gi.blockType == 2;
}

int Mp3BandRow(const Mp3Decoder* mp) {
  return mp->frame.id * 3 + mp->frame.sampleRateIndex;
}

int Mp3ReadScaleFactors(Mp3Decoder* mp, int gr, int ch) {
  const Mp3GranuleInfo& gi = mp->granule[gr][ch];
  Mp3ScaleFactors& sf = mp->scale[gr][ch];
  const int slen1 = IMP3_SLEN1[gi.scalefacCompress & 15];
  const int slen2 = IMP3_SLEN2[gi.scalefacCompress & 15];
  if (!Mp3IsShort(gi)) {
    static const int groups[5] = {0, 6, 11, 16, 21};
    for (int g = 0; g < 4; ++g) {
      const int length = g < 2 ? slen1 : slen2;
      for (int b = groups[g]; b < groups[g + 1]; ++b)
        sf.longBand[b] =
            gr == 1 && mp->scfsi[ch][g] ? mp->scale[0][ch].longBand[b] : IMp3ReadScale(mp, length);
    }
  } else {
    int band = 0;
    if (gi.mixedBlock) {
      for (int b = 0; b < 8; ++b)
        sf.longBand[b] = IMp3ReadScale(mp, slen1);
      band = 3;
    }
    for (int b = band; b < 12; ++b)
      for (int w = 0; w < 3; ++w)
        sf.shortBand[w][b] = IMp3ReadScale(mp, b < 6 ? slen1 : slen2);
  }
  for (int w = 0; w < 3; ++w)
    sf.shortBand[w][12] = 0;
  return 1;
}

int Mp3ReadScaleFactorsLsf(Mp3Decoder* mp, int gr, int ch) {
  Mp3GranuleInfo& gi = mp->granule[gr][ch];
  Mp3ScaleFactors& sf = mp->scale[gr][ch];
  int c = gi.scalefacCompress;
  int len[4];
  int table;
  const bool rightIntensity = ch == 1 && (mp->frame.modeExtension & 1);
  if (rightIntensity) {
    mp->intensityScale = c & 1;
    c >>= 1;
    if (c < 180) {
      len[0] = c / 36, len[1] = (c % 36) / 6, len[2] = c % 6, len[3] = 0, table = 3;
    } else if (c < 244) {
      const int d = c - 180;
      len[0] = d >> 4, len[1] = (d & 15) >> 2, len[2] = d & 3, len[3] = 0, table = 4;
    } else {
      const int d = c - 244;
      len[0] = d / 3, len[1] = d % 3, len[2] = 0, len[3] = 0, table = 5;
    }
    gi.preflag = 0;
  } else if (c < 400) {
    len[0] = (c >> 4) / 5, len[1] = (c >> 4) % 5, len[2] = (c & 15) >> 2, len[3] = c & 3;
    table = 0;
    gi.preflag = 0;
  } else if (c < 500) {
    const int d = c - 400;
    len[0] = (d >> 2) / 5, len[1] = (d >> 2) % 5, len[2] = d & 3, len[3] = 0, table = 1;
    gi.preflag = 0;
  } else {
    const int d = c - 500;
    len[0] = d / 3, len[1] = d % 3, len[2] = 0, len[3] = 0, table = 2;
    gi.preflag = 1;
  }
  const int kind = !Mp3IsShort(gi) ? 0 : (gi.mixedBlock ? 2 : 1);
  if (kind == 2 && ch == 1) {
    // Long bands 6 and 7 of a mixed granule have no scale factor of their
    // own: they are given none and take no intensity position.
    for (int b = 6; b < 22; ++b)
      sf.longBand[b] = 0, mp->illegalLong[b] = 0;
  }
  int value = 0;
  for (int p = 0; p < 4; ++p) {
    const int length = len[p];
    const int illegal = (1 << length) - 1;
    for (int n = 0; n < IMP3_LSF_PARTITIONS[table][kind][p]; ++n, ++value) {
      const s32 v = IMp3ReadScale(mp, length);
      if (kind == 0 || (kind == 2 && value < 6)) {
        sf.longBand[value] = v;
        if (ch == 1)
          mp->illegalLong[value] = illegal;
      } else {
        const int k = kind == 2 ? value - 6 : value;
        const int band = (kind == 2 ? 3 : 0) + k / 3;
        sf.shortBand[k % 3][band] = v;
        if (ch == 1)
          mp->illegalShort[band] = illegal;
      }
    }
  }
  for (int w = 0; w < 3; ++w)
    sf.shortBand[w][12] = 0;
  sf.longBand[21] = 0;
  return 1;
}

int Mp3DecodeHuffman(Mp3Decoder* mp, int gr, int ch, s16* lines) {
  const Mp3GranuleInfo& gi = mp->granule[gr][ch];
  const s32 start = mp->reservoirBitPos;
  if (mp->frame.id == 1)
    Mp3ReadScaleFactors(mp, gr, ch);
  else
    Mp3ReadScaleFactorsLsf(mp, gr, ch);
  const s32 endBit = start + gi.part23Length;

  const s16* l = s_mp3.regionBands[Mp3BandRow(mp)];
  const int bigEnd = 2 * gi.bigValues;
  int ends[3];
  if (!gi.windowSwitching) {
    const int a = gi.region0Count + 1;
    const int b = gi.region0Count + gi.region1Count + 2;
    ends[0] = l[a < 22 ? a : 22];
    ends[1] = l[b < 22 ? b : 22];
  } else {
    ends[0] = Mp3IsShort(gi) && !gi.mixedBlock ? 36 : l[8];
    ends[1] = bigEnd;
  }
  ends[2] = bigEnd;
  // Pairs are stored up to the end of both channels' entries.
  const int room = 2 * MP3_LINE_ENTRIES - ch * MP3_LINE_ENTRIES;
  s16* out = lines + ch * MP3_LINE_ENTRIES;
  const u8* res = mp->reservoir;
  s32 pos = mp->reservoirBitPos;
  int line = 0;
  for (int region = 0; region < 3; ++region) {
    int end = ends[region] < bigEnd ? ends[region] : bigEnd;
    if (end > room)
      end = room;
    const int slot = gi.tableSelect[region];
    if (slot == 0) {
      for (; line < end; ++line)
        out[line] = 0;
      continue;
    }
    const Mp3HuffTable& t = s_mp3.huff[s_mp3.codeSlot[slot]];
    const int linbits = s_mp3.linbits[slot];
    line = linbits ? IMp3DecodePairs<true>(t, linbits, res, &pos, out, line, end)
                   : IMp3DecodePairs<false>(t, 0, res, &pos, out, line, end);
  }
  if (line <= MP3_LINES) {
    const Mp3HuffTable& t = s_mp3.huff[32 + gi.count1TableSelect];
    while (pos < endBit && line < MP3_LINES) {
      u64 word = IMp3Peek64(res, pos);
      int used;
      const u32 value = IMp3DecodeCode(t, word, &used) & 15;
      word <<= used;
      pos += used;
      for (int k = 0; k < 4; ++k) {
        const u32 one = (value >> (3 - k)) & 1;
        out[line + k] = s16(one | (u32(word >> 63) * one * MP3_SIGN_FLAG));
        word <<= one;
        pos += s32(one);
      }
      line += 4;
    }
  }
  mp->reservoirBitPos = endBit;
  const int decoded = line < MP3_LINES ? line : MP3_LINES;
  mp->decodedLines[ch] = decoded;
  mp->zeroLines[ch] = MP3_LINES - decoded;
  for (int i = decoded; i < MP3_LINES; ++i)
    out[i] = 0;
  return 1;
}

int Mp3Requantize(Mp3Decoder* mp, int gr, int ch, const s16* lines, float* out) {
  const Mp3GranuleInfo& gi = mp->granule[gr][ch];
  const Mp3ScaleFactors& sf = mp->scale[gr][ch];
  const int decoded = mp->decodedLines[ch];
  const float a = float(std::pow(2.0, (gi.globalGain - 210) / 4.0));
  const int shift = gi.scalefacScale + 1;
  const int row = Mp3BandRow(mp);
  const s16* l = MP3_LONG_BANDS[row];
  const s16* s = MP3_SHORT_BANDS[row];
  auto put = [&](int first, int end, float gain) {
    if (end > decoded)
      end = decoded;
    for (int i = first; i < end; ++i) {
      // The sign flag moves to the sign bit: negation without a branch.
      const u32 e = u16(lines[i]);
      const float v = s_mp3.pow43[e & 0x3FFF] * gain;
      u32 bits;
      memcpy(&bits, &v, 4);
      bits ^= (e & MP3_SIGN_FLAG) << 17;
      memcpy(&out[i], &bits, 4);
    }
  };
  auto longGain = [&](int b) {
    return a * s_mp3.gainHalf[(shift * (sf.longBand[b] + gi.preflag * IMP3_PRETAB[b])) & 255];
  };
  const bool isShort = Mp3IsShort(gi);
  int shortFrom = 0;
  if (!isShort) {
    for (int b = 0; b < 22 && l[b] < decoded; ++b)
      put(l[b], l[b + 1], longGain(b));
  } else if (gi.mixedBlock) {
    for (int b = 0; b < 22 && l[b] < 36; ++b)
      put(l[b], l[b + 1] < 36 ? l[b + 1] : 36, longGain(b));
    shortFrom = 3;
  }
  if (isShort) {
    for (int b = shortFrom; b < 13 && 3 * s[b] < decoded; ++b) {
      const int n = s[b + 1] - s[b];
      for (int w = 0; w < 3; ++w) {
        const float gain = s_mp3.gainHalf[(shift * sf.shortBand[w][b]) & 255] *
                           s_mp3.gainQuarter[gi.subblockGain[w] & 255] * a;
        put(3 * s[b] + w * n, 3 * s[b] + (w + 1) * n, gain);
      }
    }
  }
  for (int i = decoded; i < MP3_LINES; ++i)
    out[i] = 0.0f;
  return 1;
}

void Mp3LsfIntensityRatios(int position, float io, float* left, float* right) {
  if (position == 0) {
    *left = 1.0f;
    *right = 1.0f;
  } else if (position & 1) {
    *left = float(std::pow(double(io), double((position + 1) / 2)));
    *right = 1.0f;
  } else {
    *left = 1.0f;
    *right = float(std::pow(double(io), double(position / 2)));
  }
}

int Mp3Stereo(Mp3Decoder* mp, int gr, float (*xr)[MP3_LINES]) {
  const s16* map = s_mp3.reorder[Mp3BandRow(mp)];
  if (mp->channels == 1) {
    IMp3Reorder(mp->granule[gr][0], map, xr[0]);
    return 1;
  }
  const int mode = mp->frame.mode;
  const bool midSide = mode == 1 && (mp->frame.modeExtension & 2);
  const bool intensity = mode == 1 && (mp->frame.modeExtension & 1);
  float* m = xr[0];
  float* s = xr[1];
  if (!intensity) {
    if (midSide) {
      for (int i = 0; i < MP3_LINES; ++i) {
        const float l = (m[i] + s[i]) * IMP3_SQRT_HALF;
        const float r = (m[i] - s[i]) * IMP3_SQRT_HALF;
        m[i] = l;
        s[i] = r;
      }
    }
  } else {
    IMp3Intensity is;
    memset(is.position, -1, sizeof(is.position));
    IMp3IntensityPositions(mp, gr, s, &is);
    for (int i = 0; i < MP3_LINES; ++i) {
      float l, r;
      if (is.position[i] >= 0) {
        l = m[i] * is.left[i];
        r = m[i] * is.right[i];
      } else if (midSide) {
        l = (m[i] + s[i]) * IMP3_SQRT_HALF;
        r = (m[i] - s[i]) * IMP3_SQRT_HALF;
      } else {
        l = m[i];
        r = s[i];
      }
      m[i] = l;
      s[i] = r;
    }
  }
  for (int ch = 0; ch < 2; ++ch)
    IMp3Reorder(mp->granule[gr][ch], map, xr[ch]);
  return 1;
}

int Mp3AliasReduce(Mp3Decoder* mp, int gr, int ch, float* lines, int limit) {
  if (Mp3IsShort(mp->granule[gr][ch]))
    return 1;
  const int last = limit < 31 ? limit : 31;
  for (int sb = 1; sb <= last; ++sb) {
    for (int i = 0; i < 8; ++i) {
      float& a = lines[18 * sb - 1 - i];
      float& b = lines[18 * sb + i];
      const double olda = a;
      const double oldb = b;
      a = float(olda * s_mp3.aliasCs[i] - oldb * s_mp3.aliasCa[i]);
      b = float(oldb * s_mp3.aliasCs[i] + olda * s_mp3.aliasCa[i]);
    }
  }
  return 1;
}
