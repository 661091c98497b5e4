// The world map: the game view's full-screen overlay (its child 133) that
// shows one world through a CMapView in world-map style, the location tags
// of its outposts and missions, the player's position and direction, the
// quest marker, and for maps outside the world's picture a local map window.
// From it the player travels: a double click on a tag, or the info panel's
// Travel, broadcasts a travel request and closes the map half a second
// later.
//
// Large worlds (wider or taller than 2048 map pixels) have an overview that
// fits the whole world and a detail view at one map pixel per screen pixel;
// a click in the overview zooms in, a click held still for 0.2 s in the
// detail view zooms out, both animated over 0.4 s with s(x) = 3x² - 2x³.
// Small worlds only have the detail view. Event-pump thread only.
#pragma once

#include <memory>

#include "base/rtl/mathutil.h"
#include "base/rtl/types.h"
#include "game/ui/game/map/gmmaphelp.h"

class CMapView;
struct FrameMsgHeader;

constexpr float GMMAP_WORLD_LARGE_PIXELS = 2048;
constexpr float GMMAP_WORLD_ZOOM_SECONDS = 0.4f;
constexpr float GMMAP_WORLD_CLICK_SECONDS = 0.2f;
constexpr float GMMAP_WORLD_TRAVEL_CLOSE_SECONDS = 0.5f;
constexpr float GMMAP_WORLD_PAN_PIXELS = 3;
constexpr float GMMAP_WORLD_SMOOTH_SECONDS = 0.25f;
constexpr float GMMAP_WORLD_REVEAL_PIXELS = 52.083332f;
constexpr float GMMAP_WORLD_PANEL_GAP = 28;
constexpr float GMMAP_WORLD_PLAYER_SIZE = 32;

// States of the world map.
constexpr u32 GMMAP_WORLD_PANNING = 0;
constexpr u32 GMMAP_WORLD_DETAIL = 2;
constexpr u32 GMMAP_WORLD_OVERVIEW = 3;
constexpr u32 GMMAP_WORLD_ZOOM_IN = 4;
constexpr u32 GMMAP_WORLD_ZOOM_OUT = 5;
constexpr u32 GMMAP_WORLD_CREATED = 6;

// Children.
constexpr u32 GMMAP_WORLD_CHILD_CLOSE = 0;
constexpr u32 GMMAP_WORLD_CHILD_RETURN = 1;
constexpr u32 GMMAP_WORLD_CHILD_LOCAL_BUTTON = 2;
constexpr u32 GMMAP_WORLD_CHILD_TRAVEL_CONTROL = 3;
constexpr u32 GMMAP_WORLD_CHILD_PLAYER = 4;
constexpr u32 GMMAP_WORLD_CHILD_INFO = 5;
constexpr u32 GMMAP_WORLD_CHILD_LOCAL_MAP = 6;
constexpr u32 GMMAP_WORLD_CHILD_TITLE = 7;
constexpr u32 GMMAP_WORLD_CHILD_TAG_FIRST = 8;  // + mission

// Texts and art.
constexpr u32 GMMAP_WORLD_TEXT_CLOSE = 40;
constexpr u32 GMMAP_WORLD_TEXT_RETURN = 512;
constexpr u32 GMMAP_WORLD_TEXT_LOCAL_MAP = 699;
constexpr u32 GMMAP_WORLD_TEXT_TITLE = 688;
constexpr u32 GMMAP_WORLD_TEXT_OBSERVER_TITLE = 689;
constexpr u32 GMMAP_WORLD_TEXT_HINT = 698;
constexpr u32 GMMAP_WORLD_PLAYER_FILE = 23867;
constexpr u32 GMMAP_WORLD_CURSOR_DETAIL = 52795;
constexpr u32 GMMAP_WORLD_CURSOR_OVERVIEW = 52793;
constexpr u32 GMMAP_WORLD_CURSOR_PAN = 89821;
constexpr u32 GMMAP_WORLD_LOCAL_MAP_PREF = 70;

// s(x) = 3x² - 2x³.
float GmMapWorldEase(float x);
// The visible rectangle for a centre, a frame size and a zoom amount m
// (0 the whole world fitted around its middle, 1 one map pixel per pixel).
GmMapRect GmMapWorldVisibleRect(const GmMapRect& world, const GmMapPoint& centre, float width,
                                float height, float m);

class CMapWorld {
 public:
  CMapWorld(u32 frame, u32 world);
  ~CMapWorld();
  CMapWorld(const CMapWorld&) = delete;
  CMapWorld& operator=(const CMapWorld&) = delete;

  // The children and registrations, once the object is in place.
  void Create();
  void Tick(float seconds);
  // Frame pixels (y up from the bottom); button 0 left, 2 middle.
  void MouseDown(u32 button, float x, float y);
  void MouseMove(float x, float y, u32 buttons);
  void MouseUp(u32 buttons);
  void Timer(u32 id);
  void Notify(u32 child, u32 code);
  void Layout(float width, float height);
  void Key(u32 key, u32 modifiers);
  void UiMessage(u32 id, const void* payload);
  void Render();

  // Travel to a mission with {territory, language, district}.
  void Travel(u32 mission, const u32 words[3]);
  void ToggleLocalMap();

  u32 State() const { return m_state; }
  float Zoom() const { return m_zoom; }
  bool IsLarge() const { return m_large; }
  GmMapPoint Centre() const { return {m_smooth.value[0], m_smooth.value[1]}; }
  GmMapRect VisibleRect();
  GmMapPoint MapToFrame(const GmMapPoint& map);
  GmMapPoint FrameToMap(float x, float y);
  CMapView* View() const { return m_view.get(); }
  const GmMapRect& MissionRect() const { return m_missionRect; }

 private:
  void SetState(u32 state);
  void SetCursor();
  void ApplyTagState();
  void RebuildTags(bool visibleOnly);
  void PlaceTags();
  void PlacePlayer();
  void PlaceLocalMap();
  GmMapPoint PlayerPoint();
  GmMapRect LocalRect();
  void StartPanning();
  void ZoomStep(float seconds);
  void FadeTags(float from, float to, float seconds);
  void SetQuestMarker(u32 quest, u32 markerMap, float x, float y);
  void OpenInfo(u32 mission);
  void OpenLocalMap();
  void CloseLocalMap(bool destroy);
  GmMapPoint ClampCentre(const GmMapPoint& p) const;
  void SetCentre(const GmMapPoint& p, bool immediate);

  u32 m_frame;
  u32 m_world;
  bool m_large = false;
  GmMapPoint m_press;
  MathSmooth2 m_smooth{GMMAP_WORLD_SMOOTH_SECONDS, {0, 0}, {0, 0}, {0, 0}};
  float m_size[2] = {0, 0};
  float m_zoom = 1;
  GmMapRect m_visible{};
  bool m_visibleValid = false;
  GmMapRect m_worldRect{};
  GmMapPoint m_last;
  std::unique_ptr<CMapView> m_view;
  u32 m_state = GMMAP_WORLD_CREATED;
  float m_progress = 1;
  u32 m_phase = 3;
  bool m_outside = false;
  bool m_ownPoint = false;
  GmMapRect m_missionRect{};
  GmMapPoint m_player{0, 0};
  u32 m_markerQuest = ~0u;
};

// The frame procedure (class flag 0x40: the mouse arrives as -1..1); the
// create parameter is the world index.
u32 GmMapWorldProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The object of a world map frame; null for other frames.
CMapWorld* GmMapWorldOf(u32 frame);
