// The chapter and profession steps over the real creation context, card
// carousel and frame system (a recording graphics device): the cards each
// chapter offers and how far the carousel spans, the selection after a
// rebuild, what a selected or confirmed card does, the profession's texts
// and their place, and the fade-in replayed when a step is shown again.
#include "game/ui/game/charcreate/crsteps.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/controls/ctltest_util.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/framepriv.h"
#include "engine/text/text.h"
#include "game/const/const.h"
#include "game/ui/game/charcreate/charcreate.h"
#include "game/ui/game/charcreate/crcontext.h"
#include "game/ui/game/charcreate/crtest_util.h"
#include "game/ui/uicardselect.h"

namespace crsteps_test {
namespace {

using namespace ctltest;

class CrStepsTest : public CtlTextFixture {
 protected:
  void SetUp() override {
    crtest::StartPrefs();
    CtlTextFixture::SetUp();
    crtest::StartClock();
    RandomSeed(3, 5);
    context = CrContextCreate(0);
    CrContextStartNormal(context);
  }
  void TearDown() override {
    FrameDestroyChildren(parent);
    if (context)
      CrContextDestroy(context);
    crtest::StopClock();
    CtlTextFixture::TearDown();
    crtest::StopPrefs();
  }
  u32 Step(FrameProc proc, u32 childId, const char16_t* name) {
    const u32 step = FrameCreate(parent, FRAME_STYLE_FILL_PARENT, childId, proc, context, name);
    Redraw();
    return step;
  }
  static u32 Carousel(u32 step) { return FrameGetChild(step, CR_STEP_CHILD_CAROUSEL); }
  static UiCardSelectView View(u32 step) {
    UiCardSelectView view = {};
    EXPECT_TRUE(UiCardSelectGetView(Carousel(step), &view));
    return view;
  }
  // A key on the carousel, as the player presses it.
  static void Key(u32 step, u32 keyCode) {
    u32 key[4] = {keyCode, 0, 0, 0};
    IFrame::Send(IFrame::FromId(Carousel(step)), FRAME_MSG_KEY_DOWN, key, nullptr);
  }
  // The carousel reports a card chosen (confirm: a double click).
  static void Choose(u32 step, u32 index, u32 confirm) {
    UiCardSelectNotify choice = {confirm, index};
    FrameNotify(Carousel(step), UI_CARD_NOTIFY_SELECT, 0, unsigned_ptr(&choice));
  }
  static std::u16string TextOf(u32 frame) {
    TArray<char16_t> text;
    FrameSendMessage(frame, CTLTEXT_MSG_GET_TEXT, nullptr, &text);
    return text.Count() ? std::u16string(text.Ptr()) : std::u16string();
  }
  CrContext* context = nullptr;
};

// Every chapter is offered; the step starts on chapter 3, its last card.
// Choosing a card sets that chapter; a double click also moves on.
TEST_F(CrStepsTest, TheChapterStepOffersEveryChapterAndStartsOnTheLast) {
  const u32 step = Step(&CrChapterProc, CHAR_CREATE_CHILD_CHAPTER, u"Chapter");
  const UiCardSelectView view = View(step);
  EXPECT_EQ(view.cardFlags.size(), 3u);
  EXPECT_EQ(view.selected, 2);
  EXPECT_EQ(view.params.visibleCards, 5u);
  EXPECT_EQ(CrContextGetChapter(context), 3u);
  for (u32 flags : view.cardFlags)
    EXPECT_TRUE(flags & UI_CARD_FLAG_ENABLED);
  struct Case {
    u32 index, confirm;
    u32 chapter;
    bool next;
  };
  for (const Case& c : {Case{0, 0, 1, false}, Case{1, 1, 2, true}, Case{1, 0, 2, false},
                        Case{2, 1, 3, true}}) {
    SCOPED_TRACE(testing::Message() << "card " << c.index << " confirm " << c.confirm);
    NotifyLog().clear();
    Choose(step, c.index, c.confirm);
    EXPECT_EQ(CrContextGetChapter(context), c.chapter);
    const std::vector<Notified> expected =
        c.next ? std::vector<Notified>{{step, CHAR_CREATE_STEP_NOTIFY_DONE, 0}}
               : std::vector<Notified>{};
    EXPECT_EQ(NotifyLog(), expected);
  }
  // The chosen chapter chosen again asks the server for the profession
  // again, each time once the last answer is in.
  for (int again = 0; again < 2; ++again) {
    CrContextSetProfession(context, 1);  // the server's answer
    EXPECT_FALSE(CrContextIsRequestPending(context));
    Choose(step, 2, 0);
    EXPECT_TRUE(CrContextIsRequestPending(context)) << again;
  }
}

// Chapter 1 offers professions 1 to 6 on an arc of 8 positions, chapters 2
// and 3 their own two more on 10; every rebuild selects profession 1's card
// and the captions stand vertically.
TEST_F(CrStepsTest, ProfessionCardsFollowTheChapter) {
  const u32 step = Step(&CrProfessionProc, CHAR_CREATE_CHILD_PROFESSION, u"Profession");
  struct Case {
    u32 chapter;
    std::vector<u32> professions;
    u32 span;
  };
  const Case cases[] = {{1, {1, 2, 3, 4, 5, 6}, 8},
                        {2, {1, 2, 3, 4, 5, 6, 7, 8}, 10},
                        {3, {1, 2, 3, 4, 5, 6, 9, 10}, 10},
                        {1, {1, 2, 3, 4, 5, 6}, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chapter);
    CrContextSetChapter(context, c.chapter);
    EXPECT_EQ(CrProfessionGetCards(step), c.professions);
    const UiCardSelectView view = View(step);
    EXPECT_EQ(view.params.visibleCards, c.span);
    EXPECT_EQ(view.cardFlags.size(), c.professions.size());
    EXPECT_EQ(view.selected, 0) << "profession 1's card";
    for (u32 flags : view.cardFlags)
      EXPECT_EQ(flags & (UI_CARD_FLAG_ENABLED | UI_CARD_FLAG_VERTICAL),
                UI_CARD_FLAG_ENABLED | UI_CARD_FLAG_VERTICAL);
  }
}

// A new sex rebuilds the cards, and the rebuilt row selects profession 1's
// card again whichever card the player had moved to.
TEST_F(CrStepsTest, ChangingTheSexReselectsProfessionOne) {
  const u32 step = Step(&CrProfessionProc, CHAR_CREATE_CHILD_PROFESSION, u"Profession");
  CrContextSetChapter(context, 2);
  for (int i = 0; i < 3; ++i)
    Key(step, 30);
  EXPECT_EQ(View(step).selected, 3);
  const u32 carouselBefore = Carousel(step);
  CrContextSetSex(context, 1 - CrContextGetSex(context));
  EXPECT_NE(Carousel(step), carouselBefore) << "a new carousel";
  EXPECT_EQ(View(step).selected, 0);
  EXPECT_EQ(CrProfessionGetCards(step), (std::vector<u32>{1, 2, 3, 4, 5, 6, 7, 8}));
}

// Choosing a card asks the server for that card's profession (a request
// then waits, so Create is not possible); a double click also moves on.
TEST_F(CrStepsTest, AChosenProfessionIsRequestedAndAConfirmedOneMovesOn) {
  const u32 step = Step(&CrProfessionProc, CHAR_CREATE_CHILD_PROFESSION, u"Profession");
  CrContextSetChapter(context, 3);
  CrContextSetProfession(context, 1);  // the server's answer to the chapter's request
  struct Case {
    u32 index, confirm;
    bool next;
  };
  for (const Case& c : {Case{6, 0, false}, Case{2, 1, true}}) {
    SCOPED_TRACE(c.index);
    NotifyLog().clear();
    TimeAdvance(100);  // past the pause between profession requests
    Choose(step, c.index, c.confirm);
    EXPECT_TRUE(CrContextIsRequestPending(context));
    EXPECT_FALSE(CrContextCanCreate(context));
    const std::vector<Notified> expected =
        c.next ? std::vector<Notified>{{step, CHAR_CREATE_STEP_NOTIFY_DONE, 0}}
               : std::vector<Notified>{};
    EXPECT_EQ(NotifyLog(), expected);
    CrContextSetProfession(context, CrProfessionGetCards(step)[c.index]);
    EXPECT_FALSE(CrContextIsRequestPending(context));
  }
}

// The confirmed profession's name and its description, which quotes the
// name; the name stands above the cards only in the languages that need it.
TEST_F(CrStepsTest, TheProfessionsTextsAndTheirPlace) {
  const u32 step = Step(&CrProfessionProc, CHAR_CREATE_CHILD_PROFESSION, u"Profession");
  const u32 description = FrameGetChild(step, CR_PROFESSION_CHILD_DESCRIPTION);
  const u32 name = FrameGetChild(step, CR_PROFESSION_CHILD_NAME);
  ASSERT_TRUE(description && name);
  struct Text {
    u32 profession, chapter, textId;
  };
  for (const Text& t : {Text{1, 1, 425}, Text{2, 1, 428}, Text{6, 1, 432}, Text{7, 2, 426},
                        Text{8, 2, 427}, Text{9, 3, 31546}, Text{10, 3, 31547}}) {
    SCOPED_TRACE(t.profession);
    CrContextSetChapter(context, t.chapter);
    CrContextSetProfession(context, t.profession);
    const std::u16string coded = TextEncode(ConstCharGetProfessionName(t.profession));
    EXPECT_EQ(TextOf(name), coded);
    EXPECT_EQ(TextOf(description), TextEncodeParams(t.textId, TEXT_PARAM_CODED1, coded.c_str()));
  }
  struct Language {
    u32 language;
    bool nameShown;
  };
  for (const Language& l : {Language{0, false}, Language{1, true}, Language{2, false},
                            Language{5, false}, Language{6, true}, Language{7, true},
                            Language{8, true}}) {
    FrameLanguageMsg language = {l.language, 0};  // the whole message, as the frame system sends it
    IFrame::Broadcast(FRAME_MSG_LANGUAGE, &language, nullptr);
    EXPECT_EQ(FrameIsShown(name), l.nameShown) << l.language;
  }
  // The description: centred, CR_PROFESSION_TEXT_Y above the bottom, at most
  // half as wide as the step.
  Redraw();
  float step_[4], text[4];
  FrameGetRect(step_, step);
  FrameGetRect(text, description);
  EXPECT_NEAR(text[1] - step_[1], CR_PROFESSION_TEXT_Y, 0.5f);
  EXPECT_NEAR((text[0] - step_[0]) - (step_[2] - text[2]), 0, 1.0f);
  EXPECT_LE(text[2] - text[0], (step_[2] - step_[0]) / 2 + 0.5f);
}

// Shown again, a step replays its cards' fade-in: the cards appear anew.
TEST_F(CrStepsTest, AStepShownAgainReplaysItsFadeIn) {
  for (FrameProc proc : {&CrChapterProc, &CrProfessionProc}) {
    const u32 step = Step(proc, 3, nullptr);
    for (int i = 0; i < 8; ++i) {
      float dt = 0.5f;
      IFrame::Broadcast(FRAME_MSG_PRE_RENDER, &dt, nullptr);
    }
    for (u32 flags : View(step).cardFlags)
      EXPECT_TRUE(flags & UI_CARD_FLAG_APPEARED);
    FrameShow(step, false);
    FrameShow(step, true);
    for (u32 flags : View(step).cardFlags)
      EXPECT_FALSE(flags & UI_CARD_FLAG_APPEARED);
    FrameDestroy(step);
  }
}

}  // namespace
}  // namespace crsteps_test
