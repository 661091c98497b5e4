// The interface's text and audio languages.
#include "game/ui/uilanguage.h"

#include "base/os/errdump/ederror.h"
#include "base/os/install/install.h"
#include "base/os/sysinfo.h"
#include "base/services/url.h"
#include "engine/frame/frame.h"
#include "engine/text/text.h"
#include "game/const/const.h"
#include "game/download/download.h"
#include "game/lang/lang.h"
#include "game/mission/missioncli.h"
#include "game/pref/pref.h"
#include "game/ui/uiapi.h"
#include "net/cli/netcli.h"

namespace uilanguage_impl {

constexpr u32 LANGUAGE_IDS = 18;  // ids below 18
constexpr u32 LANGUAGE_ENGLISH = 0;
constexpr u32 LANGUAGE_SIMPLIFIED_CHINESE = 7;
constexpr u32 LANGUAGE_LAST_CHOSEN = 10;
constexpr u32 NONE = 0xFFFFFFFFu;
constexpr u32 PREF_VALUE_LANGUAGE = 10;
constexpr u32 PREF_VALUE_LANGUAGE_AUDIO = 11;
constexpr u32 PREF_FLAG_LANGUAGE_AUDIO_MATCH_TEXT = 19;
constexpr u32 STRINGS_PER_REQUEST = 1024;
// The order in which the languages' string files are registered.
constexpr u32 kFileLanguages[] = {0, 1, 2, 3, 4, 5, 6, 8, 17, 7, 9, 10};

struct LanguageState {
  u32 chosen[LANGUAGE_USES] = {NONE, NONE};
  u32 alternate[LANGUAGE_USES] = {NONE, NONE};
};
LanguageState s_state;

bool Valid(u32 language, u32 use) {
  ASSERTMSG(language < LANGUAGE_IDS, "ValidateLanguage(language)");
  ASSERTMSG(use < LANGUAGE_USES, "(unsigned)use < LANGUAGE_USES");
  return language < LANGUAGE_IDS && use < LANGUAGE_USES;
}

bool TerritoryAllowsOnlyChinese(s32 territory) {
  return territory == 5 || territory == 6;
}

UiLanguageInputs ReadInputs() {
  return {UiGetState(), InstallGetTerritory(), NetCliGetHomeTerritory(),
          MissionCliIsGameMaster()};
}

void ApplyText(u32 language) {
  s_state.chosen[LANGUAGE_USE_TEXT] = language;
  s_state.alternate[LANGUAGE_USE_TEXT] = NONE;
  PrefSetValue(PREF_VALUE_LANGUAGE, language);
  TextSetLanguage(language);
  NetCliSetLanguage(language);
  UrlSetLanguage(int(language));
  MissionCliSetTextLanguage(language);
  FrameSetLanguage(language, 0);
}

void ApplyAudio(u32 language) {
  s_state.chosen[LANGUAGE_USE_AUDIO] = language;
  s_state.alternate[LANGUAGE_USE_AUDIO] = NONE;
  MissionCliSetLanguageUse1(language);
  PrefSetValue(PREF_VALUE_LANGUAGE_AUDIO, language);
}

}  // namespace uilanguage_impl

using namespace uilanguage_impl;

bool UiLanguageAcceptable(u32 language, u32 use, const UiLanguageInputs& in, u32* reason) {
  if (reason)
    *reason = UI_LANGUAGE_OK;
  const bool valid = use == LANGUAGE_USE_TEXT ? language != LANGUAGE_SIMPLIFIED_CHINESE
                                              : LangIsValid(language);
  if (!valid) {
    if (reason)
      *reason = UI_LANGUAGE_REFUSED_INVALID;
    return false;
  }
  const bool onlyChineseOrEnglishAudio =
      language == LANGUAGE_SIMPLIFIED_CHINESE ||
      (use == LANGUAGE_USE_AUDIO && language == LANGUAGE_ENGLISH);
  if (in.uiState == UI_STATE_PREGAME_LOGIN || in.uiState == UI_STATE_NONE)
    return !TerritoryAllowsOnlyChinese(in.installTerritory) || onlyChineseOrEnglishAudio;
  if (in.gameMaster)
    return true;
  if (!TerritoryAllowsOnlyChinese(s32(in.homeTerritory))) {
    if (language != LANGUAGE_SIMPLIFIED_CHINESE)
      return true;
    if (reason)
      *reason = UI_LANGUAGE_REFUSED_NOT_OFFERED;
    return false;
  }
  if (onlyChineseOrEnglishAudio)
    return true;
  if (reason)
    *reason = UI_LANGUAGE_REFUSED_TERRITORY;
  return false;
}

u32 UiLanguageDefaultFor(u32 systemLanguage, const UiLanguageInputs& in) {
  if (systemLanguage < LANGUAGE_IDS &&
      UiLanguageAcceptable(systemLanguage, LANGUAGE_USE_TEXT, in, nullptr))
    return systemLanguage;
  for (u32 language = 0; language <= LANGUAGE_LAST_CHOSEN; ++language)
    if (UiLanguageAcceptable(language, LANGUAGE_USE_TEXT, in, nullptr))
      return language;
  return systemLanguage;
}

u32 UiLanguageGet(u32 use) {
  ASSERTMSG(use < LANGUAGE_USES, "(unsigned)use < LANGUAGE_USES");
  return use < LANGUAGE_USES ? s_state.chosen[use] : 0;
}

u32 UiLanguageGetEffective(u32 use) {
  ASSERTMSG(use < LANGUAGE_USES, "(unsigned)use < LANGUAGE_USES");
  if (use >= LANGUAGE_USES)
    return 0;
  return s_state.alternate[use] != NONE ? s_state.alternate[use] : s_state.chosen[use];
}

u32 UiLanguageGetDefault() {
  return UiLanguageDefaultFor(u32(OsGetDefaultLanguage()), ReadInputs());
}

bool UiLanguageIsAvailable(u32 language, u32 use, u32* reason) {
  if (reason)
    *reason = UI_LANGUAGE_OK;
  if (!Valid(language, use))
    return false;
  return UiLanguageAcceptable(language, use, ReadInputs(), reason);
}

bool UiLanguageChoose(u32 language, u32 use, u32* reason) {
  if (!UiLanguageIsAvailable(language, use, reason))
    return false;
  UiLanguageSet(language, use);
  return true;
}

void UiLanguageSet(u32 language, u32 use) {
  if (!Valid(language, use) || s_state.chosen[use] == language)
    return;
  if (use == LANGUAGE_USE_TEXT)
    ApplyText(language);
  else
    ApplyAudio(language);
}

void UiLanguageReset() {
  const u32 text = UiLanguageGetDefault();
  if (text != s_state.chosen[LANGUAGE_USE_TEXT])
    ApplyText(text);
  const u32 chosen = s_state.chosen[LANGUAGE_USE_TEXT];
  const u32 audio = LangIsValid(chosen) ? chosen : LangValidate(chosen);
  if (audio != s_state.chosen[LANGUAGE_USE_AUDIO])
    ApplyAudio(audio);
}

void UiLanguageBeginPreview() {
  const u32 effective = UiLanguageGetEffective(LANGUAGE_USE_TEXT);
  const u32 target = effective == LANGUAGE_ENGLISH ? UiLanguageGetDefault() : LANGUAGE_ENGLISH;
  if (target == effective || !UiLanguageIsAvailable(target, LANGUAGE_USE_TEXT))
    return;
  s_state.alternate[LANGUAGE_USE_TEXT] = target;
  TextSetLanguage(target);
  FrameSetLanguage(target, 2 | (target == LANGUAGE_ENGLISH ? 1 : 0));
}

void UiLanguageEndPreview() {
  const u32 previewed = s_state.alternate[LANGUAGE_USE_TEXT];
  s_state.alternate[LANGUAGE_USE_TEXT] = NONE;
  s_state.alternate[LANGUAGE_USE_AUDIO] = NONE;
  const u32 chosen = s_state.chosen[LANGUAGE_USE_TEXT];
  if (previewed == NONE || chosen == NONE)
    return;
  // The English preview kept the chosen language's fonts.
  TextSetLanguage(chosen);
  FrameSetLanguage(chosen, 2 | (previewed == LANGUAGE_ENGLISH ? 1 : 0));
}

u32 UiLanguageGetNameTextId(u32 language) {
  // The language list's names (its library's validity rules have their
  // own copy in the preferences, which the interface links).
  static constexpr u32 kNames[11] = {2563, 2564, 2565, 2566, 2567, 2568,
                                     2569, 2570, 57795, 44179, 58781};
  return language < 11 ? kNames[language] : 1;
}

bool UiLanguageCheckAfterLogin(u32* reason) {
  *reason = UI_LANGUAGE_OK;
  const u32 text = s_state.chosen[LANGUAGE_USE_TEXT];
  if (text >= LANGUAGE_IDS)
    return false;  // nothing chosen yet
  if (UiLanguageAcceptable(text, LANGUAGE_USE_TEXT, ReadInputs(), reason))
    return false;
  UiLanguageSet(UiLanguageGetDefault(), LANGUAGE_USE_TEXT);
  return true;
}

bool UiLanguageHasNote(u32 language) {
  return language == LANGUAGE_SIMPLIFIED_CHINESE;
}

u32 UiLanguageChooseStart(u32* audioOut) {
  const UiLanguageInputs in = ReadInputs();
  const u32 stored = PrefGetValue(PREF_VALUE_LANGUAGE);
  const u32 text = stored < LANGUAGE_IDS && UiLanguageAcceptable(stored, LANGUAGE_USE_TEXT, in, nullptr)
                       ? stored
                       : UiLanguageDefaultFor(u32(OsGetDefaultLanguage()), in);
  // Audio follows the text where asked and where audio exists in it.
  const u32 audioWanted = PrefGetFlag(PREF_FLAG_LANGUAGE_AUDIO_MATCH_TEXT)
                              ? stored
                              : PrefGetValue(PREF_VALUE_LANGUAGE_AUDIO);
  *audioOut =
      audioWanted < LANGUAGE_IDS && UiLanguageAcceptable(audioWanted, LANGUAGE_USE_AUDIO, in, nullptr)
          ? audioWanted
          : LangValidate(text);
  return text;
}

u32 UiLanguageInit() {
  TextSetDownloadFunc([](u32 fileId) { DownloadRequest(1, &fileId, DOWNLOAD_FLAG_HIGH_PRIORITY); },
                      STRINGS_PER_REQUEST);
  for (u32 language : kFileLanguages) {
    const char16_t* const* names = ConstTextGetFile(language);
    u32 count = 0;
    while (names && count < CONST_TEXT_FILES && names[count])
      ++count;
    if (count)
      TextSetLanguageFiles(language, count, names);
  }
  u32 audio = 0;
  const u32 text = UiLanguageChooseStart(&audio);
  s_state = LanguageState{};
  ApplyText(text);
  ApplyAudio(audio);
  return text;
}

void UiLanguageShutdown() {
  s_state = LanguageState{};
}
