#include "base/services/bignum.h"

#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/os/exe/memory.h"

namespace {

// Words of stack the temporaries borrow before they move to the heap: enough
// for the 2048-bit numbers of the key exchange and their products.
constexpr u32 STACK_WORDS = 160;

// The random fill's generator and the mask that marks the seed's first pass.
constexpr u32 RANDOM_MULTIPLIER = 48271;
constexpr u32 RANDOM_DIVISOR = 44488;
constexpr u32 RANDOM_FIRST_PASS_MASK = 0x5B3C9E17;

unsigned IHighBitPos(u32 value) {
  return 31u - static_cast<unsigned>(__builtin_clz(value));
}

void IAssertNormalised(const CBigNum& a) {
  const u32 compCount = a.Count();
  ASSERT(!compCount || a[compCount - 1]);
}

// dest = words a[0..count) (dest may be a temporary of any size).
void IAssign(CBigNum* dest, const u32* words, u32 count) {
  dest->SetCount(count);
  if (count)
    std::memmove(dest->Data(), words, count * sizeof(u32));
}

// Long division of u (m + n words and one zero word above them) by v (n >= 2
// words, top bit set); the quotient gets m + 1 words, u keeps the remainder
// in its low n words.
void IDivideCore(u32* u, u32 uCount, const u32* v, u32 n, u32* q) {
  ASSERT(IHighBitPos(v[n - 1]) == 8 * sizeof(u32) - 1);
  const u64 base = u64{1} << 32;
  const u32 m = uCount - n - 1;
  for (u32 j = m + 1; j-- > 0;) {
    // Estimate from the top two remainder words and the divisor's top word.
    const u64 top = (u64{u[j + n]} << 32) | u[j + n - 1];
    u64 qhat = top / v[n - 1];
    u64 rhat = top % v[n - 1];
    while (qhat >= base || qhat * v[n - 2] > ((rhat << 32) | u[j + n - 2])) {
      --qhat;
      rhat += v[n - 1];
      if (rhat >= base)
        break;
    }
    // Subtract qhat times the divisor.
    s64 borrow = 0;
    u64 carry = 0;
    for (u32 i = 0; i < n; ++i) {
      const u64 product = qhat * v[i] + carry;
      carry = product >> 32;
      const s64 diff = s64{u[i + j]} - static_cast<s64>(product & 0xFFFFFFFF) + borrow;
      u[i + j] = static_cast<u32>(diff);
      borrow = diff >> 32;
    }
    const s64 diff = s64{u[j + n]} - static_cast<s64>(carry) + borrow;
    u[j + n] = static_cast<u32>(diff);
    // Negative: the estimate was one too large; add the divisor back.
    if (diff < 0) {
      --qhat;
      u64 add = 0;
      for (u32 i = 0; i < n; ++i) {
        add += u64{u[i + j]} + v[i];
        u[i + j] = static_cast<u32>(add);
        add >>= 32;
      }
      u[j + n] = static_cast<u32>(u[j + n] + add);
    }
    q[j] = static_cast<u32>(qhat);
  }
}

// A stack-borrowed temporary number.
struct ITemp {
  u32 buffer[STACK_WORDS];
  CBigNum num{buffer, STACK_WORDS};
};

}  // namespace

CWordArray::~CWordArray() {
  WordArrayFree(this);
}

u32& CWordArray::operator[](u32 index) {
  ASSERT(index < m_count);
  return m_data[index];
}

u32 CWordArray::operator[](u32 index) const {
  ASSERT(index < m_count);
  return m_data[index];
}

void CWordArray::SetCount(u32 count) {
  if (count > m_alloc) {
    const u32 alloc = (count + GROWTH_WORDS - 1) / GROWTH_WORDS * GROWTH_WORDS;
    u32* data = static_cast<u32*>(ALLOC(alloc * sizeof(u32), 0));
    if (m_count)
      std::memcpy(data, m_data, m_count * sizeof(u32));
    if (!m_borrowed)
      FREE(m_data);
    m_data = data;
    m_alloc = alloc;
    m_borrowed = false;
  }
  m_count = count;
}

void CWordArray::Normalise() {
  while (m_count && !m_data[m_count - 1])
    --m_count;
}

void WordArrayInit(CWordArray* array) {
  WordArrayFree(array);
}

void WordArrayFree(CWordArray* array) {
  if (!array->m_borrowed)
    FREE(array->m_data);
  array->m_data = nullptr;
  array->m_alloc = 0;
  array->m_count = 0;
  array->m_borrowed = false;
}

const u8* WordArrayData(const CWordArray& array, u32* bytes) {
  // Words are kept in the machine's little-endian order.
  *bytes = array.Count() * sizeof(u32);
  return reinterpret_cast<const u8*>(array.Data());
}

void BignumInitInt(CBigNum* number, u32 value) {
  number->SetCount(value ? 1 : 0);
  if (value)
    (*number)[0] = value;
}

void BignumInitBytes(CBigNum* number, u32 bytes, const void* data) {
  ASSERT(data || !bytes);
  const u8* p = static_cast<const u8*>(data);
  const u32 words = (bytes + 3) / 4;
  number->SetCount(words);
  for (u32 w = 0; w < words; ++w) {
    u32 value = 0;
    for (u32 b = 0; b < 4 && 4 * w + b < bytes; ++b)
      value |= u32{p[4 * w + b]} << (8 * b);
    (*number)[w] = value;
  }
  number->Normalise();
}

int BignumCompare(const CBigNum& a, const CBigNum& b) {
  const u32 thisCount = a.Count();
  ASSERTMSG(!thisCount || a[thisCount - 1], "!thisCount || (*this)[thisCount - 1]");
  IAssertNormalised(b);
  if (thisCount != b.Count())
    return thisCount > b.Count() ? 1 : -1;
  for (u32 i = thisCount; i-- > 0;) {
    if (a[i] != b[i])
      return a[i] > b[i] ? 1 : -1;
  }
  return 0;
}

void BignumCopy(CBigNum* dest, const CBigNum& source) {
  if (dest != &source)
    IAssign(dest, source.Data(), source.Count());
}

void BignumShiftLeft(CBigNum* dest, const CBigNum& source, unsigned bits) {
  ASSERTMSG(bits < 8 * sizeof(u32), "b < 8 * sizeof(Val)");
  const u32 count = source.Count();
  dest->SetCount(count + 1);
  u32* d = dest->Data();
  const u32* s = source.Data();
  // From the top down, so dest may be the source.
  u32 carry = 0;
  for (u32 i = count; i-- > 0;) {
    const u32 word = s[i];
    d[i + 1] = carry | (bits ? word >> (32 - bits) : 0);
    carry = word << bits;
  }
  d[0] = carry;
  dest->Normalise();
}

void BignumShiftRight(CBigNum* dest, const CBigNum& source, unsigned bits) {
  ASSERTMSG(bits < 8 * sizeof(u32), "b < 8 * sizeof(Val)");
  const u32 count = source.Count();
  const u32* s = source.Data();
  dest->SetCount(count);
  u32* d = dest->Data();
  for (u32 i = 0; i < count; ++i) {
    const u32 high = (i + 1 < count && bits) ? s[i + 1] << (32 - bits) : 0;
    d[i] = (s[i] >> bits) | high;
  }
  dest->Normalise();
}

void BignumSetBits(CBigNum* number, u32 start, u32 count) {
  if (!count) {
    number->SetCount(0);
    return;
  }
  const u32 words = (start + count + 31) / 32;
  number->SetCount(words);
  for (u32 w = 0; w < words; ++w)
    (*number)[w] = 0;
  for (u32 bit = start; bit < start + count; ++bit)
    (*number)[bit / 32] |= 1u << (bit % 32);
}

void BignumMultiply(CBigNum* dest, const CBigNum& a, const CBigNum& b) {
  const u32 ac = a.Count();
  const u32 bc = b.Count();
  ITemp product;
  product.num.SetCount(ac + bc);
  u32* p = product.num.Data();
  if (ac + bc)
    std::memset(p, 0, (ac + bc) * sizeof(u32));
  for (u32 i = 0; i < ac; ++i) {
    u64 carry = 0;
    for (u32 j = 0; j < bc; ++j) {
      const u64 t = u64{a[i]} * b[j] + p[i + j] + carry;
      p[i + j] = static_cast<u32>(t);
      carry = t >> 32;
    }
    p[i + bc] = static_cast<u32>(carry);
  }
  product.num.Normalise();
  IAssign(dest, product.num.Data(), product.num.Count());
}

void BignumSquare(CBigNum* dest, const CBigNum& a) {
  const u32 n = a.Count();
  ITemp square;
  square.num.SetCount(2 * n);
  u32* p = square.num.Data();
  if (n)
    std::memset(p, 0, 2 * n * sizeof(u32));
  // Each cross product once ...
  for (u32 i = 0; i < n; ++i) {
    u64 carry = 0;
    for (u32 j = i + 1; j < n; ++j) {
      const u64 t = u64{a[i]} * a[j] + p[i + j] + carry;
      p[i + j] = static_cast<u32>(t);
      carry = t >> 32;
    }
    p[i + n] = static_cast<u32>(carry);
  }
  // ... doubled, then the squares of the words added.
  u32 top = 0;
  for (u32 i = 0; i < 2 * n; ++i) {
    const u32 word = p[i];
    p[i] = (word << 1) | top;
    top = word >> 31;
  }
  u64 carry = 0;
  for (u32 i = 0; i < n; ++i) {
    const u64 sq = u64{a[i]} * a[i];
    u64 t = u64{p[2 * i]} + static_cast<u32>(sq) + carry;
    p[2 * i] = static_cast<u32>(t);
    t = u64{p[2 * i + 1]} + (sq >> 32) + (t >> 32);
    p[2 * i + 1] = static_cast<u32>(t);
    carry = t >> 32;
  }
  square.num.Normalise();
  IAssign(dest, square.num.Data(), square.num.Count());
}

void BignumDivide(const CBigNum& dividend, const CBigNum& divisor, CBigNum* quotient,
                  CBigNum* remainder) {
  const CBigNum& b = divisor;
  ASSERT(b.Count() && b[b.Count() - 1]);
  IAssertNormalised(dividend);
  ASSERTMSG(!quotient || quotient != remainder, "instance != remainder");

  if (BignumCompare(dividend, divisor) < 0) {
    if (remainder)
      BignumCopy(remainder, dividend);
    if (quotient)
      quotient->SetCount(0);
    return;
  }

  const u32 n = divisor.Count();
  if (n == 1) {
    // One-word divisor: short division.
    const u32 d = divisor[0];
    ITemp q;
    q.num.SetCount(dividend.Count());
    u64 rest = 0;
    for (u32 i = dividend.Count(); i-- > 0;) {
      const u64 cur = (rest << 32) | dividend[i];
      q.num[i] = static_cast<u32>(cur / d);
      rest = cur % d;
    }
    q.num.Normalise();
    if (quotient)
      IAssign(quotient, q.num.Data(), q.num.Count());
    if (remainder)
      BignumInitInt(remainder, static_cast<u32>(rest));
    return;
  }

  // Shift both so that the divisor's top bit is set.
  const unsigned s = 31 - IHighBitPos(divisor[n - 1]);
  ITemp u, v, q;
  BignumShiftLeft(&v.num, divisor, s);
  BignumShiftLeft(&u.num, dividend, s);
  // The core needs one word above the dividend's top.
  const u32 uCount = dividend.Count() + 1;
  const u32 had = u.num.Count();
  u.num.SetCount(uCount);
  for (u32 i = had; i < uCount; ++i)
    u.num[i] = 0;
  q.num.SetCount(uCount - n);
  IDivideCore(u.num.Data(), uCount, v.num.Data(), n, q.num.Data());
  q.num.Normalise();
  if (quotient)
    IAssign(quotient, q.num.Data(), q.num.Count());
  if (remainder) {
    u.num.SetCount(n);
    u.num.Normalise();
    BignumShiftRight(remainder, u.num, s);
  }
}

void BignumModExp(CBigNum* result, const CBigNum& base, const CBigNum& exponent,
                  const CBigNum& modulus) {
  IAssertNormalised(exponent);
  // base, base^2 and base^3, reduced.
  ITemp powers[4];
  BignumDivide(base, modulus, nullptr, &powers[1].num);
  BignumSquare(&powers[0].num, powers[1].num);
  BignumDivide(powers[0].num, modulus, nullptr, &powers[2].num);
  BignumMultiply(&powers[0].num, powers[2].num, powers[1].num);
  BignumDivide(powers[0].num, modulus, nullptr, &powers[3].num);

  ITemp acc, scratch;
  BignumInitInt(&acc.num, 1);
  bool started = false;
  for (u32 w = exponent.Count(); w-- > 0;) {
    const u32 word = exponent[w];
    for (int shift = 30; shift >= 0; shift -= 2) {
      if (started) {
        for (int k = 0; k < 2; ++k) {
          BignumSquare(&scratch.num, acc.num);
          BignumDivide(scratch.num, modulus, nullptr, &acc.num);
        }
      }
      const u32 window = (word >> shift) & 3;
      if (window) {
        BignumMultiply(&scratch.num, acc.num, powers[window].num);
        BignumDivide(scratch.num, modulus, nullptr, &acc.num);
        started = true;
      }
    }
  }
  BignumCopy(result, acc.num);
}

void BignumRandomFromSeed(CBigNum* result, u32 bits, CBigNum* seed) {
  ASSERTMSG(seed != result, "seed != this");
  const u32 words = (bits + 31) / 32;
  result->SetCount(words);
  if (!seed->Count()) {
    seed->SetCount(1);
    (*seed)[0] = 0;
  }
  const u32 seedCount = seed->Count();
  auto step = [](u32 c) { return (c * RANDOM_MULTIPLIER + c / RANDOM_DIVISOR) & 0x7FFFFFFF; };
  u32 i = 0;
  for (u32 j = 0; j < words; ++j) {
    u32 c = (*seed)[i];
    if (i == j)
      c ^= RANDOM_FIRST_PASS_MASK;
    c = step(c);
    const u32 low = c & 0xFFFF;
    c = step(c);
    const u32 high = c & 0xFFFF;
    (*result)[j] = low | (high << 16);
    (*seed)[i] = c;
    i = (i + 1) % seedCount;
  }
  if (words && bits % 32)
    (*result)[words - 1] &= (1u << (bits % 32)) - 1;
  result->Normalise();
  if (i) {
    // Rotate so that seed word i becomes word 0.
    ITemp rotated;
    rotated.num.SetCount(seedCount);
    for (u32 k = 0; k < seedCount; ++k)
      rotated.num[k] = (*seed)[(i + k) % seedCount];
    IAssign(seed, rotated.num.Data(), seedCount);
  }
}
