// The pre-game screen (child 5 of the UI state frame): a lit scene with a
// slowly moving camera before which the login frame (child 0), the
// character selection (child 1) or the character-type page (child 2)
// stands, with the account's characters in their slots. It hears from its
// children and tells the UI state frame what the player decided (notify 11
// logged in, 6 create an account, 9 edit the account, 7 account editing,
// 12 play, 14 create a character). One screen exists at a time.
//
// The camera is a set of critically damped springs whose targets the view
// states set: login (0), creation body (1), creation close-up (2) and
// selection (3). The player may turn, tilt and zoom only where the state
// allows it, the distance stays in [85, 250] and the pitch in
// [-0.24504423, 0.9424779]; nothing moves by hand in the login view. Time
// comes from the frame system's clock, the idle sway from the game's
// random generator. Event-pump thread only.
#pragma once

#include <string>
#include <vector>

#include "engine/frame/frame.h"
#include "engine/gr/grmatrix.h"

struct UiChSummary;

// View states.
constexpr u32 UI_PREGAME_VIEW_LOGIN = 0;
constexpr u32 UI_PREGAME_VIEW_CREATE_BODY = 1;
constexpr u32 UI_PREGAME_VIEW_CREATE_CLOSE = 2;
constexpr u32 UI_PREGAME_VIEW_SELECT = 3;
constexpr u32 UI_PREGAME_VIEWS = 4;

// Camera limits and rates.
constexpr float UI_PREGAME_DISTANCE_MIN = 85;
constexpr float UI_PREGAME_DISTANCE_MAX = 250;
constexpr float UI_PREGAME_PITCH_MIN = -0.24504423f;
constexpr float UI_PREGAME_PITCH_MAX = 0.9424779f;
constexpr float UI_PREGAME_DRAG_RATE = 0.0013962634f;  // radians per unit
constexpr float UI_PREGAME_DRAG_ZOOM = 750;
constexpr float UI_PREGAME_WHEEL_ZOOM = 13.75f;        // per notch of 120
constexpr float UI_PREGAME_IDLE_TURN = 0.01f;          // radians per second, login view
constexpr float UI_PREGAME_FOV = 1.3089970f;           // 75 degrees
constexpr float UI_PREGAME_FOV_CLOSE = 0.8726647f;     // 50 degrees
constexpr float UI_PREGAME_PITCH_LOOK = 0.019f;

// What the player may move in a view state.
constexpr u32 UI_PREGAME_RIGHT_YAW = 0x1;
constexpr u32 UI_PREGAME_RIGHT_PITCH = 0x2;
constexpr u32 UI_PREGAME_RIGHT_ZOOM = 0x4;
u32 UiPregameViewRights(u32 view);

// One spring: value follows target with smoothing.
struct UiPregameSpring {
  float value;
  float target;
  float velocity;
  float smoothTime;
};

// The camera: yaw, pitch, distance, field of view and a blend of springs,
// the target point (horizontal, height) as a pair, the view state and the
// idle sway's noise bytes.
struct UiPregameCamera {
  u32 view;
  UiPregameSpring yaw;
  UiPregameSpring pitch;
  UiPregameSpring distance;
  UiPregameSpring fov;
  UiPregameSpring blend;
  UiPregameSpring targetX;
  UiPregameSpring targetZ;
  float swayTime;
  u8 noise[26];
};

// The camera at rest in the login view; the noise bytes from the game's
// generator (RandomGet).
void UiPregameCameraInit(UiPregameCamera* camera);
// Sets the targets of a view state. Coming from the login view into the
// selection view the camera looks level again (pitch 0.019, distance 100,
// yaw 0).
void UiPregameCameraSetView(UiPregameCamera* camera, u32 view);
// A drag by (dx, dy) units with the held buttons' mask (bit 4: turn and
// tilt, bit 2: zoom), each only where the view allows it.
void UiPregameCameraDrag(UiPregameCamera* camera, float dx, float dy, u32 heldMask);
// A wheel turn (120 a notch); nothing in the login view.
void UiPregameCameraWheel(UiPregameCamera* camera, s32 wheel);
// Advances the springs by dt seconds; the login view turns slowly.
void UiPregameCameraAdvance(UiPregameCamera* camera, float dt);
// The eye and the point it looks at, in world axes (z down).
void UiPregameCameraEye(const UiPregameCamera& camera, float eye[3], float target[3]);
// The camera's field of view is given across the diagonal of a 4:3 screen
// (the projection's aspect mode 2); the vertical angle it keeps on every
// screen shape.
constexpr float UI_PREGAME_REFERENCE_ASPECT = 4.0f / 3.0f;
// The models' reference vector at a scene time: two slow waves across the
// ground, scaled to length 5.6 (zero at the instant both waves cross zero).
void UiPregameReferencePoint(float time, float out[3]);
float UiPregameVerticalFov(float fov);
// The height the camera looks at in a view: the login view's rest point;
// else for a character of the given heights (smallest and largest body;
// 70 when the model reports none: the largest in the creation body view,
// the smallest otherwise) half its height when the view shows it whole
// from the screen's bottom to its top (2 x distance x tan of half the
// vertical field of view; 0.8 of it in the creation body view), else its
// height less half of what the view shows: its head at the top edge.
constexpr float UI_PREGAME_DEFAULT_HEIGHT = 70;
float UiPregameCameraTargetHeight(u32 view, const float heights[2], float fov, float distance);
// Two points (world axes, z down) as heights on the screen seen from eye
// toward target with the vertical field of view fov: -1 the bottom edge, 1
// the top; out = {smaller, larger}; zeros for a degenerate view.
void UiPregameProjectHeights(const float eye[3], const float target[3], float fov,
                             const Coord3f& feet, const Coord3f& head, float out[2]);

// Control messages (70 and up), the ones this screen answers itself.
constexpr u32 UI_PREGAME_MSG_CLOSE_CREATION = 70;
constexpr u32 UI_PREGAME_MSG_PREPARE_CREATION = 71;
constexpr u32 UI_PREGAME_MSG_CREATION_BOUNDS = 72;      // param: float[2] heights
constexpr u32 UI_PREGAME_MSG_CREATION_SCREEN = 73;      // param: float[2] feet/head on screen
constexpr u32 UI_PREGAME_MSG_CREATION_APPEARANCE = 74;  // msg: appearance word
constexpr u32 UI_PREGAME_MSG_CREATION_PART = 75;        // msg: u32[2] {item, composite slot}
constexpr u32 UI_PREGAME_MSG_FRAME_CREATION = 76;       // msg: flag
constexpr u32 UI_PREGAME_MSG_GET_CREATION_SLOT = 77;    // param: s32*
constexpr u32 UI_PREGAME_MSG_SELECT_PEER = 82;          // the selection's message 73
constexpr u32 UI_PREGAME_MSG_LOGGED_IN = 80;
constexpr u32 UI_PREGAME_MSG_SET_VIEW = 81;  // msg: view state
constexpr u32 UI_PREGAME_MSG_SHOW = 83;      // msg: show flag
// (78, the state query, and 79, the automatic login, are in uigame.h.)

// Children.
constexpr u32 UI_PREGAME_CHILD_LOGIN = 0;
constexpr u32 UI_PREGAME_CHILD_SELECT = 1;
constexpr u32 UI_PREGAME_CHILD_TYPE = 2;
constexpr u32 UI_PREGAME_CHILD_DOWNLOAD = 3;

// Notifications to the parent.
constexpr u32 UI_PREGAME_NOTIFY_CREATE_ACCOUNT = 6;
constexpr u32 UI_PREGAME_NOTIFY_ACCOUNT_EDITING = 7;
constexpr u32 UI_PREGAME_NOTIFY_CREATE_ACCOUNT_ALT = 8;
constexpr u32 UI_PREGAME_NOTIFY_EDIT_ACCOUNT = 9;
constexpr u32 UI_PREGAME_NOTIFY_LOGGED_IN = 11;
constexpr u32 UI_PREGAME_NOTIFY_PLAY = 12;
constexpr u32 UI_PREGAME_NOTIFY_CREATE_CHARACTER = 14;

// The scene: nine models and the key points read from them.
constexpr u32 UI_PREGAME_SCENE_MODELS = 9;
extern const u32 UI_PREGAME_SCENE_FILES[UI_PREGAME_SCENE_MODELS];
// The device capability that lets the scene draw its stage (the sixth
// model) at a shader quality of at least 2; otherwise the fourth model, the
// pool's plainer companion, stands in for it.
constexpr u32 UI_PREGAME_STAGE_CAPS = 0x10000;
constexpr u32 UI_PREGAME_STAGE_SHADER_QUALITY = 2;
// The scene models drawn before the framed character, in order, for the
// device's capability word and shader quality; with a character framed the
// stage and the second model (its rim light) are drawn whatever the device. The seventh (the shell travelling
// with the camera) always comes last, after the character.
std::vector<u32> UiPregameSceneModelOrder(u32 caps, u32 shaderQuality, bool framed);
constexpr u32 UI_PREGAME_KEY_ANCHOR = 0x8EBF;
constexpr u32 UI_PREGAME_KEY_STAGE_LIGHT = 0x9A20;
constexpr u32 UI_PREGAME_SOUND_SCENE = 96693;
constexpr u32 UI_PREGAME_SOUND_MUSIC = 134812;
// Where the stage light falls on a character without key point 0x9A20.
constexpr Coord3f UI_PREGAME_STAGE_POSITION = {0, 0, -72};
constexpr Coord3f UI_PREGAME_STAGE_FACING = {0, 1, 0};

// The create parameter is the account e-mail (char16_t*; the login view
// with the login frame) or null (still logged in: the selection view).
u32 UiPregameProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The camera of the screen that exists (tests), null without one.
const UiPregameCamera* UiPregameGetCamera();
// The scene's anchor (position, facing) read from the first model, or the
// default when the model has none.
void UiPregameGetAnchor(float position[3], float facing[3]);

// The screen's character slots (tests): a model or none, the name, and
// whether the figure is dressed; the highlighted slot (-1 none); the slots
// waiting for equipment files.
struct UiPregameSlotView {
  bool hasModel;
  std::u16string name;
  bool built;
  float scale;  // the figure's scale (1 without a model)
};
std::vector<UiPregameSlotView> UiPregameGetSlots();
// Whether the figure of a slot wears composite item `compositeId` in a
// colour of the item's, and that colour's texture values (tests).
bool UiPregameGetSlotItemColor(u32 slot, u32 compositeId, float colour[5]);
// The summary's items a character's figure wears: its wearable items, those
// of the hand-held classes (17 and 19) only when they are of the
// character's profession (class 17) or the summary's flag shows them.
std::vector<u32> UiPregameShownItems(const UiChSummary& summary);
s32 UiPregameGetHighlighted();
u32 UiPregameGetDeferredCount();
