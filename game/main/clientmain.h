// The client's start-up and shutdown: the sequence the program main runs
// on its main thread before it waits (command line, install check,
// downloads, preferences, the first event context), the first event that
// brings up every game module and the interface, the quit, activation,
// focus and tick handlers, and the shutdown after the wait. The special
// modes (exit, network diagnostics, the install choices) end the program
// without playing.
//
// ClientStartup and ClientShutdown run on the main thread; the handlers on
// the thread that pumps the first event context.
#pragma once

#include "base/rtl/types.h"
#include "engine/event/event.h"
#include "game/ui/uiapi.h"

// The start record of the first event: 1140 bytes, handed to the interface.
using ClientLoginBlock = UiStartRecord;

void ClientStartup();
void ClientShutdown();
// The process's exit status: non-zero when the program ends on a failure
// (no windows, the data archive not opened, the update not finished).
int ClientGetExitStatus();

// Fills the start record from the command line and the preferences.
void ClientBuildLoginBlock(ClientLoginBlock* block);

// The first event context: a replay of the playback option's file, else a
// live context that records its events to the record option's file when
// one is given. Null when it cannot be created; a playback file that cannot
// be replayed is named on the terminal with the reason.
EventContext* ClientCreateFirstContext(EventHandler onStart, const ClientLoginBlock& block);

// The start record that follows the first event's start header (zeros when
// the event is shorter); the event's own copy of the password is wiped. A
// replay's record holds no password (the recording blanked it): it takes
// the command line's, so a replay logs in as the recorded session did.
void ClientTakeStartRecord(const EventHeader& header, const void* data, ClientLoginBlock* block);

// Checks the playback and record options before anything starts: false,
// with the reason on the terminal and in the log, when the playback file
// cannot be read or is no recording of this build, when the record file
// cannot be written, or when both are given.
bool ClientCheckEventFiles();

void ClientOnStart(const EventHeader& header, const void* data);
void ClientOnQuit(const EventHeader& header, const void* data);
void ClientOnActivate(const EventHeader& header, const void* data);
void ClientOnFocusGained(const EventHeader& header, const void* data);
void ClientOnFocusLost(const EventHeader& header, const void* data);
void ClientOnTick(const EventHeader& header, const void* data);
// Registered for the render event after the frame system's (so the frame is
// drawn when the window has a size): prints "Vardenholm: the login screen
// is drawn" for the first frame drawn while the login screen shows, and
// unregisters itself then, or silently once the interface is past the
// login (an automatic login).
void ClientOnRenderAfterFrames(const EventHeader& header, const void* data);
void ClientSetForeground(u32 state);
u32 ClientGetForeground();

// The sound device the command line asks for (nosound, mute, dsound,
// sndasio, sndwinmm, sndfastbuf; the first given wins).
void ClientChooseSoundDevice();

// A close asked for from outside the program (the session ending it): the
// game window gets a close, which ends the first event context as the
// window's close box does. False when no game window stands yet.
bool ClientRequestClose();

// Joins the game layer's clients to the modules above them, which they
// cannot name themselves: the party client hears of players' agents and
// minions from the character client, the guild client and the chat edit
// line learn the chosen character's name and the local player from the
// mission client, the party client asks the mission client about maps and
// tournaments, the chat asks the preferences. Unjoin takes every hook out.
void ClientJoinGameModules();
void ClientUnjoinGameModules();

// The game layer and the item, account and social clients started in the
// order the first event starts them, then joined; Stop unjoins and shuts
// them down. Runs on the thread of the event context they belong to.
void ClientStartGameModules();
void ClientStopGameModules();

// Tests: forgets the foreground state, the exit status and the flags.
void ClientMainResetForTest();
