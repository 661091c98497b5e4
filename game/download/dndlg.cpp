#include "game/download/dndlg.h"

#include <algorithm>
#include <cstring>

#include "base/compress/compress.h"
#include "base/os/errdump/ederror.h"
#include "base/os/exe/io.h"
#include "base/os/input/osinput.h"
#include "base/rtl/bytes.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "engine/gr/img/imgdxt.h"

namespace {

// The font heights, by the size index of a text style.
constexpr s32 FONT_HEIGHTS[3] = {-15, -18, -22};

u8 Blend(u32 c, u32 p, u32 a) {
  return u8((c * a + p * (255 - a) + 128) / 255);
}

u32 Channel(u32 colour, u32 shift) {
  return (colour >> shift) & 0xFF;
}

// Each colour channel plus `delta`, clamped to 0..255; alpha kept.
u32 AddToChannels(u32 colour, s32 delta) {
  u32 out = colour & 0xFF000000u;
  for (u32 shift : {0u, 8u, 16u}) {
    const s32 c = std::clamp(s32(Channel(colour, shift)) + delta, 0, 255);
    out |= u32(c) << shift;
  }
  return out;
}

u32 HalveChannels(u32 colour) {
  return (colour & 0xFF000000u) | ((colour >> 1) & 0x7F7F7F);
}

DnRect Inset(const DnRect& r, s32 by) {
  return DnRect{r.left + by, r.top + by, r.right - by, r.bottom - by};
}

const char* TextOf(const CDnCtl* control) {
  return control->m_data.empty() ? "" : reinterpret_cast<const char*>(control->m_data.data());
}

u32 ValueOf(const CDnCtl* control) {
  return control->m_data.size() >= 4 ? ByteGet32(control->m_data.data()) : 0;
}

void SetText(CDnCtl* control, const char* text) {
  const size_t length = text ? std::strlen(text) : 0;
  control->m_data.assign(text, text + length);
  control->m_data.push_back(0);
}

void SetValue(CDnCtl* control, u32 value) {
  control->m_data.resize(4);
  BytePut32(control->m_data.data(), value);
}

// --- Controls ---------------------------------------------------------------

class CButton : public CDnCtl {
 public:
  CButton(u32 id, const DnRect& rect, u32 flags, u32 face, u32 text)
      : CDnCtl(id, rect, flags), m_face(face), m_text(text) {}
  void Draw(CDnDlg* dlg) override {
    if (Width() < 2 || Height() < 2)
      return;
    const bool pressed = m_flags & DNCTL_PRESSED, isDefault = m_flags & DNCTL_IS_DEFAULT;
    const DnRect face = Inset(m_rect, isDefault ? 1 : 0);
    dlg->BlendRect(face, m_face);
    const s32 t = pressed && !isDefault ? 2 : 1;
    const s32 r = pressed && isDefault ? 1 : 2;
    const u32 light = AddToChannels(m_face, pressed ? -64 : 64);
    const u32 dark = AddToChannels(m_face, -64);
    // Top and left in the light colour, bottom and right in the dark one.
    dlg->BlendRect({face.left, face.top, face.right, face.top + t}, light);
    dlg->BlendRect({face.left, face.top + t, face.left + t, face.bottom - (r - 1)}, light);
    for (s32 line = 0; line < r; ++line) {
      const u32 colour = r == 2 && line == 0 ? HalveChannels(dark) : dark;  // the outermost line
      dlg->BlendRect({face.left, face.bottom - 1 - line, face.right, face.bottom - line}, colour);
      dlg->BlendRect(
          {face.right - 1 - line, face.top + (t - 1), face.right - line, face.bottom - r}, colour);
    }
    if (isDefault)
      dlg->FrameRect(m_rect, 1, 0xFF000000u);
    const DnRect textRect{m_rect.left + (pressed ? 1 : 0), m_rect.top + (pressed ? 1 : 0),
                          m_rect.right - (pressed ? 0 : 1), m_rect.bottom - (pressed ? 0 : 1)};
    dlg->DrawText(textRect, m_text, DNTEXT_CENTER | DNTEXT_VCENTER, TextOf(this));
    if ((m_flags & DNCTL_FOCUSED) && Width() > 8 && Height() > 8)
      dlg->DottedRect(Inset(m_rect, 4));
  }

 private:
  u32 m_face, m_text;
};

class CMenuItem : public CDnCtl {
 public:
  CMenuItem(u32 id, const DnRect& rect, u32 flags, u32 normal, u32 focus, u32 style)
      : CDnCtl(id, rect, flags), m_normal(normal), m_focus(focus), m_style(style) {}
  void Draw(CDnDlg* dlg) override {
    u32 style = m_style;
    if (m_flags & DNCTL_HOVERED)
      style |= DNTEXT_UNDERLINE;
    dlg->DrawText(m_rect, (m_flags & DNCTL_FOCUSED) ? m_focus : m_normal, style, TextOf(this));
  }

 private:
  u32 m_normal, m_focus, m_style;
};

class CLink : public CDnCtl {
 public:
  CLink(u32 id, const DnRect& rect, u32 normal, u32 hot, u32 style)
      : CDnCtl(id, rect, DNCTL_PUSH_BUTTON | DNCTL_HOVER_FOCUS | DNCTL_TAB_STOP),
        m_normal(normal),
        m_hot(hot),
        m_style(style | DNTEXT_UNDERLINE) {}
  void Draw(CDnDlg* dlg) override {
    const char* text = TextOf(this);
    dlg->DrawText(m_rect, (m_flags & DNCTL_HOVERED) ? m_hot : m_normal, m_style, text);
    if (m_flags & DNCTL_FOCUSED) {
      const u32 font = dlg->FontFor(m_style);
      const s32 width = s32(OsWindowMeasureText(dlg, font, text));
      const s32 height = s32(OsWindowGetFontHeight(dlg, font));
      dlg->DottedRect({m_rect.left, m_rect.top, m_rect.left + width, m_rect.top + height});
    }
  }

 private:
  u32 m_normal, m_hot, m_style;
};

class CText : public CDnCtl {
 public:
  CText(u32 id, const DnRect& rect, u32 colour, u32 style)
      : CDnCtl(id, rect, 0), m_colour(colour), m_style(style) {}
  void Draw(CDnDlg* dlg) override { dlg->DrawText(m_rect, m_colour, m_style, TextOf(this)); }

 private:
  u32 m_colour, m_style;
};

class CFill : public CDnCtl {
 public:
  CFill(u32 id, const DnRect& rect, u32 colour) : CDnCtl(id, rect, 0), m_colour(colour) {}
  void Draw(CDnDlg* dlg) override { dlg->BlendRect(m_rect, m_colour); }

 private:
  u32 m_colour;
};

class CFrame : public CDnCtl {
 public:
  CFrame(u32 id, const DnRect& rect, u32 colour) : CDnCtl(id, rect, 0), m_colour(colour) {}
  void Draw(CDnDlg* dlg) override { dlg->FrameRect(m_rect, 2, m_colour); }

 private:
  u32 m_colour;
};

class CBar : public CDnCtl {
 public:
  CBar(u32 id, const DnRect& rect, u32 colour) : CDnCtl(id, rect, 0), m_colour(colour) {}
  void Draw(CDnDlg* dlg) override {
    const u32 value = std::min(ValueOf(this), 4096u);
    const s32 right = m_rect.left + s32((s64(Width()) * value) >> 12);
    dlg->BlendRect({m_rect.left, m_rect.top, right, m_rect.bottom}, m_colour);
  }

 private:
  u32 m_colour;
};

class CPercentBar : public CDnCtl {
 public:
  CPercentBar(u32 id, const DnRect& rect, u32 bar, u32 text)
      : CDnCtl(id, rect, 0), m_bar(bar), m_text(text) {}
  void Draw(CDnDlg* dlg) override {
    const u32 value = ValueOf(this);
    dlg->FrameRect(m_rect, 2, m_bar);
    const s64 inner = std::max<s64>(Width() - 4, 0);
    s64 right = m_rect.left + 2 + (s64(value) * inner + 50) / 100;
    right = std::min<s64>(right, m_rect.right - 2);
    if (right > m_rect.left + 2)
      dlg->BlendRect({m_rect.left + 2, m_rect.top + 2, s32(right), m_rect.bottom - 2}, m_bar);
    char text[5];
    StrPrintfAnsi(text, sizeof(text), "%u%%", value);
    dlg->DrawText(m_rect, m_text, DNTEXT_BOLD | DNTEXT_VCENTER | DNTEXT_CENTER, text);
  }

 private:
  u32 m_bar, m_text;
};

class CPattern : public CDnCtl {
 public:
  CPattern(u32 id, const DnRect& rect) : CDnCtl(id, rect, 0) {}
  void Draw(CDnDlg* dlg) override {
    const u32 count = u32(m_data.size() / 4);
    if (!count)
      return;
    const s32 left = std::max(m_rect.left, 0), right = std::min(m_rect.right, dlg->BitmapWidth());
    const s32 top = std::max(m_rect.top, 0), bottom = std::min(m_rect.bottom, dlg->BitmapHeight());
    u32 stride = 0;
    for (s32 y = top; y < bottom; ++y) {
      for (s32 x = left; x < right; ++x) {
        const u8* colour = &m_data[u32(x - m_rect.left) % count * 4];
        u8* p = dlg->GetPixel(x, y, &stride);
        p[0] = colour[0];
        p[1] = colour[1];
        p[2] = colour[2];
      }
    }
  }
};

class CImage : public CDnCtl {
 public:
  CImage(u32 id, const DnRect& rect, const DnPicture& picture, bool mask)
      : CDnCtl(id, rect, 0), m_mask(mask) {
    Load(picture);
  }
  void Draw(CDnDlg* dlg) override {
    if (!m_blocksX || !m_blocksY)
      return;
    u32 stride = 0;
    const s32 rows = Height() / 4, columns = Width() / 4;
    for (s32 by = 0; by < rows; ++by) {
      for (s32 bx = 0; bx < columns; ++bx) {
        const u8* block = &m_data[(u32(by) % m_blocksY * m_blocksX + u32(bx) % m_blocksX) * 8];
        u32 texels[16];
        ImgDxtDecodeBlock(texels, block, IMG_DXT_ALPHA_ONE_BIT, IMG_DXT_COLOR_PLAIN);
        for (s32 i = 0; i < 16; ++i) {
          const s32 x = m_rect.left + bx * 4 + i % 4, y = m_rect.top + by * 4 + i / 4;
          if (!(texels[i] >> 24) || x < 0 || y < 0 || x >= dlg->BitmapWidth() ||
              y >= dlg->BitmapHeight())
            continue;
          u8* p = dlg->GetPixel(x, y, &stride);
          for (u32 ch = 0; ch < 3; ++ch) {
            const u32 c = Channel(texels[i], ch * 8);
            p[ch] = m_mask ? u8((p[ch] * c + 128) / 255) : u8(c);
          }
        }
      }
    }
  }

 private:
  // Decompresses the picture once, into the control's data.
  void Load(const DnPicture& picture) {
    const u8* r = picture.record;
    ASSERT(r && picture.bytes >= 16);
    const u32 width = ByteGet32(r), height = ByteGet32(r + 4), packed = ByteGet32(r + 8);
    ASSERT(packed <= picture.bytes - 16);
    const u32 unpacked = ByteGet32(r + 12 + packed);
    ASSERT(unpacked == (width / 4) * (height / 4) * 8);
    m_data.resize(unpacked);
    if (!CmpDecompress(m_data.data(), unpacked, r + 12, packed, nullptr, 0)) {
      m_data.clear();
      return;
    }
    m_blocksX = width / 4;
    m_blocksY = height / 4;
  }
  bool m_mask;
  u32 m_blocksX = 0, m_blocksY = 0;
};

class CShine : public CDnCtl {
 public:
  CShine(u32 id, const DnRect& rect, u32 bright, u32 upper, u32 lower)
      : CDnCtl(id, rect, 0), m_bright(bright), m_upper(upper), m_lower(lower) {}
  void Draw(CDnDlg* dlg) override {
    const s64 s = ValueOf(this);
    u32 stride = 0;
    for (s32 y = 0; y < Height(); ++y) {
      for (s32 x = 0; x < Width(); ++x) {
        const s64 sum = x + y;
        const s32 px = m_rect.left + x, py = m_rect.top + y;
        if (!(s - 128 < sum && sum < s) || px < 0 || py < 0 || px >= dlg->BitmapWidth() ||
            py >= dlg->BitmapHeight())
          continue;
        const s64 d = sum + 64 - s < 0 ? s - sum - 64 : sum + 64 - s;
        u8* p = dlg->GetPixel(px, py, &stride);
        bool inside = true;
        for (u32 ch = 0; ch < 3; ++ch)
          inside &= p[ch] >= Channel(m_lower, ch * 8) && p[ch] <= Channel(m_upper, ch * 8);
        if (!inside)
          continue;
        for (u32 ch = 0; ch < 3; ++ch) {
          const s64 add =
              (63 - d) * (s64(Channel(m_bright, ch * 8)) - s64(Channel(m_upper, ch * 8))) / 63;
          p[ch] = u8(std::clamp<s64>(p[ch] + add, 0, 255));
        }
      }
    }
  }

 private:
  u32 m_bright, m_upper, m_lower;
};

}  // namespace

CDnCtl* DnCtlButton(u32 id, const DnRect& rect, u32 flags, u32 face, u32 textColour,
                    const char* text) {
  CDnCtl* control =
      new CButton(id, rect, flags | DNCTL_PUSH_BUTTON | DNCTL_TAB_STOP, face, textColour);
  SetText(control, text);
  return control;
}

CDnCtl* DnCtlMenuItem(u32 id, const DnRect& rect, u32 flags, u32 normal, u32 focus, u32 style,
                      const char* text) {
  CDnCtl* control =
      new CMenuItem(id, rect, flags | DNCTL_PUSH_BUTTON | DNCTL_HOVER_FOCUS | DNCTL_TAB_STOP,
                    normal, focus, style);
  SetText(control, text);
  return control;
}

CDnCtl* DnCtlText(u32 id, const DnRect& rect, u32 colour, u32 style, const char* text) {
  CDnCtl* control = new CText(id, rect, colour, style);
  SetText(control, text);
  return control;
}

CDnCtl* DnCtlFill(u32 id, const DnRect& rect, u32 colour) {
  return new CFill(id, rect, colour);
}

CDnCtl* DnCtlFrame(u32 id, const DnRect& rect, u32 colour) {
  return new CFrame(id, rect, colour);
}

CDnCtl* DnCtlBar(u32 id, const DnRect& rect, u32 colour, u32 value) {
  CDnCtl* control = new CBar(id, rect, colour);
  SetValue(control, value);
  return control;
}

CDnCtl* DnCtlPercentBar(u32 id, const DnRect& rect, u32 barColour, u32 textColour, u32 value) {
  CDnCtl* control = new CPercentBar(id, rect, barColour, textColour);
  SetValue(control, value);
  return control;
}

CDnCtl* DnCtlPattern(u32 id, const DnRect& rect, const u32* colours, u32 count) {
  ASSERTMSG(count, "patternCount");
  CDnCtl* control = new CPattern(id, rect);
  control->m_data.resize(size_t(count) * 4);
  for (u32 i = 0; i < count; ++i)
    BytePut32(&control->m_data[i * 4], colours[i]);
  return control;
}

CDnCtl* DnCtlImage(u32 id, const DnRect& rect, const DnPicture& picture) {
  return new CImage(id, rect, picture, false);
}

CDnCtl* DnCtlImageMask(u32 id, const DnRect& rect, const DnPicture& picture) {
  return new CImage(id, rect, picture, true);
}

CDnCtl* DnCtlShine(u32 id, const DnRect& rect, u32 bright, u32 upper, u32 lower, u32 position) {
  CDnCtl* control = new CShine(id, rect, bright, upper, lower);
  SetValue(control, position);
  return control;
}

CDnCtl* AlertCtlLink(u32 id, const DnRect& rect, u32 normal, u32 hot, u32 style, const char* text) {
  CDnCtl* control = new CLink(id, rect, normal, hot, style);
  SetText(control, text);
  return control;
}

// --- The dialog ---------------------------------------------------------------

CDnDlg::CDnDlg(const char* title, u32 width, u32 height, bool closeBox)
    : m_width((width + 3) & ~3u), m_height((height + 3) & ~3u) {
  OsWindowCreate(this, title, width, height, closeBox);
  for (u32 size = 0; size < 3; ++size) {
    m_fonts[size * 3] = OsWindowCreateFont(this, FONT_HEIGHTS[size], false, false);
    m_fonts[size * 3 + 1] = OsWindowCreateFont(this, FONT_HEIGHTS[size], true, false);
    m_fonts[size * 3 + 2] = OsWindowCreateFont(this, FONT_HEIGHTS[size], false, true);
  }
}

CDnDlg::~CDnDlg() {
  ClearControls();
  OsWindowDestroy(this);
}

void CDnDlg::Idle() {
  if (!m_dirty)
    return;
  m_dirty = false;
  OsWindowInvalidate(this);
}

void CDnDlg::Paint(u8* pixels, u32 width) {
  m_bits = pixels;
  m_stride = width;
  for (CDnCtl* control : m_controls)
    control->Draw(this);
  m_bits = nullptr;
}

void CDnDlg::AddControls(std::initializer_list<CDnCtl*> controls) {
  for (CDnCtl* control : controls)
    m_controls.push_back(control);
  MoveFocus(Move::PLACE);
}

void CDnDlg::ClearControls() {
  while (!m_controls.empty()) {
    delete m_controls.back();
    m_controls.pop_back();
  }
  m_hovered = nullptr;
  m_dirty = true;
}

void CDnDlg::SetControlData(u32 id, const void* data, u32 bytes) {
  CDnCtl* found = nullptr;
  for (CDnCtl* control : m_controls) {
    if (control->m_id == id) {
      found = control;
      break;
    }
  }
  ASSERTMSG(found, "control");
  if (!found)
    return;
  const u8* from = static_cast<const u8*>(data);
  found->m_data.assign(from, from + bytes);
  m_dirty = true;
}

void CDnDlg::SetControlText(u32 id, const char* text) {
  SetControlData(id, text, u32(std::strlen(text) + 1));
}

u8* CDnDlg::GetPixel(s32 x, s32 y, u32* stride) {
  ASSERTMSG(m_bits, "m_bits");
  *stride = m_stride;
  return m_bits + (size_t(y) * m_stride + size_t(x)) * 3;
}

DnRect CDnDlg::CenterRect(const DnRect& container, s32 w, s32 h, s32 windowWidth,
                          s32 windowHeight) {
  auto centre = [](s32 low, s32 high, s32 size, s32 limit, s32* outLow, s32* outHigh) {
    s32 first = low + ((high - low) >> 1) - size / 2;
    s32 last = first + size;
    if (last > limit) {
      last = limit;
      first = last - size;
    }
    if (first < 0) {
      const s32 old = first;
      first = 0;
      last = std::min(last - old, limit);
    }
    *outLow = first;
    *outHigh = last;
  };
  DnRect out{};
  centre(container.left, container.right, w, windowWidth, &out.left, &out.right);
  centre(container.top, container.bottom, h, windowHeight, &out.top, &out.bottom);
  return out;
}

void CDnDlg::BlendRect(const DnRect& rect, u32 colour) {
  const s32 left = std::max(rect.left, 0), right = std::min(rect.right, s32(m_width));
  const s32 top = std::max(rect.top, 0), bottom = std::min(rect.bottom, s32(m_height));
  const u32 a = colour >> 24;
  u32 stride = 0;
  for (s32 y = top; y < bottom; ++y) {
    for (s32 x = left; x < right; ++x) {
      u8* p = GetPixel(x, y, &stride);
      for (u32 ch = 0; ch < 3; ++ch)
        p[ch] = Blend(Channel(colour, ch * 8), p[ch], a);
    }
  }
}

void CDnDlg::FrameRect(const DnRect& r, s32 thickness, u32 colour) {
  const s32 t = std::min({thickness, (r.bottom - r.top + 1) / 2, (r.right - r.left + 1) / 2});
  if (t <= 0)
    return;
  BlendRect({r.left, r.top, r.right, r.top + t}, colour);
  BlendRect({r.left, r.bottom - t, r.right, r.bottom}, colour);
  BlendRect({r.left, r.top + t, r.left + t, r.bottom - t}, colour);
  BlendRect({r.right - t, r.top + t, r.right, r.bottom - t}, colour);
}

void CDnDlg::DottedRect(const DnRect& r) {
  auto dot = [&](s32 x, s32 y) {
    if (x < 0 || y < 0 || x >= s32(m_width) || y >= s32(m_height))
      return;
    u32 stride = 0;
    u8* p = GetPixel(x, y, &stride);
    p[0] = p[1] = p[2] = 0;
  };
  for (s32 x = r.left; x < r.right; x += 2) {
    dot(x, r.top);
    dot(x, r.bottom - 1);
  }
  for (s32 y = r.top; y < r.bottom; y += 2) {
    dot(r.left, y);
    dot(r.right - 1, y);
  }
}

u32 CDnDlg::FontFor(u32 style) const {
  const u32 size = (style & DNTEXT_SIZE_22) ? 2 : (style & DNTEXT_SIZE_18) ? 1 : 0;
  const u32 variant = (style & DNTEXT_UNDERLINE) ? 2 : (style & DNTEXT_BOLD) ? 1 : 0;
  return m_fonts[size * 3 + variant];
}

void CDnDlg::DrawText(const DnRect& rect, u32 colour, u32 style, const char* text) {
  const u32 font = FontFor(style);
  const u32 flags =
      style & (DNTEXT_CENTER | DNTEXT_RIGHT | DNTEXT_VCENTER | DNTEXT_BOTTOM | DNTEXT_WRAP);
  const s32 advance =
      s32(OsWindowGetFontHeight(this, font)) + s32(OsWindowGetFontClass(this, font));
  OsRect line{rect.left, rect.top, rect.right, rect.bottom};
  const char* next = text;
  do {
    OsWindowDrawText(this, font, colour & 0xFFFFFF, line, flags, next, &next);
    line.top += advance;
  } while ((style & DNTEXT_WRAP) && *next && line.top < rect.bottom);
}

CDnCtl* CDnDlg::ControlAt(s32 x, s32 y) const {
  for (size_t i = m_controls.size(); i-- > 0;)
    if (m_controls[i]->Contains(x, y))
      return m_controls[i];
  return nullptr;
}

CDnCtl* CDnDlg::FirstWith(u32 flags) const {
  for (CDnCtl* control : m_controls)
    if ((control->m_flags & flags) == flags)
      return control;
  return nullptr;
}

void CDnDlg::GiveFocus(CDnCtl* chosen) {
  CDnCtl* defaultStyle = nullptr;
  for (CDnCtl* control : m_controls) {
    if (!defaultStyle && (control->m_flags & DNCTL_DEFAULT_STYLE))
      defaultStyle = control;
    control->m_flags &= ~(DNCTL_FOCUSED | DNCTL_IS_DEFAULT);
  }
  if (chosen)
    chosen->m_flags |= DNCTL_FOCUSED;
  if (chosen && (chosen->m_flags & DNCTL_PUSH_BUTTON))
    chosen->m_flags |= DNCTL_IS_DEFAULT;
  else if (defaultStyle)
    defaultStyle->m_flags |= DNCTL_IS_DEFAULT;
  m_dirty = true;
}

void CDnDlg::MoveFocus(Move move) {
  CDnCtl *firstTab = nullptr, *lastTab = nullptr, *before = nullptr, *after = nullptr;
  CDnCtl* focused = nullptr;
  for (CDnCtl* control : m_controls) {
    const bool tab = control->m_flags & DNCTL_TAB_STOP;
    if (control->m_flags & DNCTL_FOCUSED)
      focused = control;
    else if (tab && focused && !after)
      after = control;
    if (tab) {
      if (!firstTab)
        firstTab = control;
      lastTab = control;
      if (!focused)
        before = control;
    }
  }
  CDnCtl* chosen = move == Move::PLACE     ? focused
                   : move == Move::FORWARD ? (focused ? after : nullptr)
                                           : (focused ? before : nullptr);
  if (!chosen)
    chosen = move == Move::BACKWARD ? lastTab : firstTab;
  GiveFocus(chosen);
}

void CDnDlg::Press(CDnCtl* control) {
  if (!control)
    return;
  control->m_flags |= DNCTL_PRESSED;
  m_dirty = true;
}

void CDnDlg::Activate(CDnCtl* control) {
  if (control && (control->m_flags & DNCTL_PRESSED) && control->m_id)
    Command(control->m_id);
  // The command may have replaced the controls: look at the current ones.
  for (CDnCtl* c : m_controls)
    c->m_flags &= ~DNCTL_PRESSED;
  m_dirty = true;
}

void CDnDlg::Input(const OsMsg& msg) {
  switch (msg.type) {
    case OS_MSG_DEVICE_CHANGE:
      if (msg.value == 1 && WantsDeviceChanges())
        DeviceArrival();
      return;
    case OS_MSG_KEY_DOWN: {
      const u32 key = msg.value;
      const bool navigation = key == DN_KEY_TAB || key == DN_KEY_DOWN || key == DN_KEY_LEFT ||
                              key == KEY_RIGHT || key == DN_KEY_UP;
      if (key != KEY_ENTER && key != KEY_SPACE && !navigation)
        return;
      OsWindowKillTimer(this);
      if (key == KEY_ENTER) {
        CDnCtl* focused = FirstWith(DNCTL_PUSH_BUTTON | DNCTL_FOCUSED);
        Press(focused ? focused : FirstWith(DNCTL_PUSH_BUTTON | DNCTL_IS_DEFAULT));
      } else if (key == KEY_SPACE) {
        Press(FirstWith(DNCTL_PUSH_BUTTON | DNCTL_FOCUSED));
      } else if (!FirstWith(DNCTL_PRESSED)) {
        const bool back = (key == DN_KEY_TAB && OsInputGetKeyState(KEY_SHIFT)) ||
                          key == DN_KEY_LEFT || key == DN_KEY_UP;
        MoveFocus(back ? Move::BACKWARD : Move::FORWARD);
      }
      return;
    }
    case OS_MSG_KEY_UP:
      if (msg.value == KEY_ENTER || msg.value == KEY_SPACE)
        Activate(FirstWith(DNCTL_PUSH_BUTTON | DNCTL_PRESSED));
      return;
    case OS_MSG_BUTTON_DOWN:
      OsWindowKillTimer(this);
      Press(ControlAt(msg.x, msg.y));
      return;
    case OS_MSG_MOUSE_MOVE: {
      CDnCtl* under = ControlAt(msg.x, msg.y);
      if (under && !(under->m_flags & DNCTL_HOVER_FOCUS))
        under = nullptr;
      if (under == m_hovered)
        return;
      if (m_hovered)
        m_hovered->m_flags &= ~DNCTL_HOVERED;
      m_hovered = under;
      if (under) {
        under->m_flags |= DNCTL_HOVERED;
        OsWindowSetTimer(this, DN_HOVER_FOCUS_MS);
      } else {
        OsWindowKillTimer(this);
      }
      m_dirty = true;
      return;
    }
    case OS_MSG_BUTTON_UP:
      Activate(ControlAt(msg.x, msg.y));
      return;
    case OS_MSG_TIMER:
      OsWindowKillTimer(this);
      if (m_hovered && !(m_hovered->m_flags & DNCTL_FOCUSED))
        GiveFocus(m_hovered);
      return;
    default:
      return;
  }
}

namespace {
DnPumpHook s_pumpHook = nullptr;
}  // namespace

bool DnDlgPump(CDnDlg* dlg, bool wait) {
  if (s_pumpHook)
    s_pumpHook(dlg);
  return OsWindowPumpMessages(wait);
}

bool DnDlgRunModal(CDnDlg* dlg, bool wait, const std::function<bool()>& done) {
  while (!done()) {
    if (!DnDlgPump(dlg, wait))
      return false;
    if (!wait && !done())
      IoSleep(10);
  }
  return true;
}

void DnDlgSetPumpHookForTest(DnPumpHook hook) {
  s_pumpHook = hook;
}
