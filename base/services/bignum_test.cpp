#include "base/services/bignum.h"

#include <vector>

#include "tools/testing/qvtest.h"

namespace {

using u128 = unsigned __int128;

std::vector<u32> Words(const CBigNum& n) {
  return std::vector<u32>(n.Data(), n.Data() + n.Count());
}

void SetU128(CBigNum* n, u128 value) {
  u8 bytes[16];
  for (int i = 0; i < 16; ++i)
    bytes[i] = static_cast<u8>(value >> (8 * i));
  BignumInitBytes(n, 16, bytes);
}

u128 GetU128(const CBigNum& n) {
  EXPECT_LE(n.Count(), 4u);
  u128 value = 0;
  for (u32 i = n.Count(); i-- > 0;)
    value = (value << 32) | n[i];
  return value;
}

// A small deterministic generator for operands.
struct Lcg {
  u64 state;
  u64 Next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return state;
  }
  u128 Next128(unsigned bits) {
    u128 v = (u128{Next()} << 64) | Next();
    return bits >= 128 ? v : v & ((u128{1} << bits) - 1);
  }
};

TEST(Bignum, ConstructionAndExport) {
  CBigNum n;
  const u8 one[] = {1, 0, 0, 0, 0};
  BignumInitBytes(&n, sizeof(one), one);
  EXPECT_EQ(Words(n), std::vector<u32>{1});

  const u8 partial[] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
  BignumInitBytes(&n, sizeof(partial), partial);
  EXPECT_EQ(Words(n), (std::vector<u32>{0x44332211, 0x6655}));
  u32 bytes = 0;
  const u8* data = WordArrayData(n, &bytes);
  ASSERT_EQ(bytes, 8u);
  EXPECT_EQ(std::vector<u8>(data, data + 8),
            (std::vector<u8>{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0, 0}));

  BignumInitBytes(&n, 0, nullptr);
  EXPECT_EQ(n.Count(), 0u);
  EXPECT_ASSERT(BignumInitBytes(&n, 3, nullptr), "data || !bytes");

  BignumInitInt(&n, 0);
  EXPECT_EQ(n.Count(), 0u);
  BignumInitInt(&n, 7);
  EXPECT_EQ(Words(n), std::vector<u32>{7});
}

TEST(Bignum, CompareOrdersByLengthThenWords) {
  struct Case {
    u128 a, b;
    int expected;
  } cases[] = {
      {0, 0, 0},
      {0, 1, -1},
      {u128{1} << 32, 0xFFFFFFFF, 1},
      {(u128{5} << 64) | 1, (u128{5} << 64) | 2, -1},
      {u128{9} << 96, u128{9} << 96, 0},
  };
  for (const Case& c : cases) {
    CBigNum a, b;
    SetU128(&a, c.a);
    SetU128(&b, c.b);
    EXPECT_EQ(BignumCompare(a, b), c.expected);
    EXPECT_EQ(BignumCompare(b, a), -c.expected);
  }
}

TEST(Bignum, CompareAndDivideRejectUnnormalisedNumbers) {
  u32 buffer[4];
  CBigNum padded(buffer, 4);
  padded.SetCount(2);
  padded[0] = 1;
  padded[1] = 0;
  CBigNum one;
  BignumInitInt(&one, 1);
  EXPECT_ASSERT(BignumCompare(padded, one), "!thisCount || (*this)[thisCount - 1]");
  EXPECT_ASSERT(BignumCompare(one, padded), "!compCount || a[compCount - 1]");
  CBigNum zero;
  EXPECT_ASSERT(BignumDivide(one, zero, nullptr, nullptr), "b.Count() && b[b.Count() - 1]");
  CBigNum q;
  EXPECT_ASSERT(BignumDivide(one, one, &q, &q), "instance != remainder");
}

TEST(Bignum, ShiftsAndBitRanges) {
  Lcg rng{1};
  for (unsigned bits = 0; bits < 32; ++bits) {
    const u128 v = rng.Next128(96);
    CBigNum a, r;
    SetU128(&a, v);
    BignumShiftLeft(&r, a, bits);
    EXPECT_EQ(GetU128(r), v << bits) << bits;
    BignumShiftRight(&r, a, bits);
    EXPECT_EQ(GetU128(r), v >> bits) << bits;
    // In place.
    BignumShiftLeft(&a, a, bits);
    EXPECT_EQ(GetU128(a), v << bits) << bits;
  }
  CBigNum a, r;
  BignumInitInt(&a, 1);
  EXPECT_ASSERT(BignumShiftLeft(&r, a, 32), "b < 8 * sizeof(Val)");
  EXPECT_ASSERT(BignumShiftRight(&r, a, 32), "b < 8 * sizeof(Val)");

  BignumSetBits(&r, 4, 3);
  EXPECT_EQ(GetU128(r), u128{0x70});
  BignumSetBits(&r, 30, 36);
  EXPECT_EQ(GetU128(r), ((u128{1} << 36) - 1) << 30);
  BignumSetBits(&r, 10, 0);
  EXPECT_EQ(r.Count(), 0u);
}

TEST(Bignum, ProductsMatchWideArithmetic) {
  Lcg rng{2};
  for (int round = 0; round < 200; ++round) {
    const unsigned abits = 1 + rng.Next() % 64;
    const unsigned bbits = 1 + rng.Next() % 64;
    const u128 av = rng.Next128(abits), bv = rng.Next128(bbits);
    CBigNum a, b, p;
    SetU128(&a, av);
    SetU128(&b, bv);
    BignumMultiply(&p, a, b);
    EXPECT_EQ(GetU128(p), av * bv);
    BignumSquare(&p, a);
    EXPECT_EQ(GetU128(p), av * av);
  }
  // Products with zero are zero; the destination may be an operand.
  CBigNum a, zero;
  SetU128(&a, 12345);
  BignumMultiply(&a, a, zero);
  EXPECT_EQ(a.Count(), 0u);
  SetU128(&a, 0xFFFFFFFFFFFFFFFFull);
  BignumSquare(&a, a);
  EXPECT_EQ(GetU128(a), u128{0xFFFFFFFFFFFFFFFFull} * 0xFFFFFFFFFFFFFFFFull);
}

TEST(Bignum, DivisionMatchesWideArithmetic) {
  Lcg rng{3};
  for (int round = 0; round < 500; ++round) {
    const unsigned nbits = 1 + rng.Next() % 128;
    const unsigned dbits = 1 + rng.Next() % nbits;
    const u128 nv = rng.Next128(nbits);
    u128 dv = rng.Next128(dbits);
    if (!dv)
      dv = 1;
    CBigNum n, d, q, r;
    SetU128(&n, nv);
    SetU128(&d, dv);
    BignumDivide(n, d, &q, &r);
    EXPECT_EQ(GetU128(q), nv / dv);
    EXPECT_EQ(GetU128(r), nv % dv);
  }
}

TEST(Bignum, DivisionEdgeCases) {
  struct Case {
    u128 n, d;
  } cases[] = {
      {(u128{0xDEADBEEF} << 64) | 77, (u128{0xDEADBEEF} << 64) | 77},  // by itself
      {5, (u128{1} << 40)},                                            // smaller dividend
      {(u128{3} << 100) | 12345, (u128{1} << 32) | 5},           // top divisor word 1: shift 31
      {~u128{0}, (u128{0xFFFFFFFF} << 32) | 0xFFFFFFFF},         // estimate overshoots
      {(u128{0x80000000} << 96), (u128{0x80000000} << 32) | 1},  // add-back path
  };
  for (const Case& c : cases) {
    CBigNum n, d, q, r;
    SetU128(&n, c.n);
    SetU128(&d, c.d);
    BignumDivide(n, d, &q, &r);
    EXPECT_EQ(GetU128(q), c.n / c.d);
    EXPECT_EQ(GetU128(r), c.n % c.d);
    // Either result alone.
    CBigNum only;
    BignumDivide(n, d, &only, nullptr);
    EXPECT_EQ(GetU128(only), c.n / c.d);
    BignumDivide(n, d, nullptr, &only);
    EXPECT_EQ(GetU128(only), c.n % c.d);
  }
}

TEST(Bignum, LargeDivisionReconstructsDividend) {
  // Numbers far beyond the stack temporaries: q * d + r == n and r < d.
  Lcg rng{4};
  CBigNum n, d, q, r, back;
  std::vector<u8> nb(1200), db(500);
  for (u8& b : nb)
    b = static_cast<u8>(rng.Next() >> 56);
  for (u8& b : db)
    b = static_cast<u8>(rng.Next() >> 56);
  BignumInitBytes(&n, static_cast<u32>(nb.size()), nb.data());
  BignumInitBytes(&d, static_cast<u32>(db.size()), db.data());
  BignumDivide(n, d, &q, &r);
  EXPECT_LT(BignumCompare(r, d), 0);
  BignumMultiply(&back, q, d);
  // back + r
  u64 carry = 0;
  for (u32 i = 0; i < back.Count(); ++i) {
    carry += u64{back[i]} + (i < r.Count() ? r[i] : 0);
    back[i] = static_cast<u32>(carry);
    carry >>= 32;
  }
  EXPECT_EQ(carry, 0u);
  EXPECT_EQ(BignumCompare(back, n), 0);
}

u128 ModExpReference(u128 b, u128 e, u128 m) {
  // m below 2^64 keeps the products within 128 bits.
  u128 result = 1 % m;
  b %= m;
  while (e) {
    if (e & 1)
      result = result * b % m;
    b = b * b % m;
    e >>= 1;
  }
  return result;
}

TEST(Bignum, ModularPowers) {
  Lcg rng{5};
  for (int round = 0; round < 100; ++round) {
    const u128 b = rng.Next128(100), e = rng.Next128(1 + rng.Next() % 100);
    u128 m = rng.Next128(1 + rng.Next() % 64);
    if (m < 2)
      m = 2;
    CBigNum bn, en, mn, r;
    SetU128(&bn, b);
    SetU128(&en, e);
    SetU128(&mn, m);
    BignumModExp(&r, bn, en, mn);
    EXPECT_EQ(GetU128(r), ModExpReference(b, e, m));
  }
  // Exponent 0 gives 1 whatever the modulus.
  CBigNum b, zero, m, r;
  SetU128(&b, 12345);
  BignumInitInt(&m, 7);
  BignumModExp(&r, b, zero, m);
  EXPECT_EQ(GetU128(r), 1u);

  // Fermat: 3^(p-1) mod p = 1 for the prime p = 2^521 - 1.
  CBigNum p, pm1;
  BignumSetBits(&p, 0, 521);
  BignumSetBits(&pm1, 1, 520);
  BignumInitInt(&b, 3);
  BignumModExp(&r, b, pm1, p);
  EXPECT_EQ(Words(r), std::vector<u32>{1});
}

TEST(Bignum, RandomFromSeed) {
  CBigNum seed, a, b;
  const u8 seedBytes[] = {1, 2, 3, 4, 5, 6, 7, 8};
  BignumInitBytes(&seed, sizeof(seedBytes), seedBytes);
  BignumRandomFromSeed(&a, 100, &seed);
  BignumRandomFromSeed(&b, 100, &seed);
  EXPECT_LE(a.Count(), 4u);
  if (a.Count() == 4) {
    EXPECT_EQ(a[3] >> 4, 0u);  // at most 100 bits
  }
  EXPECT_NE(BignumCompare(a, b), 0);

  // The same seed gives the same number.
  CBigNum seed2, c;
  BignumInitBytes(&seed2, sizeof(seedBytes), seedBytes);
  BignumRandomFromSeed(&c, 100, &seed2);
  EXPECT_EQ(BignumCompare(a, c), 0);

  // An empty seed is given a word first; result and seed must differ.
  CBigNum empty;
  BignumRandomFromSeed(&a, 64, &empty);
  EXPECT_EQ(empty.Count(), 1u);
  EXPECT_ASSERT(BignumRandomFromSeed(&seed, 32, &seed), "seed != this");
}

}  // namespace
