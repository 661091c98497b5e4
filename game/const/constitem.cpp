// Items (elements, words, books, formulas, PvP records, starter items) and
// guilds.
#include "base/os/errdump/ederror.h"
#include "game/const/const.h"
#include "game/const/constqct.h"

namespace IConstItem {

constexpr u32 ITEM_WORDS = 1024;
constexpr u32 STARTER_TYPES = 6;
constexpr u32 ELEMENT_DESCRIPTION_PLAIN = 2457;
constexpr u32 ELEMENT_DESCRIPTION_OTHER = 2458;
constexpr u32 GUILD_INVALID_EMBLEMS = 2;

// Gold prices of the guild services 0 to 14.
constexpr u32 GUILD_SERVICE_PRICE[GUILD_SERVICES] = {
    1000,  10000, 100000, 50000, 100000, 100000, 25000, 50000,
    100000, 10000, 25000, 10000, 10000, 10000, 10000,
};

const u32* Row(u32 table, u32 index, u32 count, const char* what) {
  ASSERTMSG(index < count, what);
  return ConstTableGetRow(table, index < count ? index : 0);
}

}  // namespace IConstItem

using namespace IConstItem;

const u32* ConstItemGetElement(u32 element) {
  return Row(CONST_TABLE_ELEMENT, element, ITEM_ELEMENTS, "element < ITEM_ELEMENTS");
}

u32 ConstItemGetElementDescription(u32 element) {
  return (ConstItemGetElement(element)[1] & 1) ? ELEMENT_DESCRIPTION_OTHER
                                                : ELEMENT_DESCRIPTION_PLAIN;
}

u32 ConstItemGetAttribute(u32 index) {
  return Row(CONST_TABLE_ITEM_WORDS, index, ITEM_WORDS, "index < arrsize(s_itemAttribute)")[0];
}

u32 ConstItemGetDescription(u32 index) {
  return Row(CONST_TABLE_ITEM_WORDS, index, ITEM_WORDS, "index < arrsize(s_itemDescription)")[1];
}

const ConstBookData* ConstItemGetBook(u32 book) {
  static ConstBookData s_books[ITEM_BOOKS];
  const u32* row = Row(CONST_TABLE_BOOK, book, ITEM_BOOKS, "book < ITEM_BOOKS");
  if (book >= ITEM_BOOKS)
    book = 0;
  // Pages are four words each; their numbers are counted from the pool's
  // start.
  ConstBookData& out = s_books[book];
  out = {row[0], row[1], row[2], row[3], row[4], row[5] / 4, (row[5] + row[6]) / 4};
  return &out;
}

const ConstBookPage* ConstItemGetBookPage(u32 page) {
  // Any book's row names the pool; the pages of every book share it.
  for (u32 book = 0; book < ITEM_BOOKS; ++book) {
    const u32* row = ConstTableGetRow(CONST_TABLE_BOOK, book);
    u32 count = 0;
    const u32* list = ConstTableGetList(CONST_TABLE_BOOK, row, 5, &count);
    if (list && page >= row[5] / 4 && page < (row[5] + count) / 4)
      return reinterpret_cast<const ConstBookPage*>(list + (page * 4 - row[5]));
  }
  return nullptr;
}

ConstFormulaData ConstItemGetFormula(u32 formula) {
  const u32* row = Row(CONST_TABLE_FORMULA, formula, ITEM_FORMULAS, "index < arrsize(s_formula)");
  u32 words = 0;
  const u32* list = ConstTableGetList(CONST_TABLE_FORMULA, row, 3, &words);
  return {row[0], row[1], row[2], words / 2,
          reinterpret_cast<const ConstFormulaRequirement*>(list)};
}

const u32* ConstItemPvpGetItem(u32 item) {
  return Row(CONST_TABLE_PVP_ITEM, item, ITEM_PVP_ITEM_COUNT, "index < ITEM_PVP_ITEM_COUNT");
}

const u32* ConstItemPvpGetUnlock(u32 unlock) {
  return Row(CONST_TABLE_PVP_UNLOCK, unlock, ITEM_PVP_UNLOCKS, "index < arrsize(s_pvpUnlock)");
}

u32 ConstItemGetStarterItems(u32 chapter, u32 profession, u32 type, u32* flags) {
  if (flags)
    *flags = 0;
  if (chapter >= CHAPTERS || profession >= CHAR_PROFESSIONS || type >= STARTER_TYPES)
    return 0;
  const u32* row = ConstTableGetRow(CONST_TABLE_STARTER,
                                    (chapter * CHAR_PROFESSIONS + profession) * STARTER_TYPES + type);
  if (flags)
    *flags = row[1];
  return row[0];
}

u32 ConstGuildGetEmblemCount() {
  return GUILD_EMBLEMS;
}

u32 ConstGuildGetValidEmblemCount() {
  return GUILD_EMBLEMS - GUILD_INVALID_EMBLEMS;
}

u32 ConstGuildGetTabardPatternCount() {
  return GUILD_PATTERNS;
}

u32 ConstGuildGetTabardShapeCount() {
  return GUILD_SHAPES;
}

const u32* ConstGuildGetEmblem(u32 emblem) {
  return Row(CONST_TABLE_GUILD, emblem, GUILD_EMBLEMS, "index < arrsize(s_guildEmblem)");
}

const u32* ConstGuildGetTabardPattern(u32 pattern) {
  return Row(CONST_TABLE_GUILD, pattern, GUILD_PATTERNS, "index < arrsize(s_tabardPattern)") + 1;
}

const u32* ConstGuildGetTabardShape(u32 shape) {
  return Row(CONST_TABLE_GUILD, shape, GUILD_SHAPES, "index < arrsize(s_tabardShape)") + 3;
}

void ConstGuildGetService(u32 service, u32* price, u32* second) {
  ASSERTMSG(service < GUILD_SERVICES, "service < GUILD_SERVICES");
  if (price)
    *price = service < GUILD_SERVICES ? GUILD_SERVICE_PRICE[service] : 0;
  if (second)
    *second = 0;
}
