// Keyboard layouts: which virtual key and which characters each physical key
// (set-1 scan code) gives. The input layer names keys by their position, so
// it maps scan codes under the US English layout whatever the user's layout.
#pragma once

#include <cstdint>

constexpr std::uint32_t WIN_LAYOUT_US = 0x04090409;
constexpr std::uint32_t WIN_LAYOUT_FRENCH = 0x040C040C;

// The virtual key of a scan code (extended bit ignored), 0 when none.
std::uint32_t WinMapScanToVk(std::uint32_t scanCode, std::uint32_t layout);
// The scan code of a virtual key, 0 when none.
std::uint32_t WinMapVkToScan(std::uint32_t vk, std::uint32_t layout);
// The character a virtual key types under a layout, 0 when none.
char16_t WinVkToChar(std::uint32_t vk, std::uint32_t layout, bool shift);
// Whether the layout is one this module knows.
bool WinLayoutIsKnown(std::uint32_t layout);
