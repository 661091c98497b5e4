// Golden pictures of the interface core's dialogs, drawn by the real frame
// system through the back end on the headless software device, with the
// content's own words (content/texts/en.txt), art (content/art, built by
// the content builder's recipe painter) and forms (content/forms, written
// by the form writer): the quit and URL confirmations, an error dialog for a
// server reply, the network wait dialog, the reconnect dialog two seconds
// before Yes, the caption buttons, the card carousel with its captions and
// the selected card's border. QV_GPU_WRITE_GOLDEN=1 rewrites them.
#include <string>

#include "engine/dialog/dlgmsg.h"
#include "engine/gr/grsolid.h"
#include "engine/text/text.h"
#include "game/ui/dialog/dlgdevsound.h"
#include "game/ui/dialog/dlgnetcancel.h"
#include "game/ui/uicardselect.h"
#include "game/ui/uierror.h"
#include "game/ui/uiicon.h"
#include "game/ui/uigolden_util.h"
#include "game/ui/uireconnect.h"

namespace {

using namespace uigolden;

TEST_F(UiGoldenTest, QuitConfirmation) {
  if (IsSkipped())
    return;
  u32 ask = 1;
  FrameBroadcastMessage(UI_MSG_CONFIRM_QUIT, &ask, nullptr);
  const u32 dialog = FrameGetChild(root, UI_ROOT_CHILD_QUIT);
  ASSERT_TRUE(dialog);
  ExpectFrame(dialog, "ui_quit_confirmation");
}

TEST_F(UiGoldenTest, UrlConfirmationWithItsCheckBox) {
  if (IsSkipped())
    return;
  FrameBroadcastMessage(UI_MSG_LAUNCH_URL, const_cast<char*>("https://wiki.example.org/Gate"),
                        nullptr);
  const u32 dialog = FrameGetChild(root, UI_ROOT_CHILD_URL);
  ASSERT_TRUE(dialog);
  ExpectFrame(dialog, "ui_url_confirmation");
}

TEST_F(UiGoldenTest, ErrorDialogForAServerReply) {
  if (IsSkipped())
    return;
  // A lost connection (code 7) to a request that used a server address.
  UiErrorReply reply;
  reply.code = 7;
  reply.address = u"192.0.2.10:6112";
  const u32 dialog = UiErrorDialogCreateForReply(game, 20, 13, reply);
  ASSERT_TRUE(dialog);
  // The engine message dialog inside it is what shows.
  Settle();
  ExpectFrame(FrameGetChild(dialog, 0), "ui_error_dialog");
}

// The developer dialogs as the game view opens them: the sound dialog's
// rows (its form runs past the screen's foot) and the text dialog's styles.
TEST_F(UiGoldenTest, DeveloperSoundDialog) {
  if (IsSkipped())
    return;
  DlgDevSoundResetValues();
  const u32 dialog = FrameCreate(game, 32, 20, &DlgDevSoundProc, nullptr, u"DlgDevSound");
  ASSERT_TRUE(dialog);
  FrameAddClass(dialog, &UiCtlDlgProc, 65);
  Settle();
  ExpectPicture("ui_dev_sound", WIDTH, HEIGHT, 0, 0);
}

TEST_F(UiGoldenTest, DeveloperTextDialog) {
  if (IsSkipped())
    return;
  const u32 dialog = FrameCreate(game, 0, 20, &DlgDevTextProc, nullptr, u"DevText");
  ASSERT_TRUE(dialog);
  FrameSetForm(dialog, u"GmView-Dialog");
  Settle();
  ExpectPicture("ui_dev_text", WIDTH, HEIGHT, 0, 0);
}

TEST_F(UiGoldenTest, NetworkWaitDialogAfterThreeSeconds) {
  if (IsSkipped())
    return;
  const u32 dialog = FrameCreate(game, 0, 20, &DlgNetCancelProc, nullptr, nullptr);
  ASSERT_TRUE(dialog);
  FrameRunTimers(2.9f);
  EXPECT_FALSE(FrameIsShown(dialog));
  FrameRunTimers(0.2f);
  EXPECT_TRUE(FrameIsShown(dialog));
  ExpectFrame(dialog, "ui_network_wait");
}

TEST_F(UiGoldenTest, ReconnectDialogTwoSecondsBeforeYes) {
  if (IsSkipped())
    return;
  const std::u16string question = TextEncode(47343);
  UiReconnectParams params = {1, question.c_str()};
  const u32 dialog = FrameCreate(game, 0x20, 9, &UiReconnectProc, &params, nullptr);
  ASSERT_TRUE(dialog);
  FrameTick(1000);
  ExpectFrame(dialog, "ui_reconnect_0002");
}

TEST_F(UiGoldenTest, CaptionButtons) {
  if (IsSkipped())
    return;
  // The UiRoot form puts them in the top right corner: exit rightmost.
  const u32 minimise = FrameGetChild(root, UI_ROOT_CHILD_MINIMIZE);
  const u32 exit = FrameGetChild(root, UI_ROOT_CHILD_EXIT);
  // The device here is a window with borders, which has the system's own
  // buttons: the root hides its caption buttons. Over a full screen or a
  // borderless window it shows them as drawn here.
  Settle();
  EXPECT_FALSE(FrameIsShown(exit));
  for (u32 child : {UI_ROOT_CHILD_EXIT, UI_ROOT_CHILD_RESTORE, UI_ROOT_CHILD_MINIMIZE})
    FrameShow(FrameGetChild(root, child), true);
  Settle();
  float left[4], right[4];
  FrameGetRect(left, minimise);
  FrameGetRect(right, exit);
  EXPECT_LT(left[0], right[0]);
  ExpectPicture("ui_caption_buttons", 76, 26, WIDTH - 76, HEIGHT - 26);
}

// Skill slots drawn into image-list cells with the content's overlay art:
// an empty slot, the same greyed, the placeholder, the placeholder with
// both caller marks; in a small list and in a large one (its own golden:
// the two compress their cells differently, but the large one must not
// come out washed out).
class UiSkillSlotsTest : public UiGoldenTest, public ::testing::WithParamInterface<u32> {};

TEST_P(UiSkillSlotsTest, SkillSlots) {
  if (IsSkipped())
    return;
  UiIconInitSkillOverlays();
  Settle();
  HFrameImageList list = UiIconCreateItemImageList(4, GetParam());
  ASSERT_NE(list, nullptr);
  UiIconAddOverlay(list, 0, 0, 0);
  UiIconAddOverlay(list, 1, 0, UI_ICON_GREYED);
  UiIconAddOverlay(list, 2, 0, UI_ICON_PLACEHOLDER);
  Settle();
  UiIconAddOverlay(list, 3, 0, UI_ICON_PLACEHOLDER | UI_ICON_MARK_A | UI_ICON_MARK_B);
  Handlers()[FRAME_MSG_PAINT_DONE] = [list](const FrameMsgHeader* hdr, void* msg, void*) {
    const auto* paint = static_cast<const FramePaintDoneMsg*>(msg);
    if (paint->invalidLayers & 1)
      for (u32 cell = 0; cell < 4; ++cell) {
        const float rect[4] = {4 + 60.0f * cell, 4, 60 + 60.0f * cell, 60};
        FrameAddImageListContent(hdr->frameId, rect, list, cell, 0, nullptr);
      }
    return std::optional<u32>(0);
  };
  const u32 slots = FrameCreate(desk, 0, 30, &TestProc, nullptr, nullptr);
  Place(slots, 0, 0, 250, 64);
  // A cell's page is drawn once it is ready: the placeholder's file has
  // loaded and the copies into the page have run.
  for (int i = 0; i < 4; ++i)
    Settle();
  ExpectPicture(GetParam() == UI_ICON_SMALL ? "ui_skill_slots" : "ui_skill_slots_large", 248, 64);
  FrameDestroy(slots);
  Handlers().clear();
  HandleClose(list);
  UiIconShutdown();
}

// The card carousel: three cards with their captions (names as literal
// texts, text 8) along the arc, the middle one selected with its glowing
// border.
TEST_F(UiGoldenTest, CardCarouselWithCaptionsAndTheSelectedCard) {
  if (IsSkipped())
    return;
  const u32 box = FrameCreate(desk, 0, 31, &TestProc, nullptr, nullptr);
  Place(box, 0, 0, 320, 200);
  UiCardSelectParams params = {0.6f, 0.8f, 0, 0.5f, 1.0f, 5};
  const u32 carousel = FrameCreate(box, 0x80, 0, &UiCardSelectProc, &params, nullptr);
  ASSERT_TRUE(carousel);
  const u32 colours[3] = {0xFF6080B0, 0xFFB07050, 0xFF50A070};
  const char16_t* names[3] = {u"Al Dorne", u"Bea Torr", u"Cal Venn"};
  for (u32 i = 0; i < 3; ++i) {
    HGrMaterial material = GrMaterialCreateColor(&colours[i]);
    UiCardSelectAdd add = {1, material, 0, 0, 1, 1};
    FrameSendMessage(carousel, UI_CARD_MSG_ADD, &add, nullptr);
    HandleClose(material);
    const std::u16string coded = TextEncodeParams(8, TEXT_PARAM_STR1, names[i]);
    UiCardSelectCaption caption = {i, 0, 0, coded.c_str()};
    FrameSendMessage(carousel, UI_CARD_MSG_SET_CAPTION, &caption, nullptr);
  }
  FrameSendMessage(carousel, UI_CARD_MSG_SET_SELECTION, FrameMsgValue(1), nullptr);
  // The captions decode and the cards fade in.
  Settle();
  for (int i = 0; i < 30; ++i)
    IFrame::SysDrawFrame(0.1f);
  ExpectPicture("ui_card_carousel", 320, 200);
  FrameDestroy(box);
}

INSTANTIATE_TEST_SUITE_P(Lists, UiSkillSlotsTest, ::testing::Values(UI_ICON_SMALL, 0u),
                         [](const ::testing::TestParamInfo<u32>& info) {
                           return info.param == UI_ICON_SMALL ? "Small" : "Large";
                         });

}  // namespace
