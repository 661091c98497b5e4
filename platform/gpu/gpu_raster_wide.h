// Wide pixels: the pixel pipeline on several neighbouring pixels of a row at
// once, one per vector lane: four with SSE2 (every x86-64 CPU,
// gpu_raster_sse2_*.cpp), eight with AVX2 (gpu_raster_avx2_*.cpp, compiled
// for it and called only on CPUs that have it).
//
// Each lane does exactly the operations of the pixel-at-a-time code in the
// same order (IShade, IShadeOneStage and the pipeline around them in
// gpu_raster.cpp, ISampler::Sample2D), with no fused multiply-adds, so the
// pictures are the same bit for bit whatever the width. Lanes the depth test
// rejected or that lie past the span are computed but never written. Texels
// of 32-bit levels, and the decoded copies of block-compressed and other
// levels filtered bilinearly, are filtered all lanes at once; every other texture is sampled lane by lane through GpuSampleFace or
// GpuSampleCube. Pixel programs run through IWideProgram
// (gpu_raster_program.h). The pixels of a line, which lie on different
// rows, share the shading code with one lane per pixel (Line).
#pragma once

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "platform/gpu/gpu_raster_pixel.h"
#include "platform/gpu/gpu_sampler_filter.h"

namespace {

// The pixel program on the lanes of a span (gpu_raster_program.h).
template <class P>
struct IWideProgram;

// Four lanes of SSE2.
struct IPack4 {
  static constexpr int N = 4;
  using F = __m128;
  using I = __m128i;
  static F Set(float v) { return _mm_set1_ps(v); }
  static F Zero() { return _mm_setzero_ps(); }
  static F Add(F a, F b) { return _mm_add_ps(a, b); }
  static F Sub(F a, F b) { return _mm_sub_ps(a, b); }
  static F Mul(F a, F b) { return _mm_mul_ps(a, b); }
  static F Div(F a, F b) { return _mm_div_ps(a, b); }
  static F Min(F a, F b) { return _mm_min_ps(a, b); }  // a < b ? a : b
  static F Max(F a, F b) { return _mm_max_ps(a, b); }  // a > b ? a : b
  static F Gt(F a, F b) { return _mm_cmpgt_ps(a, b); }
  static F Lt(F a, F b) { return _mm_cmplt_ps(a, b); }
  static F NotGt(F a, F b) { return _mm_cmpngt_ps(a, b); }
  static F NotLt(F a, F b) { return _mm_cmpnlt_ps(a, b); }
  static F Ge(F a, F b) { return _mm_cmpge_ps(a, b); }
  static F Eq(F a, F b) { return _mm_cmpeq_ps(a, b); }
  static F Neq(F a, F b) { return _mm_cmpneq_ps(a, b); }
  static F Xor(F a, F b) { return _mm_xor_ps(a, b); }
  static F Sqrt(F a) { return _mm_sqrt_ps(a); }
  static F And(F a, F b) { return _mm_and_ps(a, b); }
  static F AndNot(F a, F b) { return _mm_andnot_ps(a, b); }  // ~a & b
  static F Or(F a, F b) { return _mm_or_ps(a, b); }
  static F Select(F m, F a, F b) { return _mm_or_ps(_mm_and_ps(m, a), _mm_andnot_ps(m, b)); }
  static unsigned Mask(F m) { return unsigned(_mm_movemask_ps(m)); }
  static F ToFloat(I i) { return _mm_cvtepi32_ps(i); }
  static I Trunc(F f) { return _mm_cvttps_epi32(f); }
  static I AsInt(F f) { return _mm_castps_si128(f); }
  static F AsFloat(I i) { return _mm_castsi128_ps(i); }
  static F Load(const float* p) { return _mm_load_ps(p); }
  static void Store(float* p, F v) { _mm_store_ps(p, v); }
  static I SetI(std::int32_t v) { return _mm_set1_epi32(v); }
  static std::int32_t First(I v) { return _mm_cvtsi128_si32(v); }  // lane 0
  static I Iota() { return _mm_setr_epi32(0, 1, 2, 3); }
  static I LaneBits() { return _mm_setr_epi32(1, 2, 4, 8); }
  static I AddI(I a, I b) { return _mm_add_epi32(a, b); }
  static I SubI(I a, I b) { return _mm_sub_epi32(a, b); }
  static I AndI(I a, I b) { return _mm_and_si128(a, b); }
  static I OrI(I a, I b) { return _mm_or_si128(a, b); }
  static I GtI(I a, I b) { return _mm_cmpgt_epi32(a, b); }
  static I EqI(I a, I b) { return _mm_cmpeq_epi32(a, b); }
  static I XorI(I a, I b) { return _mm_xor_si128(a, b); }
  // The low 32 bits of a * b (SSE2 multiplies the even lanes, then the odd).
  static I MulI(I a, I b) {
    const __m128i even = _mm_mul_epu32(a, b);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                              _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
  }
  static I LoadIU(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
  static I Shl(I a, int count) { return _mm_sll_epi32(a, _mm_cvtsi32_si128(count)); }
  static I Shr(I a, int count) { return _mm_srl_epi32(a, _mm_cvtsi32_si128(count)); }
  // base[index] in each lane.
  [[gnu::always_inline]] static I Gather(const std::uint32_t* base, I index) {
    alignas(16) std::int32_t i[4];
    alignas(16) std::uint32_t v[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(i), index);
    for (int k = 0; k < 4; ++k)
      v[k] = base[i[k]];
    return _mm_load_si128(reinterpret_cast<const __m128i*>(v));
  }
  // base[index] and base[index + 1] in each lane, into `left` and `right`.
  [[gnu::always_inline]] static void GatherPairs(const std::uint32_t* base, I index, I* left,
                                                 I* right) {
    alignas(16) std::int32_t i[4];
    alignas(16) std::uint32_t l[4], r[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(i), index);
    for (int k = 0; k < 4; ++k) {
      l[k] = base[i[k]];
      r[k] = base[i[k] + 1];
    }
    *left = _mm_load_si128(reinterpret_cast<const __m128i*>(l));
    *right = _mm_load_si128(reinterpret_cast<const __m128i*>(r));
  }
  static I SelectI(I m, I a, I b) { return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b)); }
  template <int n>
  static I Srl(I a) { return _mm_srli_epi32(a, n); }
  template <int n>
  static I Sll(I a) { return _mm_slli_epi32(a, n); }
  static I LoadI(const void* p) { return _mm_load_si128(static_cast<const __m128i*>(p)); }
  static void StoreI(void* p, I v) { _mm_store_si128(static_cast<__m128i*>(p), v); }
  static void StoreIU(void* p, I v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
  // N 16-bit values at p, widened; and stored back from lanes below 65536.
  static I LoadU16(const void* p) {
    return _mm_unpacklo_epi16(_mm_loadl_epi64(static_cast<const __m128i*>(p)), _mm_setzero_si128());
  }
  static void StoreU16(void* p, I v) {
    // Signed saturation keeps v - 32768 exactly; the xor moves it back.
    const I packed = _mm_packs_epi32(_mm_sub_epi32(v, _mm_set1_epi32(32768)), v);
    _mm_storel_epi64(static_cast<__m128i*>(p), _mm_xor_si128(packed, _mm_set1_epi16(-32768)));
  }

  // 16-bit lanes.
  static I Add16(I a, I b) { return _mm_add_epi16(a, b); }
  static I Sub16(I a, I b) { return _mm_sub_epi16(a, b); }
  static I Mul16(I a, I b) { return _mm_mullo_epi16(a, b); }
  template <int n>
  static I Srl16(I a) { return _mm_srli_epi16(a, n); }
  template <int n>
  static I Sll16(I a) { return _mm_slli_epi16(a, n); }
};

#ifdef __AVX2__
// Eight lanes of AVX2.
struct IPack8 {
  static constexpr int N = 8;
  using F = __m256;
  using I = __m256i;
  static F Set(float v) { return _mm256_set1_ps(v); }
  static F Zero() { return _mm256_setzero_ps(); }
  static F Add(F a, F b) { return _mm256_add_ps(a, b); }
  static F Sub(F a, F b) { return _mm256_sub_ps(a, b); }
  static F Mul(F a, F b) { return _mm256_mul_ps(a, b); }
  static F Div(F a, F b) { return _mm256_div_ps(a, b); }
  static F Min(F a, F b) { return _mm256_min_ps(a, b); }
  static F Max(F a, F b) { return _mm256_max_ps(a, b); }
  static F Gt(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_GT_OS); }
  static F Lt(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_LT_OS); }
  static F NotGt(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_NGT_US); }
  static F NotLt(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_NLT_US); }
  static F Ge(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_GE_OS); }
  static F Eq(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_EQ_OQ); }
  static F Neq(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_NEQ_UQ); }
  static F Xor(F a, F b) { return _mm256_xor_ps(a, b); }
  static F Sqrt(F a) { return _mm256_sqrt_ps(a); }
  static F And(F a, F b) { return _mm256_and_ps(a, b); }
  static F AndNot(F a, F b) { return _mm256_andnot_ps(a, b); }
  static F Or(F a, F b) { return _mm256_or_ps(a, b); }
  static F Select(F m, F a, F b) { return _mm256_blendv_ps(b, a, m); }
  static unsigned Mask(F m) { return unsigned(_mm256_movemask_ps(m)); }
  static F ToFloat(I i) { return _mm256_cvtepi32_ps(i); }
  static I Trunc(F f) { return _mm256_cvttps_epi32(f); }
  static I AsInt(F f) { return _mm256_castps_si256(f); }
  static F AsFloat(I i) { return _mm256_castsi256_ps(i); }
  static F Load(const float* p) { return _mm256_load_ps(p); }
  static void Store(float* p, F v) { _mm256_store_ps(p, v); }
  static I SetI(std::int32_t v) { return _mm256_set1_epi32(v); }
  static std::int32_t First(I v) { return _mm_cvtsi128_si32(_mm256_castsi256_si128(v)); }
  static I Iota() { return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7); }
  static I LaneBits() { return _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128); }
  static I AddI(I a, I b) { return _mm256_add_epi32(a, b); }
  static I SubI(I a, I b) { return _mm256_sub_epi32(a, b); }
  static I AndI(I a, I b) { return _mm256_and_si256(a, b); }
  static I OrI(I a, I b) { return _mm256_or_si256(a, b); }
  static I GtI(I a, I b) { return _mm256_cmpgt_epi32(a, b); }
  static I EqI(I a, I b) { return _mm256_cmpeq_epi32(a, b); }
  static I XorI(I a, I b) { return _mm256_xor_si256(a, b); }
  static I MulI(I a, I b) { return _mm256_mullo_epi32(a, b); }
  static I LoadIU(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
  static I Shl(I a, int count) { return _mm256_sll_epi32(a, _mm_cvtsi32_si128(count)); }
  static I Shr(I a, int count) { return _mm256_srl_epi32(a, _mm_cvtsi32_si128(count)); }
  // Reads lane by lane: on the AMD machines the benchmarks run on, eight
  // loads took less time than the gather instructions (about 4% of the
  // valley's frame on one thread), and the values are the same.
  [[gnu::always_inline]] static I Gather(const std::uint32_t* base, I index) {
    alignas(32) std::int32_t ix[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(ix), index);
    return _mm256_setr_epi32(std::int32_t(base[ix[0]]), std::int32_t(base[ix[1]]), std::int32_t(base[ix[2]]),
                             std::int32_t(base[ix[3]]), std::int32_t(base[ix[4]]), std::int32_t(base[ix[5]]),
                             std::int32_t(base[ix[6]]), std::int32_t(base[ix[7]]));
  }
  // Each pair is one 64-bit read: half as many reads as texels.
  [[gnu::always_inline]] static void GatherPairs(const std::uint32_t* base, I index, I* left,
                                                 I* right) {
    alignas(32) std::int32_t ix[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(ix), index);
    auto pair = [&](int k) {
      return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + ix[k]));
    };
    const __m128i a01 = _mm_unpacklo_epi64(pair(0), pair(1));
    const __m128i a23 = _mm_unpacklo_epi64(pair(2), pair(3));
    const __m128i a45 = _mm_unpacklo_epi64(pair(4), pair(5));
    const __m128i a67 = _mm_unpacklo_epi64(pair(6), pair(7));
    const __m256 x = _mm256_castsi256_ps(_mm256_set_m128i(a45, a01));
    const __m256 y = _mm256_castsi256_ps(_mm256_set_m128i(a67, a23));
    *left = _mm256_castps_si256(_mm256_shuffle_ps(x, y, _MM_SHUFFLE(2, 0, 2, 0)));
    *right = _mm256_castps_si256(_mm256_shuffle_ps(x, y, _MM_SHUFFLE(3, 1, 3, 1)));
  }
  static I SelectI(I m, I a, I b) { return _mm256_blendv_epi8(b, a, m); }
  template <int n>
  static I Srl(I a) { return _mm256_srli_epi32(a, n); }
  template <int n>
  static I Sll(I a) { return _mm256_slli_epi32(a, n); }
  static I LoadI(const void* p) { return _mm256_load_si256(static_cast<const __m256i*>(p)); }
  static void StoreI(void* p, I v) { _mm256_store_si256(static_cast<__m256i*>(p), v); }
  static void StoreIU(void* p, I v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }
  static I LoadU16(const void* p) {
    return _mm256_cvtepu16_epi32(_mm_loadu_si128(static_cast<const __m128i*>(p)));
  }
  static void StoreU16(void* p, I v) {
    _mm_storeu_si128(static_cast<__m128i*>(p),
                     _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1)));
  }

  static I Add16(I a, I b) { return _mm256_add_epi16(a, b); }
  static I Sub16(I a, I b) { return _mm256_sub_epi16(a, b); }
  static I Mul16(I a, I b) { return _mm256_mullo_epi16(a, b); }
  template <int n>
  static I Srl16(I a) { return _mm256_srli_epi16(a, n); }
  template <int n>
  static I Sll16(I a) { return _mm256_slli_epi16(a, n); }
};
#endif

#if defined(__AVX512F__) && defined(__AVX512BW__) && defined(__AVX512DQ__)
// Sixteen lanes of AVX-512 (F, BW, DQ). Comparisons give all-ones lanes, as
// the narrower packs' do, so that the shared code keeps one shape of mask.
// Loads and stores of lane arrays are unaligned: the shared code aligns
// those to 32 bytes.
struct IPack16 {
  static constexpr int N = 16;
  using F = __m512;
  using I = __m512i;
  static F Set(float v) { return _mm512_set1_ps(v); }
  static F Zero() { return _mm512_setzero_ps(); }
  static F Add(F a, F b) { return _mm512_add_ps(a, b); }
  static F Sub(F a, F b) { return _mm512_sub_ps(a, b); }
  static F Mul(F a, F b) { return _mm512_mul_ps(a, b); }
  static F Div(F a, F b) { return _mm512_div_ps(a, b); }
  static F Min(F a, F b) { return _mm512_min_ps(a, b); }
  static F Max(F a, F b) { return _mm512_max_ps(a, b); }
  static F FromMask(__mmask16 m) { return _mm512_castsi512_ps(_mm512_movm_epi32(m)); }
  static __mmask16 ToMask(F m) { return _mm512_movepi32_mask(_mm512_castps_si512(m)); }
  static F Gt(F a, F b) { return FromMask(_mm512_cmp_ps_mask(a, b, _CMP_GT_OS)); }
  static F Lt(F a, F b) { return FromMask(_mm512_cmp_ps_mask(a, b, _CMP_LT_OS)); }
  static F NotGt(F a, F b) { return FromMask(_mm512_cmp_ps_mask(a, b, _CMP_NGT_US)); }
  static F NotLt(F a, F b) { return FromMask(_mm512_cmp_ps_mask(a, b, _CMP_NLT_US)); }
  static F Ge(F a, F b) { return FromMask(_mm512_cmp_ps_mask(a, b, _CMP_GE_OS)); }
  static F Eq(F a, F b) { return FromMask(_mm512_cmp_ps_mask(a, b, _CMP_EQ_OQ)); }
  static F Neq(F a, F b) { return FromMask(_mm512_cmp_ps_mask(a, b, _CMP_NEQ_UQ)); }
  static F Xor(F a, F b) { return _mm512_xor_ps(a, b); }
  static F Sqrt(F a) { return _mm512_sqrt_ps(a); }
  static F And(F a, F b) { return _mm512_and_ps(a, b); }
  static F AndNot(F a, F b) { return _mm512_andnot_ps(a, b); }
  static F Or(F a, F b) { return _mm512_or_ps(a, b); }
  // m ? a : b bit by bit (m is all ones or zero in each lane).
  static F Select(F m, F a, F b) {
    return _mm512_castsi512_ps(_mm512_ternarylogic_epi32(
        _mm512_castps_si512(m), _mm512_castps_si512(a), _mm512_castps_si512(b), 0xCA));
  }
  static unsigned Mask(F m) { return unsigned(ToMask(m)); }
  static F ToFloat(I i) { return _mm512_cvtepi32_ps(i); }
  static I Trunc(F f) { return _mm512_cvttps_epi32(f); }
  static I AsInt(F f) { return _mm512_castps_si512(f); }
  static F AsFloat(I i) { return _mm512_castsi512_ps(i); }
  static F Load(const float* p) { return _mm512_loadu_ps(p); }
  static void Store(float* p, F v) { _mm512_storeu_ps(p, v); }
  static I SetI(std::int32_t v) { return _mm512_set1_epi32(v); }
  static std::int32_t First(I v) { return _mm_cvtsi128_si32(_mm512_castsi512_si128(v)); }
  static I Iota() { return _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15); }
  static I LaneBits() {
    return _mm512_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192,
                             16384, 32768);
  }
  static I AddI(I a, I b) { return _mm512_add_epi32(a, b); }
  static I SubI(I a, I b) { return _mm512_sub_epi32(a, b); }
  static I AndI(I a, I b) { return _mm512_and_si512(a, b); }
  static I OrI(I a, I b) { return _mm512_or_si512(a, b); }
  static I GtI(I a, I b) { return _mm512_movm_epi32(_mm512_cmpgt_epi32_mask(a, b)); }
  static I EqI(I a, I b) { return _mm512_movm_epi32(_mm512_cmpeq_epi32_mask(a, b)); }
  static I XorI(I a, I b) { return _mm512_xor_si512(a, b); }
  static I MulI(I a, I b) { return _mm512_mullo_epi32(a, b); }
  static I LoadIU(const void* p) { return _mm512_loadu_si512(p); }
  static I Shl(I a, int count) { return _mm512_sll_epi32(a, _mm_cvtsi32_si128(count)); }
  static I Shr(I a, int count) { return _mm512_srl_epi32(a, _mm_cvtsi32_si128(count)); }
  [[gnu::always_inline]] static I Gather(const std::uint32_t* base, I index) {
    return _mm512_i32gather_epi32(index, static_cast<const void*>(base), 4);
  }
  // Each pair is one 64-bit read, eight to a gather; then the lefts and the
  // rights of all sixteen are picked out of the two.
  [[gnu::always_inline]] static void GatherPairs(const std::uint32_t* base, I index, I* left,
                                                 I* right) {
    const I low = _mm512_i32gather_epi64(_mm512_castsi512_si256(index),
                                         static_cast<const void*>(base), 4);
    const I high = _mm512_i32gather_epi64(_mm512_extracti64x4_epi64(index, 1),
                                          static_cast<const void*>(base), 4);
    const I even = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    const I odd = _mm512_setr_epi32(1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
    *left = _mm512_permutex2var_epi32(low, even, high);
    *right = _mm512_permutex2var_epi32(low, odd, high);
  }
  static I SelectI(I m, I a, I b) { return _mm512_ternarylogic_epi32(m, a, b, 0xCA); }
  template <int n>
  static I Srl(I a) { return _mm512_srli_epi32(a, n); }
  template <int n>
  static I Sll(I a) { return _mm512_slli_epi32(a, n); }
  static I LoadI(const void* p) { return _mm512_loadu_si512(p); }
  static void StoreI(void* p, I v) { _mm512_storeu_si512(p, v); }
  static void StoreIU(void* p, I v) { _mm512_storeu_si512(p, v); }
  static I LoadU16(const void* p) {
    return _mm512_cvtepu16_epi32(_mm256_loadu_si256(static_cast<const __m256i*>(p)));
  }
  // Lanes below 65536: their low halves.
  static void StoreU16(void* p, I v) {
    _mm256_storeu_si256(static_cast<__m256i*>(p), _mm512_cvtepi32_epi16(v));
  }

  static I Add16(I a, I b) { return _mm512_add_epi16(a, b); }
  static I Sub16(I a, I b) { return _mm512_sub_epi16(a, b); }
  static I Mul16(I a, I b) { return _mm512_mullo_epi16(a, b); }
  template <int n>
  static I Srl16(I a) { return _mm512_srli_epi16(a, n); }
  template <int n>
  static I Sll16(I a) { return _mm512_slli_epi16(a, n); }
};
#endif

template <class P>
struct IWide {
  using F = typename P::F;
  using I = typename P::I;
  static constexpr int N = P::N;

  struct Quad {
    F v[4];
  };

  // IClamp01: max(v, 0) is v > 0 ? v : 0 and min(m, 1) is m < 1 ? m : 1.
  [[gnu::always_inline]] static F Clamp01(F v) { return P::Min(P::Max(v, P::Zero()), P::Set(1.0f)); }

  // ISampler::IFastLog2.
  [[gnu::always_inline]] static F FastLog2(F v) {
    const I bits = P::AsInt(v);
    const F e = P::ToFloat(P::SubI(P::AndI(P::template Srl<23>(bits), P::SetI(0xFF)), P::SetI(127)));
    const F m = P::AsFloat(P::OrI(P::AndI(bits, P::SetI(0x007FFFFF)), P::SetI(0x3F800000)));
    const F t = P::Sub(m, P::Set(1.0f));
    F p = P::Mul(t, P::Set(0.15922006f));
    p = P::Mul(t, P::Add(P::Set(-0.58208536f), p));
    p = P::Mul(t, P::Add(P::Set(1.42286530f), p));
    return P::Add(e, p);
  }

  // ISampler::ILambda.
  [[gnu::always_inline]] static F Lambda(F a, F b, F c, F d) {
    const F x = P::Add(P::Mul(a, a), P::Mul(b, b));
    const F y = P::Add(P::Mul(c, c), P::Mul(d, d));
    const F m = P::Max(y, x);  // x < y ? y : x, as std::max(x, y)
    const F ok = P::And(P::Gt(m, P::Set(1e-30f)), P::Lt(m, P::Set(1e30f)));
    const F outside = P::Select(P::Gt(m, P::Set(1.0f)), P::Set(64.0f), P::Set(-64.0f));
    return P::Select(ok, P::Mul(P::Set(0.5f), FastLog2(m)), outside);
  }

  // ISampler::IFloorCoord.
  [[gnu::always_inline]] static I FloorCoord(F f) {
    f = P::Min(P::Set(1.0e8f), P::Max(P::Set(-1.0e8f), f));
    const I i = P::Trunc(f);
    // float(i) > f ? i - 1 : i; the comparison's all-ones lanes are -1.
    return P::AddI(i, P::AsInt(P::Gt(P::ToFloat(i), f)));
  }

  // IBilinear32 in each lane on 0xAARRGGBB texels: per channel c,
  // top = (c00 * (256 - fu) + c10 * fu) >> 8, bottom likewise from c01 and
  // c11, result (top * (256 - fv) + bottom * fv) >> 8; fu, fv: 0..256 per
  // lane. Each weighted sum is taken as c0 * 256 + (c1 - c0) * f, one
  // multiply instead of two: modulo 65536 in 16-bit lanes it is still exact,
  // the true sum lying in 0 .. 65280. Blue and red (the even bytes) and
  // green and alpha (the odd ones) each fill the 16-bit halves of a lane,
  // so no widening or packing is needed.
  [[gnu::always_inline]] static I Bilinear(I t00, I t10, I t01, I t11, I fu, I fv) {
    const I even = P::SetI(0x00FF00FF);
    const I wu = P::OrI(fu, P::template Sll<16>(fu)), wv = P::OrI(fv, P::template Sll<16>(fv));
    // c0 * 256 + (c1 - c0) * w, for c0 and c1 in 0..255.
    auto weigh = [](I c0, I c1, I w) {
      return P::Add16(P::template Sll16<8>(c0), P::Mul16(P::Sub16(c1, c0), w));
    };
    auto lerp = [&](I c0, I c1, I w) { return P::template Srl16<8>(weigh(c0, c1, w)); };
    auto lo = [&](I t) { return P::AndI(t, even); };
    auto hi = [](I t) { return P::template Srl16<8>(t); };
    const I blueRed = lerp(lerp(lo(t00), lo(t10), wu), lerp(lo(t01), lo(t11), wu), wv);
    // The odd bytes' result stays in the high byte of its 16-bit half.
    const I greenAlpha = P::AndI(weigh(lerp(hi(t00), hi(t10), wu), lerp(hi(t01), hi(t11), wu), wv),
                                 P::SetI(std::int32_t(0xFF00FF00u)));
    return P::OrI(blueRed, greenAlpha);
  }

  // ISampler::IFilter's bilinear integer path on 32-bit levels, or with
  // `Decoded` on the levels' 0xAARRGGBB decoded copies (addressed by any
  // mode but BORDER, which that path leaves to the float one), each lane at
  // its own level. Returns the texels as 0xAARRGGBB.
  template <bool Decoded>
  [[gnu::always_inline]] static I BilinearArgb(const GpuSamplerView& view, I level, F u, F v) {
    // Compared in the vector: a level read back from memory just after a
    // vector store of it would wait for the store.
    const std::int32_t level0 = P::First(level);
    const bool same = P::Mask(P::AsFloat(P::EqI(level, P::SetI(level0)))) == (1u << N) - 1;
    const I force = P::SetI(view.format == GPU_FMT_X8R8G8B8 ? std::int32_t(0xFF000000u) : 0);
    if (same) {
      // One level for every lane: texel addresses as vectors. Rows are
      // exactly `width` texels long there.
      const GpuImage& im = *view.levels[0][level0];
      const F su = P::Sub(P::Mul(u, P::Set(float(im.width))), P::Set(0.5f));
      const F sv = P::Sub(P::Mul(v, P::Set(float(im.height))), P::Set(0.5f));
      const I x0 = FloorCoord(su), y0 = FloorCoord(sv);
      const I fu = P::Trunc(P::Mul(P::Sub(su, P::ToFloat(x0)), P::Set(256.0f)));
      const I fv = P::Trunc(P::Mul(P::Sub(sv, P::ToFloat(y0)), P::Set(256.0f)));
      const std::int32_t w = std::int32_t(im.width), h = std::int32_t(im.height);
      const I one = P::SetI(1);
      I ax0, ax1, row0, row1;
      bool pairs;  // each row's two texels are neighbours in memory
      if (view.addressU == GPU_TADDRESS_WRAP && view.addressV == GPU_TADDRESS_WRAP &&
          !(w & (w - 1)) && !(h & (h - 1))) {
        // Wrapping a power of two is a mask, inside the texture or not.
        const I wm = P::SetI(w - 1), hm = P::SetI(h - 1);
        const int shift = __builtin_ctz(im.width);
        ax0 = P::AndI(x0, wm);
        ax1 = P::AndI(P::AddI(x0, one), wm);
        row0 = P::Shl(P::AndI(y0, hm), shift);
        row1 = P::Shl(P::AndI(P::AddI(y0, one), hm), shift);
        pairs = !P::Mask(P::AsFloat(P::EqI(ax0, wm)));  // no right texel wraps to column 0
      } else {
        ax0 = Address(x0, w, view.addressU);
        ax1 = Address(P::AddI(x0, one), w, view.addressU);
        const I width = P::SetI(w);
        row0 = P::MulI(Address(y0, h, view.addressV), width);
        row1 = P::MulI(Address(P::AddI(y0, one), h, view.addressV), width);
        pairs = P::Mask(P::AsFloat(P::EqI(ax1, P::AddI(ax0, one)))) == (1u << N) - 1;
      }
      const std::uint32_t* base =
          Decoded ? view.decoded[0][level0]
                  : reinterpret_cast<const std::uint32_t*>(im.bits.data());
      I t00, t10, t01, t11;
      if (pairs) {
        P::GatherPairs(base, P::AddI(row0, ax0), &t00, &t10);
        P::GatherPairs(base, P::AddI(row1, ax0), &t01, &t11);
      } else {
        t00 = P::Gather(base, P::AddI(row0, ax0));
        t10 = P::Gather(base, P::AddI(row0, ax1));
        t01 = P::Gather(base, P::AddI(row1, ax0));
        t11 = P::Gather(base, P::AddI(row1, ax1));
      }
      return Bilinear(P::OrI(t00, force), P::OrI(t10, force), P::OrI(t01, force),
                      P::OrI(t11, force), fu, fv);
    }
    return BilinearArgbLevels<Decoded>(view, level, u, v);
  }

  // BilinearArgb where the lanes read different levels: lane by lane, out
  // of line so that the common case stays small.
  template <bool Decoded>
  [[gnu::noinline]] static I BilinearArgbLevels(const GpuSamplerView& view, I level, F u, F v) {
    const I force = P::SetI(view.format == GPU_FMT_X8R8G8B8 ? std::int32_t(0xFF000000u) : 0);
    alignas(32) std::int32_t levels[N];
    P::StoreI(levels, level);
    alignas(32) float width[N], height[N];
    const GpuImage* image[N];
    for (int k = 0; k < N; ++k) {
      image[k] = view.levels[0][levels[k]];
      width[k] = float(image[k]->width);
      height[k] = float(image[k]->height);
    }
    const F su = P::Sub(P::Mul(u, P::Load(width)), P::Set(0.5f));
    const F sv = P::Sub(P::Mul(v, P::Load(height)), P::Set(0.5f));
    const I x0 = FloorCoord(su), y0 = FloorCoord(sv);
    const I fu = P::Trunc(P::Mul(P::Sub(su, P::ToFloat(x0)), P::Set(256.0f)));
    const I fv = P::Trunc(P::Mul(P::Sub(sv, P::ToFloat(y0)), P::Set(256.0f)));
    alignas(32) std::int32_t xs[N], ys[N];
    P::StoreI(xs, x0);
    P::StoreI(ys, y0);
    alignas(32) std::uint32_t p00[N], p10[N], p01[N], p11[N];
    for (int k = 0; k < N; ++k) {
      const GpuImage& im = *image[k];
      const std::int32_t w = std::int32_t(im.width), h = std::int32_t(im.height);
      // Rows of a decoded copy are `width` texels long.
      auto row = [&](std::int32_t y) {
        return Decoded ? reinterpret_cast<const std::uint8_t*>(view.decoded[0][levels[k]] +
                                                               std::size_t(y) * im.width)
                       : im.Row(std::uint32_t(y));
      };
      const std::uint8_t* r0 = row(AddressOne(ys[k], h, view.addressV));
      const std::uint8_t* r1 = row(AddressOne(ys[k] + 1, h, view.addressV));
      const std::size_t a0 = std::size_t(AddressOne(xs[k], w, view.addressU)) * 4;
      const std::size_t a1 = std::size_t(AddressOne(xs[k] + 1, w, view.addressU)) * 4;
      std::memcpy(&p00[k], r0 + a0, 4);
      std::memcpy(&p10[k], r0 + a1, 4);
      std::memcpy(&p01[k], r1 + a0, 4);
      std::memcpy(&p11[k], r1 + a1, 4);
    }
    return Bilinear(P::OrI(P::LoadI(p00), force), P::OrI(P::LoadI(p10), force),
                    P::OrI(P::LoadI(p01), force), P::OrI(P::LoadI(p11), force), fu, fv);
  }

  // ISampler::IAddress for one coordinate.
  static std::int32_t AddressOne(std::int32_t i, std::int32_t size, std::uint32_t mode) {
    if (i >= 0 && i < size)
      return i;
    switch (mode) {
      case GPU_TADDRESS_WRAP: {
        if (!(size & (size - 1)))
          return i & (size - 1);
        const std::int32_t m = i % size;
        return m < 0 ? m + size : m;
      }
      case GPU_TADDRESS_MIRROR: {
        std::int32_t m = i % (2 * size);
        if (m < 0)
          m += 2 * size;
        return m < size ? m : 2 * size - 1 - m;
      }
      case GPU_TADDRESS_BORDER:
        return -1;
      default:
        return i < 0 ? 0 : size - 1;
    }
  }

  // ISampler::IAddress in each lane, for one size: 0 .. size - 1, or -1 for
  // a border texel. Wrapping other sides than powers of two and mirroring
  // go lane by lane where a coordinate lies outside.
  [[gnu::always_inline]] static I Address(I i, std::int32_t size, std::uint32_t mode) {
    const I zero = P::SetI(0), last = P::SetI(size - 1);
    const I outside = P::OrI(P::GtI(zero, i), P::GtI(i, last));
    switch (mode) {
      case GPU_TADDRESS_WRAP:
        if (!(size & (size - 1)))
          return P::AndI(i, last);
        break;
      case GPU_TADDRESS_MIRROR:
        break;
      case GPU_TADDRESS_BORDER:
        return P::OrI(i, outside);  // all ones, -1, outside
      default:
        return P::SelectI(P::GtI(zero, i), zero, P::SelectI(P::GtI(i, last), last, i));
    }
    if (!P::Mask(P::AsFloat(outside)))
      return i;
    alignas(32) std::int32_t a[N];
    P::StoreI(a, i);
    for (int k = 0; k < N; ++k)
      a[k] = AddressOne(a[k], size, mode);
    return P::LoadI(a);
  }

  // ISampler::IFilter's bilinear float path on decoded copies (V8U8 ones,
  // and those of textures addressed with BORDER), each lane at its own level: the four texels as floats (the border
  // colour for border texels), lerped across, then down.
  [[gnu::always_inline]] static Quad BilinearDecoded(const GpuSamplerView& view, I level, F u,
                                                     F v) {
    const std::int32_t level0 = P::First(level);
    const bool same = P::Mask(P::AsFloat(P::EqI(level, P::SetI(level0)))) == (1u << N) - 1;
    const bool borders =
        view.addressU == GPU_TADDRESS_BORDER || view.addressV == GPU_TADDRESS_BORDER;
    I t[4];        // texels 00, 10, 01, 11 as 0xAARRGGBB
    I inside[4];   // all ones where the texel is not a border texel
    F wu, wv;
    if (same) {
      // One level for every lane: addresses as vectors.
      const GpuImage& im = *view.levels[0][level0];
      const std::uint32_t* base = view.decoded[0][level0];
      const std::int32_t w = std::int32_t(im.width), h = std::int32_t(im.height);
      const F su = P::Sub(P::Mul(u, P::Set(float(im.width))), P::Set(0.5f));
      const F sv = P::Sub(P::Mul(v, P::Set(float(im.height))), P::Set(0.5f));
      const I x0 = FloorCoord(su), y0 = FloorCoord(sv);
      wu = P::Sub(su, P::ToFloat(x0));
      wv = P::Sub(sv, P::ToFloat(y0));
      const I one = P::SetI(1);
      const I ax0 = Address(x0, w, view.addressU), ax1 = Address(P::AddI(x0, one), w, view.addressU);
      const I ay0 = Address(y0, h, view.addressV), ay1 = Address(P::AddI(y0, one), h, view.addressV);
      const I width = P::SetI(w);
      const I row0 = P::MulI(ay0, width), row1 = P::MulI(ay1, width);
      I i00 = P::AddI(row0, ax0), i10 = P::AddI(row0, ax1);
      I i01 = P::AddI(row1, ax0), i11 = P::AddI(row1, ax1);
      bool anyBorder = false;
      if (borders) {
        const I zero = P::SetI(0);
        const I x0In = P::XorI(P::GtI(zero, ax0), P::SetI(-1));
        const I x1In = P::XorI(P::GtI(zero, ax1), P::SetI(-1));
        const I y0In = P::XorI(P::GtI(zero, ay0), P::SetI(-1));
        const I y1In = P::XorI(P::GtI(zero, ay1), P::SetI(-1));
        inside[0] = P::AndI(x0In, y0In);
        inside[1] = P::AndI(x1In, y0In);
        inside[2] = P::AndI(x0In, y1In);
        inside[3] = P::AndI(x1In, y1In);
        anyBorder = P::Mask(P::AsFloat(P::AndI(P::AndI(inside[0], inside[1]),
                                               P::AndI(inside[2], inside[3])))) != (1u << N) - 1;
        if (anyBorder) {
          // Border texels read texel 0, then the border colour replaces them.
          i00 = P::AndI(i00, inside[0]);
          i10 = P::AndI(i10, inside[1]);
          i01 = P::AndI(i01, inside[2]);
          i11 = P::AndI(i11, inside[3]);
        }
      }
      if (!anyBorder && P::Mask(P::AsFloat(P::EqI(ax1, P::AddI(ax0, one)))) == (1u << N) - 1) {
        // Each row's two texels are neighbours.
        P::GatherPairs(base, i00, &t[0], &t[1]);
        P::GatherPairs(base, i01, &t[2], &t[3]);
      } else {
        t[0] = P::Gather(base, i00);
        t[1] = P::Gather(base, i10);
        t[2] = P::Gather(base, i01);
        t[3] = P::Gather(base, i11);
      }
      if (!anyBorder)
        return Lerp2(t, nullptr, view, wu, wv);
      return Lerp2(t, inside, view, wu, wv);
    }
    alignas(32) std::int32_t levels[N];
    P::StoreI(levels, level);
    alignas(32) float width[N], height[N];
    for (int k = 0; k < N; ++k) {
      const GpuImage* im = view.levels[0][levels[k]];
      width[k] = float(im->width);
      height[k] = float(im->height);
    }
    const F su = P::Sub(P::Mul(u, P::Load(width)), P::Set(0.5f));
    const F sv = P::Sub(P::Mul(v, P::Load(height)), P::Set(0.5f));
    const I x0 = FloorCoord(su), y0 = FloorCoord(sv);
    wu = P::Sub(su, P::ToFloat(x0));
    wv = P::Sub(sv, P::ToFloat(y0));
    alignas(32) std::int32_t xs[N], ys[N];
    P::StoreI(xs, x0);
    P::StoreI(ys, y0);
    alignas(32) std::uint32_t p[4][N];
    alignas(32) std::int32_t in[4][N];
    bool anyBorder = false;
    for (int k = 0; k < N; ++k) {
      const GpuImage& im = *view.levels[0][levels[k]];
      const std::uint32_t* base = view.decoded[0][levels[k]];
      const std::int32_t w = std::int32_t(im.width), h = std::int32_t(im.height);
      const std::int32_t ax[2] = {AddressOne(xs[k], w, view.addressU),
                                  AddressOne(xs[k] + 1, w, view.addressU)};
      const std::int32_t ay[2] = {AddressOne(ys[k], h, view.addressV),
                                  AddressOne(ys[k] + 1, h, view.addressV)};
      for (int j = 0; j < 4; ++j) {
        const std::int32_t x = ax[j & 1], y = ay[j >> 1];
        const bool ok = x >= 0 && y >= 0;
        anyBorder |= !ok;
        in[j][k] = ok ? -1 : 0;
        p[j][k] = ok ? base[std::size_t(y) * im.width + std::size_t(x)] : 0;
      }
    }
    for (int j = 0; j < 4; ++j) {
      t[j] = P::LoadI(p[j]);
      inside[j] = P::LoadI(in[j]);
    }
    return Lerp2(t, anyBorder ? inside : nullptr, view, wu, wv);
  }

  // Four texels (00, 10, 01, 11) as floats, the border colour where
  // `inside` (if given) is zero, lerped by wu across and wv down as
  // ISampler::ILerp does.
  [[gnu::always_inline]] static Quad Lerp2(const I* t, const I* inside, const GpuSamplerView& view,
                                           F wu, F wv) {
    Quad q[4];
    for (int j = 0; j < 4; ++j) {
      if (view.signedUv)
        q[j] = UvFloats(t[j]);
      else
        TexelFloats(t[j], &q[j]);
      if (inside) {
        for (int c = 0; c < 4; ++c)
          q[j].v[c] = P::Select(P::AsFloat(inside[j]), q[j].v[c], P::Set(view.border[c]));
      }
    }
    Quad out;
    for (int c = 0; c < 4; ++c) {
      const F top = P::Add(q[0].v[c], P::Mul(P::Sub(q[1].v[c], q[0].v[c]), wu));
      const F bottom = P::Add(q[2].v[c], P::Mul(P::Sub(q[3].v[c], q[2].v[c]), wu));
      out.v[c] = P::Add(top, P::Mul(P::Sub(bottom, top), wv));
    }
    return out;
  }

  // 0xAARRGGBB texels as (r, g, b, a) floats, as ISampler::IArgbToFloat.
  [[gnu::always_inline]] static void TexelFloats(I argb, Quad* q) {
    const I mask = P::SetI(0xFF);
    const F scale = P::Set(1.0f / 255.0f);
    q->v[0] = P::Mul(P::ToFloat(P::AndI(P::template Srl<16>(argb), mask)), scale);
    q->v[1] = P::Mul(P::ToFloat(P::AndI(P::template Srl<8>(argb), mask)), scale);
    q->v[2] = P::Mul(P::ToFloat(P::AndI(argb, mask)), scale);
    q->v[3] = P::Mul(P::ToFloat(P::template Srl<24>(argb)), scale);
  }

  // V8U8 texels of a decoded copy, (u, v) in the low two bytes, as floats
  // (u, v, 1, 1), as ISampler::IDecodedToFloat.
  static Quad UvFloats(I uv) {
    const I byte = P::SetI(0xFF), sign = P::SetI(0x80);
    // ISigned8: the byte as a signed number over 127, held at -1 (never NaN,
    // so max is std::max).
    auto signed8 = [&](I b) {
      const F f = P::ToFloat(P::SubI(P::XorI(b, sign), sign));
      return P::Max(P::Div(f, P::Set(127.0f)), P::Set(-1.0f));
    };
    Quad q;
    q.v[0] = signed8(P::AndI(uv, byte));
    q.v[1] = signed8(P::AndI(P::template Srl<8>(uv), byte));
    q.v[2] = q.v[3] = P::Set(1.0f);
    return q;
  }

  // ICompare(func, a, b) in each lane, as all-ones or zero; values below 2^31.
  static I Compare(std::uint32_t func, I a, I b) {
    const I ones = P::SetI(-1);
    switch (func) {
      case GPU_CMP_NEVER:
        return P::SetI(0);
      case GPU_CMP_LESS:
        return P::GtI(b, a);
      case GPU_CMP_EQUAL:
        return P::EqI(a, b);
      case GPU_CMP_LESSEQUAL:
        return P::XorI(P::GtI(a, b), ones);
      case GPU_CMP_GREATER:
        return P::GtI(a, b);
      case GPU_CMP_NOTEQUAL:
        return P::XorI(P::EqI(a, b), ones);
      case GPU_CMP_GREATEREQUAL:
        return P::XorI(P::GtI(b, a), ones);
      default:
        return ones;
    }
  }

  // The lanes of a bit mask as all-ones or zero.
  [[gnu::always_inline]] static I LaneMask(unsigned mask) {
    const I bits = P::LaneBits();
    return P::EqI(P::AndI(P::SetI(std::int32_t(mask)), bits), bits);
  }

  // IStencilOp in each lane; values 0..255.
  static I StencilOp(std::uint32_t op, I value, std::uint32_t ref) {
    const I one = P::SetI(1), byte = P::SetI(0xFF);
    switch (op) {
      case GPU_STENCILOP_ZERO:
        return P::SetI(0);
      case GPU_STENCILOP_REPLACE:
        return P::SetI(std::int32_t(ref & 0xFF));
      case GPU_STENCILOP_INCRSAT:
        return P::SelectI(P::GtI(byte, value), P::AddI(value, one), byte);
      case GPU_STENCILOP_DECRSAT:
        return P::SelectI(P::GtI(value, P::SetI(0)), P::SubI(value, one), P::SetI(0));
      case GPU_STENCILOP_INVERT:
        return P::XorI(value, byte);
      case GPU_STENCILOP_INCR:
        return P::AndI(P::AddI(value, one), byte);
      case GPU_STENCILOP_DECR:
        return P::AndI(P::SubI(value, one), byte);
      default:
        return value;
    }
  }

  // IDepthStencil on the lanes of `mask` (within 0 .. n - 1), all N inside
  // the depth surface and the task's own columns; returns the lanes that
  // pass. Every lane of `mask` writes what the outcome says, the others
  // write back what they read.
  [[gnu::always_inline]] static unsigned DepthVector(const IState& st, std::int64_t x,
                                                     std::int32_t y, F z, int n, unsigned mask) {
    const std::size_t bytes = st.depth24 ? 4 : 2;
    std::uint8_t* p = st.depth->Row(std::uint32_t(y)) + std::size_t(x) * bytes;
    const F clamped = Clamp01(P::Add(z, P::Set(st.depthBias)));
    // As IQuantizeDepth: held at the largest depth.
    const I zq = P::Trunc(
        P::Min(P::Add(P::Mul(clamped, P::Set(st.depthMax)), P::Set(0.5f)), P::Set(st.depthMax)));
    const I stored = st.depth24 ? P::LoadIU(p) : P::LoadU16(p);
    const I depthStored = st.depth24 ? P::template Srl<8>(stored) : stored;
    mask &= (1u << n) - 1;
    const I live = LaneMask(mask);
    const I ones = P::SetI(-1);
    const I zPass = st.zEnable ? Compare(st.zFunc, zq, depthStored) : ones;
    I pass = P::AndI(live, zPass);
    I newStencil = P::SetI(0);
    if (st.stencil) {
      const I stencil = P::AndI(stored, P::SetI(0xFF));
      const I sMask = P::SetI(std::int32_t(st.stencilMask));
      const I sPass = Compare(st.stencilFunc, P::SetI(std::int32_t(st.stencilRef & st.stencilMask)),
                              P::AndI(stencil, sMask));
      pass = P::AndI(pass, sPass);
      const I v = P::SelectI(sPass,
                             P::SelectI(zPass, StencilOp(st.stencilPass, stencil, st.stencilRef),
                                        StencilOp(st.stencilZFail, stencil, st.stencilRef)),
                             StencilOp(st.stencilFail, stencil, st.stencilRef));
      const I wm = P::SetI(std::int32_t(st.stencilWriteMask));
      newStencil = P::OrI(P::AndI(stencil, P::XorI(wm, ones)), P::AndI(v, wm));
    } else if (st.depth24) {
      newStencil = P::AndI(stored, P::SetI(0xFF));
    }
    const unsigned passed = P::Mask(P::AsFloat(pass));
    if (!st.stencil && !(st.zWrite && passed))
      return passed;  // nothing changes
    const I newDepth = st.zWrite ? P::SelectI(pass, zq, depthStored) : depthStored;
    const I value = st.depth24 ? P::OrI(P::template Sll<8>(newDepth), newStencil) : newDepth;
    // The whole vector lies in the task's own columns: lanes outside `mask`
    // write back what they read.
    const I merged = P::SelectI(live, value, stored);
    if (st.depth24)
      P::StoreIU(p, merged);
    else
      P::StoreU16(p, merged);
    return passed;
  }

  // ISampler::Sample2D in each lane whose bit is set in `alive`, into *out;
  // `wideTexels` as IStage's. The result is stored channel by channel: a
  // returned Quad was copied through general registers.
  [[gnu::always_inline]] static void Sample(const GpuSamplerView& view, bool wideTexels, F u, F v,
                                            F dudx, F dvdx, F dudy, F dvdy, unsigned alive,
                                            Quad* out) {
    // Every level of detail reads the same without mip filtering and with one filter.
    const bool oneFilter = view.mipFilter == GPU_TEXF_NONE && view.magFilter == view.minFilter;
    F lambda = P::Zero();
    if (!oneFilter) {
      const F w0 = P::Set(view.width0), h0 = P::Set(view.height0);
      lambda = Lambda(P::Mul(dudx, w0), P::Mul(dvdx, h0), P::Mul(dudy, w0), P::Mul(dvdy, h0));
    }
    // Coordinates that are not numbers, or so far out that texel addresses
    // leave the integers, go lane by lane.
    const F limit = P::Set(256.0f);
    const F absMask = P::AsFloat(P::SetI(0x7FFFFFFF));
    const unsigned bad = P::Mask(P::Or(P::NotLt(P::And(u, absMask), limit),
                                       P::NotLt(P::And(v, absMask), limit)));
    if ((wideTexels || view.wideDecoded) && !(bad & alive)) {
      // ISampler::ISampleFace's choice of levels.
      const F lam = P::Add(lambda, P::Set(view.lodBias));
      const F magnified = P::NotGt(lam, P::Zero());  // !(lam > 0)
      const F first = P::Set(float(view.firstLevel));
      const F last = P::Set(float(view.lastLevel));
      I l0 = P::SetI(std::int32_t(view.firstLevel)), l1 = l0;
      F blend = P::Zero(), frac = P::Zero();
      if (view.mipFilter != GPU_TEXF_NONE) {
        // min(max(lam, first), last), as std::min and std::max compare.
        const F clamped = P::Min(last, P::Max(first, lam));
        I level;
        if (view.mipFilter == GPU_TEXF_POINT) {
          level = P::Trunc(P::Add(clamped, P::Set(0.5f)));
          const I lastI = P::SetI(std::int32_t(view.lastLevel));
          level = P::SelectI(P::GtI(level, lastI), lastI, level);
        } else {
          level = P::Trunc(clamped);
          frac = P::Sub(clamped, P::ToFloat(level));
          blend = P::AndNot(magnified, P::And(P::Gt(frac, P::Zero()), P::Lt(P::ToFloat(level), last)));
          l1 = P::SubI(level, P::AsInt(blend));  // the next level where blended
        }
        l0 = P::SelectI(P::AsInt(magnified), l0, level);
      }
      // 32-bit levels and 0xAARRGGBB copies filter in integers, the
      // other decoded ones in floats.
      const bool decodedArgb = !wideTexels && ISampler::IDecodedInIntegers(view);
      auto filter = [&](I level, Quad* q) __attribute__((always_inline)) {
        if (wideTexels)
          TexelFloats(BilinearArgb<false>(view, level, u, v), q);
        else if (decodedArgb)
          TexelFloats(BilinearArgb<true>(view, level, u, v), q);
        else
          *q = BilinearDecoded(view, level, u, v);
      };
      filter(l0, out);
      if (P::Mask(blend) & alive) {
        Quad second;
        filter(l1, &second);
        for (int c = 0; c < 4; ++c) {
          const F first = out->v[c];
          const F mixed = P::Add(first, P::Mul(P::Sub(second.v[c], first), frac));
          out->v[c] = P::Select(blend, mixed, first);
        }
      }
      return;
    }
    SampleLanes(view, u, v, lambda, alive, out);
  }

  // Sample lane by lane through GpuSampleFace, out of line: textures the
  // vector paths do not take, and coordinates far outside.
  [[gnu::noinline]] static void SampleLanes(const GpuSamplerView& view, F u, F v, F lambda,
                                            unsigned alive, Quad* out) {
    alignas(32) float us[N], vs[N], ls[N], texel[4][N] = {};
    P::Store(us, u);
    P::Store(vs, v);
    P::Store(ls, lambda);
    for (int k = 0; k < N; ++k) {
      if (!(alive & (1u << k)))
        continue;
      float t[4];
      GpuSampleFace(view, 0, us[k], vs[k], ls[k], t);
      for (int c = 0; c < 4; ++c)
        texel[c][k] = t[c];
    }
    for (int c = 0; c < 4; ++c)
      out->v[c] = P::Load(texel[c]);
  }

  // GpuSampleCube lane by lane, in the lanes of `alive`.
  static Quad SampleCube(const GpuSamplerView& view, const Quad& dir, const Quad& ddx,
                         const Quad& ddy, unsigned alive) {
    alignas(32) float c[3][N], gx[3][N], gy[3][N], out[4][N] = {};
    for (int i = 0; i < 3; ++i) {
      P::Store(c[i], dir.v[i]);
      P::Store(gx[i], ddx.v[i]);
      P::Store(gy[i], ddy.v[i]);
    }
    for (int k = 0; k < N; ++k) {
      if (!(alive & (1u << k)))
        continue;
      const float lc[3] = {c[0][k], c[1][k], c[2][k]};
      const float lx[3] = {gx[0][k], gx[1][k], gx[2][k]};
      const float ly[3] = {gy[0][k], gy[1][k], gy[2][k]};
      float texel[4];
      GpuSampleCube(view, lc, lx, ly, texel);
      for (int i = 0; i < 4; ++i)
        out[i][k] = texel[i];
    }
    Quad q;
    for (int i = 0; i < 4; ++i)
      q.v[i] = P::Load(out[i]);
    return q;
  }

  // ITexOp on one channel in each lane.
  static F TexOp(std::uint32_t op, F a1, F a2, F a1Alpha, F texAlpha, F curAlpha) {
    const F one = P::Set(1.0f);
    switch (op) {
      case GPU_TOP_SELECTARG1:
        return a1;
      case GPU_TOP_SELECTARG2:
        return a2;
      case GPU_TOP_MODULATE:
        return P::Mul(a1, a2);
      case GPU_TOP_MODULATE2X:
        return Clamp01(P::Mul(P::Mul(P::Set(2.0f), a1), a2));
      case GPU_TOP_ADD:
        return Clamp01(P::Add(a1, a2));
      case GPU_TOP_ADDSMOOTH:
        return Clamp01(P::Sub(P::Add(a1, a2), P::Mul(a1, a2)));
      case GPU_TOP_BLENDTEXTUREALPHA:
        return P::Add(P::Mul(a1, texAlpha), P::Mul(a2, P::Sub(one, texAlpha)));
      case GPU_TOP_BLENDTEXTUREALPHAPM:
        return Clamp01(P::Add(a1, P::Mul(a2, P::Sub(one, texAlpha))));
      case GPU_TOP_BLENDCURRENTALPHA:
        return P::Add(P::Mul(a1, curAlpha), P::Mul(a2, P::Sub(one, curAlpha)));
      case GPU_TOP_MODULATEALPHA_ADDCOLOR:
        return Clamp01(P::Add(a1, P::Mul(a1Alpha, a2)));
      default:
        return a1;
    }
  }

  // IArg's channel i: a register's, or its complement.
  static F Arg(std::uint32_t arg, const Quad* reg, int i) {
    const F v = reg[arg & 0xF].v[i];
    return arg & GPU_TA_COMPLEMENT ? P::Sub(P::Set(1.0f), v) : v;
  }

  // IBlendFactor for channel c in each lane.
  static F BlendFactor(std::uint32_t factor, const F* src, const F* dst, int c) {
    const F one = P::Set(1.0f);
    switch (factor) {
      case GPU_BLEND_ZERO:
        return P::Zero();
      case GPU_BLEND_ONE:
        return one;
      case GPU_BLEND_SRCCOLOR:
        return src[c];
      case GPU_BLEND_INVSRCCOLOR:
        return P::Sub(one, src[c]);
      case GPU_BLEND_SRCALPHA:
        return src[3];
      case GPU_BLEND_INVSRCALPHA:
        return P::Sub(one, src[3]);
      case GPU_BLEND_DESTALPHA:
        return dst[3];
      case GPU_BLEND_INVDESTALPHA:
        return P::Sub(one, dst[3]);
      case GPU_BLEND_DESTCOLOR:
        return dst[c];
      case GPU_BLEND_INVDESTCOLOR:
        return P::Sub(one, dst[c]);
      case GPU_BLEND_SRCALPHASAT:
        // min(src alpha, 1 - dst alpha), as std::min compares.
        return c == 3 ? one : P::Min(P::Sub(one, dst[3]), src[3]);
      default:
        return c == 3 ? one : P::Zero();
    }
  }

  // IToByte in each lane.
  [[gnu::always_inline]] static I Byte(F x) {
    return P::Trunc(P::Add(P::Mul(Clamp01(x), P::Set(255.0f)), P::Set(0.5f)));
  }

  [[gnu::always_inline]] static I PackArgb(const F* c) {
    return P::OrI(P::OrI(P::template Sll<24>(Byte(c[3])), P::template Sll<16>(Byte(c[0]))),
                  P::OrI(P::template Sll<8>(Byte(c[1])), Byte(c[2])));
  }

  // Stores the lanes of `mask` of 32-bit pixels at p, one by one unless
  // every lane is set: the others may lie outside the target or the task's
  // own columns.
  static void StorePixels(std::uint8_t* p, I v, unsigned mask) {
    if (mask == (1u << N) - 1) {
      P::StoreIU(p, v);
      return;
    }
    alignas(32) std::uint32_t px[N];
    P::StoreI(px, v);
    for (int k = 0; k < N; ++k)
      if (mask & (1u << k))
        std::memcpy(p + std::size_t(k) * 4, &px[k], 4);
  }

  // Stores the lanes of `mask` of 32-bit pixels at p, the others keeping
  // what they hold, as one whole vector: all N pixels lie in the target and
  // the task's own columns.
  static void StorePixelsOver(std::uint8_t* p, I v, unsigned mask) {
    P::StoreIU(p, mask == (1u << N) - 1 ? v : P::SelectI(LaneMask(mask), v, P::LoadIU(p)));
  }

  // IWritePixel's colour over the pixels `old` (0xAARRGGBB): blended, then
  // merged through the write mask.
  static I Blended(const IState& st, const F* src, I old) {
    F result[4];
    if (st.blend) {
      // IArgb: each byte divided by 255.
      const I byteMask = P::SetI(0xFF);
      const F d255 = P::Set(255.0f);
      const F dst[4] = {P::Div(P::ToFloat(P::AndI(P::template Srl<16>(old), byteMask)), d255),
                        P::Div(P::ToFloat(P::AndI(P::template Srl<8>(old), byteMask)), d255),
                        P::Div(P::ToFloat(P::AndI(old, byteMask)), d255),
                        P::Div(P::ToFloat(P::template Srl<24>(old)), d255)};
      for (int c = 0; c < 4; ++c) {
        result[c] = Clamp01(P::Add(P::Mul(src[c], BlendFactor(st.srcBlend, src, dst, c)),
                                   P::Mul(dst[c], BlendFactor(st.destBlend, src, dst, c))));
      }
    } else {
      for (int c = 0; c < 4; ++c)
        result[c] = src[c];
    }
    I argb = PackArgb(result);
    if (st.writeMask != 0xF) {
      const std::uint32_t keep =
          (st.writeMask & 1 ? 0 : 0x00FF0000u) | (st.writeMask & 2 ? 0 : 0x0000FF00u) |
          (st.writeMask & 4 ? 0 : 0x000000FFu) | (st.writeMask & 8 ? 0 : 0xFF000000u);
      const I k = P::SetI(std::int32_t(keep));
      argb = P::OrI(P::AndI(argb, P::XorI(k, P::SetI(-1))), P::AndI(old, k));
    }
    return argb;
  }

  // The 16-bit target formats whose pixels the lanes convert.
  static bool Target16(std::uint32_t format) {
    return format == GPU_FMT_R5G6B5 || format == GPU_FMT_X1R5G5B5 || format == GPU_FMT_A1R5G5B5;
  }

  // An n-bit channel at bit `shift` widened to 8 bits by replicating its top
  // bits, as GpuFormatReadArgb.
  template <int kBits>
  static I Expand(I v, int shift) {
    const I c = P::AndI(P::Shr(v, shift), P::SetI((1 << kBits) - 1));
    return P::OrI(P::template Sll<8 - kBits>(c), P::template Srl<2 * kBits - 8>(c));
  }

  // GpuFormatReadArgb of 16-bit pixels.
  static I ReadArgb16(std::uint32_t format, I v) {
    const bool r565 = format == GPU_FMT_R5G6B5;
    const I r = r565 ? Expand<5>(v, 11) : Expand<5>(v, 10);
    const I g = r565 ? Expand<6>(v, 5) : Expand<5>(v, 5);
    const I b = Expand<5>(v, 0);
    I a = P::SetI(0xFF);
    if (format == GPU_FMT_A1R5G5B5)
      a = P::AndI(P::EqI(P::AndI(v, P::SetI(0x8000)), P::SetI(0x8000)), a);
    return P::OrI(P::OrI(P::template Sll<24>(a), P::template Sll<16>(r)),
                  P::OrI(P::template Sll<8>(g), b));
  }

  // GpuFormatWriteArgb's 16-bit pixels of 0xAARRGGBB lanes.
  static I WriteArgb16(std::uint32_t format, I argb) {
    const I byte = P::SetI(0xFF);
    const I r = P::AndI(P::template Srl<16>(argb), byte),
            g = P::AndI(P::template Srl<8>(argb), byte), b = P::AndI(argb, byte);
    if (format == GPU_FMT_R5G6B5) {
      return P::OrI(P::OrI(P::template Sll<11>(P::template Srl<3>(r)),
                           P::template Sll<5>(P::template Srl<2>(g))),
                    P::template Srl<3>(b));
    }
    const I a = P::template Srl<24>(argb);
    return P::OrI(P::OrI(P::template Sll<15>(P::template Srl<7>(a)),
                         P::template Sll<10>(P::template Srl<3>(r))),
                  P::OrI(P::template Sll<5>(P::template Srl<3>(g)), P::template Srl<3>(b)));
  }

  // IWritePixel on the lanes of `mask` at (x, y), all N pixels inside the
  // target and the task's own columns; 32-bit or Target16.
  static void WritePixels(const IState& st, std::uint8_t* row, std::int64_t x, const F* src,
                          unsigned mask) {
    if (st.target32) {
      std::uint8_t* p = row + std::size_t(x) * 4;
      I old = P::LoadIU(p);
      if (st.targetFormat == GPU_FMT_X8R8G8B8)
        old = P::OrI(old, P::SetI(std::int32_t(0xFF000000u)));
      StorePixelsOver(p, Blended(st, src, old), mask);
      return;
    }
    std::uint8_t* p = row + std::size_t(x) * 2;
    const I stored = P::LoadU16(p);
    const bool needOld = st.blend || st.writeMask != 0xF;
    const I argb = needOld ? Blended(st, src, ReadArgb16(st.targetFormat, stored)) : PackArgb(src);
    const I packed = WriteArgb16(st.targetFormat, argb);
    P::StoreU16(p, mask == (1u << N) - 1 ? packed : P::SelectI(LaneMask(mask), packed, stored));
  }

  // Depth and stencil of lanes 0 .. n - 1 at (x, y): the lanes that pass,
  // within `mask`.
  [[gnu::always_inline]] static unsigned DepthStencil(const IState& st, std::int64_t x,
                                                      std::int32_t y, F z, int n, unsigned mask,
                                                      bool vectorDepth, std::int64_t ownedEnd) {
    if (vectorDepth && x + N <= ownedEnd && x + N <= std::int64_t(st.depth->width))
      return DepthVector(st, x, y, z, n, mask);
    alignas(32) float zs[N];
    P::Store(zs, z);
    for (int k = 0; k < n; ++k) {
      if (!(mask & (1u << k)))
        continue;
      const std::int32_t px = std::int32_t(x) + k;
      if (!(st.stencil ? IDepthStencil(st, px, y, zs[k]) : IDepthOnly(st, px, y, zs[k])))
        mask &= ~(1u << k);
    }
    return mask;
  }

  // How a span kernel shades: the one plain stage of a draw that sets
  // `oneStage` (it selects or multiplies), the stage loop of IShade, or the
  // pixel program (IWideProgram, gpu_raster_program.h).
  // kModulate is the plain stage whose colour is its texture times the
  // diffuse colour, the most drawn: no choice of registers per pixel.
  enum Shading { kPlainStage, kModulate, kStages, kProgram };

  // Whether a plain stage's colour is its texture times the diffuse colour
  // (the current colour is the diffuse one at the first stage).
  static bool Modulates(const IStage& stage) {
    auto diffuse = [](std::uint32_t r) { return r == IREG_DIFFUSE || r == IREG_CURRENT; };
    return stage.colorOp == GPU_TOP_MODULATE &&
           ((stage.colorArg1 == IREG_TEXTURE && diffuse(stage.colorArg2)) ||
            (stage.colorArg2 == IREG_TEXTURE && diffuse(stage.colorArg1)));
  }

  // The stages, specular and clamping of IShade (IShadeOneStage for
  // kPlainStage) on the lanes: `attr(i)` interpolates attribute i, `sample`
  // reads a stage's texture; the colour goes to c.
  template <Shading kShade, class Attr, class SampleFn>
  static void Shade(const IState& st, const Attr& attr, const SampleFn& sample, F* c) {
    if constexpr (kShade == kPlainStage || kShade == kModulate) {
      const IStage& stage = st.stages[0];
      Quad texel;
      sample(stage, nullptr, &texel);
      Quad diffuse;
      for (int k = 0; k < 4; ++k)
        diffuse.v[k] = attr(k);
      // Channel k of a register, chosen by a switch rather than an index
      // into an array, so that the values stay in vector registers.
      auto reg = [&](std::uint32_t r, int k) {
        switch (r) {
          case IREG_TEXTURE:
            return texel.v[k];
          case IREG_TFACTOR:
            return P::Set(st.tfactor[k]);
          case IREG_SPECULAR:
            return st.specularOffset >= 0 ? attr(st.specularOffset + k) : P::Zero();
          default:
            return diffuse.v[k];  // diffuse, and current, which starts as diffuse
        }
      };
      for (int i = 0; i < 3; ++i) {
        if constexpr (kShade == kModulate) {
          // A product does not depend on the order of its arguments.
          c[i] = P::Mul(texel.v[i], diffuse.v[i]);
        } else {
          const F a1 = reg(stage.colorArg1, i), a2 = reg(stage.colorArg2, i);
          c[i] = stage.colorOp == GPU_TOP_MODULATE
                     ? P::Mul(a1, a2)
                     : (stage.colorOp == GPU_TOP_SELECTARG1 ? a1 : a2);
        }
      }
      c[3] = diffuse.v[3];
      if (stage.alphaOp != GPU_TOP_DISABLE) {
        const F ax = reg(stage.alphaArg1, 3), ay = reg(stage.alphaArg2, 3);
        c[3] = stage.alphaOp == GPU_TOP_MODULATE ? P::Mul(ax, ay)
                                                 : (stage.alphaOp == GPU_TOP_SELECTARG1 ? ax : ay);
      }
      for (int i = 0; i < 4; ++i)
        c[i] = Clamp01(c[i]);
      if (st.specularAdd) {
        for (int i = 0; i < 3; ++i)
          c[i] = Clamp01(P::Add(c[i], reg(IREG_SPECULAR, i)));
      }
      return;
    }
    Quad reg[IREG_COUNT];
    for (int k = 0; k < 4; ++k) {
      reg[IREG_DIFFUSE].v[k] = attr(k);
      reg[IREG_TFACTOR].v[k] = P::Set(st.tfactor[k]);
      reg[IREG_SPECULAR].v[k] = st.specularOffset >= 0 ? attr(st.specularOffset + k) : P::Zero();
    }
    Quad& current = reg[IREG_CURRENT];
    for (int k = 0; k < 4; ++k)
      current.v[k] = reg[IREG_DIFFUSE].v[k];
    Quad& texel = reg[IREG_TEXTURE];
    F bump[2];  // (du, dv) of a bump-mapping stage for the next one
    bool bumped = false;
    for (int s = 0; s < st.stageCount; ++s) {
      const IStage& stage = st.stages[s];
      if (stage.sample && stage.hasTexture) {
        sample(stage, bumped ? bump : nullptr, &texel);
      } else {
        for (int i = 0; i < 4; ++i)
          texel.v[i] = P::Set(1.0f);
      }
      bumped = false;
      if (stage.colorOp == GPU_TOP_BUMPENVMAP) {
        // The texel's (du, dv) moves the next stage's coordinates; the
        // colour passes through.
        bump[0] = P::Add(P::Mul(P::Set(stage.bump[0]), texel.v[0]),
                         P::Mul(P::Set(stage.bump[2]), texel.v[1]));
        bump[1] = P::Add(P::Mul(P::Set(stage.bump[1]), texel.v[0]),
                         P::Mul(P::Set(stage.bump[3]), texel.v[1]));
        bumped = true;
      } else {
        // Channel i of `current` is written after the arguments' channel i
        // is read, and the alphas are read before any is written.
        const F a1Alpha = Arg(stage.colorArg1, reg, 3);
        for (int i = 0; i < 3; ++i)
          current.v[i] = TexOp(stage.colorOp, Arg(stage.colorArg1, reg, i),
                               Arg(stage.colorArg2, reg, i), a1Alpha, texel.v[3], current.v[3]);
      }
      if (stage.alphaOp != GPU_TOP_DISABLE && stage.alphaOp != GPU_TOP_BUMPENVMAP) {
        const F x = Arg(stage.alphaArg1, reg, 3), y = Arg(stage.alphaArg2, reg, 3);
        current.v[3] = TexOp(stage.alphaOp, x, y, x, texel.v[3], current.v[3]);
      }
    }
    for (int i = 0; i < 4; ++i)
      c[i] = current.v[i];
    for (int i = 0; i < 4; ++i)
      c[i] = Clamp01(c[i]);
    if (st.specularAdd) {
      for (int i = 0; i < 3; ++i)
        c[i] = Clamp01(P::Add(c[i], reg[IREG_SPECULAR].v[i]));
    }
  }

  // The colour of the lanes of `alive`, as IShade or IShadeProgram and
  // the fog after them: `attr(i)` interpolates attribute i, `dx(i, a)` and
  // `dy(i, a)` are the screen derivatives of attribute i whose value is a,
  // z the interpolated depth. Returns the lanes alive after a program's
  // kills, the colour in c and in *zOut the depth to test after shading
  // (the program's when it writes one).
  template <Shading kShade, class Attr, class DerivX, class DerivY>
  [[gnu::always_inline]] static unsigned ShadeLanes(const IState& st, const Attr& attr,
                                                    const DerivX& dx, const DerivY& dy, F z,
                                                    unsigned alive, F* c, F* zOut) {
    // A stage's texel into *texel, its (u, v) moved by `bump` (du, dv) when
    // given.
    auto sample = [&](const IStage& stage, const F* bump, Quad* texel) {
      const int o = stage.coordOffset;
      if (!stage.cube && !stage.projected && !bump) {
        const F u = attr(o), v = attr(o + 1);
        Sample(stage.view, stage.wideTexels, u, v, dx(o, u), dx(o + 1, v), dy(o, u), dy(o + 1, v),
               alive, texel);
        return;
      }
      Quad c, cdx, cdy;
      for (int i = 0; i < 3; ++i) {
        if (i == 2 && stage.coordCount <= 2) {
          c.v[2] = cdx.v[2] = cdy.v[2] = P::Zero();
          break;
        }
        c.v[i] = attr(o + i);
        cdx.v[i] = dx(o + i, c.v[i]);
        cdy.v[i] = dy(o + i, c.v[i]);
      }
      if (stage.projected) {
        // Divided by q where q is not 0, the derivatives with them.
        const F q = attr(o + 3);
        const F qdx = dx(o + 3, q), qdy = dy(o + 3, q);
        const F ok = P::Neq(q, P::Zero());
        const F iq = P::Div(P::Set(1.0f), q);
        for (int i = 0; i < 3; ++i) {
          const F p = P::Mul(c.v[i], iq);
          cdx.v[i] = P::Select(ok, P::Mul(P::Sub(cdx.v[i], P::Mul(p, qdx)), iq), cdx.v[i]);
          cdy.v[i] = P::Select(ok, P::Mul(P::Sub(cdy.v[i], P::Mul(p, qdy)), iq), cdy.v[i]);
          c.v[i] = P::Select(ok, p, c.v[i]);
        }
      }
      if (bump) {
        c.v[0] = P::Add(c.v[0], bump[0]);
        c.v[1] = P::Add(c.v[1], bump[1]);
      }
      if (!stage.cube) {
        Sample(stage.view, stage.wideTexels, c.v[0], c.v[1], cdx.v[0], cdx.v[1], cdy.v[0],
               cdy.v[1], alive, texel);
        return;
      }
      *texel = SampleCube(stage.view, c, cdx, cdy, alive);
    };
    *zOut = z;
    if constexpr (kShade == kProgram) {
      typename IWideProgram<P>::Input in;
      for (int i = 0; i < 4; ++i) {
        if (st.psPlan.colors & 1)
          in.color[0].v[i] = attr(i);
        if (st.psPlan.colors & 2)
          in.color[1].v[i] = st.specularOffset >= 0 ? attr(st.specularOffset + i) : P::Zero();
      }
      // The sets the program reads (u and v alone of the plan's plane
      // sets), and the derivatives its samplers use (those of u and v, of
      // all four for projected and cube reads; the rest zero); nothing
      // reads the others.
      for (std::uint32_t set = 0; set < GPU_PS_TEXCOORDS; ++set) {
        const int o = st.setOffset[set];
        if (o < 0)
          continue;
        const int derived =
            (st.psDerivSets4 >> set) & 1 ? 4 : ((st.psDerivSets >> set) & 1 ? 2 : 0);
        const int read = (st.psPlan.planeSets >> set) & 1 ? 2 : 4;
        for (int i = 0; i < read; ++i) {
          const F a = attr(o + i);
          in.texcoord[set].v[i] = a;
          if (i < derived) {
            in.ddx[set].v[i] = dx(o + i, a);
            in.ddy[set].v[i] = dy(o + i, a);
          } else if (derived) {
            in.ddx[set].v[i] = in.ddy[set].v[i] = P::Zero();
          }
        }
      }
      in.depth = z;
      alive = IWideProgram<P>::Run(st, in, alive, c, zOut);
      if (!alive)
        return 0;
      for (int i = 0; i < 4; ++i)
        c[i] = Clamp01(c[i]);
    } else {
      Shade<kShade>(st, attr, sample, c);
    }
    if (st.fog) {
      const F k = Clamp01(attr(st.fogOffset));
      for (int i = 0; i < 3; ++i) {
        const F fog = P::Set(st.fogColor[i]);
        c[i] = P::Add(fog, P::Mul(P::Sub(c[i], fog), k));
      }
    }
    return alive;
  }

  // The lanes whose colour c passes the alpha test.
  static unsigned AlphaPasses(const IState& st, const F* c) {
    return P::Mask(
        P::AsFloat(Compare(st.alphaFunc, Byte(c[3]), P::SetI(std::int32_t(st.alphaRef)))));
  }

  // write(k, rgba) for each lane k of `alive` (within the first n), rgba its
  // colour from c, for the pixels written one at a time.
  template <class Write>
  static void EachColour(const F* c, unsigned alive, int n, const Write& write) {
    alignas(32) float colour[4][N];
    for (int i = 0; i < 4; ++i)
      P::Store(colour[i], c[i]);
    for (int k = 0; k < n; ++k) {
      if (!(alive & (1u << k)))
        continue;
      const float px[4] = {colour[0][k], colour[1][k], colour[2][k], colour[3][k]};
      write(k, px);
    }
  }

  // DepthStencil of the lanes of `mask` at columns base + lane of row r.
  [[gnu::always_inline]] static unsigned RowDepth(const IState& st, const ISpanRow& r,
                                                  std::int64_t base, F z, unsigned mask) {
    const bool vectorDepth = st.depth && std::uint32_t(r.y) < st.depth->height &&
                             base >= r.ownedBegin;
    return DepthStencil(st, base, r.y, z, N, mask, vectorDepth, r.ownedEnd);
  }

  // IWritePixel of the lanes of `mask` at columns base + lane of row r.
  [[gnu::always_inline]] static void RowWrite(const IState& st, const ISpanRow& r,
                                              std::int64_t base, const F* c, unsigned mask) {
    const bool inside = base >= r.ownedBegin && base + N <= r.ownedEnd &&
                        base + N <= std::int64_t(st.target->width);
    if (st.target32 && !st.blend && st.writeMask == 0xF) {
      std::uint8_t* p = r.row + std::size_t(base) * 4;
      if (inside)
        StorePixelsOver(p, PackArgb(c), mask);
      else
        StorePixels(p, PackArgb(c), mask);
    } else if (inside && (st.target32 || Target16(st.targetFormat))) {
      WritePixels(st, r.row, base, c, mask);
    } else {
      EachColour(c, mask, N, [&](int k, const float* px) {
        IWritePixel(st, std::int32_t(base) + k, r.y, px);
      });
    }
  }

  // One vector of a triangle's pixels: lanes of `maskA` at columns
  // baseA + lane of row a and, for kTwo, lanes of `maskB` at columns
  // baseB + lane of row b, each lane doing what it would in a vector of
  // its own row (row b's tail and row a's head share a vector that would
  // otherwise run two part-empty ones).
  template <Shading kShade, bool kLate, bool kTwo>
  [[gnu::always_inline]] static void Lanes(const IState& st, const ISpanRow& a,
                                           std::int64_t baseA, unsigned maskA, const ISpanRow& b,
                                           std::int64_t baseB, unsigned maskB) {
    const F inB = kTwo ? P::AsFloat(LaneMask(maskB)) : P::Zero();
    auto rowValue = [&](float va, float vb) {
      return kTwo ? P::Select(inB, P::Set(vb), P::Set(va)) : P::Set(va);
    };
    I xi = P::AddI(P::SetI(std::int32_t(baseA)), P::Iota());
    if (kTwo)
      xi = P::SelectI(P::AsInt(inB), P::AddI(P::SetI(std::int32_t(baseB)), P::Iota()), xi);
    const F fx = P::Sub(P::ToFloat(xi), P::Set(a.x0));
    const F z = P::Add(rowValue(a.zRow, b.zRow), P::Mul(P::Set(a.pdx[0]), fx));
    unsigned alive = kTwo ? maskA | maskB : maskA;
    auto depth = [&](F zv, unsigned lanes) {
      unsigned pass = RowDepth(st, a, baseA, zv, lanes & maskA);
      if (kTwo)
        pass |= RowDepth(st, b, baseB, zv, lanes & maskB);
      return pass;
    };
    if (!kLate && st.depth) {
      // Depth and stencil do not depend on the colour: test them first.
      alive = depth(z, alive);
      if (!alive)
        return;
    }
    const F wDx = P::Set(a.pdx[1]), wDy = P::Set(a.pdy[1]);
    const F w = P::Div(P::Set(1.0f), P::Add(rowValue(a.wRow, b.wRow), P::Mul(wDx, fx)));
    auto attr = [&](int i) {
      return P::Mul(P::Add(rowValue(a.aRow[i], b.aRow[i]), P::Mul(P::Set(a.aDx[i]), fx)), w);
    };
    // d(a / oow) = (da - a * doow) / oow
    auto dx = [&](int i, F v) { return P::Mul(P::Sub(P::Set(a.pdx[2 + i]), P::Mul(v, wDx)), w); };
    auto dy = [&](int i, F v) { return P::Mul(P::Sub(P::Set(a.pdy[2 + i]), P::Mul(v, wDy)), w); };
    F c[4];
    F zOut;
    alive = ShadeLanes<kShade>(st, attr, dx, dy, z, alive, c, &zOut);
    if (!alive)
      return;
    if (kLate) {
      if (st.alphaTest)
        alive &= AlphaPasses(st, c);
      if (alive && st.depth)
        alive = depth(zOut, alive);
      if (!alive)
        return;
    }
    if (st.writeMask == 0)
      return;
    if (alive & maskA)
      RowWrite(st, a, baseA, c, alive & maskA);
    if (kTwo && (alive & maskB))
      RowWrite(st, b, baseB, c, alive & maskB);
  }

  // The pixels lo .. hi of a row of a triangle, for draws whose `span` is
  // this. kLate shades before the depth test (alpha test, or a program that
  // kills or writes depth), as IPixel and IPixelProgram do. A row's last
  // vector, when part-empty, waits in `carry` for the head of the
  // triangle's next row; a null row draws what waits.
  template <Shading kShade, bool kLate>
  static void Span(const IState& st, const ISpanRow* r, std::int64_t lo, std::int64_t hi,
                   ISpanCarry* carry) {
    if (carry->count) {
      const int k = carry->count;
      const std::int64_t baseB = r ? lo - k : 0;
      const unsigned maskA = (1u << k) - 1;
      carry->count = 0;
      if (r && baseB >= r->ownedBegin) {
        const int m = hi - lo + 1 < N - k ? int(hi - lo + 1) : N - k;
        Lanes<kShade, kLate, true>(st, carry->row, carry->x, maskA, *r, baseB,
                                   ((1u << m) - 1) << k);
        lo += m;
      } else {
        Lanes<kShade, kLate, false>(st, carry->row, carry->x, maskA, carry->row, 0, 0);
      }
    }
    if (!r)
      return;
    for (std::int64_t x = lo; x <= hi; x += N) {
      const int n = hi - x + 1 < N ? int(hi - x + 1) : N;
      if (n < N) {
        carry->row = *r;
        carry->x = x;
        carry->count = n;
        return;
      }
      Lanes<kShade, kLate, false>(st, *r, x, (1u << N) - 1, *r, 0, 0);
    }
  }

  // The pixels of a line in the lanes, for draws whose `line` is this: the
  // values IRasterLine interpolates, no screen derivatives; depth, stencil
  // and the write lane by lane, as the pixels lie anywhere.
  template <Shading kShade, bool kLate>
  static void Line(const IState& st, const ILineLanes& l) {
    const IScreenVertex& a = *l.a;
    const IScreenVertex& b = *l.b;
    const F za = P::Set(a.z), zStep = P::Set(b.z - a.z);
    const F wa = P::Set(a.oow), wStep = P::Set(b.oow - a.oow);
    for (int first = 0; first < l.n; first += N) {
      const int n = l.n - first < N ? l.n - first : N;
      const std::int32_t* xs = l.x + first;
      const std::int32_t* ys = l.y + first;
      alignas(32) float ts[N] = {};
      std::memcpy(ts, l.t + first, sizeof(float) * std::size_t(n));
      const F t = P::Load(ts);
      const F z = P::Add(za, P::Mul(zStep, t));
      unsigned alive = (1u << n) - 1;
      alignas(32) float zs[N];
      if (!kLate && st.depth) {
        P::Store(zs, z);
        for (int k = 0; k < n; ++k)
          if (!IDepthStencil(st, xs[k], ys[k], zs[k]))
            alive &= ~(1u << k);
        if (!alive)
          continue;
      }
      const F w = P::Div(P::Set(1.0f), P::Add(wa, P::Mul(wStep, t)));
      auto attr = [&](int i) {
        return P::Mul(P::Add(P::Set(a.attr[i]), P::Mul(P::Set(b.attr[i] - a.attr[i]), t)), w);
      };
      auto flat = [](int, F) { return P::Zero(); };
      F c[4];
      F zOut;
      alive = ShadeLanes<kShade>(st, attr, flat, flat, z, alive, c, &zOut);
      if (!alive)
        continue;
      if (kLate) {
        if (st.alphaTest)
          alive &= AlphaPasses(st, c);
        if (alive && st.depth) {
          P::Store(zs, zOut);
          for (int k = 0; k < n; ++k)
            if ((alive & (1u << k)) && !IDepthStencil(st, xs[k], ys[k], zs[k]))
              alive &= ~(1u << k);
        }
        if (!alive)
          continue;
      }
      if (st.writeMask == 0)
        continue;
      EachColour(c, alive, n, [&](int k, const float* px) { IWritePixel(st, xs[k], ys[k], px); });
    }
  }

  template <Shading kShade, bool kLate>
  static IKernels Kernels() {
    return {Span<kShade, kLate>, Line<kShade, kLate>};
  }

  // The kernels for the draw's states: the cache of pipelines is this
  // table, keyed by the states that change the shape of the pixel loop,
  // one part for each kind of draw (IKernelsFor in gpu_raster.cpp picks
  // the kind). One plain stage never comes with the alpha test.
  static IKernels ForProgram(const IState& st) {
    return st.psLate ? Kernels<kProgram, true>() : Kernels<kProgram, false>();
  }
  static IKernels ForOneStage(const IState& st) {
    return Modulates(st.stages[0]) ? Kernels<kModulate, false>() : Kernels<kPlainStage, false>();
  }
  static IKernels ForStages(const IState& st) {
    return st.alphaTest ? Kernels<kStages, true>() : Kernels<kStages, false>();
  }
};

}  // namespace
