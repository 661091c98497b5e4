#include "base/os/ime/ctf.h"

#include <cstring>
#include <functional>
#include <vector>

#include "base/os/exe/memory.h"
#include "base/os/ime/imeinput.h"
#include "base/os/ime/imetest_util.h"
#include "base/os/input/osinput.h"
#include "platform/window/imm.h"
#include "tools/testing/qvtest.h"

namespace {

std::intptr_t QueueProc(HWin window, u32 message, u32 wParam, u32 lParam) {
  if (message == WINMSG_DESTROY)
    return 0;
  return OsInputQueueMessage(window, message, wParam, lParam);
}

// A text service's side of the store: each grant runs the next callback.
class CTestSink : public ICtfStoreSink {
 public:
  u32 OnLockGranted(u32 flags) override {
    grants.push_back(flags);
    if (onGrant)
      onGrant(flags);
    return 0x1234;
  }
  void OnLayoutChange(u32 change, u32 view) override { layoutChanges.push_back(change); }

  std::vector<u32> grants;
  std::vector<u32> layoutChanges;
  std::function<void(u32)> onGrant;
};

class CtfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WinInitialize(WIN_BACKEND_HEADLESS));
    OsInputReset();
    m_window = WinCreate("tsf", 0, 0, 640, 480, &QueueProc);
    WinSetKeyboardLayout(0x04110411);  // a Japanese text service
    ImeSetTextServicesAvailable(true);
    ImeInitialize();
    ImeSetWindow(m_window);
    ImeEnable();
    Records();
    m_store = CtfGetStore();
    ASSERT_NE(m_store, nullptr);
    ASSERT_EQ(m_store->AdviseSink(&m_sink, 0), CTF_S_OK);
  }
  void TearDown() override {
    ImeShutdown(m_window);
    ImeSetTextServicesAvailable(false);
    OsInputReset();
    WinShutdown();
  }

  // Runs `body` under a lock of the given kind.
  void Locked(u32 flags, std::function<void()> body) {
    m_sink.onGrant = [&](u32) { body(); };
    u32 result = 0;
    ASSERT_EQ(m_store->RequestLock(flags, &result), CTF_S_OK);
    m_sink.onGrant = nullptr;
  }

  std::vector<ImeRecord> Records() { return TakeImeRecords(); }

  HWin m_window = 0;
  CCtfTextStore* m_store = nullptr;
  CTestSink m_sink;
};

TEST_F(CtfTest, OneSinkAtATime) {
  CTestSink other;
  EXPECT_EQ(m_store->AdviseSink(&m_sink, 7), CTF_S_OK);  // the same sink: new mask
  EXPECT_EQ(m_store->AdviseSink(&other, 0), CTF_E_ADVISELIMIT);
  EXPECT_EQ(m_store->UnadviseSink(&other), CTF_E_NOCONNECTION);
  EXPECT_EQ(m_store->UnadviseSink(&m_sink), CTF_S_OK);
  u32 result;
  EXPECT_EQ(m_store->RequestLock(CTF_LOCK_READ, &result), CTF_E_UNEXPECTED);
}

TEST_F(CtfTest, LocksAreGrantedQueuedOrRefused) {
  std::vector<std::pair<u32, u32>> nested;  // (request, lock result)
  m_sink.onGrant = [&](u32 flags) {
    if (flags != CTF_LOCK_READ)
      return;
    for (u32 request : {CTF_LOCK_READ | CTF_LOCK_SYNC, CTF_LOCK_READWRITE, CTF_LOCK_READ}) {
      u32 lockResult = 0;
      u32 hr = m_store->RequestLock(request, &lockResult);
      nested.push_back({hr, lockResult});
    }
  };
  u32 result = 0;
  ASSERT_EQ(m_store->RequestLock(CTF_LOCK_READ, &result), CTF_S_OK);
  EXPECT_EQ(result, 0x1234u);
  ASSERT_EQ(nested.size(), 3u);
  EXPECT_EQ(nested[0], std::make_pair(CTF_S_OK, CTF_E_SYNCHRONOUS));
  EXPECT_EQ(nested[1], std::make_pair(CTF_S_OK, CTF_S_ASYNC));
  EXPECT_EQ(nested[2].first, CTF_E_FAIL);
  // The queued read-write lock was granted right after the read lock ended.
  EXPECT_EQ(m_sink.grants, (std::vector<u32>{CTF_LOCK_READ, CTF_LOCK_READWRITE}));
  EXPECT_EQ(m_store->LockFlags(), 0u);
}

TEST_F(CtfTest, TextAndSelectionNeedALock) {
  ImeSetEditText(u"hello", 5);
  ImeSetEditSelection(5, 1, 3);
  std::u16string text;
  u32 next;
  EXPECT_EQ(m_store->GetText(0, -1, 100, &text, &next), CTF_E_NOLOCK);
  CtfSelection selection;
  u32 fetched;
  EXPECT_EQ(m_store->GetSelection(0, 1, &selection, &fetched), CTF_E_NOLOCK);
  u32 end;
  EXPECT_EQ(m_store->GetEndACP(&end), CTF_E_NOLOCK);
  Locked(CTF_LOCK_READ, [&] {
    struct Case {
      s32 start, end;
      u32 max;
      u32 hr;
      std::u16string text;
    };
    const Case cases[] = {{0, -1, 100, CTF_S_OK, u"hello"},    {1, 3, 100, CTF_S_OK, u"el"},
                          {1, 0, 2, CTF_S_OK, u"el"},          {5, -1, 100, CTF_S_OK, u""},
                          {6, -1, 100, CTF_E_INVALIDPOS, u""}, {-1, 2, 100, CTF_E_INVALIDPOS, u""}};
    for (const Case& c : cases) {
      EXPECT_EQ(m_store->GetText(c.start, c.end, c.max, &text, &next), c.hr) << c.start;
      EXPECT_EQ(text, c.text) << c.start;
    }
    ASSERT_EQ(m_store->GetSelection(0xFFFFFFFF, 1, &selection, &fetched), CTF_S_OK);
    EXPECT_EQ(fetched, 1u);
    EXPECT_EQ(selection.start, 1u);
    EXPECT_EQ(selection.end, 3u);
    EXPECT_EQ(selection.activeEnd, CTF_AE_END);
    EXPECT_EQ(m_store->GetSelection(2, 1, &selection, &fetched), CTF_E_INVALIDARG);
    EXPECT_EQ(m_store->GetSelection(0, 0, &selection, &fetched), CTF_S_OK);
    EXPECT_EQ(fetched, 0u);
    EXPECT_EQ(m_store->GetEndACP(&end), CTF_S_OK);
    EXPECT_EQ(end, 3u);
  });
}

TEST_F(CtfTest, TheServiceEditsTheTextAndReportsTheSelection) {
  ImeSetEditText(u"abc", 3);
  ImeSetEditSelection(3, 3, 3);
  Locked(CTF_LOCK_READWRITE, [&] {
    u32 start, end;
    EXPECT_EQ(m_store->InsertTextAtSelection(CTF_INSERT_NOQUERY | CTF_INSERT_QUERYONLY, u"x", 1,
                                             &start, &end),
              CTF_E_INVALIDARG);
    EXPECT_EQ(m_store->InsertTextAtSelection(CTF_INSERT_NOQUERY, nullptr, 0, &start, &end),
              CTF_E_INVALIDARG);
    ASSERT_EQ(m_store->InsertTextAtSelection(0, u"de", 2, &start, &end), CTF_S_OK);
    EXPECT_EQ(start, 3u);
    EXPECT_EQ(end, 5u);
    CtfSelection selection = {9, 1, CTF_AE_START, false};  // clamped to the text
    EXPECT_EQ(m_store->SetSelection(2, &selection), CTF_E_INVALIDARG);
    ASSERT_EQ(m_store->SetSelection(1, &selection), CTF_S_OK);
    // The edit control's changes wait while the service holds the lock.
    ImeSetEditText(u"zzz", 3);
  });
  EXPECT_EQ(m_store->Text(), u"abcde");
  EXPECT_EQ(m_sink.layoutChanges, (std::vector<u32>{1}));
  auto records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].msg.type, OS_MSG_IME_SELECTION);
  EXPECT_EQ(records[0].msg.x, 5);       // caret at the start: 5 after clamping
  EXPECT_EQ(records[0].msg.value, 5u);  // start
  EXPECT_EQ(records[0].msg.flag, 1u);   // end
}

TEST_F(CtfTest, AttributesAreAnsweredWithTheirDefaults) {
  const CtfGuid wanted[] = {CTF_ATTR_VERTICAL_WRITING, CTF_ATTR_TEXT_ORIENTATION};
  ASSERT_EQ(m_store->RequestSupportedAttrs(0, 2, wanted), CTF_S_OK);
  CtfAttrValue values[3];
  u32 fetched = 0;
  ASSERT_EQ(m_store->RetrieveRequestedAttrs(3, values, &fetched), CTF_S_OK);
  ASSERT_EQ(fetched, 2u);
  EXPECT_EQ(values[0].id, CTF_ATTR_TEXT_ORIENTATION);
  EXPECT_EQ(values[0].kind, CTF_VT_I4);
  EXPECT_EQ(values[1].id, CTF_ATTR_VERTICAL_WRITING);
  EXPECT_EQ(values[1].kind, CTF_VT_BOOL);
  ASSERT_EQ(m_store->RetrieveRequestedAttrs(3, values, &fetched), CTF_S_OK);
  EXPECT_EQ(fetched, 0u);  // the marks were cleared
  EXPECT_EQ(m_store->RequestAttrsAtPosition(99, 2, wanted, 0), CTF_E_INVALIDPOS);
}

TEST_F(CtfTest, WindowGeometry) {
  m_store->SetEditRect(10, 20, 700, 40);
  WinRect rect;
  bool clipped = false;
  ASSERT_EQ(m_store->GetTextExt(0, &rect, &clipped), CTF_S_OK);
  EXPECT_TRUE(clipped);
  WinPoint origin = {0, 0};
  WinClientToScreen(m_window, &origin);
  EXPECT_EQ(rect.left, origin.x + 10);
  EXPECT_EQ(rect.right, origin.x + 640);
  ASSERT_EQ(m_store->GetScreenExt(0, &rect), CTF_S_OK);
  EXPECT_EQ(rect.bottom - rect.top, 480);
  EXPECT_EQ(m_store->GetScreenExt(1, &rect), CTF_E_INVALIDARG);
  HWin window = 0;
  EXPECT_EQ(m_store->GetWnd(0, &window), CTF_S_OK);
  EXPECT_EQ(window, m_window);
  u32 view = 9;
  EXPECT_EQ(m_store->GetActiveView(&view), CTF_S_OK);
  EXPECT_EQ(view, 0u);
}

TEST_F(CtfTest, ACompositionIsReportedWithItsAttributeRuns) {
  ImeSetEditText(u"ab", 2);
  ImeSetEditSelection(2, 2, 2);
  Locked(CTF_LOCK_READWRITE, [&] {
    EXPECT_TRUE(m_store->OnStartComposition());
    u32 start, end;
    m_store->InsertTextAtSelection(0, u"\u304B\u3093\u3058", 3, &start, &end);
    m_store->OnUpdateComposition(2, 3);
    m_store->OnEndEdit({{2, 4, 1}, {4, 5, 9}});
  });
  auto records = Records();
  ASSERT_EQ(records.size(), 1u);
  const ImeRecord& r = records[0];
  EXPECT_EQ(r.msg.type, OS_MSG_IME_COMPOSITION);
  EXPECT_EQ(ImeRecordText(r), u"ab\u304B\u3093\u3058");
  EXPECT_EQ(r.header, (std::vector<u32>{2, 5, 5, 1, 0, 2, 10, 24}));
  EXPECT_EQ(ImeRecordClauses(r), (std::vector<u32>{2, 4, 1, 4, 5, 6}));
  m_store->OnEndComposition(2, 3);
  EXPECT_FALSE(m_store->Composing());
}

TEST_F(CtfTest, CandidateListsArePagedAndReported) {
  ImeSetCandidateUiHidden(true);
  CtfBeginCandidates(5, 0x0411, CTF_ATTR_MODE_BIAS);
  CtfCandidateList list;
  for (int i = 0; i < 25; ++i)
    list.strings.push_back(std::u16string(1, static_cast<char16_t>(u'a' + i)));
  list.selection = 12;
  list.pageIndex = {0, 12};  // a page of 12: re-paged into pages of 10
  CtfUpdateCandidates(5, &list, true);
  list.selection = 21;
  CtfUpdateCandidates(5, &list, true);
  CtfEndCandidates(5);
  auto records = Records();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].msg.type, OS_MSG_IME_CAND_OPEN);
  EXPECT_EQ(std::vector<u32>(records[0].header.begin(), records[0].header.begin() + 7),
            (std::vector<u32>{1, 25, 1, 12, 10, 10, 10}));
  EXPECT_EQ(ImeRecordText(records[0]).substr(0, 2), std::u16string(u"k\0", 2));
  EXPECT_EQ(records[1].msg.type, OS_MSG_IME_CAND_CHANGE);
  EXPECT_EQ(records[1].header[4], 20u);
  EXPECT_EQ(records[1].header[5], 9u);  // 5 strings, at least 9
  EXPECT_EQ(records[1].header[6], 5u);
  EXPECT_EQ(records[2].msg.type, OS_MSG_IME_CAND_CLOSE);
}

TEST_F(CtfTest, ReadingsAndOpenStates) {
  CtfUpdateReading(u"ab", true, 1);
  CtfEndReading();
  CtfOpenStateChanged(0x0411, false, 1);
  CtfOpenStateChanged(0x0412, false, 1);  // Korean counts only its own compartment
  CtfOpenStateChanged(0x0412, true, 1);
  CtfProfileActivated(true, 0x0409, CTF_ATTR_MODE_BIAS);
  auto records = Records();
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[0].msg.type, OS_MSG_IME_READING);
  EXPECT_EQ(records[0].header, (std::vector<u32>{0, 2, 1, 8}));
  EXPECT_EQ(ImeRecordText(records[0]), std::u16string(u"a\0b\0", 4));
  EXPECT_EQ(records[1].msg.type, OS_MSG_IME_READING_CLOSE);
  EXPECT_EQ(records[2].msg.type, OS_MSG_IME_STATE);
  EXPECT_EQ(records[2].msg.value, 1u);
  EXPECT_EQ(records[2].msg.flag, IME_LANG_JPN);
  EXPECT_EQ(records[3].msg.flag, IME_LANG_KOR);
  EXPECT_EQ(records[4].msg.value, 0u);
  EXPECT_EQ(records[4].msg.flag, IME_LANG_NONE);
}

TEST_F(CtfTest, ASelectionSetDuringACompositionUpdateGoesWithTheCompositionRecord) {
  ImeSetEditText(u"ab", 2);
  ImeSetEditSelection(2, 2, 2);
  Locked(CTF_LOCK_READWRITE, [&] {
    m_store->OnStartComposition();
    u32 start, end;
    m_store->InsertTextAtSelection(0, u"\u304B", 1, &start, &end);
    m_store->OnUpdateComposition(2, 1);
    CtfSelection selection = {3, 3, CTF_AE_END, false};
    ASSERT_EQ(m_store->SetSelection(1, &selection), CTF_S_OK);
    m_store->OnEndEdit({{2, 3, 1}});
  });
  auto records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].msg.type, OS_MSG_IME_COMPOSITION);
  EXPECT_EQ(std::vector<u32>(records[0].header.begin(), records[0].header.begin() + 3),
            (std::vector<u32>{3, 3, 3}));
  // After the edit, a selection of its own is reported again.
  Locked(CTF_LOCK_READWRITE, [&] {
    CtfSelection selection = {1, 2, CTF_AE_START, false};
    ASSERT_EQ(m_store->SetSelection(1, &selection), CTF_S_OK);
  });
  records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].msg.type, OS_MSG_IME_SELECTION);
  EXPECT_EQ(records[0].msg.x, 1);
}

TEST_F(CtfTest, AnActivatedServiceReportsTheOpenStateOfItsCompartment) {
  struct Case {
    u32 openClose;
    u32 koreanOpen;
    u32 language;
    u32 open;
    u32 imeLanguage;
  };
  const Case cases[] = {
      {1, 0, 0x0411, 1, IME_LANG_JPN}, {0, 1, 0x0411, 0, IME_LANG_JPN},
      {0, 1, 0x0412, 1, IME_LANG_KOR}, {1, 0, 0x0412, 0, IME_LANG_KOR},
      {1, 2, 0x0412, 0, IME_LANG_KOR}, {5, 0, 0x0804, 1, IME_LANG_CHS},
  };
  for (const Case& c : cases) {
    CtfOpenStateChanged(0x0409, false, c.openClose);
    CtfOpenStateChanged(0x0409, true, c.koreanOpen);
    Records();
    CtfProfileActivated(false, c.language, CTF_PROFILE_SINGLE_LIST);
    auto records = Records();
    ASSERT_EQ(records.size(), 1u) << c.language;
    EXPECT_EQ(records[0].msg.type, OS_MSG_IME_STATE);
    EXPECT_EQ(records[0].msg.value, c.open) << c.language << " " << c.openClose;
    EXPECT_EQ(records[0].msg.flag, c.imeLanguage) << c.language;
  }
}

TEST_F(CtfTest, SwitchingToAnInputMethodKeepsTheEnabledState) {
  WinImeCompose(m_window, u"x", 1);  // text services ignore the window messages
  EXPECT_TRUE(Records().empty());
  WinPostMessage(m_window, WINMSG_INPUTLANGCHANGE, 0, 0xE0010412);
  Records();
  EXPECT_FALSE(CtfIsActive());
  EXPECT_TRUE(WinImeIsEnabled());
  WinImeCompose(m_window, u"\uD55C", 1);
  auto records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].msg.type, OS_MSG_IME_COMPOSITION);
  EXPECT_EQ(records[0].header[4], 1u);  // the Korean flag
  WinPostMessage(m_window, WINMSG_INPUTLANGCHANGE, 0, 0x04110411);
  Records();
  EXPECT_TRUE(CtfIsActive());
  EXPECT_FALSE(WinImeIsEnabled());
}

}  // namespace
