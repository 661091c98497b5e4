// The small controls' picture in the content's art and words on the
// headless software device: an open drop menu (an entry, a separator and a
// disabled entry), the three dividers and the two bullets; group headers
// closed, open and fixed; tabards.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "game/ui/controls/uictlbullet.h"
#include "game/ui/controls/uictldivider.h"
#include "game/ui/controls/uictldropmenu.h"
#include "game/ui/controls/uictlgroupheader.h"
#include "game/const/const.h"
#include "game/const/consttest_util.h"
#include "game/ui/uitabard.h"
#include "tools/content/contentsrc.h"
#include "game/ui/uigolden_util.h"

namespace uismallctl_golden_test {

using namespace uigolden;

constexpr u32 kMenu = 70;

TEST_F(UiGoldenTest, SmallControls) {
  if (IsSkipped())
    return;
  static std::u16string s_caption, s_first, s_second;
  s_caption = TextEncode(16);  // "Language"
  s_first = TextEncode(18);    // "Cancel"
  s_second = TextEncode(15);   // "Graphics"
  Handlers()[FRAME_MSG_NOTIFY] = [](const FrameMsgHeader*, void* msg,
                                    void*) -> std::optional<u32> {
    const auto* n = static_cast<const FrameNotifyRecord*>(msg);
    if (!n || n->childId != kMenu || n->notifyId != UI_DROP_MENU_NOTIFY_FILL)
      return std::nullopt;
    UiDropMenuEntryParams first = {nullptr, nullptr, s_first.c_str()};
    UiDropMenuEntryParams second = {nullptr, nullptr, s_second.c_str()};
    UiDropMenuEntry a = {1, nullptr, &first}, b = {2, nullptr, &second};
    FrameSendMessage(n->frameId, UI_DROP_MENU_MSG_ADD, &a, nullptr);
    FrameSendMessage(n->frameId, UI_DROP_MENU_MSG_ADD_SEPARATOR, nullptr, nullptr);
    FrameSendMessage(n->frameId, UI_DROP_MENU_MSG_ADD_DISABLED, &b, nullptr);
    return 0u;
  };
  UiDropMenuParams params = {&UiCtlBtnProc, const_cast<char16_t*>(s_caption.c_str())};
  const u32 menu = FrameCreate(desk, 0, kMenu, &UiCtlDropMenuProc, &params, nullptr);
  ASSERT_TRUE(menu);
  Place(menu, 8, 100, 110, 24);
  FrameNotify(FrameGetChild(menu, UI_DROP_MENU_CHILD_BUTTON), 7, 0, 0);
  ASSERT_TRUE(FrameGetChild(menu, UI_DROP_MENU_CHILD_LIST));
  const u32 styles[3] = {0, UI_DIVIDER_STYLE_ALT, UI_DIVIDER_STYLE_HEAVY};
  for (u32 i = 0; i < 3; ++i) {
    const u32 divider = FrameCreate(desk, styles[i], 71 + i, &UiCtlDividerProc, nullptr, nullptr);
    Place(divider, 140, 100 - 16.0f * float(i), 80, 12);
  }
  const u32 vertical =
      FrameCreate(desk, UI_DIVIDER_STYLE_VERTICAL, 74, &UiCtlDividerProc, nullptr, nullptr);
  Place(vertical, 230, 60, 8, 60);
  for (u32 i = 0; i < 2; ++i) {
    const u32 bullet = FrameCreate(desk, 0, 75 + i, &UiCtlBulletProc, nullptr, nullptr);
    Place(bullet, 140 + 16.0f * float(i), 30, 10, 10);
    FrameSendMessage(bullet, UI_BULLET_MSG_SET, FrameMsgValue(i == 0), nullptr);
    EXPECT_EQ(UiCtlBulletGetCell(bullet), i == 0 ? 0 : 1);
  }
  Settle();
  ExpectPicture("ui_small_controls", 256, 136);
  Handlers().erase(FRAME_MSG_NOTIFY);
}

TEST_F(UiGoldenTest, GroupHeaders) {
  if (IsSkipped())
    return;
  struct Row {
    u32 text;
    u32 styles;
    bool open;
  };
  const Row rows[] = {{15, 0, false}, {13, 0, true}, {16, UI_GROUP_HEADER_STYLE_FIXED, false}};
  for (u32 i = 0; i < 3; ++i) {
    const std::u16string name = TextEncode(rows[i].text);
    const u32 header = FrameCreate(desk, rows[i].styles, 80 + i, &UiCtlGroupHeaderProc,
                                   const_cast<char16_t*>(name.c_str()), nullptr);
    ASSERT_TRUE(header);
    Place(header, 8, 64 - 24.0f * float(i), 140, 20);
    FrameSendMessage(header, UI_GROUP_HEADER_MSG_SET_OPEN, FrameMsgValue(rows[i].open), nullptr);
  }
  Settle();
  ExpectPicture("ui_group_headers", 160, 96);
}

// Tabards on the guild table's first pattern (the content's stand-in art):
// team colours alone (team 4 at both resolutions, and team 2), then two
// guilds' tabards with their emblems, one with a detail style. The
// tables of the composite blits, team colours and guild art are the
// content's, as the program loads them.
TEST_F(UiGoldenTest, Tabards) {
  if (IsSkipped())
    return;
  // The content's tables of the composite blits, team colours and guild
  // art (back to their defaults at the end).
  struct Reset {
    ~Reset() { ConstTablesReset(); }
  } reset;
  for (const char* table : {"composite", "teamcolor", "guild"}) {
    ConstTestLoad(table, ReadContent(std::string("const/") + table + ".tsv"));
    ASSERT_FALSE(HasFatalFailure()) << table;
  }
  // The guild table's textures, as the content builder writes them.
  const u32 ids[] = {12289, 12290, 12291, 12292, 12293, 12294, 12295, 12296, 12297, 12303};
  for (const ContentLine& line : ContentSplitLines(ReadContent("content.txt"))) {
    if (line.words.size() < 3 || line.words[0] != "texture")
      continue;
    const u32 id = u32(std::stoul(line.words[1]));
    if (std::find(std::begin(ids), std::end(ids), id) == std::end(ids))
      continue;
    std::vector<u8> bytes;
    std::string error;
    ASSERT_TRUE(ContentBuildTexture(ReadContent(line.words[2]), line.words[2], &bytes, &error))
        << error;
    content.Store(id, bytes);
  }
  struct Row {
    u32 styles;
    UiTabardShow show;
  };
  // Guilds on the first pattern (words: colours of the field, the shape and
  // the emblem; pattern, shape, emblem, detail style): a detail style and an
  // emblem, then an emblem alone. The content's opaque art is DXT1.
  const u32 detailed[UI_TABARD_WORDS] = {ConstColorGuildPack({3, 9}), ConstColorGuildPack({1, 12}),
                                         ConstColorGuildPack({5, 6}),  0, 0, 3, 5};
  const u32 emblemOnly[UI_TABARD_WORDS] = {ConstColorGuildPack({7, 2}), ConstColorGuildPack({1, 12}),
                                           ConstColorGuildPack({2, 10}), 0, 0, 1, 0};
  const Row rows[] = {{0, {4, nullptr}},
                      {UI_TABARD_STYLE_LOW_RES, {4, nullptr}},
                      {0, {2, nullptr}},
                      {0, {0, detailed}},
                      {0, {0, emblemOnly}}};
  for (u32 i = 0; i < std::size(rows); ++i) {
    const u32 tabard = FrameCreate(desk, rows[i].styles, 90 + i, &UiTabardProc,
                                   const_cast<UiTabardShow*>(&rows[i].show), nullptr);
    ASSERT_TRUE(tabard);
    Place(tabard, 8 + 50.0f * float(i), 8, 40, 80);
  }
  Settle();
  ExpectPicture("ui_tabards", 256, 96);
}

}  // namespace uismallctl_golden_test
