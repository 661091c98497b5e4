// The automated tournament family's shared pieces: the account stat row
// (one of the six values of the account record with its label and tooltip,
// used by the attributes window's account page) and the tournament's default
// art reference.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

constexpr u32 ATN_STAT_ROW_KINDS = 6;
constexpr u32 ATN_STAT_ROW_CHILD_STAT = 0;

// Create parameter: the kind 0..5 (u32*).
u32 AtnStatRowProc(const FrameMsgHeader* hdr, void* msg, void* param);

struct AtnStatRowKind {
  u32 label;
  u32 tooltip;
  u32 value;  // index into the account record's six values
};
const AtnStatRowKind& AtnStatRowGetKind(u32 kind);

// Type 0: the tournament's art record {1, 0, 0, 1} and variant 2; other
// types leave both untouched.
void AtnGetDefaultArt(u32 type, u32 art[4], u32* variant);
