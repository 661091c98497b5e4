// Drawn dialogs: focus, keys and mouse turned into commands, and controls
// drawn into the bitmap.
#include "game/download/dndlg.h"

#include <vector>

#include "base/os/input/osinput.h"
#include "game/download/dnpicture.h"
#include "platform/window/window.h"
#include "tools/testing/qvtest.h"

namespace {

class CRecordingDlg final : public CDnDlg {
 public:
  CRecordingDlg() : CDnDlg("Vardenholm", 64, 32, true) {}
  void Command(u32 id) override { m_commands.push_back(id); }
  void Key(u32 key) {
    Input(OsMsg{OS_MSG_KEY_DOWN, 0, 0, key, 0, nullptr});
    Input(OsMsg{OS_MSG_KEY_UP, 0, 0, key, 0, nullptr});
  }
  u32 Focused() const {
    for (CDnCtl* c : Controls())
      if (c->m_flags & DNCTL_FOCUSED)
        return c->m_id;
    return 0;
  }
  std::vector<u32> m_commands;
};

class DrawnDialog : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(WinInitialize(WIN_BACKEND_HEADLESS)); }
  void TearDown() override { WinShutdown(); }
};

TEST_F(DrawnDialog, KeysAndMouseBecomeCommands) {
  CRecordingDlg dlg;
  dlg.AddControls({DnCtlText(9, {0, 0, 64, 8}, 0xFF000000u, 0, "label"),
                   DnCtlButton(1, {0, 8, 20, 20}, 0, 0xFFD4D0C8u, 0xFF000000u, "A"),
                   DnCtlButton(2, {20, 8, 40, 20}, DNCTL_DEFAULT_STYLE, 0xFFD4D0C8u, 0, "B"),
                   DnCtlButton(3, {40, 8, 60, 20}, 0, 0xFFD4D0C8u, 0xFF000000u, "C")});
  EXPECT_EQ(dlg.Focused(), 1u) << "the first tab stop";
  dlg.Key(DN_KEY_TAB);
  dlg.Key(DN_KEY_TAB);
  EXPECT_EQ(dlg.Focused(), 3u);
  dlg.Key(DN_KEY_TAB);
  EXPECT_EQ(dlg.Focused(), 1u) << "Tab on the last tab stop wraps to the first";

  // Enter presses the focused button; only its release runs the command,
  // and while it is pressed Tab does nothing.
  dlg.Input(OsMsg{OS_MSG_KEY_DOWN, 0, 0, KEY_ENTER, 0, nullptr});
  EXPECT_TRUE(dlg.m_commands.empty());
  dlg.Input(OsMsg{OS_MSG_KEY_DOWN, 0, 0, DN_KEY_TAB, 0, nullptr});
  EXPECT_EQ(dlg.Focused(), 1u);
  dlg.Input(OsMsg{OS_MSG_KEY_UP, 0, 0, KEY_ENTER, 0, nullptr});
  EXPECT_EQ(dlg.m_commands, std::vector<u32>{1});

  // A click runs the command of the control released on; a release
  // outside every control clears the press without a command.
  dlg.Input(OsMsg{OS_MSG_BUTTON_DOWN, 45, 10, 0, 0, nullptr});
  dlg.Input(OsMsg{OS_MSG_BUTTON_UP, 45, 10, 0, 0, nullptr});
  dlg.Input(OsMsg{OS_MSG_BUTTON_DOWN, 25, 10, 0, 0, nullptr});
  dlg.Input(OsMsg{OS_MSG_BUTTON_UP, 62, 30, 0, 0, nullptr});
  EXPECT_EQ(dlg.m_commands, (std::vector<u32>{1, 3}));
  for (CDnCtl* c : dlg.Controls())
    EXPECT_FALSE(c->m_flags & DNCTL_PRESSED) << c->m_id;
}

TEST_F(DrawnDialog, SettingDataOfAMissingIdIsAnAssertion) {
  CRecordingDlg dlg;
  dlg.AddControls({DnCtlBar(1, {0, 0, 10, 2}, 0xFF000000u, 0)});
  EXPECT_ASSERT(dlg.SetControlValue(7, 1), "control");
  EXPECT_ASSERT(DnCtlPattern(0, {0, 0, 1, 1}, nullptr, 0), "patternCount");
}

// Controls drawn into a paint: a bar past 4096 fills its width; an image
// control draws only whole 4 x 4 blocks of its picture.
TEST_F(DrawnDialog, BarsAndImagesDrawWholeUnits) {
  struct Case {
    const char* what;
    CDnCtl* control;
    s32 x, y;
    bool changed;
  } cases[] = {
      {"bar value 5000, last column", DnCtlBar(0, {0, 0, 64, 4}, 0xFF000000u, 5000), 63, 0, true},
      {"bar value 2048, past the middle", DnCtlBar(0, {0, 0, 64, 4}, 0xFF000000u, 2048), 40, 0,
       false},
      {"6 x 6 image, inside its block", DnCtlImage(0, {0, 0, 6, 6}, DnPictureMain()), 3, 3, true},
      {"6 x 6 image, the remainder", DnCtlImage(0, {0, 0, 6, 6}, DnPictureMain()), 5, 5, false},
      {"3-pixel-high image", DnCtlImage(0, {0, 0, 16, 3}, DnPictureMain()), 1, 1, false},
  };
  for (const Case& c : cases) {
    CRecordingDlg dlg;
    dlg.AddControls({c.control});
    std::vector<u8> bitmap(64 * 32 * 3, 0xF0);
    dlg.Paint(bitmap.data(), 64);
    const u8* p = &bitmap[(size_t(c.y) * 64 + size_t(c.x)) * 3];
    EXPECT_EQ(p[0] != 0xF0 || p[1] != 0xF0 || p[2] != 0xF0, c.changed) << c.what;
  }
}

TEST(DrawnDialogLayout, CentringKeepsTheRectangleInTheWindow) {
  struct Case {
    DnRect container;
    s32 w, h;
    DnRect expected;
  } cases[] = {
      {{28, 50, 488, 186}, 460, 136, {28, 50, 488, 186}},
      {{400, 0, 512, 10}, 200, 10, {312, 0, 512, 10}},  // pushed back from the right edge
      {{0, 0, 20, 20}, 100, 10, {0, 5, 100, 15}},       // pushed back from the left edge
  };
  for (const Case& c : cases) {
    const DnRect r = CDnDlg::CenterRect(c.container, c.w, c.h, 512, 360);
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.right, c.expected.right);
    EXPECT_EQ(r.bottom, c.expected.bottom);
  }
}

}  // namespace
