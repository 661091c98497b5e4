// Internals of the MP3 decoder shared by its source files and its tests:
// the process-wide tables, the bit reader and the stages of a frame.
#pragma once

#include "base/rtl/types.h"
#include "engine/sound/mp3/mp3api.h"

constexpr int MP3_HUFF_SLOTS = 34;  // tables 0..31, quadruple tables A (32) and B (33)
constexpr int MP3_HUFF_TREE_NODES = 512;
constexpr int MP3_HUFF_POOL = 1024;
constexpr int MP3_HUFF_FIRST_BITS = 10;  // codes up to 10 bits take one lookup
constexpr u32 MP3_HUFF_SUBTABLE = 0x8000;
constexpr int MP3_POW_ENTRIES = 8208;  // every magnitude up to 15 + 8191
constexpr int MP3_LINES = 576;
constexpr int MP3_LINE_ENTRIES = 578;  // per channel; two more absorb a last quadruple
constexpr int MP3_SIGN_FLAG = 0x4000;  // set in a decoded entry for a negative value

// Processor features: bit 0 MMX, bit 1 3DNow!, bit 2 SSE, bit 3 AVX2.
constexpr u32 MP3_CPU_MMX = 1;
constexpr u32 MP3_CPU_3DNOW = 2;
constexpr u32 MP3_CPU_SSE = 4;
constexpr u32 MP3_CPU_AVX2 = 8;

// One Huffman code of the standard's tables; the first bit read is the top
// bit of `bits`.
struct Mp3HuffCode {
  u8 table;
  u8 x;
  u8 y;
  u8 length;
  u32 bits;
};

// MP3_HUFF_CODES, MP3_HUFF_MAX_CODE_LENGTH and the synthesis window
// MP3_SYNTH_WINDOW_D (times 65536), generated from data/mp3 at build time.
#include "engine/sound/mp3/mp3tables.inc"

struct Mp3HuffNode {
  s16 child[2];  // child for bit 0 and bit 1 (0: none)
  s16 x;         // -1 marks an inner node
  s16 y;
};

struct Mp3HuffTable {
  Mp3HuffNode tree[MP3_HUFF_TREE_NODES];
  // Decoding tables made from the tree: the first 10 bits index `lookup`, and
  // each following 4 bits a 16-entry table of `pool`. An entry is either a
  // code (bits 0..7 its value, x + 16 y, or for the quadruple tables the
  // quadruple in both nibbles; bits 8..14 its whole length) or, with bit 15
  // set, the pool offset of the table for the next 4 bits.
  u16 lookup[1 << MP3_HUFF_FIRST_BITS];
  u16 pool[MP3_HUFF_POOL];
  int poolUsed;
  bool hasCodes;
};

// Windows the columns of one synthesis half into 32 samples.
using Mp3WindowKernel = void (*)(const float (*columns)[MP3_SYNTH_ROWS], s32 column, u8* dst,
                                 s32 step, s32 h);
// The long-block IMDCTs of the first 4 x `groups` subbands.
using Mp3ImdctGroupsKernel = void (*)(const float* lines, int groups, float (*overlap)[32],
                                      float* out, const float* window);
// The matrixing of one granule's 18 time slots (Mp3Dct32Baseline).
using Mp3Dct32Kernel = void (*)(const float* imdct, float (*toHalf)[16], float (*toOther)[20]);

struct Mp3Tables {
  alignas(16) float imdctWindow[4][36];  // by block type; type 2 unused
  alignas(16) float synthWindow[544];
  // The window arranged for the vector kernels: synthColumns[q][r] is
  // synthWindow[q + 32 r] (r = 0..16, the rest 0).
  alignas(32) float synthColumns[32][MP3_SYNTH_ROWS];
  Mp3HuffTable huff[MP3_HUFF_SLOTS];
  s32 linbits[MP3_HUFF_SLOTS];
  s32 codeSlot[MP3_HUFF_SLOTS];  // the slot whose codes a slot uses
  alignas(16) float pow43[MP3_POW_ENTRIES];
  float gainHalf[256];        // 2^(-k/2)
  float gainQuarter[256];     // 2^(-2k)
  s16 reorder[6][MP3_LINES];  // short-block order to IMDCT order, by band row
  // The big-values region boundaries: the long-band starts, except that at
  // 24000 Hz band 18 starts at line 332 here.
  s16 regionBands[6][23];
  double aliasCs[8];  // alias reduction
  double aliasCa[8];
  u32 cpuFeatures;
  Mp3WindowKernel windowOutput;
  Mp3ImdctGroupsKernel imdctLongGroups;
  Mp3Dct32Kernel dct32;
};

extern Mp3Tables s_mp3;
extern bool s_mp3Started;

// Long-band starts (23 per row) and short-band starts (14 per row), rows by
// ID x 3 + sampling-frequency index; MPEG-2.5 uses the MPEG-2 rows.
extern const s16 MP3_LONG_BANDS[6][23];
extern const s16 MP3_SHORT_BANDS[6][14];

// Bit reader over a byte buffer: reads the 4 bytes at position / 8 as a
// big-endian word. The buffer must have 4 readable bytes there.
u32 Mp3GetBits(const u8* buffer, s32* bitPos, int count);

// Framing (mp3decode.cpp).
s32 Mp3ReadBytes(Mp3Decoder* mp, u8* dst, s32 count, s32 position);
int Mp3FindFrame(Mp3Decoder* mp, s32 start);
int Mp3ReadSideInfo(Mp3Decoder* mp);
// Decodes the frame's body; its PCM goes to `out` (the staging buffer, or
// the caller's buffer when the frame fits there).
int Mp3DecodeFrame(Mp3Decoder* mp, u8* out);

// Granule decoding (mp3granule.cpp). `lines` holds both channels' 578 entries.
int Mp3ReadScaleFactors(Mp3Decoder* mp, int gr, int ch);
int Mp3ReadScaleFactorsLsf(Mp3Decoder* mp, int gr, int ch);
int Mp3DecodeHuffman(Mp3Decoder* mp, int gr, int ch, s16* lines);
int Mp3Requantize(Mp3Decoder* mp, int gr, int ch, const s16* lines, float* out);
// In place: decoding order in, IMDCT order out.
int Mp3Stereo(Mp3Decoder* mp, int gr, float (*xr)[MP3_LINES]);
int Mp3AliasReduce(Mp3Decoder* mp, int gr, int ch, float* lines, int limit);
void Mp3LsfIntensityRatios(int position, float io, float* left, float* right);
int Mp3BandRow(const Mp3Decoder* mp);
bool Mp3IsShort(const Mp3GranuleInfo& gi);

// Hybrid synthesis (mp3synth.cpp).
void Mp3ImdctLong(float* in, int subband, float* out, float* overlap, const float* window);
void Mp3ImdctShort(float* in, int subband, float* out, float* overlap);
// The matrixing of the 18 time slots of one granule: `imdct` holds the IMDCT
// outputs by subband, then slot (plus 4 spare values). With X the 32-point
// DCT-II of slot t, toHalf[t][r] = 2 X[16 + r] (r = 0..15) and
// toOther[t][r] = -2 X[16 - r] (r = 0..16); slots 18 and 19 are spare.
// The AVX2 build of each transform gives the same bits as the baseline one.
void Mp3Dct32Baseline(const float* imdct, float (*toHalf)[16], float (*toOther)[20]);
void Mp3Dct32Avx2(const float* imdct, float (*toHalf)[16], float (*toOther)[20]);
// Long-block IMDCTs of subbands 0 .. 4 groups - 1: lines and output by
// subband, then sample; the overlap by sample, then subband.
void Mp3ImdctLongGroupsBaseline(const float* lines, int groups, float (*overlap)[32], float* out,
                                const float* window);
void Mp3ImdctLongGroupsAvx2(const float* lines, int groups, float (*overlap)[32], float* out,
                            const float* window);
void Mp3WindowOutputPortable(const float (*columns)[MP3_SYNTH_ROWS], s32 column, u8* dst, s32 step,
                             s32 h);
void Mp3WindowOutputSse(const float (*columns)[MP3_SYNTH_ROWS], s32 column, u8* dst, s32 step,
                        s32 h);
void Mp3WindowOutputAvx(const float (*columns)[MP3_SYNTH_ROWS], s32 column, u8* dst, s32 step,
                        s32 h);
u32 Mp3GetCpuFeatures();
// Chooses the kernels for the given processor features.
void Mp3SelectKernels(u32 features);
void Mp3BuildSynthTables();
// Transforms and synthesises one granule of one channel: 576 little-endian
// 16-bit samples at `dst`, `step` bytes apart.
void Mp3Synthesize(Mp3Decoder* mp, int ch, float* lines, int limit, const Mp3GranuleInfo& gi,
                   u8* dst, s32 step);
// Interleaves two planes of 576 samples into little-endian left/right pairs.
void Mp3Interleave(const s16* left, const s16* right, u8* dst);
