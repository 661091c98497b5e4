// Hybrid synthesis: IMDCT with overlap-add, the polyphase filter bank as a
// fast 32-point DCT into two buffer halves followed by windowing, and the
// 16-bit PCM output.

#include <cmath>
#include <cstring>

#include "engine/sound/mp3/mp3decode.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define MP3_HAVE_SSE 1
#endif

namespace {

// Constants of the fast transforms, in double precision.
struct IMp3SynthConstants {
  double dctScale32[16];  // 1 / (2 cos(pi (2k + 1) / 64)), and so on for 16, 8, 4, 2
  double dctScale16[8];
  double dctScale8[4];
  double dctScale4[2];
  double dctScale2[1];
  double imdctTwiddle[18];  // 2 cos(pi (2k + 1) / 72)
  double dct18Scale[9];     // 1 / (2 cos(pi (2k + 1) / 36))
  double dct9[9][4];        // cos(pi m (2k + 1) / 18)
  double short6[6][6];      // cos(pi / 24 (2m + 1)(2k + 1))
  double shortWindow[12];   // sin(pi / 12 (i + 0.5))
};
IMp3SynthConstants s_synth;

template <int N>
const double* IMp3DctScale() {
  if constexpr (N == 32)
    return s_synth.dctScale32;
  if constexpr (N == 16)
    return s_synth.dctScale16;
  if constexpr (N == 8)
    return s_synth.dctScale8;
  if constexpr (N == 4)
    return s_synth.dctScale4;
  return s_synth.dctScale2;
}

// Four doubles side by side: the transforms run on four subbands or four
// time slots at once, each lane doing exactly the double arithmetic of the
// one-at-a-time form.
typedef double IMp3V __attribute__((vector_size(32)));
typedef float IMp3F4 __attribute__((vector_size(16)));

// The helpers take and give the 256-bit vectors through pointers: they are
// inlined into the AVX2 and the default clones alike, and a vector passed
// by value would need the AVX calling convention in the default one.
[[gnu::always_inline]] inline void IMp3Load(IMp3V* v, const float* p) {
  IMp3F4 f;
  memcpy(&f, p, sizeof(f));
  *v = __builtin_convertvector(f, IMp3V);
}

[[gnu::always_inline]] inline void IMp3Store(float* p, const IMp3V* v) {
  const IMp3F4 f = __builtin_convertvector(*v, IMp3F4);
  memcpy(p, &f, sizeof(f));
}

// Rows of a 4 x 4 block become columns.
[[gnu::always_inline]] inline void IMp3Transpose4(const IMp3F4* in, IMp3F4* out) {
  const IMp3F4 a = __builtin_shufflevector(in[0], in[1], 0, 4, 1, 5);
  const IMp3F4 b = __builtin_shufflevector(in[2], in[3], 0, 4, 1, 5);
  const IMp3F4 c = __builtin_shufflevector(in[0], in[1], 2, 6, 3, 7);
  const IMp3F4 d = __builtin_shufflevector(in[2], in[3], 2, 6, 3, 7);
  out[0] = __builtin_shufflevector(a, b, 0, 1, 4, 5);
  out[1] = __builtin_shufflevector(a, b, 2, 3, 6, 7);
  out[2] = __builtin_shufflevector(c, d, 0, 1, 4, 5);
  out[3] = __builtin_shufflevector(c, d, 2, 3, 6, 7);
}

// DCT-II of N points, X[m] = sum x[k] cos(pi m (2k + 1) / 2N), by the
// even/odd split into two DCTs of N/2 points.
template <int N, typename T>
[[gnu::always_inline]] inline void IMp3Dct(const T* x, T* out) {
  if constexpr (N == 1) {
    out[0] = x[0];
  } else {
    constexpr int H = N / 2;
    const double* scale = IMp3DctScale<N>();
    T even[H], odd[H], evenOut[H], oddOut[H];
    for (int k = 0; k < H; ++k) {
      even[k] = x[k] + x[N - 1 - k];
      odd[k] = (x[k] - x[N - 1 - k]) * scale[k];
    }
    IMp3Dct<H>(even, evenOut);
    IMp3Dct<H>(odd, oddOut);
    for (int m = 0; m < H; ++m) {
      out[2 * m] = evenOut[m];
      out[2 * m + 1] = m + 1 < H ? oddOut[m] + oddOut[m + 1] : oddOut[m];
    }
  }
}

// DCT-II of 9 points, using the symmetry of lines k and 8 - k.
template <typename T>
[[gnu::always_inline]] inline void IMp3Dct9(const T* y, T* out) {
  T e[4], o[4];
  for (int k = 0; k < 4; ++k) {
    e[k] = y[k] + y[8 - k];
    o[k] = y[k] - y[8 - k];
  }
  for (int m = 0; m < 9; ++m) {
    const double* c = s_synth.dct9[m];
    if (m & 1) {
      out[m] = o[0] * c[0] + o[1] * c[1] + o[2] * c[2] + o[3] * c[3];
    } else {
      const T centre = (m & 2) ? -y[4] : y[4];
      out[m] = e[0] * c[0] + e[1] * c[1] + e[2] * c[2] + e[3] * c[3] + centre;
    }
  }
}

// The 36 values of a long-block IMDCT, x[i] = sum X[k] cos(pi/72 (2i + 19)(2k + 1)),
// from the DCT-IV of 18 points c[m] = sum X[k] cos(pi (2m + 1)(2k + 1) / 72),
// computed through a DCT-II of 18 points made of two of 9.
template <typename T>
[[gnu::always_inline]] inline void IMp3Imdct36(const T* in, T* x) {
  T u[18];
  for (int k = 0; k < 18; ++k)
    u[k] = in[k] * s_synth.imdctTwiddle[k];
  T g[9], h[9], gOut[9], hOut[9];
  for (int k = 0; k < 9; ++k) {
    g[k] = u[k] + u[17 - k];
    h[k] = (u[k] - u[17 - k]) * s_synth.dct18Scale[k];
  }
  IMp3Dct9(g, gOut);
  IMp3Dct9(h, hOut);
  T d[18], c[18];
  for (int m = 0; m < 9; ++m) {
    d[2 * m] = gOut[m];
    d[2 * m + 1] = m < 8 ? hOut[m] + hOut[m + 1] : hOut[m];
  }
  c[0] = d[0] * 0.5;
  for (int m = 1; m < 18; ++m)
    c[m] = d[m] - c[m - 1];
  for (int i = 0; i < 9; ++i)
    x[i] = c[i + 9];
  for (int i = 9; i < 27; ++i)
    x[i] = -c[26 - i];
  for (int i = 27; i < 36; ++i)
    x[i] = -c[i - 27];
}

// Rounds to the nearest sample and saturates; a NaN (from infinities in
// damaged data) gives -32768, as in the vector kernels.
inline s16 IMp3Saturate(double v) {
  if (v >= 32767.0)
    return 32767;
  if (!(v > -32768.0))
    return -32768;
  return s16(std::nearbyint(v));
}

inline void IMp3StorePcm(u8* dst, s16 v) {
  const u16 u = u16(v);
  dst[0] = u8(u);
  dst[1] = u8(u >> 8);
}

}  // namespace

void Mp3BuildSynthTables() {
  IMp3SynthConstants& c = s_synth;
  auto fill = [](double* scale, int n) {
    for (int k = 0; k < n / 2; ++k)
      scale[k] = 1.0 / (2.0 * std::cos(M_PI * (2 * k + 1) / (2.0 * n)));
  };
  fill(c.dctScale32, 32);
  fill(c.dctScale16, 16);
  fill(c.dctScale8, 8);
  fill(c.dctScale4, 4);
  fill(c.dctScale2, 2);
  for (int k = 0; k < 18; ++k)
    c.imdctTwiddle[k] = 2.0 * std::cos(M_PI * (2 * k + 1) / 72.0);
  for (int k = 0; k < 9; ++k)
    c.dct18Scale[k] = 1.0 / (2.0 * std::cos(M_PI * (2 * k + 1) / 36.0));
  for (int m = 0; m < 9; ++m)
    for (int k = 0; k < 4; ++k)
      c.dct9[m][k] = std::cos(M_PI * m * (2 * k + 1) / 18.0);
  for (int m = 0; m < 6; ++m)
    for (int k = 0; k < 6; ++k)
      c.short6[m][k] = std::cos(M_PI / 24.0 * (2 * m + 1) * (2 * k + 1));
  for (int i = 0; i < 12; ++i)
    c.shortWindow[i] = std::sin(M_PI / 12.0 * (i + 0.5));

  // IMDCT windows for the normal, start and stop blocks, with the angles
  // taken at single precision.
  const double a = double(float(M_PI / 36.0));
  const double b = double(float(M_PI / 12.0));
  float(*w)[36] = s_mp3.imdctWindow;
  for (int i = 0; i < 36; ++i)
    w[0][i] = float(std::sin(a * (i + 0.5)));
  for (int i = 0; i < 36; ++i) {
    w[1][i] = i < 18   ? w[0][i]
              : i < 24 ? 1.0f
              : i < 30 ? float(std::sin(b * (i - 18 + 0.5)))
                       : 0.0f;
    w[3][i] = i < 6 ? 0.0f : i < 12 ? float(std::sin(b * (i - 6 + 0.5))) : i < 18 ? 1.0f : w[0][i];
    w[2][i] = 0.0f;
  }
  static const double c8[8] = {-0.6, -0.535, -0.33, -0.185, -0.095, -0.041, -0.0142, -0.0037};
  for (int i = 0; i < 8; ++i) {
    const double sq = std::sqrt(1.0 + c8[i] * c8[i]);
    s_mp3.aliasCs[i] = 1.0 / sq;
    s_mp3.aliasCa[i] = c8[i] / sq;
  }
}

void Mp3ImdctLong(float* in, int subband, float* out, float* overlap, const float* window) {
  double lines[18], x[36];
  for (int k = 0; k < 18; ++k)
    lines[k] = in[k];
  IMp3Imdct36(lines, x);
  for (int i = 0; i < 18; ++i) {
    out[i] = float(x[i] * double(window[i]) + double(overlap[i]));
    overlap[i] = float(x[i + 18] * double(window[i + 18]));
  }
  if (subband & 1)
    for (int i = 1; i < 18; i += 2)
      out[i] = -out[i];
}

void Mp3ImdctShort(float* in, int subband, float* out, float* overlap) {
  double block[36] = {};
  for (int v = 0; v < 3; ++v) {
    double c[6];
    for (int m = 0; m < 6; ++m) {
      double sum = 0.0;
      for (int k = 0; k < 6; ++k)
        sum += double(in[6 * v + k]) * s_synth.short6[m][k];
      c[m] = sum;
    }
    for (int i = 0; i < 12; ++i) {
      const double y = i < 3 ? c[i + 3] : i < 9 ? -c[8 - i] : -c[i - 9];
      block[6 + 6 * v + i] += y * s_synth.shortWindow[i];
    }
  }
  for (int i = 0; i < 18; ++i) {
    out[i] = float(block[i] + double(overlap[i]));
    overlap[i] = float(block[i + 18]);
  }
  if (subband & 1)
    for (int i = 1; i < 18; i += 2)
      out[i] = -out[i];
}

// Column c of the half holds the values of time slot c; B[r][c] below is
// columns[c][r].
void Mp3WindowOutputPortable(const float (*columns)[MP3_SYNTH_ROWS], s32 column, u8* dst, s32 step,
                             s32 h) {
  const float* window = s_mp3.synthWindow;
  const int o = 16 - column;
  for (int j = 0; j < 16; ++j) {
    double sum = 0.0;
    for (int i = 0; i < 16; ++i)
      sum += double(columns[i][j]) * double(window[o + 32 * j + i]);
    IMp3StorePcm(dst + j * step, IMp3Saturate(sum));
  }
  double mid = 0.0;
  for (int i = h ? 0 : 1; i < 16; i += 2)
    mid += double(columns[i][16]) * double(window[o + 512 + i]);
  IMp3StorePcm(dst + 16 * step, IMp3Saturate(mid));
  for (int k = 1; k < 16; ++k) {
    const int r = 16 - k;
    const int q = 480 + column - 32 * (k - 1);
    double e = 0.0, odd = 0.0;
    for (int i = 0; i < 8; ++i) {
      e += double(columns[2 * i][r]) * double(window[q + 15 - 2 * i]);
      odd += double(columns[2 * i + 1][r]) * double(window[q + 14 - 2 * i]);
    }
    IMp3StorePcm(dst + (16 + k) * step, IMp3Saturate(h ? odd - e : e - odd));
  }
}

#if MP3_HAVE_SSE
// The single-precision kernels work on whole columns: lane r of a vector is
// row r, so every sum runs down the lanes with no horizontal additions.
// With U = synthColumns and o = 16 - column:
//   sample j (0..15)   = sum over i of B[j][i] U[o + i][j]
//   sample 16          = sum over every other i of B[16][i] U[o + i][16]
//   sample 32 - r      = +-(sum over even c - sum over odd c) of B[r][c] U[column + 15 - c][r]
// for r = 1..15.

namespace {

// Sample 16, in single precision.
inline float IMp3MiddleSample(const float (*columns)[MP3_SYNTH_ROWS], s32 column, s32 h) {
  const int o = 16 - column;
  float mid = 0.0f;
  for (int i = h ? 0 : 1; i < 16; i += 2)
    mid += columns[i][16] * s_mp3.synthColumns[o + i][16];
  return mid;
}

// Clamped to the sample range before the conversion: a value beyond the
// 32-bit range converts to INT32_MIN, which would saturate a large positive
// sum to -32768. A NaN clamps to -32768 (max takes its second operand).
inline __m128 IMp3Clamp(__m128 v) {
  return _mm_min_ps(_mm_max_ps(v, _mm_set1_ps(-32768.0f)), _mm_set1_ps(32767.0f));
}

__attribute__((target("avx2"))) inline __m256 IMp3Clamp8(__m256 v) {
  return _mm256_min_ps(_mm256_max_ps(v, _mm256_set1_ps(-32768.0f)), _mm256_set1_ps(32767.0f));
}

inline s16 IMp3RoundSaturate(float v) {
  return s16(_mm_cvtsi128_si32(
      _mm_packs_epi32(_mm_cvtps_epi32(IMp3Clamp(_mm_set_ss(v))), _mm_setzero_si128())));
}

inline void IMp3StoreSamples(const s16* out, u8* dst, s32 step) {
  if (step == 2) {
    memcpy(dst, out, 64);
  } else {
    for (int j = 0; j < 32; ++j)
      IMp3StorePcm(dst + j * step, out[j]);
  }
}

}  // namespace

void Mp3WindowOutputSse(const float (*columns)[MP3_SYNTH_ROWS], s32 column, u8* dst, s32 step,
                        s32 h) {
  const int o = 16 - column;
  __m128 s[4], e[4], d[4];
  for (int v = 0; v < 4; ++v)
    s[v] = e[v] = d[v] = _mm_setzero_ps();
  for (int i = 0; i < 16; ++i) {
    const float* b = columns[i];
    const float* u = s_mp3.synthColumns[o + i];
    const float* w = s_mp3.synthColumns[column + 15 - i];
    for (int v = 0; v < 4; ++v) {
      const __m128 bv = _mm_load_ps(b + 4 * v);
      s[v] = _mm_add_ps(s[v], _mm_mul_ps(bv, _mm_load_ps(u + 4 * v)));
      const __m128 p = _mm_mul_ps(bv, _mm_load_ps(w + 4 * v));
      if (i & 1)
        d[v] = _mm_add_ps(d[v], p);
      else
        e[v] = _mm_add_ps(e[v], p);
    }
  }
  alignas(16) s16 out[40];
  _mm_store_si128(
      reinterpret_cast<__m128i*>(out),
      _mm_packs_epi32(_mm_cvtps_epi32(IMp3Clamp(s[0])), _mm_cvtps_epi32(IMp3Clamp(s[1]))));
  _mm_store_si128(
      reinterpret_cast<__m128i*>(out + 8),
      _mm_packs_epi32(_mm_cvtps_epi32(IMp3Clamp(s[2])), _mm_cvtps_epi32(IMp3Clamp(s[3]))));
  out[16] = IMp3RoundSaturate(IMp3MiddleSample(columns, column, h));
  alignas(16) s16 tail[16];  // by row r
  for (int v = 0; v < 4; v += 2) {
    const __m128 a = h ? _mm_sub_ps(d[v], e[v]) : _mm_sub_ps(e[v], d[v]);
    const __m128 b = h ? _mm_sub_ps(d[v + 1], e[v + 1]) : _mm_sub_ps(e[v + 1], d[v + 1]);
    _mm_store_si128(reinterpret_cast<__m128i*>(tail + 4 * v),
                    _mm_packs_epi32(_mm_cvtps_epi32(IMp3Clamp(a)), _mm_cvtps_epi32(IMp3Clamp(b))));
  }
  for (int r = 1; r < 16; ++r)
    out[32 - r] = tail[r];
  IMp3StoreSamples(out, dst, step);
}

__attribute__((target("avx2"))) void Mp3WindowOutputAvx(const float (*columns)[MP3_SYNTH_ROWS],
                                                        s32 column, u8* dst, s32 step, s32 h) {
  const int o = 16 - column;
  __m256 s0 = _mm256_setzero_ps(), s1 = s0, e0 = s0, e1 = s0, d0 = s0, d1 = s0;
  for (int i = 0; i < 16; i += 2) {
    const float* b = columns[i];
    const float* bn = columns[i + 1];
    const float* u = s_mp3.synthColumns[o + i];
    const float* un = s_mp3.synthColumns[o + i + 1];
    const float* w = s_mp3.synthColumns[column + 15 - i];
    const float* wn = s_mp3.synthColumns[column + 14 - i];
    const __m256 b0 = _mm256_loadu_ps(b), b1 = _mm256_loadu_ps(b + 8);
    const __m256 c0 = _mm256_loadu_ps(bn), c1 = _mm256_loadu_ps(bn + 8);
    s0 = _mm256_add_ps(s0, _mm256_mul_ps(b0, _mm256_load_ps(u)));
    s1 = _mm256_add_ps(s1, _mm256_mul_ps(b1, _mm256_load_ps(u + 8)));
    s0 = _mm256_add_ps(s0, _mm256_mul_ps(c0, _mm256_load_ps(un)));
    s1 = _mm256_add_ps(s1, _mm256_mul_ps(c1, _mm256_load_ps(un + 8)));
    e0 = _mm256_add_ps(e0, _mm256_mul_ps(b0, _mm256_load_ps(w)));
    e1 = _mm256_add_ps(e1, _mm256_mul_ps(b1, _mm256_load_ps(w + 8)));
    d0 = _mm256_add_ps(d0, _mm256_mul_ps(c0, _mm256_load_ps(wn)));
    d1 = _mm256_add_ps(d1, _mm256_mul_ps(c1, _mm256_load_ps(wn + 8)));
  }
  alignas(32) s16 out[48];
  const __m256i head =
      _mm256_packs_epi32(_mm256_cvtps_epi32(IMp3Clamp8(s0)), _mm256_cvtps_epi32(IMp3Clamp8(s1)));
  _mm256_store_si256(reinterpret_cast<__m256i*>(out),
                     _mm256_permute4x64_epi64(head, _MM_SHUFFLE(3, 1, 2, 0)));
  // Lane r of the tail holds sample 32 - r: reversed, rows 15..8 give
  // samples 17..24 and rows 7..0 samples 25..32 (32 is a spare).
  const __m256 t0 = h ? _mm256_sub_ps(d0, e0) : _mm256_sub_ps(e0, d0);
  const __m256 t1 = h ? _mm256_sub_ps(d1, e1) : _mm256_sub_ps(e1, d1);
  const __m256i reverse = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
  const __m256i tail =
      _mm256_packs_epi32(_mm256_cvtps_epi32(IMp3Clamp8(_mm256_permutevar8x32_ps(t1, reverse))),
                         _mm256_cvtps_epi32(IMp3Clamp8(_mm256_permutevar8x32_ps(t0, reverse))));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 17),
                      _mm256_permute4x64_epi64(tail, _MM_SHUFFLE(3, 1, 2, 0)));
  out[16] = IMp3RoundSaturate(IMp3MiddleSample(columns, column, h));
  IMp3StoreSamples(out, dst, step);
}
#endif

u32 Mp3GetCpuFeatures() {
#if MP3_HAVE_SSE
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d) || !(d & (1u << 23)))
    return 0;
  u32 features = MP3_CPU_MMX;
  if (d & (1u << 25))
    features |= MP3_CPU_SSE;
  if (__builtin_cpu_supports("avx2"))
    features |= MP3_CPU_AVX2;
  if (__get_cpuid(0x80000000, &a, &b, &c, &d) && a > 0x80000000 &&
      __get_cpuid(0x80000001, &a, &b, &c, &d) && (d & (1u << 31)))
    features |= MP3_CPU_3DNOW;
  return features;
#else
  return 0;
#endif
}

void Mp3SelectKernels(u32 features) {
  s_mp3.windowOutput = Mp3WindowOutputPortable;
  s_mp3.imdctLongGroups = Mp3ImdctLongGroupsBaseline;
  s_mp3.dct32 = Mp3Dct32Baseline;
#if MP3_HAVE_SSE
  if (features & MP3_CPU_SSE)
    s_mp3.windowOutput = Mp3WindowOutputSse;
  if ((features & MP3_CPU_SSE) && (features & MP3_CPU_AVX2))
    s_mp3.windowOutput = Mp3WindowOutputAvx;
  if (features & MP3_CPU_AVX2) {
    s_mp3.imdctLongGroups = Mp3ImdctLongGroupsAvx2;
    s_mp3.dct32 = Mp3Dct32Avx2;
  }
#endif
}

namespace {

// The long-block IMDCT and the matrixing below are compiled twice, for AVX2
// and for the baseline processor, and Mp3SelectKernels chooses one as it
// chooses the windowing kernel. They are not target clones: a clone's
// resolver runs while the program is being loaded, before a sanitizer's
// runtime is ready, and ends the instrumented program there.

// Long-block IMDCTs of subbands 0 .. 4 groups - 1, four at a time. Lines
// and output are by subband, then sample; the overlap is by sample, then
// subband.
[[gnu::always_inline]] inline void IMp3ImdctLongGroups(const float* lines, int groups,
                                                       float (*overlap)[32], float* out,
                                                       const float* window) {
  const IMp3V oddSign = {1.0, -1.0, 1.0, -1.0};
  for (int g = 0; g < groups; ++g) {
    const int sb = 4 * g;
    const float* l = lines + 18 * sb;
    IMp3V in[18], x[36];
    // Four lines of four subbands at a time, turned to by-line order.
    for (int k = 0; k < 16; k += 4) {
      IMp3F4 r[4];
      for (int j = 0; j < 4; ++j)
        memcpy(&r[j], l + 18 * j + k, sizeof(r[j]));
      IMp3F4 t[4];
      IMp3Transpose4(r, t);
      for (int j = 0; j < 4; ++j)
        in[k + j] = __builtin_convertvector(t[j], IMp3V);
    }
    for (int k = 16; k < 18; ++k)
      in[k] = IMp3V{l[k], l[18 + k], l[36 + k], l[54 + k]};
    IMp3Imdct36(in, x);
    IMp3F4 o[20];
    for (int i = 0; i < 18; ++i) {
      IMp3V previous;
      IMp3Load(&previous, &overlap[i][sb]);
      IMp3V v = x[i] * double(window[i]) + previous;
      if (i & 1)
        v *= oddSign;
      o[i] = __builtin_convertvector(v, IMp3F4);
      const IMp3V next = x[i + 18] * double(window[i + 18]);
      IMp3Store(&overlap[i][sb], &next);
    }
    // Four samples of four subbands at a time, turned to by-subband order.
    o[18] = o[19] = IMp3F4{};
    float* dst = out + 18 * sb;
    for (int i = 0; i < 20; i += 4) {
      IMp3F4 rows[4];
      IMp3Transpose4(o + i, rows);
      const int count = i < 16 ? 4 : 2;
      for (int j = 0; j < 4; ++j)
        memcpy(dst + 18 * j + i, &rows[j], sizeof(float) * size_t(count));
    }
  }
}

// The matrixing of all 18 time slots, four slots at a time: X[m][t] of the
// 32-point DCT-II of slot t's subband samples (slots 18 and 19 are padding).
[[gnu::always_inline]] inline void IMp3Dct32(const float* imdct, float (*toHalf)[16],
                                             float (*toOther)[20]) {
  for (int t = 0; t < 20; t += 4) {
    IMp3V s[32], out[32];
    for (int k = 0; k < 32; ++k)
      IMp3Load(&s[k], imdct + 18 * k + t);
    IMp3Dct<32>(s, out);
    // 2 X[16 + r] and -2 X[16 - r] as floats, by row, then turned to one
    // run per slot.
    IMp3F4 half[16], other[20];
    for (int r = 0; r < 16; ++r)
      half[r] = __builtin_convertvector(out[16 + r] * 2.0, IMp3F4);
    for (int r = 0; r <= 16; ++r)
      other[r] = __builtin_convertvector(out[16 - r] * -2.0, IMp3F4);
    other[17] = other[18] = other[19] = IMp3F4{};
    for (int r = 0; r < 16; r += 4) {
      IMp3F4 slots[4];
      IMp3Transpose4(half + r, slots);
      for (int j = 0; j < 4; ++j)
        memcpy(&toHalf[t + j][r], &slots[j], sizeof(slots[j]));
    }
    for (int r = 0; r < 20; r += 4) {
      IMp3F4 slots[4];
      IMp3Transpose4(other + r, slots);
      for (int j = 0; j < 4; ++j)
        memcpy(&toOther[t + j][r], &slots[j], sizeof(slots[j]));
    }
  }
}

}  // namespace

void Mp3ImdctLongGroupsBaseline(const float* lines, int groups, float (*overlap)[32], float* out,
                                const float* window) {
  IMp3ImdctLongGroups(lines, groups, overlap, out, window);
}

void Mp3Dct32Baseline(const float* imdct, float (*toHalf)[16], float (*toOther)[20]) {
  IMp3Dct32(imdct, toHalf, toOther);
}

#if MP3_HAVE_SSE
__attribute__((target("avx2"))) void Mp3ImdctLongGroupsAvx2(const float* lines, int groups,
                                                            float (*overlap)[32], float* out,
                                                            const float* window) {
  IMp3ImdctLongGroups(lines, groups, overlap, out, window);
}

__attribute__((target("avx2"))) void Mp3Dct32Avx2(const float* imdct, float (*toHalf)[16],
                                                  float (*toOther)[20]) {
  IMp3Dct32(imdct, toHalf, toOther);
}
#endif

void Mp3Interleave(const s16* left, const s16* right, u8* dst) {
#if MP3_HAVE_SSE
  for (int i = 0; i < MP3_LINES; i += 8) {
    const __m128i l = _mm_load_si128(reinterpret_cast<const __m128i*>(left + i));
    const __m128i r = _mm_load_si128(reinterpret_cast<const __m128i*>(right + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * i), _mm_unpacklo_epi16(l, r));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * i + 16), _mm_unpackhi_epi16(l, r));
  }
#else
  for (int i = 0; i < MP3_LINES; ++i) {
    IMp3StorePcm(dst + 4 * i, left[i]);
    IMp3StorePcm(dst + 4 * i + 2, right[i]);
  }
#endif
}

void Mp3Synthesize(Mp3Decoder* mp, int ch, float* lines, int limit, const Mp3GranuleInfo& gi,
                   u8* dst, s32 step) {
  float(*overlap)[32] = mp->overlap[ch];
  // IMDCT output by subband, then sample; four spare values let the
  // matrixing read whole groups of four slots.
  alignas(32) float bySubband[32 * 18 + 4];
  const bool isShort = Mp3IsShort(gi);
  int done = 0;
  if (!isShort) {
    const int groups = (limit + 3) / 4;
    const float* window = s_mp3.imdctWindow[gi.windowSwitching ? gi.blockType : 0];
    s_mp3.imdctLongGroups(lines, groups, overlap, bySubband, window);
    done = 4 * groups;
  } else {
    // Short blocks, and the two long subbands of a mixed block, one subband
    // at a time.
    for (int sb = 0; sb < 32; ++sb) {
      float ov[18];
      for (int i = 0; i < 18; ++i)
        ov[i] = overlap[i][sb];
      if (sb < 2 && gi.mixedBlock)
        Mp3ImdctLong(lines + 18 * sb, sb, bySubband + 18 * sb, ov, s_mp3.imdctWindow[0]);
      else
        Mp3ImdctShort(lines + 18 * sb, sb, bySubband + 18 * sb, ov);
      for (int i = 0; i < 18; ++i)
        overlap[i][sb] = ov[i];
    }
    done = 32;
  }
  // Subbands above the transform limit: their overlap, as an all-zero
  // subband would give it.
  for (int sb = done; sb < 32; ++sb)
    for (int i = 0; i < 18; ++i) {
      bySubband[18 * sb + i] = (sb & i & 1) ? -overlap[i][sb] : overlap[i][sb];
      overlap[i][sb] = 0.0f;
    }
  for (int i = 32 * 18; i < 32 * 18 + 4; ++i)
    bySubband[i] = 0.0f;

  alignas(32) float toHalf[20][16];
  alignas(32) float toOther[20][20];
  s_mp3.dct32(bySubband, toHalf, toOther);

  for (int t = 0; t < 18; ++t) {
    const int column = mp->synthOffset[ch];
    const int h = mp->synthHalf[ch];
    // Column `column` of both halves: 2 V[r] into this one, 2 V[32 + r] into
    // the other.
    memcpy(mp->synth[ch][h][column], toHalf[t], sizeof(float) * 16);
    memcpy(mp->synth[ch][1 - h][column], toOther[t], sizeof(float) * 17);
    s_mp3.windowOutput(mp->synth[ch][h], column, dst + 32 * t * step, step, h);
    mp->synthOffset[ch] = (column - 1) & 15;
    mp->synthHalf[ch] = 1 - h;
  }
}
