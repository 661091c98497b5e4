// The dialogs of the login steps, driven through the real frame system with
// the content's words, art, forms and agreement texts (the interface's
// golden fixture), and their golden pictures on the headless software
// device: the agreement, the matrix card with three marked cells, the
// account choice, the security code and the e-mail validation error.
// QV_GPU_WRITE_GOLDEN=1 rewrites the pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "base/rtl/file.h"
#include "base/rtl/propctx.h"
#include "base/rtl/time.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextml.h"
#include "engine/controls/ctlview.h"
#include "game/const/const.h"
#include "game/const/consttest_util.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "game/ui/account/actctlchangeemail.h"
#include "game/ui/account/actdlgchooseacct.h"
#include "game/ui/account/actdlgconciseskilltextoffer.h"
#include "game/ui/account/actdlgeula.h"
#include "game/ui/account/actdlgsecuritycode.h"
#include "game/ui/account/actdlgvalidationerror.h"
#include "game/ui/account/actmatrixcard.h"
#include "game/ui/account/acttest_util.h"
#include "game/ui/uigolden_util.h"
#include "net/cli/netcli.h"
#include "tools/testing/qvtest.h"

namespace {

using namespace uigolden;

struct Heard {
  u32 notifyId;
  u32 value;
  std::u16string text;  // the text a notification's param points to, when asked for
};

std::vector<Heard>& HeardLog() {
  static std::vector<Heard> s_heard;
  return s_heard;
}
bool& ParamIsText() {
  static bool s_text = false;
  return s_text;
}

class AccountDialogTest : public UiGoldenTest, protected ActEditKeys {
 protected:
  void SetUp() override {
    UiGoldenTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    HeardLog().clear();
    ParamIsText() = false;
    Handlers()[FRAME_MSG_NOTIFY] = [](const FrameMsgHeader*, void* msg, void*) {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (n->notifyId >= FRAME_NOTIFY_EX) {
        Heard heard = {n->notifyId, n->value, {}};
        if (ParamIsText() && n->param)
          heard.text = reinterpret_cast<const char16_t*>(n->param);
        HeardLog().push_back(heard);
      }
      return std::optional<u32>(0);
    };
  }
  void TearDown() override {
    ActDlgChooseAcctSetListProc(nullptr);
    UiGoldenTest::TearDown();
  }
  // A dialog as the login frame opens it: a child of the test frame with
  // the game's dialog class, at a size of its own.
  u32 Open(FrameProc proc, void* param, float w, float h, const char16_t* name = nullptr) {
    const u32 dialog = FrameCreate(desk, 0, 10, proc, param, name);
    EXPECT_TRUE(dialog);
    FrameAddClass(dialog, &UiCtlDlgProc, 0);
    Place(dialog, 20, 20, w, h);
    Settle();
    return dialog;
  }
  // The same over the UI state frame, where the golden pictures are drawn.
  u32 OpenShown(FrameProc proc, void* param, float w, float h, u32 title) {
    const u32 dialog = FrameCreate(game, 0, 40, proc, param, nullptr);
    EXPECT_TRUE(dialog);
    FrameAddClass(dialog, &UiCtlDlgProc, 0);
    FrameSetTitle(dialog, TextEncode(title));
    Place(dialog, 20, 20, w, h);
    Settle();
    return dialog;
  }
  static void Click(u32 button) {
    ASSERT_TRUE(button);
    FrameSendMessage(button, CTLBTN_MSG_CLICK, nullptr, nullptr);
  }
  static std::u16string EditText(u32 edit) {
    char16_t text[64] = {};
    CtlEditGetText(edit, 64, text);
    return text;
  }
  // Each character while a key is held, as from the keyboard, to the focus.
  // A frame message below the control range, as the frame system sends it.
  static void Send(u32 frame, u32 msgId, void* msg) {
    IFrame::Send(IFrame::FromId(frame), msgId, msg, nullptr);
  }
  static bool LoggedContaining(const char16_t* part) {
    for (const std::u16string& line : LogLines())
      if (line.find(part) != std::u16string::npos)
        return true;
    return false;
  }
};

// ---- the user agreement -------------------------------------------------------

TEST_F(AccountDialogTest, AgreementFileByLanguage) {
  if (IsSkipped())
    return;
  // The content's table: English for every language but French and German;
  // a language past 10 shows the language-0 text, never a field past the
  // record.
  struct Case {
    u32 territory, language, file;
  };
  const Case cases[] = {{0, 0, 45057}, {2, 2, 45058}, {2, 3, 45059}, {6, 10, 45057},
                        {2, 11, 45057}, {2, 17, 45057}};
  for (const Case& c : cases)
    EXPECT_EQ(ActDlgEulaFileFor(c.territory, c.language), c.file)
        << "territory " << c.territory << ", language " << c.language;
}

TEST_F(AccountDialogTest, AgreementShowsItsTextWithoutTheByteOrderMark) {
  if (IsSkipped())
    return;
  const u32 dialog = Open(&ActDlgEulaProc, FrameMsgValue(2), 300, 220);
  const u32 list = CtlViewGetPage(FrameGetChild(dialog, ACT_EULA_CHILD_TEXT));
  ASSERT_TRUE(list);
  u32 first = 0, code = 0;
  CtlFrameListGetRelativeItem(list, CTL_FRAMELIST_FIRST, 0, &first, &code);
  ASSERT_TRUE(first);
  std::u16string text;
  FrameSendMessage(first, ACT_EULA_LINE_MSG_GET_TEXT, &text, nullptr);
  EXPECT_EQ(text, u"Vardenholm User Agreement");
  EXPECT_TRUE(FrameIsEnabled(FrameGetChild(dialog, ACT_EULA_CHILD_ACCEPT)));
}

TEST_F(AccountDialogTest, AgreementChoiceIsSentOnce) {
  if (IsSkipped())
    return;
  struct Case {
    u32 button;
    u32 notify;
    u32 value;
  };
  const Case cases[] = {{ACT_EULA_CHILD_ACCEPT, ACT_EULA_NOTIFY_ACCEPTED, 1},
                        {ACT_EULA_CHILD_DECLINE, ACT_EULA_NOTIFY_DECLINED, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    HeardLog().clear();
    const u32 dialog = Open(&ActDlgEulaProc, FrameMsgValue(0), 300, 220);
    Click(FrameGetChild(dialog, c.button));
    ASSERT_EQ(HeardLog().size(), 1u);
    EXPECT_EQ(HeardLog()[0].notifyId, c.notify);
    EXPECT_EQ(HeardLog()[0].value, c.value);
    EXPECT_FALSE(FrameIsEnabled(FrameGetChild(dialog, ACT_EULA_CHILD_ACCEPT)));
    EXPECT_FALSE(FrameIsEnabled(FrameGetChild(dialog, ACT_EULA_CHILD_DECLINE)));
    FrameDestroy(dialog);
    Settle();
  }
}

TEST_F(AccountDialogTest, AgreementWithoutItsTextCannotBeAccepted) {
  if (IsSkipped())
    return;
  // Territory 2 in German: its file gone from the archive.
  ASSERT_TRUE(FileDeleteId(content.archive, 45059));
  TextSetLanguage(TEXT_LANG_GERMAN);
  const u32 dialog = Open(&ActDlgEulaProc, FrameMsgValue(2), 300, 220);
  EXPECT_FALSE(FrameIsEnabled(FrameGetChild(dialog, ACT_EULA_CHILD_ACCEPT)));
  EXPECT_TRUE(FrameIsEnabled(FrameGetChild(dialog, ACT_EULA_CHILD_DECLINE)));
  EXPECT_TRUE(LoggedContaining(u"user agreement of territory 2"));
  u32 empty = 0;
  FrameSendMessage(CtlViewGetPage(FrameGetChild(dialog, ACT_EULA_CHILD_TEXT)),
                   CTL_FRAMELIST_MSG_IS_EMPTY, nullptr, &empty);
  EXPECT_TRUE(empty);
  Click(FrameGetChild(dialog, ACT_EULA_CHILD_DECLINE));
  ASSERT_EQ(HeardLog().size(), 1u);
  EXPECT_EQ(HeardLog()[0].notifyId, ACT_EULA_NOTIFY_DECLINED);
  TextSetLanguage(TEXT_LANG_ENGLISH);
}

TEST_F(AccountDialogTest, AgreementFollowsTheLanguage) {
  if (IsSkipped())
    return;
  const u32 dialog = Open(&ActDlgEulaProc, FrameMsgValue(2), 300, 220);
  TextSetLanguage(TEXT_LANG_FRENCH);
  FrameSetLanguage(TEXT_LANG_FRENCH, 1);
  Settle();
  const u32 list = CtlViewGetPage(FrameGetChild(dialog, ACT_EULA_CHILD_TEXT));
  u32 first = 0, code = 0;
  CtlFrameListGetRelativeItem(list, CTL_FRAMELIST_FIRST, 0, &first, &code);
  ASSERT_TRUE(first);
  std::u16string text;
  FrameSendMessage(first, ACT_EULA_LINE_MSG_GET_TEXT, &text, nullptr);
  EXPECT_EQ(text, u"Contrat d'utilisation de Vardenholm");
  TextSetLanguage(TEXT_LANG_ENGLISH);
  FrameSetLanguage(TEXT_LANG_ENGLISH, 1);
}

// ---- the matrix card ------------------------------------------------------------

u32 CellType(u32 grid, u32 item) {
  const u32 list = FrameGetChild(grid, 0);
  u32 type = 99;
  FrameSendMessage(CtlFrameListGetItemFrameId(list, item), ACT_MATRIX_CELL_MSG_GET_TYPE, nullptr,
                   &type);
  return type;
}

TEST_F(AccountDialogTest, MatrixCellsNameGridItems) {
  if (IsSkipped())
    return;
  struct Case {
    u32 cell;
    bool valid;
    u32 item;
  };
  const Case cases[] = {{0, true, 11},  {8, true, 19},  {9, true, 21},  {40, true, 55},
                        {80, true, 99}, {81, false, 0}, {85, false, 0}, {0xFFFFFFFF, false, 0}};
  for (const Case& c : cases) {
    u32 item = 0;
    EXPECT_EQ(ActMatrixCardItemOf(c.cell, &item), c.valid) << c.cell;
    if (c.valid) {
      EXPECT_EQ(item, c.item) << c.cell;
    }
  }
}

TEST_F(AccountDialogTest, MatrixChallengeMarksItsThreeCells) {
  if (IsSkipped())
    return;
  u32 cells[3] = {0, 40, 80};
  const u32 dialog = Open(&ActMatrixCardProc, cells, 480, 380);
  const u32 grid = FrameGetChild(dialog, ACT_MATRIX_CHILD_GRID);
  ASSERT_TRUE(grid);
  for (u32 item = 0; item < 100; ++item) {
    const bool header = (item && item < 10) || (item && item % 10 == 0);
    const bool challenged = item == 11 || item == 55 || item == 99;
    EXPECT_EQ(CellType(grid, item), challenged ? ACT_MATRIX_CELL_CHALLENGED
                                    : header   ? ACT_MATRIX_CELL_HEADER
                                               : ACT_MATRIX_CELL_PLAIN)
        << item;
  }
  FrameRunTimers(0);
  EXPECT_TRUE(HeardLog().empty());
}

TEST_F(AccountDialogTest, MatrixCellPastTheCardIsRefused) {
  if (IsSkipped())
    return;
  u32 cells[3] = {0, 85, 80};
  const u32 dialog = Open(&ActMatrixCardProc, cells, 480, 380);
  const u32 grid = FrameGetChild(dialog, ACT_MATRIX_CHILD_GRID);
  EXPECT_TRUE(LoggedContaining(u"names cell 85"));
  // Nothing written past the grid, nothing to answer.
  EXPECT_EQ(FrameGetChild(FrameGetChild(grid, 0), 100), 0u);
  EXPECT_FALSE(FrameIsEnabled(FrameGetChild(dialog, ACT_MATRIX_CHILD_KEYPAD)));
  EXPECT_FALSE(FrameIsEnabled(FrameGetChild(dialog, ACT_MATRIX_CHILD_EDIT)));
  EXPECT_FALSE(FrameIsEnabled(FrameGetChild(dialog, ACT_MATRIX_CHILD_SUBMIT)));
  FrameRunTimers(0);
  ASSERT_EQ(HeardLog().size(), 1u);
  EXPECT_EQ(HeardLog()[0].notifyId, ACT_MATRIX_NOTIFY_REFUSED);
  FrameRunTimers(1);
  EXPECT_EQ(HeardLog().size(), 1u) << "reported once";
}

TEST_F(AccountDialogTest, MatrixKeypadShufflesItsDigitsOnly) {
  if (IsSkipped())
    return;
  RandomSeed(12345, 678);
  u32 cells[3] = {1, 2, 3};
  const u32 dialog = Open(&ActMatrixCardProc, cells, 480, 380);
  const u32 keypad = FrameGetChild(dialog, ACT_MATRIX_CHILD_KEYPAD);
  std::set<std::vector<float>> orders;
  std::set<std::vector<float>> clears;
  for (int layout = 0; layout < 4; ++layout) {
    FrameInvalidateLayout(keypad);
    FrameLayoutPass();
    std::vector<float> order;
    std::set<std::pair<float, float>> places;
    for (u32 digit = 0; digit < 10; ++digit) {
      float rect[4];
      FrameGetRect(rect, FrameGetChild(keypad, digit));
      order.push_back(rect[0]);
      order.push_back(rect[1]);
      places.insert({rect[0], rect[1]});
    }
    EXPECT_EQ(places.size(), 10u) << "every digit has a place of its own";
    orders.insert(order);
    float rect[4];
    FrameGetRect(rect, FrameGetChild(keypad, ACT_MATRIX_KEY_CLEAR));
    clears.insert({rect[0], rect[1], rect[2], rect[3]});
  }
  EXPECT_GT(orders.size(), 1u);
  EXPECT_EQ(clears.size(), 1u);
}

TEST_F(AccountDialogTest, MatrixAnswerEntry) {
  if (IsSkipped())
    return;
  ParamIsText() = true;
  u32 cells[3] = {4, 5, 6};
  const u32 dialog = Open(&ActMatrixCardProc, cells, 480, 380);
  const u32 keypad = FrameGetChild(dialog, ACT_MATRIX_CHILD_KEYPAD);
  const u32 edit = FrameGetChild(dialog, ACT_MATRIX_CHILD_EDIT);
  const u32 submit = FrameGetChild(dialog, ACT_MATRIX_CHILD_SUBMIT);
  EXPECT_FALSE(FrameIsEnabled(submit)) << "empty at first";
  Click(FrameGetChild(keypad, 7));
  EXPECT_EQ(EditText(edit), u"7");
  EXPECT_TRUE(FrameIsEnabled(submit));
  Click(FrameGetChild(keypad, ACT_MATRIX_KEY_CLEAR));
  EXPECT_EQ(EditText(edit), u"");
  EXPECT_FALSE(FrameIsEnabled(submit)) << "cleared";
  // The keypad stops where the request's field ends.
  for (u32 digit = 0; digit < 12; ++digit)
    Click(FrameGetChild(keypad, digit % 10));
  EXPECT_EQ(EditText(edit), u"012345678");
  Click(submit);
  ASSERT_EQ(HeardLog().size(), 1u);
  EXPECT_EQ(HeardLog()[0].notifyId, ACT_MATRIX_NOTIFY_SUBMIT);
  EXPECT_EQ(HeardLog()[0].text, u"012345678");
  EXPECT_EQ(EditText(edit), u"");
  EXPECT_FALSE(FrameIsEnabled(submit)) << "emptied after Submit";
  Click(FrameGetChild(dialog, ACT_MATRIX_CHILD_CANCEL));
  ASSERT_EQ(HeardLog().size(), 2u);
  EXPECT_EQ(HeardLog()[1].notifyId, ACT_MATRIX_NOTIFY_CANCEL);
}

TEST_F(AccountDialogTest, MatrixEditTakesNoMoreThanTheRequestCarries) {
  if (IsSkipped())
    return;
  u32 cells[3] = {4, 5, 6};
  const u32 dialog = Open(&ActMatrixCardProc, cells, 480, 380);
  const u32 edit = FrameGetChild(dialog, ACT_MATRIX_CHILD_EDIT);
  Type(edit, u"98765432123");
  EXPECT_EQ(CtlEditGetLength(edit), ACT_MATRIX_ANSWER_CHARS);
  EXPECT_TRUE(FrameIsEnabled(FrameGetChild(dialog, ACT_MATRIX_CHILD_SUBMIT)));
}

// ---- the account choice -----------------------------------------------------------

const char16_t* const ACCOUNTS[] = {u"zeta", u"Alpha", u"beta", u"Alp"};

ActAccountList FourAccounts() {
  return {ACCOUNTS, 4};
}
ActAccountList NoAccounts() {
  return {nullptr, 0};
}

std::vector<std::u16string> ListedNames(u32 dialog) {
  const u32 list = CtlViewGetPage(FrameGetChild(dialog, ACT_CHOOSE_CHILD_LIST));
  std::vector<std::u16string> names;
  u32 item = 0, code = 0;
  CtlFrameListGetRelativeItem(list, CTL_FRAMELIST_FIRST, 0, &item, &code);
  while (item) {
    std::u16string name;
    FrameSendMessage(item, ACT_CHOOSE_ITEM_MSG_GET_NAME, &name, nullptr);
    names.push_back(name);
    CtlFrameListGetRelativeItem(list, CTL_FRAMELIST_AFTER, code, &item, &code);
  }
  return names;
}

TEST_F(AccountDialogTest, AccountNamesInOrderTheFirstSelected) {
  if (IsSkipped())
    return;
  ActDlgChooseAcctSetListProc(&FourAccounts);
  const u32 dialog = Open(&ActDlgChooseAcctProc, nullptr, 300, 240);
  // Case-sensitive unit order; a name and its prefix compare equal and keep
  // the order they came in.
  const std::vector<std::u16string> expected = {u"Alpha", u"Alp", u"beta", u"zeta"};
  EXPECT_EQ(ListedNames(dialog), expected);
  const u32 list = CtlViewGetPage(FrameGetChild(dialog, ACT_CHOOSE_CHILD_LIST));
  u32 code = 99;
  ASSERT_TRUE(CtlFrameListGetSelection(list, &code));
  EXPECT_EQ(code, 1u) << "Alpha";
  EXPECT_TRUE(FrameIsEnabled(FrameGetChild(dialog, ACT_CHOOSE_CHILD_LOGIN)));
}

TEST_F(AccountDialogTest, AccountChoiceWithoutAccountsOnlyCancels) {
  if (IsSkipped())
    return;
  ActDlgChooseAcctSetListProc(&NoAccounts);
  const u32 dialog = Open(&ActDlgChooseAcctProc, nullptr, 300, 240);
  EXPECT_FALSE(FrameIsEnabled(FrameGetChild(dialog, ACT_CHOOSE_CHILD_LOGIN)));
  Click(FrameGetChild(dialog, ACT_CHOOSE_CHILD_CANCEL));
  ASSERT_EQ(HeardLog().size(), 1u);
  EXPECT_EQ(HeardLog()[0].notifyId, ACT_CHOOSE_NOTIFY_CANCEL);
}

TEST_F(AccountDialogTest, AccountDoublePressActsAsLoginOnce) {
  if (IsSkipped())
    return;
  ParamIsText() = true;
  ActDlgChooseAcctSetListProc(&FourAccounts);
  const u32 dialog = Open(&ActDlgChooseAcctProc, nullptr, 300, 240);
  const u32 list = CtlViewGetPage(FrameGetChild(dialog, ACT_CHOOSE_CHILD_LIST));
  const u32 beta = CtlFrameListGetItemFrameId(list, 2);
  FrameMouseMsg press = {};
  press.button = 0;
  Send(beta, FRAME_MSG_MOUSE_DOWN, &press);
  EXPECT_TRUE(HeardLog().empty()) << "a single press only selects";
  u32 code = 0;
  ASSERT_TRUE(CtlFrameListGetSelection(list, &code));
  EXPECT_EQ(code, 2u);
  press.doubleClick = 1;
  Send(beta, FRAME_MSG_MOUSE_DOWN, &press);
  ASSERT_EQ(HeardLog().size(), 1u);
  EXPECT_EQ(HeardLog()[0].notifyId, ACT_CHOOSE_NOTIFY_CHOSEN);
  EXPECT_EQ(HeardLog()[0].text, u"beta");
  // Chosen: Login stays off, another double press sends nothing.
  EXPECT_FALSE(FrameIsEnabled(FrameGetChild(dialog, ACT_CHOOSE_CHILD_LOGIN)));
  Send(beta, FRAME_MSG_MOUSE_DOWN, &press);
  EXPECT_EQ(HeardLog().size(), 1u);
}

// ---- the security code --------------------------------------------------------------

TEST_F(AccountDialogTest, SecurityCodeTakesEightCharacters) {
  if (IsSkipped())
    return;
  const u32 dialog = Open(&ActDlgSecurityCodeProc, FrameMsgValue(1), 400, 200);
  const u32 edit = FrameGetChild(dialog, ACT_SECURITY_CHILD_EDIT);
  Type(edit, u"1234567890ab");
  EXPECT_EQ(EditText(edit), u"12345678");
  u32 checked = 0;
  FrameSendMessage(FrameGetChild(dialog, ACT_SECURITY_CHILD_REMEMBER), CTLBTN_MSG_GET_CHECKED,
                   nullptr, &checked);
  EXPECT_TRUE(checked) << "remembering is the default";
}

TEST_F(AccountDialogTest, SecurityCodeClosesOnCancelOrALoginResult) {
  if (IsSkipped())
    return;
  const u32 dialog = Open(&ActDlgSecurityCodeProc, FrameMsgValue(1), 400, 200);
  u32 result = 0;
  FrameSystemEventMsg event = {0, NET_EVENT_LOGIN, 4, &result};
  Send(dialog, FRAME_MSG_SYSTEM_EVENT, &event);
  ASSERT_EQ(HeardLog().size(), 1u);
  EXPECT_EQ(HeardLog()[0].notifyId, ACT_SECURITY_NOTIFY_CLOSED);
  Click(FrameGetChild(dialog, ACT_SECURITY_CHILD_CANCEL));
  ASSERT_EQ(HeardLog().size(), 2u);
  EXPECT_FALSE(FrameIsEnabled(FrameGetChild(dialog, ACT_SECURITY_CHILD_CANCEL)));
}

// ---- e-mail validation and change of address ---------------------------------------

std::vector<u8> LoginResultFor(const char16_t* email) {
  std::vector<u8> record(NET_LOGIN_EVENT_BYTES, 0);
  for (u32 i = 0; email[i] && i < 64; ++i)
    std::memcpy(record.data() + 4 + 2 * i, &email[i], 2);
  return record;
}

TEST_F(AccountDialogTest, ValidationErrorNamesTheAddressAndItsWaysOn) {
  if (IsSkipped())
    return;
  const std::vector<u8> login = LoginResultFor(u"rowan@example.org");
  ActValidationErrorParams params = {login.data(), NET_MAIL_VALIDATION_RETURNED};
  const u32 dialog = Open(&ActDlgValidationErrorProc, &params, 360, 260);
  TArray<char16_t> shown;
  CtlTextGetDecodedText(FrameGetChild(dialog, ACT_VALIDATION_CHILD_TEXT), &shown);
  const std::u16string text(shown.Ptr(), shown.Count());
  EXPECT_NE(text.find(u"rowan@example.org"), std::u16string::npos);
  struct Case {
    u32 child;
    u32 notify;
    u32 expected;
  };
  const Case cases[] = {
      {ACT_VALIDATION_CHILD_CHANGE, 7, ACT_VALIDATION_NOTIFY_CHANGE},
      {ACT_VALIDATION_CHILD_CONTINUE, 7, ACT_VALIDATION_NOTIFY_CONTINUE},
      {ACT_VALIDATION_CHILD_CANCEL, CTLBTN_NOTIFY_CLICK, ACT_VALIDATION_NOTIFY_CANCEL},
  };
  for (const Case& c : cases) {
    HeardLog().clear();
    FrameNotify(FrameGetChild(dialog, c.child), c.notify, 1, 0);
    ASSERT_EQ(HeardLog().size(), 1u) << c.child;
    EXPECT_EQ(HeardLog()[0].notifyId, c.expected) << c.child;
  }
  // The list of a text's links (notify 6 at its layout) is no choice.
  HeardLog().clear();
  FrameNotify(FrameGetChild(dialog, ACT_VALIDATION_CHILD_CHANGE), 6, 1, 0);
  EXPECT_TRUE(HeardLog().empty());
}

TEST_F(AccountDialogTest, ValidationMailResult) {
  if (IsSkipped())
    return;
  const std::vector<u8> login = LoginResultFor(u"rowan@example.org");
  ActValidationErrorParams params = {login.data(), NET_MAIL_VALIDATION_REJECTED};
  struct Case {
    u32 result;
    u32 bytes;
    bool sent;
    bool error;
  };
  const Case cases[] = {{0, 4, true, false},
                        {NET_ERR_CANCELLED, 4, false, false},
                        {5, 4, false, true},
                        {0, 2, false, true}};  // a short record is no answer
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    HeardLog().clear();
    const u32 dialog = Open(&ActDlgValidationErrorProc, &params, 360, 260);
    FrameEnable(dialog, false);
    FrameSystemEventMsg event = {0, NET_EVENT_RESEND_VALIDATION, c.bytes, &c.result};
    Send(dialog, FRAME_MSG_SYSTEM_EVENT, &event);
    EXPECT_EQ(!HeardLog().empty() && HeardLog()[0].notifyId == ACT_VALIDATION_NOTIFY_SENT,
              c.sent);
    EXPECT_EQ(FrameGetChild(dialog, ACT_VALIDATION_CHILD_ERROR) != 0, c.error);
    if (!c.sent && !c.error) {
      EXPECT_TRUE(FrameIsEnabled(dialog));
    }
    FrameDestroy(dialog);
    Settle();
  }
}

TEST_F(AccountDialogTest, ChangeOfAddressRefusals) {
  if (IsSkipped())
    return;
  struct Case {
    const char16_t* email1;
    const char16_t* email2;
    const char16_t* current;
    u32 text;
  };
  const Case cases[] = {
      {u"new@example.org", u"new@example.org", u"old@example.org", 0},
      // Case-sensitive: the current address in other letters is another one.
      {u"old@example.org", u"old@example.org", u"Old@Example.org", 0},
      {u"old@example.org", u"old@example.org", u"old@example.org",
       ACT_CHANGE_EMAIL_TEXT_UNCHANGED},
      {u"new@example.org", u"new@example.net", u"old@example.org",
       ACT_CHANGE_EMAIL_TEXT_MISMATCH},
      // No backslash for "@" here, and a dot after the "@" part.
      {u"new\\example.org", u"new\\example.org", u"old@example.org",
       ACT_CHANGE_EMAIL_TEXT_MALFORMED},
      {u"new@example", u"new@example", u"old@example.org", ACT_CHANGE_EMAIL_TEXT_MALFORMED},
      {u"", u"", u"old@example.org", ACT_CHANGE_EMAIL_TEXT_MALFORMED},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ActCtlChangeEmailCheck(c.email1, c.email2, c.current), c.text)
        << std::string(c.email1, c.email1 + std::char_traits<char16_t>::length(c.email1));
}

// ---- the concise skill-text offer ------------------------------------------------

std::vector<std::pair<u32, u32>>& PrefWrites() {
  static std::vector<std::pair<u32, u32>> s_writes;
  return s_writes;
}

// The offer reads the sample skill of the content's table and the
// preference store for its description's category.
class ConciseOfferTest : public AccountDialogTest {
 protected:
  // The store back to its state before PrefInitialize; it has no timers
  // to stop here (no event context runs).
  static void ResetPrefs() {
    PropContext* context = PropContextGet();
    PropContextSet(nullptr);
    IPref::ResetForTests();
    PropContextSet(context);
  }
  void SetUp() override {
    ConstTablesReset();
    ConstTestLoad("skill", ReadContent("const/skill.tsv"));
    PrefWrites().clear();
    ActDlgConciseSetPrefSetter([](u32 flag, u32 value) { PrefWrites().push_back({flag, value}); });
    AccountDialogTest::SetUp();
    ResetPrefs();
    ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
    PrefInitialize();
  }
  void TearDown() override {
    ResetPrefs();
    ParamReset();
    AccountDialogTest::TearDown();
    ActDlgConciseSetPrefSetter(nullptr);
    ConstTablesReset();
  }
  // The offer as the UI state frame opens it: its child 7, sized by itself.
  u32 OpenOffer() {
    const u32 dialog = FrameCreate(game, 0, UI_STATE_CHILD_CONCISE_OFFER,
                                   &ActDlgConciseSkillTextOfferProc, nullptr, nullptr);
    EXPECT_TRUE(dialog);
    Settle();
    return dialog;
  }
  static float Width(u32 frame) {
    float pos[2], size[2];
    FrameGetGeometry(frame, pos, size, nullptr, nullptr);
    return size[0];
  }
};

TEST_F(ConciseOfferTest, AChoiceIsStoredTheOfferClearedAndTheDialogGone) {
  if (IsSkipped())
    return;
  struct Case {
    u32 button, notify, concise;
  } cases[] = {
      {ACT_CONCISE_CHILD_USE_CONCISE, ACT_CONCISE_NOTIFY_CONCISE, 1},
      {ACT_CONCISE_CHILD_KEEP_FULL, ACT_CONCISE_NOTIFY_FULL, 0},
  };
  for (const Case& c : cases) {
    HeardLog().clear();
    PrefWrites().clear();
    // The offer's parent here is the test's recording frame.
    const u32 dialog = FrameCreate(desk, 0, UI_STATE_CHILD_CONCISE_OFFER,
                                   &ActDlgConciseSkillTextOfferProc, nullptr, nullptr);
    Settle();
    Click(FrameGetChild(dialog, c.button));
    Settle();
    EXPECT_EQ(PrefWrites(), (std::vector<std::pair<u32, u32>>{{ACT_CONCISE_PREF_CONCISE, c.concise},
                                                              {ACT_CONCISE_PREF_PENDING, 0}}))
        << c.button;
    ASSERT_EQ(HeardLog().size(), 1u) << c.button;
    EXPECT_EQ(HeardLog()[0].notifyId, c.notify);
    EXPECT_FALSE(FrameIsValid(dialog) && !FrameIsDestroying(dialog)) << c.button;
  }
}

// The sample skill in both forms: the concise body and the full one, each
// with the skill's name.
TEST_F(ConciseOfferTest, ShowsTheSampleSkillInBothForms) {
  if (IsSkipped())
    return;
  const u32 dialog = OpenOffer();
  auto shown = [&](u32 child) {
    TArray<char16_t> words;
    FrameSendMessage(FrameGetChild(dialog, child), CTL_TEXTML_MSG_GET_DECODED, nullptr, &words);
    return std::u16string(words.Ptr(), words.Count());
  };
  const std::u16string concise = shown(ACT_CONCISE_CHILD_CONCISE_EXAMPLE);
  const std::u16string full = shown(ACT_CONCISE_CHILD_FULL_EXAMPLE);
  EXPECT_NE(concise.find(u"Ember Lance"), std::u16string::npos);
  EXPECT_NE(concise.find(u"Burns for"), std::u16string::npos);
  EXPECT_EQ(concise.find(u"You hurl"), std::u16string::npos);
  EXPECT_NE(full.find(u"You hurl"), std::u16string::npos);
}

// The texts wrap at 400 units, unless a button's label is wider, which then
// sets the width the texts wrap at; the dialog takes its measured size.
TEST_F(ConciseOfferTest, TextsWrapAt400UnlessAButtonIsWider) {
  if (IsSkipped())
    return;
  const u32 dialog = OpenOffer();
  const u32 explanation = FrameGetChild(dialog, ACT_CONCISE_CHILD_EXPLANATION);
  const float unlimited[2] = {100000, 100000};
  float text[2] = {};
  FrameMeasure(text, explanation, unlimited);
  ASSERT_GT(text[0], ACT_CONCISE_TEXT_WIDTH) << "the explanation is longer than one line";
  EXPECT_LE(Width(explanation), ACT_CONCISE_TEXT_WIDTH);
  EXPECT_GT(Width(explanation), ACT_CONCISE_TEXT_WIDTH - 60) << "wrapped lines fill most of it";
  float wanted[2] = {};
  FrameMeasure(wanted, dialog, unlimited);
  EXPECT_FLOAT_EQ(Width(dialog), wanted[0]) << "the dialog takes its measured size";
  const float narrowHeight = wanted[1];

  const u32 button = FrameGetChild(dialog, ACT_CONCISE_CHILD_KEEP_FULL);
  FrameSendMessage(button, CTLBTN_MSG_SET_TEXT,
                   const_cast<char16_t*>(u"Keep the full descriptions of every skill, with all "
                                         u"of their words, as they always were"),
                   nullptr);
  FrameLayoutPass();
  Settle();
  float label[2] = {};
  FrameMeasure(label, button, unlimited);
  ASSERT_GT(label[0], ACT_CONCISE_TEXT_WIDTH + 50);
  EXPECT_FLOAT_EQ(Width(explanation), label[0]) << "the texts wrap at the button's width";
  FrameMeasure(wanted, dialog, unlimited);
  EXPECT_LT(wanted[1], narrowHeight + label[1]) << "wider texts take fewer lines";
  EXPECT_FLOAT_EQ(Width(dialog), wanted[0]);
}

// ---- golden pictures ---------------------------------------------------------------------

TEST_F(AccountDialogTest, GoldenAgreement) {
  if (IsSkipped())
    return;
  const u32 dialog = OpenShown(&ActDlgEulaProc, FrameMsgValue(0), 360, 260, 82);
  ExpectFrame(dialog, "act_agreement");
}

// A new player's window: 1024 x 768 pixels, the screen in units as the
// program's window sets it.
class AccountDialogWindowTest : public AccountDialogTest {
 protected:
  AccountDialogWindowTest() {
    m_width = 1024;
    m_height = 768;
  }
};

// The agreement's scroll bar there: the up arrow on the top button, the
// down arrow on the bottom one, the thumb between them.
TEST_F(AccountDialogWindowTest, GoldenAgreementsScrollBar) {
  if (IsSkipped())
    return;
  // From another size first: the same size again changes nothing.
  FrameSetScreenPixels(m_width / 2, m_height / 2);
  FrameSetScreenPixels(m_width, m_height);
  Settle();
  const u32 dialog = OpenShown(&ActDlgEulaProc, FrameMsgValue(0), 480, 360, 82);
  ExpectFrame(dialog, "act_agreement_1024");
}

TEST_F(AccountDialogTest, GoldenMatrixCardWithThreeMarkedCells) {
  if (IsSkipped())
    return;
  RandomSeed(7, 11);
  static u32 cells[3] = {0, 40, 80};
  const u32 dialog = OpenShown(&ActMatrixCardProc, cells, 460, 360, 58760);
  ExpectFrame(dialog, "act_matrix_card");
}

TEST_F(AccountDialogTest, GoldenAccountChoice) {
  if (IsSkipped())
    return;
  ActDlgChooseAcctSetListProc(&FourAccounts);
  const u32 dialog = OpenShown(&ActDlgChooseAcctProc, nullptr, 280, 220, 1);
  ExpectFrame(dialog, "act_account_choice");
}

TEST_F(AccountDialogTest, GoldenSecurityCode) {
  if (IsSkipped())
    return;
  const u32 dialog = OpenShown(&ActDlgSecurityCodeProc, FrameMsgValue(1), 400, 200, 1);
  ExpectFrame(dialog, "act_security_code");
}

TEST_F(ConciseOfferTest, GoldenConciseOffer) {
  if (IsSkipped())
    return;
  const u32 dialog = OpenOffer();
  ExpectFrame(dialog, "act_concise_offer");
}

TEST_F(AccountDialogTest, GoldenValidationError) {
  if (IsSkipped())
    return;
  static std::vector<u8> login = LoginResultFor(u"rowan@example.org");
  static ActValidationErrorParams params = {login.data(), NET_MAIL_VALIDATION_RETURNED};
  const u32 dialog = OpenShown(&ActDlgValidationErrorProc, &params, 320, 200, 333);
  ExpectFrame(dialog, "act_validation_error");
}

}  // namespace
