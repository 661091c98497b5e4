#include "base/crypt/crypt.h"

#include "base/crypt/rc4.h"
#include "base/crypt/sha.h"
#include "base/os/errdump/ederror.h"

namespace {

constexpr const char* CRYPT_BAD_ALGORITHM = "No valid case for switch variable 'algorithm'";
constexpr unsigned CRYPT_KEY_MATERIAL_BYTES = 20;

// The constants of the key-material mixing step.
constexpr u32 CRYPT_MIX_CONSTANTS[4] = {0x6B3D9A51, 0x1F7C24E9, 0xA5E0C3B7, 0x3C918F02};

// A cipher object: destroyed with its last handle; processes input into an
// output array.
class CCipher : public CRefObject {
 public:
  virtual void Process(TArray<u8>* output, u32 bytes, const void* input) = 0;
};

class CRc4Cipher : public CCipher {
 public:
  CRc4Cipher(const void* key, u32 bytes) { Rc4Init(&m_state, key, bytes); }
  void Process(TArray<u8>* output, u32 bytes, const void* input) override {
    const u8* in = static_cast<const u8*>(input);
    // The same memory as the input may be the output's storage; anything
    // else overlapping would be read after it was written.
    if (output->Ptr() != in) {
      ASSERT(!output->Ptr() || in + bytes <= output->Ptr() ||
             output->Ptr() + output->Alloc() <= in);
    }
    output->SetCount(bytes);
    Rc4Process(&m_state, output->Ptr(), in, bytes);
  }

 private:
  Rc4State m_state;
};

template <class State, void (*Init)(State*), void (*Update)(State*, const void*, size_t),
          auto Final>
void IHashParts(void* digest, unsigned count, const void* const data[], const size_t bytes[]) {
  State state;
  Init(&state);
  for (unsigned i = 0; i < count; ++i)
    Update(&state, data[i], bytes[i]);
  Final(&state, static_cast<u8*>(digest));
}

u32 IRotl(u32 value, unsigned bits) {
  return (value << bits) | (value >> (32 - bits));
}

}  // namespace

void CryptHash(unsigned algorithm, void* digest, const void* data, size_t bytes) {
  CryptHashParts(algorithm, digest, 1, &data, &bytes);
}

void CryptHashParts(unsigned algorithm, void* digest, unsigned count, const void* const data[],
                    const size_t bytes[]) {
  switch (algorithm) {
    case CRYPT_SHA1:
      IHashParts<Sha1State, Sha1Init, Sha1Update, Sha1Final>(digest, count, data, bytes);
      break;
    case CRYPT_SHA256:
      IHashParts<Sha256State, Sha256Init, Sha256Update, Sha256Final>(digest, count, data, bytes);
      break;
    default:
      ErrorAssert(CRYPT_BAD_ALGORITHM, __FILE__, __LINE__);
  }
}

HCryptKey CryptKeyCreate(unsigned algorithm, u32 bytes, const void* key) {
  if (algorithm != CRYPT_RC4)
    ErrorAssert(CRYPT_BAD_ALGORITHM, __FILE__, __LINE__);
  ASSERT(key);
  ASSERT(bytes);
  return HandleCreate(new CRc4Cipher(key, bytes), "HCryptKey", CRYPT_KEY_ACCESS);
}

void CryptProcess(HCryptKey key, TArray<u8>* output, u32 bytes, const void* input) {
  CCipher* cipher = HandleGet<CCipher>(key, CRYPT_KEY_ACCESS);
  ASSERT(cipher);
  cipher->Process(output, bytes, input);
}

void CryptMakeKeyBytes(unsigned algorithm, u32 ignored, u32 bytes, const void* data,
                       TArray<u8>* result) {
  if (algorithm != CRYPT_RC4)
    ErrorAssert(CRYPT_BAD_ALGORITHM, __FILE__, __LINE__);
  ASSERT(data);
  ASSERT(bytes);
  const u8* in = static_cast<const u8*>(data);
  result->SetCount(CRYPT_KEY_MATERIAL_BYTES);
  u8* out = result->Ptr();
  // The input repeated over 20 bytes, later input bytes folded in.
  for (u32 k = 0; k < CRYPT_KEY_MATERIAL_BYTES; ++k)
    out[k] = in[k % bytes];
  for (u32 k = CRYPT_KEY_MATERIAL_BYTES; k < bytes; ++k)
    out[k % CRYPT_KEY_MATERIAL_BYTES] ^= in[k];

  // Five little-endian words through a few SHA-1-style round steps.
  u32 w[5];
  for (u32 i = 0; i < 5; ++i)
    w[i] = u32{out[4 * i]} | (u32{out[4 * i + 1]} << 8) | (u32{out[4 * i + 2]} << 16) |
           (u32{out[4 * i + 3]} << 24);
  u32 a = w[0], b = w[1], c = w[2], d = w[3], e = w[4];
  for (u32 round = 0; round < 4; ++round) {
    const u32 t = IRotl(a, 5) + ((b & c) | (~b & d)) + e + CRYPT_MIX_CONSTANTS[round] + w[round];
    e = d;
    d = c;
    c = IRotl(b, 30);
    b = a;
    a = t;
  }
  const u32 mixed[5] = {a, b, c, d, e};
  for (u32 i = 0; i < 5; ++i)
    for (u32 j = 0; j < 4; ++j)
      out[4 * i + j] = static_cast<u8>(mixed[i] >> (8 * j));
}
