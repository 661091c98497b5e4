// Hashing and the stream cipher against OpenSSL on the same 1 MiB buffer,
// and 512-bit modular powers (the key exchange's size) against GMP. Every
// pair is checked for equal results first; the ratios at the end compare
// CPU times (above 1: ours is faster).
#define OPENSSL_SUPPRESS_DEPRECATED  // the one-call SHA and RC4 functions
#include <benchmark/benchmark.h>
#include <gmp.h>
#include <openssl/rc4.h>
#include <openssl/sha.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/crypt/rc4.h"
#include "base/crypt/sha.h"
#include "base/services/bignum.h"
#include "bench/benchreport.h"

namespace {

constexpr size_t BUFFER_BYTES = 1u << 20;
constexpr u32 MODEXP_BITS = 512;
constexpr u32 MODEXP_CASES = 16;

std::vector<u8> RandomBytes(size_t bytes, u32 seed) {
  std::vector<u8> out(bytes);
  std::mt19937 random(seed);
  for (u8& b : out)
    b = u8(random());
  return out;
}

const std::vector<u8>& Buffer() {
  static const std::vector<u8> buffer = RandomBytes(BUFFER_BYTES, 7);
  return buffer;
}

const u8 STREAM_KEY[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

void OurSha1(const std::vector<u8>& data, u8* digest) {
  Sha1State state;
  Sha1Init(&state);
  Sha1Update(&state, data.data(), data.size());
  Sha1Final(&state, digest);
}

void OurSha256(const std::vector<u8>& data, u8* digest) {
  Sha256State state;
  Sha256Init(&state);
  Sha256Update(&state, data.data(), data.size());
  Sha256Final(&state, digest);
}

void BM_Sha1Ours(benchmark::State& state) {
  u8 digest[SHA1_DIGEST_BYTES];
  for (auto _ : state) {
    OurSha1(Buffer(), digest);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(BUFFER_BYTES));
}

void BM_Sha1OpenSsl(benchmark::State& state) {
  u8 digest[SHA_DIGEST_LENGTH];
  for (auto _ : state) {
    SHA1(Buffer().data(), Buffer().size(), digest);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(BUFFER_BYTES));
}

void BM_Sha256Ours(benchmark::State& state) {
  u8 digest[SHA256_DIGEST_BYTES];
  for (auto _ : state) {
    OurSha256(Buffer(), digest);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(BUFFER_BYTES));
}

void BM_Sha256OpenSsl(benchmark::State& state) {
  u8 digest[SHA256_DIGEST_LENGTH];
  for (auto _ : state) {
    SHA256(Buffer().data(), Buffer().size(), digest);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(BUFFER_BYTES));
}

// The key schedule once, then the stream over the buffer.
void BM_Rc4Ours(benchmark::State& state) {
  std::vector<u8> out(BUFFER_BYTES);
  Rc4State rc4;
  Rc4Init(&rc4, STREAM_KEY, sizeof(STREAM_KEY));
  for (auto _ : state) {
    Rc4Process(&rc4, out.data(), Buffer().data(), out.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(BUFFER_BYTES));
}

void BM_Rc4OpenSsl(benchmark::State& state) {
  std::vector<u8> out(BUFFER_BYTES);
  RC4_KEY key;
  RC4_set_key(&key, sizeof(STREAM_KEY), STREAM_KEY);
  for (auto _ : state) {
    RC4(&key, out.size(), Buffer().data(), out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(BUFFER_BYTES));
}

// Base, exponent and odd modulus of MODEXP_BITS bits each, as little-endian
// bytes.
struct ModExpCase {
  std::vector<u8> base, exponent, modulus;
};

const std::vector<ModExpCase>& ModExpCases() {
  static const std::vector<ModExpCase> cases = [] {
    std::vector<ModExpCase> out;
    for (u32 i = 0; i < MODEXP_CASES; ++i) {
      ModExpCase c = {RandomBytes(MODEXP_BITS / 8, 100 + i), RandomBytes(MODEXP_BITS / 8, 200 + i),
                      RandomBytes(MODEXP_BITS / 8, 300 + i)};
      c.modulus[0] |= 1;
      c.modulus.back() |= 0x80;
      c.base.back() &= 0x7F;  // below the modulus
      out.push_back(c);
    }
    return out;
  }();
  return cases;
}

struct OurNumbers {
  CBigNum base, exponent, modulus;
  explicit OurNumbers(const ModExpCase& c) {
    BignumInitBytes(&base, u32(c.base.size()), c.base.data());
    BignumInitBytes(&exponent, u32(c.exponent.size()), c.exponent.data());
    BignumInitBytes(&modulus, u32(c.modulus.size()), c.modulus.data());
  }
};

struct GmpNumbers {
  mpz_t base, exponent, modulus;
  explicit GmpNumbers(const ModExpCase& c) {
    mpz_inits(base, exponent, modulus, nullptr);
    mpz_import(base, c.base.size(), -1, 1, 0, 0, c.base.data());
    mpz_import(exponent, c.exponent.size(), -1, 1, 0, 0, c.exponent.data());
    mpz_import(modulus, c.modulus.size(), -1, 1, 0, 0, c.modulus.data());
  }
  ~GmpNumbers() { mpz_clears(base, exponent, modulus, nullptr); }
  GmpNumbers(const GmpNumbers&) = delete;
  GmpNumbers& operator=(const GmpNumbers&) = delete;
};

void BM_ModExpOurs(benchmark::State& state) {
  std::vector<std::unique_ptr<OurNumbers>> numbers;
  for (const ModExpCase& c : ModExpCases())
    numbers.push_back(std::make_unique<OurNumbers>(c));
  size_t next = 0;
  for (auto _ : state) {
    const OurNumbers& n = *numbers[next++ % numbers.size()];
    CBigNum result;
    BignumModExp(&result, n.base, n.exponent, n.modulus);
    benchmark::DoNotOptimize(result.Data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_ModExpGmp(benchmark::State& state) {
  std::vector<std::unique_ptr<GmpNumbers>> numbers;
  for (const ModExpCase& c : ModExpCases())
    numbers.push_back(std::make_unique<GmpNumbers>(c));
  mpz_t result;
  mpz_init(result);
  size_t next = 0;
  for (auto _ : state) {
    const GmpNumbers& n = *numbers[next++ % numbers.size()];
    mpz_powm(result, n.base, n.exponent, n.modulus);
    benchmark::DoNotOptimize(result);
  }
  mpz_clear(result);
  state.SetItemsProcessed(int64_t(state.iterations()));
}

// Every pair gives the same result on the benchmark's data.
bool ResultsAgree() {
  bool ok = true;
  u8 ours[SHA256_DIGEST_BYTES], theirs[SHA256_DIGEST_BYTES];
  OurSha1(Buffer(), ours);
  SHA1(Buffer().data(), Buffer().size(), theirs);
  // Our SHA-1 digest stores each state word little-endian.
  for (u32 i = 0; i < SHA1_DIGEST_BYTES; ++i)
    ok &= ours[i] == theirs[(i & ~3u) + 3 - (i & 3)];
  OurSha256(Buffer(), ours);
  SHA256(Buffer().data(), Buffer().size(), theirs);
  ok &= !memcmp(ours, theirs, SHA256_DIGEST_BYTES);
  if (!ok)
    std::fprintf(stderr, "SHA digests differ from OpenSSL's\n");

  std::vector<u8> ourStream(4096), theirStream(4096);
  Rc4State rc4;
  Rc4Init(&rc4, STREAM_KEY, sizeof(STREAM_KEY));
  Rc4Process(&rc4, ourStream.data(), Buffer().data(), ourStream.size());
  RC4_KEY key;
  RC4_set_key(&key, sizeof(STREAM_KEY), STREAM_KEY);
  RC4(&key, theirStream.size(), Buffer().data(), theirStream.data());
  if (ourStream != theirStream) {
    std::fprintf(stderr, "RC4 output differs from OpenSSL's\n");
    ok = false;
  }

  for (const ModExpCase& c : ModExpCases()) {
    OurNumbers n(c);
    CBigNum result;
    BignumModExp(&result, n.base, n.exponent, n.modulus);
    u32 bytes = 0;
    const u8* data = WordArrayData(result, &bytes);
    std::vector<u8> mine(data, data + bytes);
    while (!mine.empty() && !mine.back())
      mine.pop_back();
    GmpNumbers g(c);
    mpz_t expected;
    mpz_init(expected);
    mpz_powm(expected, g.base, g.exponent, g.modulus);
    std::vector<u8> gmp((mpz_sizeinbase(expected, 2) + 7) / 8);
    size_t written = 0;
    mpz_export(gmp.data(), &written, -1, 1, 0, 0, expected);
    gmp.resize(written);
    mpz_clear(expected);
    if (mine != gmp) {
      std::fprintf(stderr, "modular power differs from GMP's\n");
      ok = false;
      break;
    }
  }
  return ok;
}

}  // namespace

BENCHMARK(BM_Sha1Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Sha1OpenSsl)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Sha256Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Sha256OpenSsl)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Rc4Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Rc4OpenSsl)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ModExpOurs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ModExpGmp)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  if (!ResultsAgree())
    return 1;
  benchmark::Initialize(&argc, argv);
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nSpeed of ours relative to the reference, CPU time (above 1: ours is faster)\n");
  std::printf("  SHA-1   vs OpenSSL: %.2f\n", reporter.Ratio("BM_Sha1OpenSsl", "BM_Sha1Ours"));
  std::printf("  SHA-256 vs OpenSSL: %.2f\n", reporter.Ratio("BM_Sha256OpenSsl", "BM_Sha256Ours"));
  std::printf("  RC4     vs OpenSSL: %.2f\n", reporter.Ratio("BM_Rc4OpenSsl", "BM_Rc4Ours"));
  std::printf("  %u-bit modular power vs GMP: %.2f\n", MODEXP_BITS,
              reporter.Ratio("BM_ModExpGmp", "BM_ModExpOurs"));
  benchmark::Shutdown();
  return 0;
}
