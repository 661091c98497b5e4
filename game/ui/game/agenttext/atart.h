// The art files of the agent texts (archive file ids; content/content.txt
// builds them from content/art/at_*.tex).
#pragma once

#include "base/rtl/types.h"

constexpr u32 AT_ART_STATUS = 391201;       // status marker, 32 x 32
constexpr u32 AT_ART_PLATE = 391202;        // plate border, 32 x 32 in three parts
constexpr u32 AT_ART_BUBBLE = 391203;       // speech bubble with its tail, 64 x 64
constexpr u32 AT_ART_PARTY_ICONS = 391204;  // party icons, 16 x 16 cells
// Floater digits, one file per digit material (4 x 4 cells of 32 x 32).
constexpr u32 AT_ART_DIGITS_FIRST = 391205;
constexpr u32 AT_DIGIT_MATERIALS = 5;
