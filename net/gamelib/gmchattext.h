// The check of chat text against the scripts a territory may type.
#pragma once

#include "base/rtl/types.h"

constexpr u32 GM_CHAT_FAILURE_TOO_LONG = 0x01;
constexpr u32 GM_CHAT_FAILURE_CONTROL = 0x02;
constexpr u32 GM_CHAT_FAILURE_SCRIPT = 0x08;
// The result of a text with any failure.
constexpr int GM_CHAT_TEXT_INVALID = 138;

// Copies src into dst, writing "#" over every character the territory may
// not type; returns GM_CHAT_TEXT_INVALID when any failure flag is set.
int GmChatTextFormat(char16_t* dst, const char16_t* src, u32 maxDstChars, s32 territory,
                     int unrestricted, u32* failureFlags);
