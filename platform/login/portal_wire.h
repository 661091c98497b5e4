// The account service's wire protocol, shared by the login library and the
// stand-in server. A connection opens with a 16-byte hello and the client's
// 32-byte key-exchange public value; the server answers with its own and a
// signature, by the account service's long-term key, over both values
// (client's first); the client goes on only when the signature verifies
// under the key it expects, so no impostor sees a password. Both
// derive one key per direction (X25519 key exchange) and every later frame
// is a u32 little-endian length followed by an authenticated secret box
// whose nonce is the direction's frame counter. Plain text of a frame: u16
// type, then the type's fields; texts are u16 unit counts then UTF-16LE.
#pragma once

#include <sodium.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

constexpr std::uint32_t PORTAL_HELLO_WORD = 0x000C0600;
constexpr std::uint32_t PORTAL_HELLO_BYTES = 16;
constexpr std::uint32_t PORTAL_WIRE_VERSION = 2;
constexpr std::uint32_t PORTAL_KEY_BYTES = crypto_kx_PUBLICKEYBYTES;
// The account service's long-term public key and its key-exchange signature.
constexpr std::uint32_t PORTAL_SERVICE_KEY_BYTES = crypto_sign_PUBLICKEYBYTES;
constexpr std::uint32_t PORTAL_SIGNATURE_BYTES = crypto_sign_BYTES;
// The server's answer to the hello: its key-exchange value, then the signature.
constexpr std::uint32_t PORTAL_ANSWER_BYTES = PORTAL_KEY_BYTES + PORTAL_SIGNATURE_BYTES;
// The largest frame either side accepts (cipher text).
constexpr std::uint32_t PORTAL_FRAME_MAX = 4096;

// Frame types.
enum EPortalFrame : std::uint16_t {
  PORTAL_FRAME_LOGIN = 1,        // client: e-mail, password, language tag
  PORTAL_FRAME_LOGIN_RESULT = 2,  // server: i16 result, 16-byte user id, u16 notice (0 or 1)
  PORTAL_FRAME_SECONDARY = 3,    // client: code, u32 remember
  PORTAL_FRAME_LIST = 4,         // client: product code
  PORTAL_FRAME_LIST_RESULT = 5,  // server: i16 result, u32 count, count texts
  PORTAL_FRAME_TOKEN = 6,        // client: product code, account name
  PORTAL_FRAME_TOKEN_RESULT = 7,  // server: i16 result, 16-byte token
  PORTAL_FRAME_NOTICE = 8,       // server: u16 notice code, i16 result (notices the client does not ask for)
  // server, in place of a log-in result: the account asks for its security
  // code (u32 kind); the client answers with PORTAL_FRAME_SECONDARY, and
  // the service with the log-in result.
  PORTAL_FRAME_SECONDARY_DEMAND = 9,
};

// Results the service gives (the client passes them on unchanged).
constexpr std::int16_t PORTAL_RESULT_OK = 0;
constexpr std::int16_t PORTAL_RESULT_NOT_LOGGED_IN = 3;
constexpr std::int16_t PORTAL_RESULT_DISABLED = 5;
constexpr std::int16_t PORTAL_RESULT_BAD_REQUEST = 9;
constexpr std::int16_t PORTAL_RESULT_BAD_CODE = 41;
constexpr std::int16_t PORTAL_RESULT_BAD_CREDENTIALS = 42;
constexpr std::int16_t PORTAL_RESULT_NO_SERVICE = 50;

// What the service signs: the client's key-exchange value, then its own.
inline void PortalKeyTranscript(const std::uint8_t clientPk[PORTAL_KEY_BYTES],
                                const std::uint8_t serverPk[PORTAL_KEY_BYTES],
                                std::uint8_t out[2 * PORTAL_KEY_BYTES]) {
  std::memcpy(out, clientPk, PORTAL_KEY_BYTES);
  std::memcpy(out + PORTAL_KEY_BYTES, serverPk, PORTAL_KEY_BYTES);
}

// One direction's key and frame counter.
struct PortalCipher {
  std::uint8_t key[crypto_secretbox_KEYBYTES];
  std::uint64_t counter;
};

inline void PortalNonce(const PortalCipher& c, std::uint8_t nonce[crypto_secretbox_NONCEBYTES]) {
  std::memset(nonce, 0, crypto_secretbox_NONCEBYTES);
  for (int i = 0; i < 8; ++i)
    nonce[i] = static_cast<std::uint8_t>(c.counter >> (8 * i));
}

// Seals a plain frame into length + box.
inline std::vector<std::uint8_t> PortalSeal(PortalCipher* c, const std::vector<std::uint8_t>& plain) {
  std::vector<std::uint8_t> out(4 + crypto_secretbox_MACBYTES + plain.size());
  const std::uint32_t boxBytes = static_cast<std::uint32_t>(out.size() - 4);
  for (int i = 0; i < 4; ++i)
    out[i] = static_cast<std::uint8_t>(boxBytes >> (8 * i));
  std::uint8_t nonce[crypto_secretbox_NONCEBYTES];
  PortalNonce(*c, nonce);
  crypto_secretbox_easy(out.data() + 4, plain.data(), plain.size(), nonce, c->key);
  ++c->counter;
  return out;
}

// Opens a box of `bytes`; false when it is forged, damaged or out of order.
inline bool PortalOpen(PortalCipher* c, const std::uint8_t* box, std::uint32_t bytes,
                       std::vector<std::uint8_t>* plain) {
  if (bytes < crypto_secretbox_MACBYTES + 2 || bytes > PORTAL_FRAME_MAX)
    return false;
  plain->resize(bytes - crypto_secretbox_MACBYTES);
  std::uint8_t nonce[crypto_secretbox_NONCEBYTES];
  PortalNonce(*c, nonce);
  if (crypto_secretbox_open_easy(plain->data(), box, bytes, nonce, c->key) != 0)
    return false;
  ++c->counter;
  return true;
}

// Field writers and a bounds-checked reader of plain frames.
inline void PortalPut16(std::vector<std::uint8_t>* out, std::uint16_t v) {
  out->push_back(static_cast<std::uint8_t>(v));
  out->push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void PortalPut32(std::vector<std::uint8_t>* out, std::uint32_t v) {
  PortalPut16(out, static_cast<std::uint16_t>(v));
  PortalPut16(out, static_cast<std::uint16_t>(v >> 16));
}
inline void PortalPutBytes(std::vector<std::uint8_t>* out, const void* data, std::size_t bytes) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), p, p + bytes);
}
inline void PortalPutText(std::vector<std::uint8_t>* out, const std::u16string& text) {
  PortalPut16(out, static_cast<std::uint16_t>(text.size()));
  for (char16_t c : text)
    PortalPut16(out, static_cast<std::uint16_t>(c));
}

class CPortalReader {
 public:
  CPortalReader(const std::uint8_t* data, std::size_t bytes) : m_p(data), m_end(data + bytes) {}
  bool Get16(std::uint16_t* v) {
    if (m_end - m_p < 2)
      return m_ok = false;
    *v = static_cast<std::uint16_t>(m_p[0] | (m_p[1] << 8));
    m_p += 2;
    return true;
  }
  bool Get32(std::uint32_t* v) {
    std::uint16_t lo = 0, hi = 0;
    if (!Get16(&lo) || !Get16(&hi))
      return false;
    *v = lo | (static_cast<std::uint32_t>(hi) << 16);
    return true;
  }
  bool GetBytes(void* out, std::size_t bytes) {
    if (static_cast<std::size_t>(m_end - m_p) < bytes)
      return m_ok = false;
    std::memcpy(out, m_p, bytes);
    m_p += bytes;
    return true;
  }
  // A text of at most `maxChars` units.
  bool GetText(std::u16string* text, std::size_t maxChars) {
    std::uint16_t n = 0;
    if (!Get16(&n) || n > maxChars || static_cast<std::size_t>(m_end - m_p) < n * 2u)
      return m_ok = false;
    text->clear();
    for (std::uint16_t i = 0; i < n; ++i) {
      std::uint16_t c = 0;
      Get16(&c);
      text->push_back(static_cast<char16_t>(c));
    }
    return true;
  }
  bool Ok() const { return m_ok; }
  bool AtEnd() const { return m_p == m_end; }

 private:
  const std::uint8_t* m_p;
  const std::uint8_t* m_end;
  bool m_ok = true;
};
