// The auto-complete edit: the candidate list, completion while typing, Up
// and Down through the candidates, a click on one, replacing the words and
// where the list opens.
#include "engine/controls/ctleditac.h"

#include <string>
#include <vector>

#include "engine/controls/ctledit.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltest_util.h"
#include "engine/controls/ctltextsel.h"

namespace ctleditac_test {

namespace {

using namespace ctltest;

constexpr u32 KEY_DOWN = 28;
constexpr u32 KEY_UP = 31;
constexpr u32 BACKSPACE = 18;

class CtlEditAcTest : public CtlTextFixture {
 protected:
  TextStrFileStrings Strings() override {
    return {{1, {u"Alpha"}}, {2, {u"alpine"}}, {3, {u"Beta"}}, {4, {u"Alps"}}, {5, {u"%str1%"}}};
  }
  u32 MakeEdit(u32 styles = 0, float y = 200) {
    edit = FrameCreate(parent, styles, 1, &CtlEditAutoCompleteProc, nullptr, nullptr);
    Place(edit, 10, y, 200, 24);
    FrameLayoutPass();
    return edit;
  }
  // The coded texts of the strings, zero-separated.
  void SetWords(const std::vector<u32>& ids) {
    std::u16string words;
    for (u32 id : ids) {
      words += Coded(id);
      words.push_back(u'\0');
    }
    CtlEditAcSetWords(edit, words.data(), u32(words.size()));
  }
  static void Key(u32 key) {
    const u32 record[3] = {key, 0, 0};
    IFrame::KeyDown(record);
    IFrame::KeyUp(record);
  }
  std::u16string Text() const {
    char16_t buffer[64];
    CtlEditGetText(edit, 64, buffer);
    return buffer;
  }
  u32 List() const { return FrameGetChild(edit, CHILD_CANDIDATE_LIST); }
  // The texts of the shown items, in list order.
  std::vector<std::u16string> Shown() const {
    std::vector<std::u16string> out;
    u32 frame = 0, code = 0;
    CtlFrameListGetRelativeShownItem(List(), CTL_FRAMELIST_FIRST, 0, &frame, &code);
    while (frame) {
      TArray<char16_t> text;
      CtlTextSelectableGetText(frame, &text);
      out.push_back(text.Count() ? text.Ptr() : u"");
      const u32 previous = code;
      frame = 0;
      CtlFrameListGetRelativeShownItem(List(), CTL_FRAMELIST_AFTER, previous, &frame, &code);
    }
    return out;
  }
  std::u16string Selected() const {
    u32 code = 0;
    if (!CtlFrameListGetSelection(List(), &code))
      return u"(none)";
    TArray<char16_t> text;
    CtlTextSelectableGetText(CtlFrameListGetItemFrameId(List(), code), &text);
    return text.Ptr();
  }
  // Types "A", lets the candidates decode, then types the rest.
  void Start(const std::u16string& rest) {
    FrameSetFocus(edit);
    Type(u"A");
    Finish();
    Type(rest);
  }
  u32 edit = 0;
};

using Texts = std::vector<std::u16string>;

TEST_F(CtlEditAcTest, TypingFiltersTheCandidatesAndCompletes) {
  MakeEdit();
  SetWords({1, 2, 3, 4});
  FrameSetFocus(edit);
  EXPECT_EQ(List(), 0u);
  Type(u"A");
  ASSERT_NE(List(), 0u);
  Finish();
  // The candidates arrive sorted by their text and filtered by what is
  // typed, ignoring case.
  EXPECT_EQ(Shown(), (Texts{u"Alpha", u"Alps", u"alpine"}));
  Type(u"l");
  EXPECT_EQ(Text(), u"Alpha");  // completed with the first, the completion selected
  Type(u"pi");                  // the selection is replaced by what is typed
  EXPECT_EQ(Shown(), (Texts{u"alpine"}));
  EXPECT_EQ(Text(), u"alpine");
  // Deleting never completes and drops the list's selection.
  Key(BACKSPACE);
  EXPECT_EQ(Text(), u"alpi");
  EXPECT_EQ(Selected(), u"(none)");
  // A letter no candidate begins with hides them all and completes nothing.
  Type(u"x");
  EXPECT_EQ(Text(), u"alpix");
  EXPECT_TRUE(Shown().empty());
  // Emptied, the list closes.
  CtlEditSetSelection(edit, 5, 0);
  Key(BACKSPACE);
  EXPECT_EQ(List(), 0u);
}

TEST_F(CtlEditAcTest, DownAndUpWalkTheCandidatesAndDownPastTheLastRestoresTheText) {
  MakeEdit();
  SetWords({1, 2, 3, 4});
  Start(u"l");
  ASSERT_EQ(Shown(), (Texts{u"Alpha", u"Alps", u"alpine"}));
  struct Step {
    u32 key;
    std::u16string text;
    std::u16string selected;
  };
  const Step steps[] = {
      {KEY_DOWN, u"Alpha", u"Alpha"},   {KEY_DOWN, u"Alps", u"Alps"},
      {KEY_DOWN, u"alpine", u"alpine"}, {KEY_DOWN, u"Al", u"(none)"},
      {KEY_UP, u"alpine", u"alpine"},   {KEY_UP, u"Alps", u"Alps"},
      {KEY_UP, u"Alpha", u"Alpha"},     {KEY_UP, u"Al", u"(none)"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.key == KEY_DOWN ? "down to " : "up to ") +
                 std::string(s.text.begin(), s.text.end()));
    Key(s.key);
    EXPECT_EQ(Text(), s.text);
    EXPECT_EQ(Selected(), s.selected);
  }
}

TEST_F(CtlEditAcTest, AClickedCandidateBecomesTheTextAndTheListCloses) {
  MakeEdit();
  SetWords({1, 2, 3, 4});
  Start(u"lps");
  ASSERT_EQ(Shown(), (Texts{u"Alps"}));
  const u32 item = CtlFrameListGetItemFrameId(List(), 3);
  ASSERT_NE(item, 0u);
  FrameNotify(item, CTL_TEXTSEL_NOTIFY_ACTIVATED, 0, 0);
  EXPECT_EQ(Text(), u"Alps");
  EXPECT_EQ(List(), 0u);
  // Losing the focus closes an open list; the style opens it on focus.
  Type(u"x");
  FrameSetFocus(parent);
  EXPECT_EQ(List(), 0u);
  FrameDestroy(edit);
  MakeEdit(CTL_EDITAC_STYLE_LIST_ON_FOCUS);
  SetWords({1, 3});
  FrameSetFocus(edit);
  EXPECT_NE(List(), 0u);
  Finish();
  EXPECT_EQ(Shown(), (Texts{u"Alpha", u"Beta"}));
}

TEST_F(CtlEditAcTest, ReplacingTheWordsKeepsTheSameAndDropsTheMissing) {
  MakeEdit(CTL_EDITAC_STYLE_LIST_ON_FOCUS);
  SetWords({1, 2, 3});
  FrameSetFocus(edit);
  Finish();
  const u32 alpha = CtlFrameListGetItemFrameId(List(), 0);
  ASSERT_NE(alpha, 0u);
  // A word given twice is one candidate; a kept word keeps its item.
  SetWords({1, 4, 1});
  Finish();
  EXPECT_EQ(Shown(), (Texts{u"Alpha", u"Alps"}));
  EXPECT_EQ(CtlFrameListGetItemFrameId(List(), 0), alpha);
  // Words that differ only in case are one candidate, the first kept.
  std::u16string words = TextEncodeParams(5, TEXT_PARAM_STR1, u"Bob");
  words.push_back(u'\0');
  words += TextEncodeParams(5, TEXT_PARAM_STR1, u"BOB");
  words.push_back(u'\0');
  CtlEditAcSetWords(edit, words.data(), u32(words.size()));
  Finish();
  EXPECT_EQ(Shown(), (Texts{u"Bob"}));
  // Empty words are skipped; an empty buffer removes everything.
  CtlEditAcSetWords(edit, u"\0\0", 2);
  EXPECT_TRUE(Shown().empty());
}

TEST_F(CtlEditAcTest, TheListOpensBelowTheEditOrAboveItAtTheScreensBottom) {
  MakeEdit();
  SetWords({1, 2, 3, 4});
  Start(u"");
  Redraw();
  // In the edit's coordinates (y upward): the list's top at the edit's
  // bottom, as wide as the edit, no higher than 100.
  float pos[2], size[2], client[4];
  FrameGetGeometry(List(), pos, size, nullptr, nullptr);
  FrameGetClientRect(client, edit);
  EXPECT_FLOAT_EQ(pos[1] + size[1], 0.0f);
  EXPECT_GT(size[1], 0.0f);
  EXPECT_LE(size[1], 100.0f);
  EXPECT_FLOAT_EQ(size[0], client[2] - client[0]);
  // At the bottom of the screen it opens above the edit.
  FrameDestroy(edit);
  MakeEdit(0, 0);
  SetWords({1, 2, 3, 4});
  Start(u"");
  Redraw();
  FrameGetGeometry(List(), pos, size, nullptr, nullptr);
  EXPECT_FLOAT_EQ(pos[1], client[3] - client[1]);
  EXPECT_GT(size[1], 0.0f);
}

}  // namespace

}  // namespace ctleditac_test
