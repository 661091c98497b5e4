// The pictures of the drawn dialogs, stored in the program in the
// picture record of DnPicture (compressed DXT1 blocks): the main picture at
// the top of every screen, the folder screen's shading banner, the small
// folder icon and the logo of the lower right corner. Built once, on first
// use; callable from any thread.
#pragma once

#include "game/download/dndlg.h"

constexpr s32 DN_MAIN_WIDTH = 460, DN_MAIN_HEIGHT = 136;
constexpr s32 DN_BANNER_WIDTH = 512, DN_BANNER_HEIGHT = 84;
constexpr s32 DN_ICON_WIDTH = 16, DN_ICON_HEIGHT = 16;
constexpr s32 DN_LOGO_WIDTH = 80, DN_LOGO_HEIGHT = 64;

DnPicture DnPictureMain();
// The main picture's Traditional Chinese variant, as large as the window;
// the screens show it instead on a system with code page 950 and a
// Traditional Chinese user language (DnPictureIsTraditional of the dialog
// windows' code-page kind and language).
constexpr s32 DN_MAIN_TC_WIDTH = 512, DN_MAIN_TC_HEIGHT = 360;
DnPicture DnPictureMainTraditional();
bool DnPictureIsTraditional(int codePageKind, int language);
DnPicture DnPictureBanner();
DnPicture DnPictureSmallIcon();
DnPicture DnPictureLogo();

// The download screens' common parts: the 512 x 360 window titled
// "Vardenholm", the grey-striped background and the main picture centred
// in 28, 50, 488, 186 (its Traditional Chinese variant fills the window).
constexpr u32 DN_SCREEN_WIDTH = 512, DN_SCREEN_HEIGHT = 360;
constexpr const char* DN_SCREEN_TITLE = "Vardenholm";
CDnCtl* DnCtlBackground(const DnRect& rect);
CDnCtl* DnCtlMainPicture();
CDnCtl* DnCtlLogo();
