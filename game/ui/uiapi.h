// The interface's entry and the small services every window uses: the UI
// state query, interface sounds, URL launch, the frame-rate limit, the
// territory texts and the anchor of a placed window. The start record the
// client hands over at start-up is kept here; its password is a secret.
//
// Event-pump thread only.
#pragma once

#include <vector>

#include "base/rtl/handle.h"
#include "base/rtl/types.h"
#include "engine/sound/sndsound.h"
#include "game/ui/controls/uictlplace.h"
#include "game/uimsg/uimsg.h"
#include "net/gamelib/gmterritory.h"

// UI states (answers of UiGetState).
constexpr u32 UI_STATE_ACCOUNT = 0;
constexpr u32 UI_STATE_PREGAME_LOGIN = 1;
constexpr u32 UI_STATE_PREGAME_CHAR_SELECT = 2;
constexpr u32 UI_STATE_PREGAME_CHAR_CREATE_PREPARE = 3;
constexpr u32 UI_STATE_CHAR_CREATE = 4;
constexpr u32 UI_STATE_PREGAME = 5;
constexpr u32 UI_STATE_LOADING = 7;
constexpr u32 UI_STATE_GAME = 8;
constexpr u32 UI_STATE_GAME_LEAVING = 9;
constexpr u32 UI_STATE_NONE = 10;

constexpr u32 UI_TEXT_NONE = 100298;

// The client's start record as the interface keeps it: 1140 bytes, the
// login block of the client start-up.
struct UiStartRecord {
  u32 leading;
  u32 soundEax;
  u32 soundOptimizeStereo;
  char16_t email[256];
  u32 safeDisplay;  // Alt, Ctrl and Shift were held at program start
  u32 postProcess;
  u32 soundGlobalFocus;
  u32 soundHardware3d;
  char16_t password[256];  // a secret: never logged, wiped once used
  char16_t characterName[20];
  u32 reflections;
  u32 shadowQuality;
  u32 terrainQuality;
  u32 textureLod;
  u32 noLod;
  u32 volMaster;
  u32 volMusic;
  u32 volBackground;
  u32 volDialog;
  u32 volEffect;
  u32 volUi;
  u32 soundQuality;
};
static_assert(sizeof(UiStartRecord) == 1140, "the login block is 1140 bytes");

// Copies the start record (the copy's password is registered as a secret).
void UiSetStartRecord(const UiStartRecord& record);
const UiStartRecord& UiGetStartRecord();
// Wipes the password of the kept copy once the automatic login has taken it
// or none will happen.
void UiStartRecordWipePassword();
// Wipes the whole copy and ends its secret registration (shutdown, tests).
void UiStartRecordClear();

// Broadcasts UI_MSG_GET_UI_STATE with the answer preset to UI_STATE_NONE.
u32 UiGetState();

// SndPlay with the interface's flags; `loud` picks the louder variant.
HSound UiPlaySound(const char16_t* sound, bool loud);

// URL launch: each broadcasts UI_MSG_LAUNCH_URL with the UTF-8 address for
// the root frame to confirm or open. An address from outside that is empty
// or missing is refused with a log line.
void UiLaunchUrlId(u32 urlId);
void UiLaunchUrl(const char* url);
void UiLaunchUrlW(const char16_t* url);
bool UiUrlIsWiki(const char* url);
// Whether the system shell may be handed the address: http: and https:
// addresses only (letters of the scheme in either case).
bool UiUrlIsWebAddress(const char* url);

u32 UiGetTerritoryTextId(s32 territory);

// UiPlacementGetAnchor lives with the placement handle (controls/uictlplace.h).

// ---- decisions of the start-up, from the values they read ----

// One display mode the adapter offers.
struct UiDisplayMode {
  u32 width;
  u32 height;
  u32 colorBits;
  u32 refreshRate;
};

struct UiDisplayChoice {
  u32 width;
  u32 height;
  u32 refreshRate;  // 0: the default rate
};

// The full-screen mode to start with: the stored size at 24 bits when the
// adapter offers it and safe display is off (the stored rate only when that
// size offers it), else 800 x 600 at the default rate.
UiDisplayChoice UiDisplayChoose(const std::vector<UiDisplayMode>& modes, u32 storedWidth,
                                u32 storedHeight, u32 storedRefresh, bool safeDisplay);
// The modes of the default back end's adapter 0 (GrDeviceEnumMode).
std::vector<UiDisplayMode> UiDisplayEnumModes(u32 interfaceId);

struct UiAdapterCheck {
  bool warn;
  bool storeLastDevice;  // LastDevice := device id, before any question
};
UiAdapterCheck UiAdapterCheckWarning(u32 vendorId, u32 deviceId, u32 lastDevice);
// The warning at start-up: LastDevice is read and, when the check says so,
// written before the player is asked (a player who declines is not asked
// again at the next start). Answers whether the player was asked; false
// in *goOn when the player declined.
struct UiAdapterIo {
  u32 (*getLastDevice)();
  void (*setLastDevice)(u32 deviceId);
  bool (*ask)();  // the question; true to go on
};
bool UiAdapterWarn(u32 vendorId, u32 deviceId, const UiAdapterIo& io, bool* goOn);

// The frame rate to pace at: `rate` 0 means 400; `fpsOption` the command
// line's cap (0 none); `fpsLimit` the FpsLimit preference; `monitorRate` 0
// when unknown (60 is then used); vertical sync at or above the monitor rate
// gives 0 (no pacing) when a device exists.
u32 UiFrameRateFor(u32 rate, u32 fpsOption, u32 fpsLimit, bool hasDevice, u32 monitorRate,
                   bool verticalSync);
// Paces the event pump: UiFrameRateFor with the command line's fps option,
// the FpsLimit preference (enum 7) and the default device's monitor rate
// (metric 22) and vertical sync (metric 15).
void UiSetFrameRateLimit(u32 rate);

// ---- start-up and shutdown ----

// Once, from the client's first event, with its start record: the graphics
// device and display mode, the adapter warning, the frame system, the text
// and audio languages, the stored settings of the map, sound and models,
// the interface fonts, text styles and form file. False when the client
// must quit (the player was told why, or refused the adapter warning).
bool UiInitialize(const UiStartRecord& record);
void UiShutdown();

// The start-up's choice of languages (UiLanguageChooseStart, which
// UiInitialize applies): returns the text language and writes the audio
// language to value preference 11.
u32 UiChooseStartLanguages();

// The interface fonts and text styles from the constant tables (part of
// UiInitialize). A row none of whose files the archive holds is refused
// with a log line: its text would draw nothing.
void UiRegisterFonts();

// The device and its display mode: creates the default back end's device,
// sets its metrics from the preferences and picks full screen or a window
// (with its fallback chain of full-screen modes). False, with the device
// closed and null, when no mode validates.
bool UiDisplayCreate(HHandle* device, bool safeDisplay);

// ---- districts and skills ----

// The district the player prefers for a mission: the last visited
// territory and language (preference values 4 and 3), a territory above 6
// replaced by the session's (or the account's home territory), a language
// the territory does not offer replaced by the current district's; an
// international-only mission (type 19) goes to the international district
// when the home territory allows it.
void UiGetPreferredDistrict(u32 mission, s32* territory, s32* language);
// The same from given values (the caller reads the preferences and the
// network client).
struct UiDistrictInputs {
  s32 lastTerritory;
  s32 lastLanguage;
  s32 sessionTerritory;
  s32 homeTerritory;
  s32 districtLanguage;
  u32 missionType;
};
void UiPreferredDistrictFor(const UiDistrictInputs& in, s32* territory, s32* language);
// The skill's icon file, its alternate one where the account's territory
// selects alternate content and the skill has one.
u32 UiGetSkillIconFileId(u32 skill);

// ---- preferences ----

// The allowed values of a value preference that offers a list (0, the
// tournament party sort, and 16 to 18, the skill list's filter, sort and
// view), as {value, position} pairs; null and 0 for any other.
struct PrefMapping;
void UiPrefGetValueList(u32 pref, const PrefMapping** list, u32* count);
