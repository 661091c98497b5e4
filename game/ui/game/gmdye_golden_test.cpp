// Golden picture of the dye window over the content's words, art and form
// (testdata/, QV_GPU_WRITE_GOLDEN=1 rewrites it): opened without an item,
// its warning line asks for one and Apply is greyed.
#include <gtest/gtest.h>

#include "engine/frame/framepriv.h"
#include "game/const/const.h"
#include "game/const/consttest_util.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/gmdye.h"
#include "game/ui/uigolden_util.h"

namespace gmdye_golden {

// The dialog is at least 600 high: a taller screen than the others'.
class DyeGoldenTest : public uigolden::UiGoldenTest {
 protected:
  DyeGoldenTest() { m_height = 700; }
};

TEST_F(DyeGoldenTest, DyeWindowWithAWarning) {
  if (IsSkipped())
    return;
  GmDyeCreate create{0, 0};
  const u32 frame = FrameCreate(root, 0x20, 92, &GmDyeProc, &create, u"Dye");
  ASSERT_NE(frame, 0u);
  FrameAddClass(frame, &UiCtlDlgProc, 0x59);
  Settle();
  EXPECT_FALSE(FrameIsEnabled(FrameGetChild(frame, GM_DYE_CHILD_APPLY)));
  Place(frame, 40, 40, 400, 600);
  Settle();
  ExpectFrame(frame, "dye_warning");
}

// A dye's tooltip names its colours with the list separator between them.
TEST_F(DyeGoldenTest, ColourNamesAreAList) {
  if (IsSkipped())
    return;
  ConstTablesReset();
  ConstTestLoad("itemcolor", uigolden::ReadContent("const/itemcolor.tsv"));
  struct Case {
    u32 word;
    const char16_t* names;
  } cases[] = {
      {0, u""},
      {0x2, u"$2"},
      {0x32, u"$2, $3"},
      {0xF2, u"$2"},  // a digit past the colour table is left out
  };
  for (const Case& c : cases) {
    std::u16string want = c.names;
    for (u32 digit = 0; digit < 4; ++digit) {
      const std::u16string mark = u"$" + std::u16string(1, char16_t(u'0' + digit));
      for (size_t at; (at = want.find(mark)) != std::u16string::npos;)
        want.replace(at, 2, content.Decode(TextEncode(ConstItemGetColor(digit))));
    }
    EXPECT_EQ(c.word ? content.Decode(GmDyeColourNames(c.word).c_str()) : GmDyeColourNames(c.word), want) << c.word;
  }
  ConstTablesReset();
}

}  // namespace gmdye_golden
