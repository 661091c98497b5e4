#include "base/os/ime/imeinput.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/os/exe/memory.h"
#include "base/os/ime/imetest_util.h"
#include "base/os/input/osinput.h"
#include "platform/window/imm.h"
#include "tools/testing/qvtest.h"

namespace imeinput_test {

namespace {

constexpr u32 LAYOUT_KOREAN = 0xE0010412;
constexpr u32 LAYOUT_JAPANESE = 0xE0010411;
constexpr u32 LAYOUT_CHT = 0xE0080404;
constexpr u32 LAYOUT_ENGLISH = 0x04090409;

std::intptr_t QueueProc(HWin window, u32 message, u32 wParam, u32 lParam) {
  if (message == WINMSG_DESTROY)
    return 0;
  return OsInputQueueMessage(window, message, wParam, lParam);
}

class ImeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WinInitialize(WIN_BACKEND_HEADLESS));
    OsInputReset();
    m_window = WinCreate("ime", 0, 0, 640, 480, &QueueProc);
  }
  void TearDown() override {
    ImeShutdown(m_window);
    OsInputReset();
    WinShutdown();
  }
  void Start(u32 layout) {
    WinSetKeyboardLayout(layout);
    ImeInitialize();
    ImeSetWindow(m_window);
    ImeEnable();
    Records();
  }

  std::vector<ImeRecord> Records() { return TakeImeRecords(); }

  std::vector<ImeRecord> OfType(u32 type) {
    std::vector<ImeRecord> out;
    for (ImeRecord& record : Records()) {
      if (record.msg.type == type)
        out.push_back(record);
    }
    return out;
  }

  HWin m_window = 0;
};

std::u16string Text(const ImeRecord& record) {
  return ImeRecordText(record);
}

TEST(ImeLanguage, LanguageComesFromTheLayoutsLanguageId) {
  struct Case {
    u32 layout;
    u32 language;
  };
  const Case cases[] = {{LAYOUT_KOREAN, IME_LANG_KOR},   {LAYOUT_JAPANESE, IME_LANG_JPN},
                        {LAYOUT_CHT, IME_LANG_CHT},      {0xE00E0804, IME_LANG_CHS},
                        {LAYOUT_ENGLISH, IME_LANG_NONE}, {0x0C04, IME_LANG_NONE}};
  for (const Case& c : cases)
    EXPECT_EQ(ImeLanguageOfLayout(c.layout), c.language) << std::hex << c.layout;
}

TEST_F(ImeTest, ACompositionEditsTheMirrorAndTheResultReplacesIt) {
  Start(LAYOUT_JAPANESE);
  ImeSetEditText(u"xy", 2);
  ImeSetEditSelection(1, 1, 1);
  WinImeCompose(m_window, u"\u304B\u3093", 1, {1, 2}, {0, 1, 2});
  auto compositions = OfType(OS_MSG_IME_COMPOSITION);
  ASSERT_EQ(compositions.size(), 1u);
  const ImeRecord& c = compositions[0];
  EXPECT_EQ(c.header, (std::vector<u32>{1, 3, 2, 1, 0, 2, 8, 24}));
  EXPECT_EQ(Text(c), u"x\u304B\u3093y");
  EXPECT_EQ(ImeRecordClauses(c), (std::vector<u32>{1, 2, 1, 2, 3, 2}));

  WinImeCommit(m_window, u"\u9593");
  compositions = OfType(OS_MSG_IME_COMPOSITION);
  ASSERT_EQ(compositions.size(), 2u);  // the result, then the end
  EXPECT_EQ(Text(compositions[0]), u"x\u9593y");
  EXPECT_EQ(compositions[0].header[3], 0u);
  EXPECT_EQ(compositions[1].header[0], 2u);
  EXPECT_EQ(compositions[1].header[1], 2u);
  EXPECT_EQ(compositions[1].header[5], 0u);
}

TEST_F(ImeTest, LongCompositionsAreCut) {
  Start(LAYOUT_JAPANESE);
  WinImeCompose(m_window, std::u16string(300, u'\u3042'), 0);
  auto compositions = OfType(OS_MSG_IME_COMPOSITION);
  ASSERT_EQ(compositions.size(), 1u);
  EXPECT_EQ(Text(compositions[0]).size(), IME_MAX_STRING);
}

TEST_F(ImeTest, KoreanCompositionsSetTheKoreanFlagAndNeverSelectACandidate) {
  Start(LAYOUT_KOREAN);
  WinImeCompose(m_window, u"\uD55C", 1);
  WinImeCandidateList list;
  list.count = 2;
  list.selection = 1;
  list.pageSize = 9;
  list.strings = {u"\u97D3", u"\u6F22"};
  WinImeOpenCandidates(m_window, list);
  auto records = Records();
  bool sawComposition = false, sawCandidates = false;
  for (const ImeRecord& record : records) {
    if (record.msg.type == OS_MSG_IME_COMPOSITION) {
      sawComposition = true;
      EXPECT_EQ(record.header[4], 1u);
    }
    if (record.msg.type == OS_MSG_IME_CAND_OPEN) {
      sawCandidates = true;
      EXPECT_EQ(record.header[0], 0u);           // horizontal for Korean
      EXPECT_EQ(record.header[3], 0xFFFFFFFFu);  // no selection
      EXPECT_EQ(record.header[6], 2u);
    }
  }
  EXPECT_TRUE(sawComposition);
  EXPECT_TRUE(sawCandidates);
}

TEST_F(ImeTest, JapaneseCandidatePagesHoldTheSelection) {
  Start(LAYOUT_JAPANESE);
  struct Case {
    u32 selection, pageStart, pageSize;
    u32 shownStart, shownCount;
  };
  const Case cases[] = {{23, 20, 9, 18, 9}, {20, 20, 9, 20, 9}, {5, 0, 0, 0, 0}, {3, 0, 12, 0, 10}};
  for (const Case& c : cases) {
    WinImeCandidateList list;
    list.count = 30;
    list.selection = c.selection;
    list.pageStart = c.pageStart;
    list.pageSize = c.pageSize;
    for (u32 i = 0; i < 30; ++i)
      list.strings.push_back(u"c" + std::u16string(1, static_cast<char16_t>(u'A' + i)));
    WinImeOpenCandidates(m_window, list);
    auto opened = OfType(OS_MSG_IME_CAND_OPEN);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].header[0], 1u);  // vertical for Japanese
    EXPECT_EQ(opened[0].header[3], c.selection);
    EXPECT_EQ(opened[0].header[4], c.shownStart) << c.selection;
    EXPECT_EQ(opened[0].header[6], c.shownCount) << c.selection;
    if (c.shownCount) {
      EXPECT_EQ(opened[0].trailing[2], u'A' + c.shownStart);
    }
    WinImeCloseCandidates(m_window);
    EXPECT_EQ(OfType(OS_MSG_IME_CAND_CLOSE).size(), 1u);
  }
}

TEST_F(ImeTest, CandidateStringsEndAtTheFirstSpaceOrControlCharacter) {
  Start(LAYOUT_JAPANESE);
  WinImeCandidateList list;
  list.count = 2;
  list.pageSize = 2;
  list.strings = {u"ab cd", std::u16string(300, u'z')};
  WinImeOpenCandidates(m_window, list);
  auto opened = OfType(OS_MSG_IME_CAND_OPEN);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].header[7], (3u + 256u) * 2u);
  std::u16string strings(opened[0].header[7] / 2, 0);
  std::memcpy(strings.data(), opened[0].trailing.data(), opened[0].header[7]);
  EXPECT_EQ(strings.substr(0, 3), std::u16string(u"ab\0", 3));
  EXPECT_EQ(strings.size(), 3u + 256u);
}

TEST_F(ImeTest, StateRecordsGiveTheIndicatorAndLanguage) {
  struct Case {
    u32 layout;
    bool open;
    u32 mode;
    u32 indicator;
  };
  const Case cases[] = {{LAYOUT_KOREAN, true, 0, 0},   {LAYOUT_KOREAN, true, 1, 1},
                        {LAYOUT_KOREAN, false, 1, 0},  {LAYOUT_JAPANESE, true, 0, 1},
                        {LAYOUT_JAPANESE, true, 9, 1}, {LAYOUT_CHT, true, 0, 0},
                        {LAYOUT_CHT, true, 1, 1}};
  for (const Case& c : cases) {
    Start(c.layout);
    WinImeSetOpen(m_window, c.open, c.mode);
    auto states = OfType(OS_MSG_IME_STATE);
    ASSERT_EQ(states.size(), 2u);  // conversion mode and open status
    EXPECT_EQ(states[1].msg.value, c.indicator) << std::hex << c.layout << " " << c.mode;
    EXPECT_EQ(states[1].msg.flag, ImeLanguageOfLayout(c.layout));
    ImeShutdown(m_window);
  }
  // A change to a layout without an input method reports language 0.
  Start(LAYOUT_KOREAN);
  WinPostMessage(m_window, WINMSG_INPUTLANGCHANGE, 0, LAYOUT_ENGLISH);
  auto states = OfType(OS_MSG_IME_STATE);
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states[0].msg.flag, IME_LANG_NONE);
  EXPECT_EQ(ImeGetLanguage(), IME_LANG_NONE);
}

TEST_F(ImeTest, HotKeysAreConsumedWhileTheInputMethodProcessesKeys) {
  Start(LAYOUT_JAPANESE);
  struct Case {
    bool ctrl;
    u32 scan;
    bool consumed;
  };
  const Case cases[] = {{true, 0x39, true},    // Ctrl+Space
                        {false, 0x3C, true},   // F2
                        {false, 0x39, false},  // Space
                        {true, 0x1E, false}};  // Ctrl+A
  for (const Case& c : cases) {
    if (c.ctrl)
      WinHeadlessKey(m_window, 0x1D, false, false);
    Records();
    WinPostMessage(m_window, WINMSG_KEYDOWN, WIN_VK_PROCESSKEY,
                   WinPackKeyParam(c.scan, false, false, false, false));
    bool quit = false;
    ASSERT_TRUE(OsInputPumpMessages(&quit));
    EXPECT_EQ(OsInputQueuedCount() == 0, c.consumed) << c.scan;
    Records();
    if (c.ctrl)
      WinHeadlessKey(m_window, 0x1D, false, true);
    Records();
  }
}

TEST_F(ImeTest, CommandsReachTheInputMethod) {
  Start(LAYOUT_JAPANESE);
  WinImeTakeNotifications();
  ImeCloseCandidates();
  ImeSelectCandidate(4);
  ImeSelectCandidatePage(9);
  ImeCancelComposition();
  ImeCompleteComposition();
  auto notes = WinImeTakeNotifications();
  ASSERT_EQ(notes.size(), 6u);
  EXPECT_EQ(notes[0].action, WIN_NI_CLOSECANDIDATE);
  EXPECT_EQ(notes[1].action, WIN_NI_SELECTCANDIDATESTR);
  EXPECT_EQ(notes[1].value, 4u);
  EXPECT_EQ(notes[3].action, WIN_NI_SETCANDIDATE_PAGESTART);
  EXPECT_EQ(notes[4].index, WIN_CPS_CANCEL);
  EXPECT_EQ(notes[5].index, WIN_CPS_COMPLETE);
  EXPECT_TRUE(WinImeIsEnabled());
  ImeDisable();
  EXPECT_FALSE(WinImeIsEnabled());
}

TEST_F(ImeTest, PreparedRecordsFromTheQueueKeepTheirKind) {
  Start(LAYOUT_JAPANESE);
  auto* prepared = static_cast<OsMsg*>(ALLOC(sizeof(OsMsg), MEM_FLAG_ZERO));
  prepared->type = OS_MSG_IME_SELECTION;
  prepared->x = 4;
  prepared->value = 2;
  prepared->flag = 6;
  OsInputAppendRecord({m_window, OS_MSG_APP_IME_PREPARED, 0, 0, prepared});
  auto* reading = static_cast<u32*>(ALLOC(16 + 8, MEM_FLAG_ZERO));
  reading[0] = 1;
  reading[1] = 2;
  reading[3] = 8;
  OsInputAppendRecord({m_window, 0x8009, 0, 0, reading});
  OsInputAppendRecord({m_window, 0x800A, 0, 0, nullptr});
  WinPostMessage(m_window, OS_MSG_APP_IME_CHAR, 0x3042, 0);
  auto records = Records();
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].msg.type, OS_MSG_IME_SELECTION);
  EXPECT_EQ(records[0].msg.x, 4);
  EXPECT_EQ(records[1].msg.type, OS_MSG_IME_READING);
  EXPECT_EQ(records[1].header[3], 8u);
  EXPECT_EQ(records[2].msg.type, OS_MSG_IME_READING_CLOSE);
  EXPECT_EQ(records[3].msg.type, OS_MSG_IME_CHAR);
  EXPECT_EQ(records[3].msg.value, 0x3042u);
}

}  // namespace

namespace {

TEST_F(ImeTest, RecordsDroppedUnreadTakeTheirBlocksWithThem) {
  Start(LAYOUT_JAPANESE);
  WinImeCompose(m_window, u"\u3042", 1);
  WinImeCandidateList list;
  list.count = 1;
  list.pageSize = 1;
  list.strings = {u"\u4E9C"};
  WinImeOpenCandidates(m_window, list);
  bool quit = false;
  while (OsInputPumpMessages(&quit)) {
  }
  EXPECT_EQ(OsInputQueuedCount(), 3u);
  for (int i = 0; i < 3; ++i)
    OsInputTrimQueue(m_window);
  EXPECT_EQ(OsInputQueuedCount(), 0u);
  // And so do records still queued when the input path is reset.
  WinImeCommit(m_window, u"\u3042");
  while (OsInputPumpMessages(&quit)) {
  }
  EXPECT_GT(OsInputQueuedCount(), 0u);
  OsInputReset();
  EXPECT_EQ(OsInputQueuedCount(), 0u);
}

}  // namespace

}  // namespace imeinput_test
