#include "base/crypt/crypt.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/crypt/rc4.h"
#include "base/crypt/sha.h"
#include "tools/testing/qvtest.h"

namespace {

std::string Hex(const u8* data, size_t bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < bytes; ++i) {
    text += digits[data[i] >> 4];
    text += digits[data[i] & 15];
  }
  return text;
}

// The standard SHA-1 digest text with every 4-byte group reversed.
std::string SwapGroups(const std::string& hex) {
  std::string out;
  for (size_t g = 0; g < hex.size(); g += 8)
    for (int b = 3; b >= 0; --b)
      out += hex.substr(g + 2 * b, 2);
  return out;
}

struct HashVector {
  std::string message;
  const char* sha1;
  const char* sha256;
};

// FIPS 180-2 examples and the usual extra vectors.
const HashVector HASH_VECTORS[] = {
    {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d",
     "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
     "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "84983e441c3bd26ebaae4aa1f95129e5e54670f1",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f",
     "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

TEST(CryptHash, PublishedVectors) {
  for (const HashVector& v : HASH_VECTORS) {
    u8 digest1[SHA1_DIGEST_BYTES];
    CryptHash(CRYPT_SHA1, digest1, v.message.data(), v.message.size());
    EXPECT_EQ(Hex(digest1, sizeof(digest1)), SwapGroups(v.sha1)) << v.message.size();
    u8 digest256[SHA256_DIGEST_BYTES];
    CryptHash(CRYPT_SHA256, digest256, v.message.data(), v.message.size());
    EXPECT_EQ(Hex(digest256, sizeof(digest256)), v.sha256) << v.message.size();
  }
}

TEST(CryptHash, SplitInputGivesTheSameDigest) {
  // Every split point of messages around the block and padding boundaries.
  for (size_t length : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 128u, 200u}) {
    std::string message;
    for (size_t i = 0; i < length; ++i)
      message += static_cast<char>('a' + i % 26);
    for (unsigned algorithm : {CRYPT_SHA1, CRYPT_SHA256}) {
      u8 whole[32], parts[32];
      CryptHash(algorithm, whole, message.data(), message.size());
      for (size_t split = 0; split <= length; split += 7) {
        const void* data[3] = {message.data(), message.data() + split, ""};
        const size_t bytes[3] = {split, length - split, 0};
        CryptHashParts(algorithm, parts, 3, data, bytes);
        EXPECT_EQ(0, std::memcmp(whole, parts, algorithm == CRYPT_SHA1 ? 20 : 32))
            << length << " " << split;
      }
    }
  }
}

TEST(CryptHash, StreamingStateAcceptsAnyPieces) {
  // One byte at a time against the published 56-byte vector.
  const std::string message = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  Sha256State state;
  Sha256Init(&state);
  for (char c : message)
    Sha256Update(&state, &c, 1);
  u8 digest[SHA256_DIGEST_BYTES];
  Sha256Final(&state, digest);
  EXPECT_EQ(Hex(digest, sizeof(digest)),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  Sha1State state1;
  Sha1Init(&state1);
  for (char c : message)
    Sha1Update(&state1, &c, 1);
  u8 digest1[SHA1_DIGEST_BYTES];
  Sha1Final(&state1, digest1);
  EXPECT_EQ(Hex(digest1, sizeof(digest1)), SwapGroups("84983e441c3bd26ebaae4aa1f95129e5e54670f1"));
}

TEST(CryptHash, UnknownAlgorithmAsserts) {
  u8 digest[32];
  EXPECT_ASSERT(CryptHash(CRYPT_RC4, digest, "a", 1),
                "No valid case for switch variable 'algorithm'");
  EXPECT_ASSERT(CryptHash(7, digest, "a", 1), "No valid case for switch variable 'algorithm'");
}

struct Rc4Vector {
  std::string key;
  std::string plain;
  const char* cipher;
};

// The commonly published RC4 test vectors.
const Rc4Vector RC4_VECTORS[] = {
    {"Key", "Plaintext", "bbf316e8d940af0ad3"},
    {"Wiki", "pedia", "1021bf0420"},
    {"Secret", "Attack at dawn", "45a01f645fc35b383552544b9bf5"},
};

TEST(Rc4, PublishedVectors) {
  for (const Rc4Vector& v : RC4_VECTORS) {
    Rc4State state;
    Rc4Init(&state, v.key.data(), v.key.size());
    std::vector<u8> out(v.plain.size());
    Rc4Process(&state, out.data(), v.plain.data(), v.plain.size());
    EXPECT_EQ(Hex(out.data(), out.size()), v.cipher) << v.key;
  }
}

TEST(Rc4, OneByteKeyRepeatsThroughTheSchedule) {
  // A one-byte key schedules like the same byte repeated 256 times.
  const u8 one = 0x5A;
  u8 repeated[256];
  std::memset(repeated, one, sizeof(repeated));
  Rc4State a, b;
  Rc4Init(&a, &one, 1);
  Rc4Init(&b, repeated, sizeof(repeated));
  EXPECT_EQ(0, std::memcmp(a.s, b.s, 256));
  // Processing in place gives the key stream XOR the data.
  u8 data[16] = {};
  Rc4Process(&a, data, data, sizeof(data));
  u8 zeros[16] = {}, stream[16];
  Rc4Process(&b, stream, zeros, sizeof(zeros));
  EXPECT_EQ(0, std::memcmp(data, stream, sizeof(data)));
}

}  // namespace

namespace {

std::vector<u8> Bytes(const TArray<u8>& array) {
  return std::vector<u8>(array.begin(), array.end());
}

TEST(CryptKey, ProcessContinuesOneKeyStream) {
  const std::string key = "Secret";
  const std::string plain = "Attack at dawn";
  HCryptKey whole = CryptKeyCreate(CRYPT_RC4, static_cast<u32>(key.size()), key.data());
  TArray<u8> once;
  CryptProcess(whole, &once, 12, plain.data());
  EXPECT_EQ(Hex(once.Ptr(), once.Count()), std::string("45a01f645fc35b383552544b"));

  // 5 then 7 bytes give the same as 12 at once.
  HCryptKey split = CryptKeyCreate(CRYPT_RC4, static_cast<u32>(key.size()), key.data());
  TArray<u8> first, second;
  CryptProcess(split, &first, 5, plain.data());
  CryptProcess(split, &second, 7, plain.data() + 5);
  std::vector<u8> joined = Bytes(first);
  const std::vector<u8> rest = Bytes(second);
  joined.insert(joined.end(), rest.begin(), rest.end());
  EXPECT_EQ(joined, Bytes(once));

  // In place: the output array's own storage as the input.
  HCryptKey inPlace = CryptKeyCreate(CRYPT_RC4, static_cast<u32>(key.size()), key.data());
  TArray<u8> buffer;
  buffer.Assign(reinterpret_cast<const u8*>(plain.data()), 12);
  CryptProcess(inPlace, &buffer, 12, buffer.Ptr());
  EXPECT_EQ(Bytes(buffer), Bytes(once));

  HandleClose(whole);
  HandleClose(split);
  HandleClose(inPlace);
}

TEST(CryptKey, Misuse) {
  const u8 key = 7;
  EXPECT_ASSERT(CryptKeyCreate(CRYPT_SHA1, 1, &key),
                "No valid case for switch variable 'algorithm'");
  EXPECT_ASSERT(CryptKeyCreate(CRYPT_RC4, 0, &key), "bytes");
  EXPECT_ASSERT(CryptKeyCreate(CRYPT_RC4, 1, nullptr), "key");
  // A handle of another type is caught at its first use.
  struct Other : CRefObject {};
  HHandle other = HandleCreate(new Other, "HFile", HandleKey("file"));
  TArray<u8> out;
  try {
    CryptProcess(other, &out, 1, &key);
    ADD_FAILURE() << "expected the access-key assertion";
  } catch (const AssertFailure& failure) {
    EXPECT_EQ(failure.expression.rfind("accessKey (0x63727970) != rec->accessKey (0x66696c65)", 0),
              0u)
        << failure.expression;
  }
  HandleClose(other);
}

TEST(CryptKey, KeyMaterial) {
  TArray<u8> a, b, c;
  const u8 shortKey[] = {1, 2, 3};
  CryptMakeKeyBytes(CRYPT_RC4, 0, sizeof(shortKey), shortKey, &a);
  EXPECT_EQ(a.Count(), 20u);
  // The same key gives the same bytes; the repetition is not visible.
  CryptMakeKeyBytes(CRYPT_RC4, 99, sizeof(shortKey), shortKey, &b);
  EXPECT_EQ(Bytes(a), Bytes(b));
  // Bytes beyond the twentieth still count.
  u8 longKey[24] = {};
  CryptMakeKeyBytes(CRYPT_RC4, 0, 20, longKey, &b);
  longKey[22] = 1;
  CryptMakeKeyBytes(CRYPT_RC4, 0, 24, longKey, &c);
  EXPECT_NE(Bytes(b), Bytes(c));
  EXPECT_ASSERT(CryptMakeKeyBytes(CRYPT_SHA256, 0, 3, shortKey, &a),
                "No valid case for switch variable 'algorithm'");
}

}  // namespace
