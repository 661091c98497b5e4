// The golden fixture of the game's windows: the interface's golden fixture
// (uigolden::UiGoldenTest) with the pieces its tests set up round it: the
// content's constant tables, a local preference store of defaults, the
// skills' icons in their cache, and the item client's link with the
// character client (and any other) registered on it.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "base/rtl/propctx.h"
#include "game/char/charcli.h"
#include "game/const/consttest_util.h"
#include "game/item/cli/itemtest_util.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "game/ui/game/controls/gmctlskimage.h"
#include "game/ui/uigolden_util.h"
#include "game/ui/uiicon.h"

namespace gmgoldentest {

class GmGoldenTest : public uigolden::UiGoldenTest {
 protected:
  // The content's constant tables of these names (content/const/<name>.tsv)
  // in place of any loaded before.
  static void LoadConst(std::initializer_list<const char*> names) {
    ConstTablesReset();
    for (const char* name : names)
      ConstTestLoad(name, uigolden::ReadContent(std::string("const/") + name + ".tsv"));
  }
  // A local preference store of defaults in the fixture's context, unless
  // one is there already.
  static void StartPrefs() {
    if (!PrefIsInitialized()) {
      ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
      PrefInitialize();
    }
  }
  // A local preference store of defaults made anew outside the fixture's
  // context (whose events its flush timer would otherwise use).
  static void StartPrefsOutside() {
    PropContext* context = PropContextGet();
    PropContextSet(nullptr);
    IPref::ResetForTests();
    ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
    PrefInitialize();
    PropContextSet(context);
  }
  // The preference store and the parameters back to their defaults; called
  // after the fixture's TearDown, outside the test's contexts, so no flush
  // timer is asked for.
  static void StopPrefs() {
    IPref::ResetForTests();
    ParamReset();
  }
  // The skills' overlays, and the icons of skills 1 to `count` preloading
  // in the skill image cache (their art arrives as the test settles).
  void PreloadSkillIcons(u32 count) {
    UiIconInitSkillOverlays();
    SkillImageIconCacheAddRef();
    m_iconsCached = true;
    std::vector<u32> icons(count);
    for (u32 i = 0; i < count; ++i)
      icons[i] = ConstSkillGetData(i + 1)->icon;
    SkillImagePreloadIcons(count, icons.data());
  }
  void ReleaseSkillIcons() {
    if (m_iconsCached)
      SkillImageIconCacheRelease();
  }
  // After the fixture's TearDown: the icons' overlays, the constant tables
  // and the preference store gone.
  static void StopIconsAndTables() {
    UiIconShutdown();
    ConstTablesReset();
    StopPrefs();
  }
  // The item client on its channel-0 link as ItemTest::LinkedClient opens
  // it, with the character client's rows (and those `more` registers)
  // there before the link holds the channel.
  static void OpenWithCharClient(ItemTest::LinkedClient& items, void (*more)() = nullptr) {
    items.Open([more] {
      CharCliInitialize();
      CharCliReset();
      if (more)
        more();
    });
  }

  bool m_iconsCached = false;
};

}  // namespace gmgoldentest
