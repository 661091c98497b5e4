// Window messages as the program's input layer sees them: a message number
// and two 32-bit parameters packed the way the input layer decodes them.
// Both window back ends (headless and desktop) produce these records.
#pragma once

#include <cstdint>

using HWin = std::uintptr_t;  // 0 is no window

struct WinMsg {
  HWin window;
  std::uint32_t message;
  std::uint32_t wParam;
  std::uint32_t lParam;
};

// Message numbers.
constexpr std::uint32_t WINMSG_CREATE = 0x01;
constexpr std::uint32_t WINMSG_DESTROY = 0x02;
constexpr std::uint32_t WINMSG_MOVE = 0x03;
constexpr std::uint32_t WINMSG_SIZE = 0x05;
constexpr std::uint32_t WINMSG_ACTIVATE = 0x06;
constexpr std::uint32_t WINMSG_SETFOCUS = 0x07;
constexpr std::uint32_t WINMSG_KILLFOCUS = 0x08;
constexpr std::uint32_t WINMSG_CLOSE = 0x10;
constexpr std::uint32_t WINMSG_QUIT = 0x12;
constexpr std::uint32_t WINMSG_ACTIVATEAPP = 0x1C;
constexpr std::uint32_t WINMSG_INPUTLANGCHANGE = 0x51;
// The desktop's displays changed (added, removed, resized): second
// parameter the primary display's width and height.
constexpr std::uint32_t WINMSG_DISPLAYCHANGE = 0x7E;
constexpr std::uint32_t WINMSG_KEYDOWN = 0x100;
constexpr std::uint32_t WINMSG_KEYUP = 0x101;
constexpr std::uint32_t WINMSG_CHAR = 0x102;
constexpr std::uint32_t WINMSG_SYSKEYDOWN = 0x104;
constexpr std::uint32_t WINMSG_SYSKEYUP = 0x105;
constexpr std::uint32_t WINMSG_SYSCHAR = 0x106;
constexpr std::uint32_t WINMSG_IME_STARTCOMPOSITION = 0x10D;
constexpr std::uint32_t WINMSG_IME_ENDCOMPOSITION = 0x10E;
constexpr std::uint32_t WINMSG_IME_COMPOSITION = 0x10F;
constexpr std::uint32_t WINMSG_TIMER = 0x113;
constexpr std::uint32_t WINMSG_MOUSEMOVE = 0x200;
constexpr std::uint32_t WINMSG_LBUTTONDOWN = 0x201;
constexpr std::uint32_t WINMSG_LBUTTONUP = 0x202;
constexpr std::uint32_t WINMSG_LBUTTONDBLCLK = 0x203;
constexpr std::uint32_t WINMSG_RBUTTONDOWN = 0x204;
constexpr std::uint32_t WINMSG_RBUTTONUP = 0x205;
constexpr std::uint32_t WINMSG_RBUTTONDBLCLK = 0x206;
constexpr std::uint32_t WINMSG_MBUTTONDOWN = 0x207;
constexpr std::uint32_t WINMSG_MBUTTONUP = 0x208;
constexpr std::uint32_t WINMSG_MBUTTONDBLCLK = 0x209;
constexpr std::uint32_t WINMSG_MOUSEWHEEL = 0x20A;
constexpr std::uint32_t WINMSG_XBUTTONDOWN = 0x20B;
constexpr std::uint32_t WINMSG_XBUTTONUP = 0x20C;
constexpr std::uint32_t WINMSG_XBUTTONDBLCLK = 0x20D;
constexpr std::uint32_t WINMSG_CAPTURECHANGED = 0x215;
constexpr std::uint32_t WINMSG_DEVICECHANGE = 0x219;
constexpr std::uint32_t WINMSG_IME_SETCONTEXT = 0x281;
constexpr std::uint32_t WINMSG_IME_NOTIFY = 0x282;
constexpr std::uint32_t WINMSG_MOUSELEAVE = 0x2A3;
// The program's own message range starts here.
constexpr std::uint32_t WINMSG_APP = 0x8000;

// Parameters.
constexpr std::uint32_t WIN_SIZE_MINIMIZED = 1;
constexpr std::uint32_t WIN_SIZE_MAXIMIZED = 2;
constexpr std::uint32_t WIN_DEVICE_ARRIVAL = 0x8000;
constexpr std::uint32_t WIN_DEVICE_REMOVE_COMPLETE = 0x8004;
constexpr std::uint32_t WIN_XBUTTON1 = 1;
constexpr std::uint32_t WIN_XBUTTON2 = 2;
constexpr std::int32_t WIN_WHEEL_DELTA = 120;
// Button bits in the first parameter of mouse messages.
constexpr std::uint32_t WIN_MK_LBUTTON = 0x01;
constexpr std::uint32_t WIN_MK_RBUTTON = 0x02;
constexpr std::uint32_t WIN_MK_SHIFT = 0x04;
constexpr std::uint32_t WIN_MK_CONTROL = 0x08;
constexpr std::uint32_t WIN_MK_MBUTTON = 0x10;

// Composition message flags (second parameter of the composition message).
constexpr std::uint32_t WIN_GCS_COMPATTR = 0x0010;
constexpr std::uint32_t WIN_GCS_COMPCLAUSE = 0x0020;
constexpr std::uint32_t WIN_GCS_COMPSTR = 0x0008;
constexpr std::uint32_t WIN_GCS_CURSORPOS = 0x0080;
constexpr std::uint32_t WIN_GCS_RESULTSTR = 0x0800;
// Input-method notifications (first parameter of the notify message).
constexpr std::uint32_t WIN_IMN_CLOSESTATUSWINDOW = 1;
constexpr std::uint32_t WIN_IMN_OPENSTATUSWINDOW = 2;
constexpr std::uint32_t WIN_IMN_OPENCANDIDATE = 3;
constexpr std::uint32_t WIN_IMN_CLOSECANDIDATE = 4;
constexpr std::uint32_t WIN_IMN_CHANGECANDIDATE = 5;
constexpr std::uint32_t WIN_IMN_SETCONVERSIONMODE = 6;
constexpr std::uint32_t WIN_IMN_SETOPENSTATUS = 8;
constexpr std::uint32_t WIN_IMN_PRIVATE = 14;

// Virtual keys the input layer names.
constexpr std::uint32_t WIN_VK_BACK = 0x08;
constexpr std::uint32_t WIN_VK_TAB = 0x09;
constexpr std::uint32_t WIN_VK_CLEAR = 0x0C;
constexpr std::uint32_t WIN_VK_RETURN = 0x0D;
constexpr std::uint32_t WIN_VK_SHIFT = 0x10;
constexpr std::uint32_t WIN_VK_CONTROL = 0x11;
constexpr std::uint32_t WIN_VK_MENU = 0x12;
constexpr std::uint32_t WIN_VK_CAPITAL = 0x14;
constexpr std::uint32_t WIN_VK_PRIOR = 0x21;
constexpr std::uint32_t WIN_VK_NEXT = 0x22;
constexpr std::uint32_t WIN_VK_SPACE = 0x20;
constexpr std::uint32_t WIN_VK_LEFT = 0x25;
constexpr std::uint32_t WIN_VK_RIGHT = 0x27;
constexpr std::uint32_t WIN_VK_SNAPSHOT = 0x2C;
constexpr std::uint32_t WIN_VK_PROCESSKEY = 0xE5;

// Second-parameter packing of key messages.
constexpr std::uint32_t WIN_KEY_EXTENDED = 1u << 24;
constexpr std::uint32_t WIN_KEY_ALT = 1u << 29;
constexpr std::uint32_t WIN_KEY_PREVIOUS_DOWN = 1u << 30;
constexpr std::uint32_t WIN_KEY_RELEASED = 1u << 31;

inline std::uint32_t WinPackKeyParam(std::uint32_t scanCode, bool extended, bool previousDown,
                                     bool released, bool alt) {
  return 1u | (scanCode & 0xFF) << 16 | (extended ? WIN_KEY_EXTENDED : 0) |
         (alt ? WIN_KEY_ALT : 0) | (previousDown ? WIN_KEY_PREVIOUS_DOWN : 0) |
         (released ? WIN_KEY_RELEASED : 0);
}
// Two signed 16-bit values in one word, x low.
inline std::uint32_t WinPackPoint(std::int32_t x, std::int32_t y) {
  return (static_cast<std::uint32_t>(x) & 0xFFFF) | (static_cast<std::uint32_t>(y) & 0xFFFF) << 16;
}
inline std::int32_t WinParamLowSigned(std::uint32_t param) {
  return static_cast<std::int16_t>(param & 0xFFFF);
}
inline std::int32_t WinParamHighSigned(std::uint32_t param) {
  return static_cast<std::int16_t>(param >> 16);
}
