// Conversions of the content enumerations of model files (and of effect
// tables) into the graphics core's enumerations, applied while parsing.
#pragma once

#include "base/rtl/types.h"

// Blend operations 0..12; 13 and above give 0.
u32 MdlConvertBlend(u32 contentBlend);
// Material sort (low 7 bits) 0..10; 11 and above give 0.
u32 MdlConvertSort(u32 contentSort);
// Texture type byte (low 5 bits): 0 a texture of the path list (6), 1..6
// blit slots 0..5, 7 and above 6; content value 5 gives 6 when bit 7 of the
// stage's path byte is clear. Bit 0x20 is kept.
u32 MdlConvertTexType(u32 contentType, u32 pathByte);
// Sixteen content stage flag bits to graphics stage flags, with the pair
// rules applied.
u32 MdlConvertStageFlags(u32 contentFlags);
// A layered material's flags byte to its two flag words.
void MdlConvertMaterialFlags(u32 flagsByte, u32* word0, u32* word1);
