// The appearance step's golden picture, drawn by the real frame system on
// the headless software device with the content's words, art and forms
// (testdata/, QV_GPU_WRITE_GOLDEN=1 rewrites it): the four pick groups in
// their two columns, the hair style group open with its thumbnails' frames
// and selection ring, the others closed, each group as high as its rows.
// The dolls inside the frames draw nothing here: the test archive holds
// the composite data but not the characters' models.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/rtl/time.h"
#include "game/composite/data/compositedata.h"
#include "game/const/consttest_util.h"
#include "game/ui/game/charcreate/crappearance.h"
#include "game/ui/game/charcreate/crcontext.h"
#include "game/download/download.h"
#include "game/ui/game/charcreate/crtest_util.h"
#include "game/ui/game/controls/gmdoll.h"
#include "game/ui/uigolden_util.h"
#include "tools/content/contentsrc.h"

namespace crappearance_golden_test {

// Choices of race 0, profession 1: five faces, three hair styles, six hair
// colours and two skin colours over the demo's composite data.
constexpr u32 FACES = 5, HAIR_STYLES = 3, HAIR_COLORS = 6, SKIN_COLORS = 2;

std::string ColourRecordList(u32 count) {
  std::string s;
  for (u32 i = 0; i < count; ++i)
    s += std::string(s.empty() ? "" : ";") + "0x80808000;0x180";
  return s;
}

class CrAppearanceGoldenTest : public uigolden::UiGoldenTest {
 protected:
  void SetUp() override {
    crtest::StartPrefs();
    UiGoldenTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    ConstTablesReset();
    std::string look =
        "row\tfaces\thairColors\thairStyles\tskinColors\thairColorRecords\tskinColorRecords\n";
    for (u32 sex : {0u, 1u})
      look += std::to_string(2 + sex) + "\t" + std::to_string(FACES) + "\t" +
              std::to_string(HAIR_COLORS) + "\t" + std::to_string(HAIR_STYLES) + "\t" +
              std::to_string(SKIN_COLORS) + "\t" + ColourRecordList(HAIR_COLORS) + "\t" +
              ColourRecordList(SKIN_COLORS) + "\n";
    ConstTestLoad("appearance", look);
    std::vector<u8> bytes;
    std::vector<u32> needs;
    std::string error;
    std::string source = uigolden::ReadContent("composite/demo.comp");
    // Each face and hair style of the demo offered several times.
    for (u32 i = 1; i < FACES; ++i)
      source += "list 0 1 11 2\nlist 0 1 10 2\n";
    for (u32 i = 1; i < HAIR_STYLES; ++i)
      source += "list 0 1 13 3\nlist 0 1 12 3\n";
    ASSERT_TRUE(ContentBuildComposite(source, "demo.comp", &bytes, &needs, &error)) << error;
    ASSERT_TRUE(CompositeDataParse(bytes.data(), u32(bytes.size())));
  }
  void TearDown() override {
    if (step && FrameIsValid(step))
      FrameDestroy(step);
    if (context)
      CrContextDestroy(context);
    CompositeDataClear();
    ConstTablesReset();
    // The thumbnails' files asked for in the state frame's batch go out now,
    // not in the next test.
    DownloadSetMode(0);
    UiGoldenTest::TearDown();
    crtest::StopPrefs();
  }
  CrContext* context = nullptr;
  u32 step = 0;
};

TEST_F(CrAppearanceGoldenTest, TheStepWithItsThumbnails) {
  if (IsSkipped())
    return;
  RandomSeed(5, 3);
  context = CrContextCreate(0);
  CrContextStartNormal(context);
  CrContextSetSex(context, 0);
  CrContextSetState(context, CR_STATE_APPEARANCE);
  step = FrameCreate(root, 0, 40, &CrAppearanceGroupProc, context, u"Appearance");
  ASSERT_TRUE(step);
  const float pos[2] = {20, 20};
  const float size[2] = {680, 370};
  FrameSetRect(step, pos, size);
  // The dolls' models are not this picture's subject: hidden.
  for (u32 group = 0; group < CR_APPEARANCE_GROUPS; ++group)
    for (u32 i = 0; i < CR_APPEARANCE_THUMBS; ++i)
      FrameSendMessage(FrameGetChild(FrameGetChild(step, group), CR_PICK_CHILD_THUMB + i),
                       DOLL_MSG_PART_MASK, FrameMsgValue(u32(DOLL_PART_MASK_HIDDEN)), nullptr);
  // The fades end, the looks load and the ring stands at a fixed place.
  for (int i = 0; i < 8; ++i) {
    Settle();
    FrameTick(250);
    FrameRunTimers(0.25f);
    IFrame::SysDrawFrame(0.25f);
  }
  ExpectFrame(step, "cr_appearance_step");
}

}  // namespace crappearance_golden_test
