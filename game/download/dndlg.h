// Drawn dialogs: the download layer's own windows (archive repair, disc
// install, the start-up choice, the update and install flows, the error
// dialog, the alert window), shown before the game's frames and graphics
// exist. A drawn dialog is a dialog window of the OS layer
// (base/os/win32/osdialog) whose whole client area is a 24-bit bitmap that
// its controls paint in order; the window's input records become focus,
// hover, press and command handling.
//
// A dialog owns its controls and is run by its owner: construct, add
// controls, pump (OsWindowPumpMessages) until the owner's condition holds,
// delete. Repainting happens only after a change (the dirty flag), at once
// in the idle call. Colours are 0xAARRGGBB; fills, frames, bevels and dotted
// lines blend with the colour's alpha, text ignores it. Setting data of an
// id no control has, a pattern without colours and reading a pixel outside
// a paint are assertions. Everything runs on the thread that pumps the
// dialog's window.
#pragma once

#include <functional>
#include <initializer_list>
#include <vector>

#include "base/os/win32/osdialog.h"
#include "base/rtl/types.h"

// Control flags.
constexpr u32 DNCTL_PUSH_BUTTON = 0x01;    // Enter and Space activate it
constexpr u32 DNCTL_DEFAULT_STYLE = 0x04;  // the default while no other button has the focus
constexpr u32 DNCTL_HOVER_FOCUS = 0x08;    // hovering 500 ms gives it the focus
constexpr u32 DNCTL_TAB_STOP = 0x10;
constexpr u32 DNCTL_IS_DEFAULT = 0x20;
constexpr u32 DNCTL_PRESSED = 0x40;
constexpr u32 DNCTL_FOCUSED = 0x80;
constexpr u32 DNCTL_HOVERED = 0x100;

// Text style bits.
constexpr u32 DNTEXT_CENTER = 0x1;
constexpr u32 DNTEXT_RIGHT = 0x2;
constexpr u32 DNTEXT_VCENTER = 0x4;
constexpr u32 DNTEXT_BOTTOM = 0x8;
constexpr u32 DNTEXT_WRAP = 0x10;
constexpr u32 DNTEXT_BOLD = 0x20;
constexpr u32 DNTEXT_UNDERLINE = 0x40;
constexpr u32 DNTEXT_SIZE_18 = 0x80;
constexpr u32 DNTEXT_SIZE_22 = 0x100;

constexpr u32 DN_HOVER_FOCUS_MS = 500;

// The embedded text of the download dialogs' OK button (the alert window
// has one of its own).
constexpr u32 DN_TEXT_OK = 13;

// The keys that move the focus (input records' key codes).
constexpr u32 DN_KEY_TAB = 22;
constexpr u32 DN_KEY_DOWN = 28;
constexpr u32 DN_KEY_LEFT = 29;
constexpr u32 DN_KEY_UP = 31;

struct DnRect {
  s32 left, top, right, bottom;
};

// A picture stored in the program: u32 width, u32 height, u32 compressed
// bytes, the compressed data, u32 decompressed bytes; the decompressed data
// are width/4 x height/4 DXT1 blocks of 8 bytes in rows.
struct DnPicture {
  const u8* record;
  u32 bytes;
};

class CDnDlg;

class CDnCtl {
 public:
  CDnCtl(u32 id, const DnRect& rect, u32 flags) : m_flags(flags), m_id(id), m_rect(rect) {}
  virtual ~CDnCtl() = default;
  virtual void Draw(CDnDlg* dlg) = 0;
  s32 Width() const { return m_rect.right - m_rect.left; }
  s32 Height() const { return m_rect.bottom - m_rect.top; }
  bool Contains(s32 x, s32 y) const {
    return m_rect.left <= x && x < m_rect.right && m_rect.top <= y && y < m_rect.bottom;
  }
  // The control's own copy of its data (text with its zero, a u32 value,
  // colours or picture blocks).
  std::vector<u8> m_data;
  u32 m_flags;
  u32 m_id;
  DnRect m_rect;
};

// The controls. Buttons and menu lines take flags from the caller (such as
// DNCTL_DEFAULT_STYLE); the others take none.
CDnCtl* DnCtlButton(u32 id, const DnRect& rect, u32 flags, u32 face, u32 textColour,
                    const char* text);
CDnCtl* DnCtlMenuItem(u32 id, const DnRect& rect, u32 flags, u32 normal, u32 focus, u32 style,
                      const char* text);
CDnCtl* DnCtlText(u32 id, const DnRect& rect, u32 colour, u32 style, const char* text);
CDnCtl* DnCtlFill(u32 id, const DnRect& rect, u32 colour);
CDnCtl* DnCtlFrame(u32 id, const DnRect& rect, u32 colour);
CDnCtl* DnCtlBar(u32 id, const DnRect& rect, u32 colour, u32 value);
CDnCtl* DnCtlPercentBar(u32 id, const DnRect& rect, u32 barColour, u32 textColour, u32 value);
CDnCtl* DnCtlPattern(u32 id, const DnRect& rect, const u32* colours, u32 count);
CDnCtl* DnCtlImage(u32 id, const DnRect& rect, const DnPicture& picture);
CDnCtl* DnCtlImageMask(u32 id, const DnRect& rect, const DnPicture& picture);
CDnCtl* DnCtlShine(u32 id, const DnRect& rect, u32 bright, u32 upper, u32 lower, u32 position);
// The alert window's link: underlined text in the hot colour while under
// the mouse; a dotted rectangle around the text while focused.
CDnCtl* AlertCtlLink(u32 id, const DnRect& rect, u32 normal, u32 hot, u32 style, const char* text);

class CDnDlg : public COsWindowOwner {
 public:
  // Creates the window (size rounded up to multiples of 4, centred) and
  // the nine fonts; no controls.
  CDnDlg(const char* title, u32 width, u32 height, bool closeBox);
  // Destroys the controls, last first, then the window.
  ~CDnDlg() override;

  void Idle() override;
  void Input(const OsMsg& msg) override;
  void Paint(u8* pixels, u32 width) override;
  virtual void DeviceArrival() {}
  virtual void Command(u32 id) { (void)id; }
  // The alert window ignores device-change records.
  virtual bool WantsDeviceChanges() const { return true; }

  // Appends the controls in order (the dialog owns them), places the focus
  // and marks the dialog dirty.
  void AddControls(std::initializer_list<CDnCtl*> controls);
  void ClearControls();
  void SetControlData(u32 id, const void* data, u32 bytes);
  void SetControlText(u32 id, const char* text);
  void SetControlValue(u32 id, u32 value) { SetControlData(id, &value, 4); }
  // Pixel (x, y) of the bitmap being painted.
  u8* GetPixel(s32 x, s32 y, u32* stride);
  static DnRect CenterRect(const DnRect& container, s32 w, s32 h, s32 windowWidth,
                           s32 windowHeight);

  // Drawing for the controls (only inside a paint; clipped to the bitmap).
  void BlendRect(const DnRect& rect, u32 colour);
  void FrameRect(const DnRect& rect, s32 thickness, u32 colour);
  void DottedRect(const DnRect& rect);
  void DrawText(const DnRect& rect, u32 colour, u32 style, const char* text);
  u32 FontFor(u32 style) const;
  bool Painting() const { return m_bits != nullptr; }
  s32 BitmapWidth() const { return s32(m_width); }
  s32 BitmapHeight() const { return s32(m_height); }

  const std::vector<CDnCtl*>& Controls() const { return m_controls; }
  bool IsDirty() const { return m_dirty; }

 protected:
  void MarkDirty() { m_dirty = true; }

 private:
  enum class Move { PLACE, FORWARD, BACKWARD };
  void MoveFocus(Move move);
  void GiveFocus(CDnCtl* chosen);
  CDnCtl* ControlAt(s32 x, s32 y) const;
  CDnCtl* FirstWith(u32 flags) const;
  void Press(CDnCtl* control);
  void Activate(CDnCtl* control);

  u8* m_bits = nullptr;
  u32 m_stride = 0;
  u32 m_width;
  u32 m_height;
  u32 m_fonts[9];
  std::vector<CDnCtl*> m_controls;
  CDnCtl* m_hovered = nullptr;
  bool m_dirty = true;
};

// One pass of a dialog's message loop: OsWindowPumpMessages(wait), false
// when no dialog window is left. Every modal loop of the drawn dialogs pumps
// through it.
bool DnDlgPump(CDnDlg* dlg, bool wait);
// A modal loop: pumps until `done` answers true (true) or no dialog window
// is left (false). Without waiting for messages, a pass that is not done
// sleeps 10 ms.
bool DnDlgRunModal(CDnDlg* dlg, bool wait, const std::function<bool()>& done);
// Tests: a procedure called with the dialog before each pass, standing in
// for the user (null removes it).
using DnPumpHook = void (*)(CDnDlg* dlg);
void DnDlgSetPumpHookForTest(DnPumpHook hook);
