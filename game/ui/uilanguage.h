// The interface's languages: the one its texts show in (use 0) and the one
// the game's spoken audio plays in (use 1). A choice is applied to every
// module that depends on it and kept in value preferences 10 and 11; while
// the preview key is held the texts show in English (or, when they already
// are English, in the default language) without changing the choice.
//
// Which languages may be chosen depends on the territory: the
// installation's before login, the account's home territory after it.
// Language 7 is never a text language; where the territory is 5 or 6 only
// 7 (and, for audio, 0) is acceptable for a player who is not a game
// master. Event-pump thread only.
#pragma once

#include "base/rtl/types.h"

constexpr u32 LANGUAGE_USES = 2;
constexpr u32 LANGUAGE_USE_TEXT = 0;
constexpr u32 LANGUAGE_USE_AUDIO = 1;

// Refusal reasons.
enum : u32 {
  UI_LANGUAGE_OK = 0,
  UI_LANGUAGE_REFUSED_NOT_OFFERED = 1,   // after login: 7 as text
  UI_LANGUAGE_REFUSED_INVALID = 2,       // not a language of the use
  UI_LANGUAGE_REFUSED_TERRITORY = 4,     // after login: the home territory allows only 7
};

// What decides acceptance, read of the modules by UiLanguageIsAvailable.
struct UiLanguageInputs {
  u32 uiState;              // UiGetState
  s32 installTerritory;     // InstallGetTerritory (before login)
  u32 homeTerritory;        // NetCliGetHomeTerritory (after login)
  bool gameMaster;          // MissionCliIsGameMaster
};
bool UiLanguageAcceptable(u32 language, u32 use, const UiLanguageInputs& in, u32* reason);
// The default text language: the system's when acceptable, else the first
// acceptable of 0 to 10, else the system's.
u32 UiLanguageDefaultFor(u32 systemLanguage, const UiLanguageInputs& in);

u32 UiLanguageGet(u32 use);
u32 UiLanguageGetEffective(u32 use);
u32 UiLanguageGetDefault();
bool UiLanguageIsAvailable(u32 language, u32 use, u32* reason = nullptr);
bool UiLanguageChoose(u32 language, u32 use, u32* reason);
void UiLanguageSet(u32 language, u32 use);
void UiLanguageReset();
void UiLanguageBeginPreview();
void UiLanguageEndPreview();
// The name text of a language 0 to 10 (1, the empty text, for others), as
// the language list names them.
u32 UiLanguageGetNameTextId(u32 language);
// After login: when the chosen text language is not acceptable, the
// default takes its place (true) and *reason tells why (0 when the rule
// wrote none).
bool UiLanguageCheckAfterLogin(u32* reason);
// Language lists add note text 2573 to language 7.
bool UiLanguageHasNote(u32 language);
constexpr u32 UI_LANGUAGE_NOTE_TEXT = 2573;

// The start-up's choice: the stored text language (value preference 10)
// when acceptable, else the default; the audio language from 10 with flag
// preference 19, else from 11, when acceptable, else a valid audio
// language near the text's (LangValidate). Reads, changes nothing.
u32 UiLanguageChooseStart(u32* audio);
// Registers every language's string files with the text engine and the
// fetch of a missing one, then applies the start-up's choice. Returns the text language.
u32 UiLanguageInit();
// Forgets the module's choices (shutdown, tests).
void UiLanguageShutdown();
