// The RC4 stream cipher: key schedule and key stream.
#pragma once

#include "base/rtl/types.h"

struct Rc4State {
  u8 i;
  u8 j;
  u8 s[256];
};

// Fills the table with 0 to 255 and swaps through it once with the key
// bytes, repeated as often as needed. `bytes` must not be 0.
void Rc4Init(Rc4State* state, const void* key, size_t bytes);

// output = input XOR the next `bytes` key-stream bytes; output may be input.
void Rc4Process(Rc4State* state, void* output, const void* input, size_t bytes);
