#include "net/gamelib/constfilterchat.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "base/os/errdump/ederror.h"

namespace {

// The word list, lower case after normalisation, with its action at levels
// 1, 2 and 3 (level 1 masks least). Short words that occur inside ordinary
// words are masked only standing alone.
struct IWord {
  const char16_t* word;
  u8 level[FILTER_LEVELS];
};

constexpr IWord WORDS[] = {
    {u"fuck", {1, 2, 2}},         {u"fucker", {1, 2, 2}}, {u"fucking", {1, 2, 2}},
    {u"motherfucker", {1, 2, 2}}, {u"shit", {1, 2, 2}},   {u"bullshit", {1, 1, 2}},
    {u"cunt", {1, 2, 2}},         {u"bitch", {0, 1, 2}},  {u"bastard", {0, 1, 2}},
    {u"asshole", {0, 1, 2}},      {u"ass", {0, 4, 4}},    {u"dick", {0, 4, 3}},
    {u"cock", {0, 4, 3}},         {u"piss", {0, 3, 3}},   {u"crap", {0, 0, 3}},
    {u"damn", {0, 0, 3}},         {u"hell", {0, 0, 4}},   {u"wanker", {0, 1, 2}},
    {u"twat", {0, 1, 2}},         {u"slut", {0, 1, 2}},   {u"whore", {0, 1, 2}},
    {u"retard", {0, 1, 1}},       {u"nigger", {1, 2, 2}}, {u"faggot", {1, 2, 2}},
    {u"ちんこ", {1, 1, 1}},       {u"まんこ", {1, 1, 1}}, {u"くそ", {0, 0, 1}},
    {u"씨발", {1, 1, 1}},         {u"개새끼", {1, 1, 1}}, {u"他妈的", {1, 1, 1}},
    {u"傻逼", {1, 1, 1}},
};

struct ITrie {
  u8 level[FILTER_LEVELS] = {};
  std::map<char16_t, std::unique_ptr<ITrie>> children;
};

// Lays the trie out breadth first, so that every node's children are
// consecutive and sorted by character.
struct ITree {
  std::vector<FilterRec> nodes;
  u32 rootCount = 0;
  ITree() {
    ITrie root;
    for (const IWord& w : WORDS) {
      ITrie* node = &root;
      for (const char16_t* s = w.word; *s; ++s) {
        auto& child = node->children[*s];
        if (!child)
          child = std::make_unique<ITrie>();
        node = child.get();
      }
      std::copy(w.level, w.level + FILTER_LEVELS, node->level);
    }
    std::vector<const ITrie*> queue;
    std::vector<const ITrie*> owners;  // trie node behind each record
    auto addChildren = [&](const ITrie* parent) {
      for (const auto& [ch, child] : parent->children) {
        FilterRec rec{};
        rec.ch = ch;
        std::copy(child->level, child->level + FILTER_LEVELS, rec.level);
        nodes.push_back(rec);
        owners.push_back(child.get());
      }
    };
    addChildren(&root);
    rootCount = static_cast<u32>(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
      nodes[i].firstChild = static_cast<u16>(nodes.size());
      nodes[i].childCount = static_cast<u16>(owners[i]->children.size());
      addChildren(owners[i]);
    }
    ASSERT(nodes.size() < 0x10000);
  }
};

const ITree& IGetTree() {
  static const ITree s_tree;
  return s_tree;
}

// Half-width katakana U+FF66..U+FF9F as offsets from U+3041 of the same
// hiragana; the voicing marks become U+309B/U+309C, the long mark U+309C.
constexpr u8 HALF_WIDTH_KANA[58] = {
    0x51, 0x00, 0x02, 0x04, 0x06, 0x08, 0x42, 0x44, 0x46, 0x22, 0x5B, 0x01, 0x03, 0x05, 0x07,
    0x09, 0x0A, 0x0C, 0x0E, 0x10, 0x12, 0x14, 0x16, 0x18, 0x1A, 0x1C, 0x1E, 0x20, 0x23, 0x25,
    0x27, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x31, 0x34, 0x37, 0x3A, 0x3D, 0x3E, 0x3F, 0x40,
    0x41, 0x43, 0x45, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4E, 0x52, 0x5A, 0x5B,
};

char16_t INormalise(char16_t ch) {
  if (ch >= 0xFF01 && ch <= 0xFF5E)
    ch = static_cast<char16_t>(ch - 0xFEE0);
  if (ch < 0x100) {
    if (ch >= u'A' && ch <= u'Z')
      return static_cast<char16_t>(ch + 0x20);
    if ((ch >= 0x20 && ch <= 0x2F) || (ch >= 0x3A && ch <= 0x40) || (ch >= 0x5B && ch <= 0x60) ||
        (ch >= 0x7B && ch <= 0xBF))
      return u' ';
    return ch;
  }
  if ((ch >= 0x3000 && ch <= 0x301F) || (ch >= 0x2010 && ch <= 0x2670) ||
      (ch >= 0xFF61 && ch <= 0xFF65))
    return u' ';
  if (ch >= 0x30A1 && ch <= 0x30F6)
    return static_cast<char16_t>(ch - 0x60);
  if (ch >= 0xFF66 && ch <= 0xFF9F)
    return static_cast<char16_t>(0x3041 + HALF_WIDTH_KANA[ch - 0xFF66]);
  return ch;
}

constexpr u32 CURSORS = 17;
constexpr u32 NO_MATCH = 0xFFFFFFFF;

struct ICursor {
  bool active;
  bool wordStart;
  bool spaced;  // a space lay between start and the current character
  u32 start;
  u32 matchEnd;
  u32 first;
  u32 count;
};

}  // namespace

const FilterRec* ConstFilterChatGetTree(u32* nodeCount, u32* rootCount) {
  const ITree& tree = IGetTree();
  *nodeCount = static_cast<u32>(tree.nodes.size());
  *rootCount = tree.rootCount;
  return tree.nodes.data();
}

void ConstFilterChatApply(char16_t* text, int level) {
  ASSERTMSG(level >= 0, "filterLevelIndex < marrsize(FilterRec, level)");
  if (level == 0 || level > static_cast<int>(FILTER_LEVELS))
    return;
  const ITree& tree = IGetTree();
  const FilterRec* nodes = tree.nodes.data();
  u32 length = 0;
  while (text[length])
    ++length;
  std::vector<char16_t> norm(length + 1);
  for (u32 i = 0; i < length; ++i)
    norm[i] = INormalise(text[i]);
  norm[length] = 0;

  ICursor cursors[CURSORS] = {};
  u32 slot = 0;
  bool atWordStart = true;
  for (u32 i = 0; i <= length; ++i) {
    const char16_t ch = norm[i];
    if (ch == u' ') {
      atWordStart = true;
      for (ICursor& c : cursors)
        c.spaced = true;
      continue;
    }
    cursors[slot] = {true, atWordStart, false, i, NO_MATCH, 0, tree.rootCount};
    slot = (slot + 1) % CURSORS;
    atWordStart = false;
    for (ICursor& c : cursors) {
      if (!c.active)
        continue;
      const FilterRec* begin = nodes + c.first;
      const FilterRec* end = begin + c.count;
      const FilterRec* node = std::lower_bound(
          begin, end, ch, [](const FilterRec& rec, char16_t value) { return rec.ch < value; });
      if (node == end || node->ch != ch) {
        if (c.matchEnd != NO_MATCH)
          for (u32 k = c.start; k < c.matchEnd; ++k)
            if (norm[k] != u' ')
              text[k] = u'-';
        c.active = false;
        continue;
      }
      c.first = node->firstChild;
      c.count = node->childCount;
      const char16_t next = norm[i + 1 <= length ? i + 1 : length];
      switch (node->level[level - 1]) {
        case FILTER_ACTION_JOINED:
          if (!c.spaced)
            c.matchEnd = i + 1;
          break;
        case FILTER_ACTION_SPACED:
          c.matchEnd = i + 1;
          break;
        case FILTER_ACTION_WORD_START:
          if (!c.spaced && c.wordStart)
            c.matchEnd = i + 1;
          break;
        case FILTER_ACTION_WHOLE_WORD:
          if (!c.spaced && c.wordStart && (next == u' ' || next == 0))
            c.matchEnd = i + 1;
          break;
        default:
          break;
      }
    }
  }
}

void ConstFilterChatGetLevel(char16_t* text, u32 level) {
  if (!text || level == 0 || level > FILTER_LEVELS)
    return;
  ConstFilterChatApply(text, static_cast<int>(level));
}
