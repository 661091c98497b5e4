// The client's start-up checks before downloading: the installer's texts
// and the product's settings folder, and whether this program is the
// installed copy. A program that is not the installed copy runs the update
// flow in install mode (it installs the game, choosing the folder); a copy
// started somewhere other than where the game is installed first asks what
// to do (run the installed copy, reinstall here or uninstall).
//
// Start-up only, on the program's main thread in the default context.
#pragma once

#include "base/rtl/types.h"

// Hands the embedded texts 27 to 41 and the product's identifier to the
// install layer (InstallSetRegistryFolder); once per process.
void ClientSetInstallTexts();

// False when the program must end (the user closed the choice, the
// installed copy was started, the game was uninstalled, or the program may
// not write its folder). Marks the installed copy (ClientIsInstalledCopy).
// `imageOption` is handed to a started copy.
bool ClientCheckInstall(bool imageOption);
bool ClientIsInstalledCopy();

// Loads the constant tables from the open data archive (a table it lacks,
// or one that fails its checks, keeps its default rows) and rebuilds the
// derived skill tables, which were first built before main.
void ClientLoadConstTables();

// Tests: forgets the installed-copy mark.
void ClientResetForTest();
