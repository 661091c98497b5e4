// Inside the chat: the whisper notice sound (a test counts it instead).
#pragma once

void IChatSetWhisperSoundProc(void (*proc)());
