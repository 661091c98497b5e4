// Shared by the world map's golden tests: the window opened over the whole
// screen and run until its chunks have streamed in and faded.
#pragma once

#include "engine/frame/framepriv.h"
#include "game/ui/game/map/gmmapworld.h"
#include "game/ui/uigolden_util.h"

class GmMapWorldGoldenBase : public uigolden::UiGoldenTest {
 protected:
  // The world map over the whole screen, as the game view opens it (its
  // create parameter the world, null for the current one).
  CMapWorld* Open(void* world = nullptr) {
    float screen[2];
    FrameGetScreenDims(screen);
    map = FrameCreate(game, 0xA0, 133, &GmMapWorldProc, world, nullptr);
    const float pos[2] = {0, 0};
    FrameSetRect(map, pos, screen);
    FrameLayoutPass();
    return GmMapWorldOf(map);
  }
  // Streams the chunks in view (one a tick), lets the texture files load
  // (one large file every few frames, between frames) and the chunks fade
  // in.
  void Run(CMapWorld* w) {
    for (int i = 0; i < 120; ++i) {
      w->Tick(0.05f);
      content.Finish();
      FrameLayoutPass();
      IFrame::SysDrawFrame(0.05f);
      GrDeviceEndFrame(device);
    }
    Settle();
  }
  u32 map = 0;
};
