// The Sound page of the options window: sliders for the master volume and
// each of the five sound types, the quality preset, the focus, hardware
// 3-D, EAX and stereo switches, the speaker configuration the device
// reports, Defaults, and the music plug-in's status icon. Every change is
// applied to the sound system and stored in its preference at once; the
// sliders act on every change of value.
#pragma once

#include "engine/frame/frame.h"

constexpr u32 UI_OPT_SOUND_CHILD_HEADER = 0;
constexpr u32 UI_OPT_SOUND_CHILD_MASTER = 2;
constexpr u32 UI_OPT_SOUND_CHILD_MUSIC = 4;
constexpr u32 UI_OPT_SOUND_CHILD_BACKGROUND = 6;
constexpr u32 UI_OPT_SOUND_CHILD_EFFECTS = 8;
constexpr u32 UI_OPT_SOUND_CHILD_DIALOG = 10;
constexpr u32 UI_OPT_SOUND_CHILD_UI = 12;
constexpr u32 UI_OPT_SOUND_CHILD_FOCUS = 13;
constexpr u32 UI_OPT_SOUND_CHILD_QUALITY = 17;
constexpr u32 UI_OPT_SOUND_CHILD_STEREO = 18;
constexpr u32 UI_OPT_SOUND_CHILD_SPEAKERS = 19;
constexpr u32 UI_OPT_SOUND_CHILD_HARDWARE_3D = 20;
constexpr u32 UI_OPT_SOUND_CHILD_EAX = 21;
constexpr u32 UI_OPT_SOUND_CHILD_DEFAULTS = 22;
constexpr u32 UI_OPT_SOUND_CHILD_PLUGIN = 23;

u32 UiOptSoundProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The music plug-in's status: an icon with its tooltip by the plug-in's
// state, nothing while there is no plug-in.
u32 UiOptSoundPluginStatusProc(const FrameMsgHeader* hdr, void* msg, void* param);

// The text of the speaker configuration the device reports.
u32 UiOptSoundSpeakerText(u32 speakerMode);
