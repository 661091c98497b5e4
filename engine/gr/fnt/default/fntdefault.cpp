#include "engine/gr/fnt/default/fntdefault.h"

namespace {

const u8 s_data[] = {
#include "engine/gr/fnt/fntdefault_data.inc"
};
static_assert(sizeof(s_data) == FONT_DEFAULT_BYTES, "the built-in font was built to another size");

}  // namespace

void FontGetDefaultData(u32* first, const u8** data, u32* bytes, Coord2u* cellDims) {
  *first = FONT_DEFAULT_FIRST;
  *data = s_data;
  *bytes = FONT_DEFAULT_BYTES;
  *cellDims = {FONT_DEFAULT_CELL_WIDTH, FONT_DEFAULT_CELL_HEIGHT};
}
