#include "base/crypt/rc4.h"

#include <utility>

void Rc4Init(Rc4State* state, const void* key, size_t bytes) {
  const u8* k = static_cast<const u8*>(key);
  for (unsigned n = 0; n < 256; ++n)
    state->s[n] = static_cast<u8>(n);
  u8 j = 0;
  for (unsigned n = 0; n < 256; ++n) {
    j = static_cast<u8>(j + state->s[n] + k[n % bytes]);
    std::swap(state->s[n], state->s[j]);
  }
  state->i = 0;
  state->j = 0;
}

void Rc4Process(Rc4State* state, void* output, const void* input, size_t bytes) {
  const u8* in = static_cast<const u8*>(input);
  u8* out = static_cast<u8*>(output);
  u8 i = state->i;
  u8 j = state->j;
  u8* s = state->s;
  for (size_t n = 0; n < bytes; ++n) {
    i = static_cast<u8>(i + 1);
    j = static_cast<u8>(j + s[i]);
    std::swap(s[i], s[j]);
    out[n] = in[n] ^ s[static_cast<u8>(s[i] + s[j])];
  }
  state->i = i;
  state->j = j;
}
