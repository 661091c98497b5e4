// Golden pictures of the character selection: the screen with two
// characters, the carousel and the info card, and the delete and rename
// dialogs, drawn by the real frame system through the back end on the
// headless software device with the content's own words
// (content/texts/en.txt), art (content/art, painted by the content
// builder's recipe painter) and forms (content/forms, written by the form
// writer). QV_GPU_WRITE_GOLDEN=1 rewrites them.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/rtl/bytes.h"
#include "base/rtl/file.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctltest_util.h"
#include "engine/text/strfile.h"
#include "engine/text/text.h"
#include "engine/text/text_testutil.h"
#include "game/char/charcli.h"
#include "game/composite/composite.h"
#include "game/composite/data/compositedata.h"
#include "game/const/constqct.h"
#include "game/const/consttest_util.h"
#include "game/const/schema/consttables.h"
#include "game/ui/char/uichmodel.h"
#include "game/ui/char/uichselect.h"
#include "game/ui/uicardselect.h"
#include "game/ui/char/uichselector.h"
#include "engine/gr/grdevice.h"
#include "engine/frame/framepriv.h"
#include "game/ui/char/uichsummary.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/uinamecreator.h"
#include "game/ui/uigame.h"
#include "game/ui/uigolden_util.h"
#include "game/ui/uiroot.h"
#include "net/cli/netcli.h"
#include "platform/sys/shell.h"
#include "tools/content/contentsrc.h"
#include "tools/content/contenttest_util.h"
#include "tools/formwrite/formwrite.h"

namespace {

using namespace uigolden;

using UiChGoldenTest = UiGoldenTest;


// Two characters: Al (chapter 1, level 20, map 0) and Bea (PvP, level 3).
struct Character {
  std::u16string name;
  UiChSummary summary;
};
std::vector<Character>& Characters() {
  static std::vector<Character> s_characters;
  return s_characters;
}

void RecordOf(const Character& c, u8* bytes) {
  std::memset(bytes, 0, NET_CHARACTER_RECORD_BYTES);
  std::vector<u8> summary;
  UiChSummaryEncode(c.summary, &summary);
  const u32 count = u32(std::min<size_t>(summary.size(), UI_CH_SUMMARY_MAX_BYTES));
  BytePut32(bytes + 4, count);
  for (size_t i = 0; i < c.name.size() && i < UI_CHAR_NAME_CHARS; ++i)
    BytePut16(bytes + 24 + 2 * i, c.name[i]);
  std::memcpy(bytes + 64, summary.data(), count);
}

class UiChGoldenScreenTest : public UiChGoldenTest {
 protected:
  // The decoded record of character i.
  const UiCharRecord& Record(size_t i) {
    static UiCharRecord s_records[2];
    u8 bytes[NET_CHARACTER_RECORD_BYTES];
    RecordOf(Characters()[i], bytes);
    UiCharRecordDecode(bytes, &s_records[i]);
    return s_records[i];
  }
  void SetUp() override {
    UiChGoldenTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    Characters().clear();
    for (const char16_t* name : {u"Al Dorne", u"Bea Torr"}) {
      Character c;
      c.name = name;
      UiChSummaryInit(&c.summary);
      c.summary.mapId = 0;
      c.summary.level = c.name[0] == u'A' ? 20 : 3;
      c.summary.pvp = c.name[0] == u'B' ? 1 : 0;
      // Professions 1 and 2 (and Al's second profession 2).
      c.summary.appearance = CharCliAppearancePack(CHAR_LOOK_PROFESSION, c.name[0] == u'A' ? 1 : 2);
      c.summary.secondaryProfession = c.name[0] == u'A' ? 2 : 0;
      Characters().push_back(c);
    }
    UiCharSelectSetAccountAccess(
        {[](u32 index, u8* bytes) {
           if (index >= Characters().size()) {
             std::memset(bytes, 0, NET_CHARACTER_RECORD_BYTES);
             return false;
           }
           RecordOf(Characters()[index], bytes);
           return true;
         },
         [](const char16_t* name, u8* bytes) {
           for (const Character& c : Characters())
             if (!name || c.name == name) {
               RecordOf(c, bytes);
               return true;
             }
           std::memset(bytes, 0, NET_CHARACTER_RECORD_BYTES);
           return false;
         },
         [] { return 3u; }});
    UiCharSelectSetPrefAccess({[] { return 1u; }, [](u32) {}, [] { return u""; },
                               [](const char16_t*) {}});
    UiNameCreatorSetTerritoryProc([] { return s32(0); });
  }
  void TearDown() override {
    UiCharSelectSetAccountAccess({});
    UiCharSelectSetPrefAccess({});
    UiNameCreatorSetTerritoryProc(nullptr);
    UiChGoldenTest::TearDown();
  }
  static void Type(u32 edit, const char16_t* text) {
    CtlEditSetText(edit, text);
    FrameNotify(edit, CTL_EDIT_NOTIFY_CHANGED, 0, 0);
  }
};

TEST_F(UiChGoldenScreenTest, SelectionWithTwoCharactersAndTheInfoCard) {
  if (IsSkipped())
    return;
  const u32 screen = UiCharSelectCreate(game, 30);
  ASSERT_TRUE(screen);
  // The fade-in of the screen and the cards runs its course.
  Settle();
  for (int i = 0; i < 30; ++i)
    IFrame::SysDrawFrame(0.1f);
  ASSERT_TRUE(FrameGetChild(screen, UI_CHAR_SELECT_INFO));
  ExpectPicture("uichselect_screen", WIDTH, HEIGHT);
}

// The previews the screen hands its parent, which the pre-game screen
// animates every frame (one reference each while the test holds them).
std::vector<UiChModel*>& SlotPreviews() {
  static std::vector<UiChModel*> s_previews;
  return s_previews;
}
u32 SlotPreviewProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == FRAME_MSG_NOTIFY && msg) {
    const auto* n = static_cast<const FrameNotifyRecord*>(msg);
    const auto* pair = reinterpret_cast<const UiCharSlotPair*>(n->param);
    if (n->notifyId == UI_CHAR_SELECT_NOTIFY_SLOT_ADDED && pair && pair->preview) {
      UiChModelAddRef(pair->preview);
      SlotPreviews().push_back(pair->preview);
    }
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// With the content's characters in the archive each card shows its
// character, rendered into the card's picture: the selected Al in front.
TEST_F(UiChGoldenScreenTest, ACharacterStandsInItsCard) {
  if (IsSkipped())
    return;
  ASSERT_TRUE(GrDeviceGetMetric(nullptr, GR_METRIC_CAPS) & 0x80000) << "render targets";
  ContentLoadBuilt(
      [&](const ContentListedFile& f, std::vector<u8> data) { content.Store(f.baseId, data); });
  ASSERT_TRUE(CompositeDataLoad());
  // In the pre-game screen's place: a parent that animates the previews.
  const u32 owner =
      FrameCreate(game, FRAME_STYLE_FILL_PARENT, 91, &SlotPreviewProc, nullptr, nullptr);
  SlotPreviews().clear();
  const u32 screen = UiCharSelectCreate(owner, 30);
  ASSERT_TRUE(screen);
  ASSERT_EQ(SlotPreviews().size(), 2u);
  for (int i = 0; i < 40; ++i) {
    content.Finish();
    CompositeUpdatePending();
    for (UiChModel* preview : SlotPreviews())
      UiChModelUpdate(preview, 0.1f);
    FrameLayoutPass();
    IFrame::SysDrawFrame(0.1f);
  }
  // The card camera looks at the preview's head point, which the composite
  // skeleton carries: the camera follows the character wherever it stands.
  for (UiChModel* preview : SlotPreviews()) {
    std::vector<Coord3f> head;
    UiChModelGetKeyPoints(preview, 39456, &head, nullptr);
    ASSERT_EQ(head.size(), 1u);
    EXPECT_NEAR(head[0].x, 0, 1);
    EXPECT_NEAR(head[0].y, 0, 1);
    EXPECT_LT(head[0].z, -57);  // between the chin and the top of the hair
    EXPECT_GT(head[0].z, -74);
  }
  // The middle of each card shows the character's face lit by the
  // previews' lights, not the black of an unlit model.
  std::vector<u32> pixels(m_width * m_height);
  ASSERT_TRUE(GrDeviceReadBackBuffer(device, GR_FORMAT_ARGB_8888, {m_width, m_height},
                                     pixels.data()));
  const struct {
    const char* name;
    u32 x, y;
  } middles[] = {{"Al", 282, 207}, {"Bea", 396, 207}};
  for (const auto& m : middles) {
    const u32 c = pixels[m.y * m_width + m.x];
    const u32 r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    EXPECT_GT(r + g + b, 90u) << m.name << std::hex << " 0x" << c;
  }
  ExpectPicture("uichselect_card_character", WIDTH, HEIGHT);
  FrameDestroy(owner);
  for (UiChModel* preview : SlotPreviews())
    UiChModelRelease(preview);
  SlotPreviews().clear();
  Settle();
  CompositeShutdown();
  CompositeUpdatePending();
  CompositeDataClear();
  ConstTablesReset();
}

// What the selector hands its carousel as card pictures, in order.
std::vector<UiCardSelectPicture>& ShownPictures() {
  static std::vector<UiCardSelectPicture> s_pictures;
  return s_pictures;
}
u32 ShownPictureSpyProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == UI_CARD_MSG_SET_PICTURE && msg)
    ShownPictures().push_back(*static_cast<const UiCardSelectPicture*>(msg));
  return FrameCallBaseProc(hdr, msg, param);
}

// On a device with render targets every frame draws each character card in
// view into the next of the eight targets, round robin, and hands the
// carousel that target's picture; empty slots are skipped.
TEST_F(UiChGoldenScreenTest, PortraitsTakeTheEightRenderTargetsInTurn) {
  if (IsSkipped())
    return;
  ASSERT_TRUE(GrDeviceGetMetric(nullptr, GR_METRIC_CAPS) & 0x80000) << "render targets";
  const u32 selector = FrameCreate(game, FRAME_STYLE_FILL_PARENT, 90, &UiChSelectorProc, nullptr,
                                   u"Selector");
  ASSERT_TRUE(selector);
  const u32 carousel = FrameGetChild(selector, 0);
  ASSERT_TRUE(carousel);
  FrameAddClass(carousel, &ShownPictureSpyProc, 0);
  for (const UiCharRecord* record : {&Record(0), static_cast<const UiCharRecord*>(nullptr),
                                     &Record(1)}) {
    UiCharSlotPair pair{record, nullptr};
    FrameSendMessage(selector, 70, &pair, nullptr);
  }
  Settle();
  ShownPictures().clear();
  for (int frame = 0; frame < 5; ++frame)
    IFrame::SysDrawFrame(0.016f);
  const std::vector<UiCardSelectPicture> shown = ShownPictures();
  ASSERT_EQ(shown.size(), 10u);  // two cards a frame
  for (size_t i = 0; i < shown.size(); ++i) {
    EXPECT_EQ(shown[i].index, i % 2 ? 2u : 0u) << i;
    ASSERT_NE(shown[i].material, nullptr) << i;
    for (size_t j = 0; j < i; ++j)  // eight apart: the same target again
      EXPECT_EQ(shown[i].material == shown[j].material, (i - j) % 8 == 0) << j << " " << i;
  }
  FrameDestroy(selector);
}

TEST_F(UiChGoldenScreenTest, DeleteDialogWithTheNameTyped) {
  if (IsSkipped())
    return;
  char16_t name[] = u"Al Dorne";
  const u32 dialog = FrameCreate(game, 48, 15, &UiChDeleteProc, name, nullptr);
  ASSERT_TRUE(dialog);
  FrameAddClass(dialog, &UiCtlDlgProc, 0);
  Type(FrameGetChild(dialog, 1), u"al  dorne");
  ExpectFrame(dialog, "uichselect_delete");
}

TEST_F(UiChGoldenScreenTest, RenameDialogWithBothNamesTyped) {
  if (IsSkipped())
    return;
  char16_t name[] = u"Al Dorne";
  const u32 dialog = FrameCreate(game, 48, 19, &UiChRenameProc, name, nullptr);
  ASSERT_TRUE(dialog);
  FrameAddClass(dialog, &UiCtlDlgProc, 0);
  Type(FrameGetChild(dialog, 4), u"Al Dorne");
  Type(FrameGetChild(FrameGetChild(dialog, 5), NAME_CREATOR_CHILD_EDIT), u"Tova Renn");
  ExpectFrame(dialog, "uichselect_rename");
}

}  // namespace
