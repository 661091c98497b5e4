// Forms: default sizes of windows and the rectangles of their named child
// controls, read from form files or registered from code, and bound to
// frames.
#include <cmath>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "base/services/profile.h"
#include "engine/frame/frame.h"
#include "engine/frame/framepriv.h"

namespace IFrame {

namespace {

struct FormRecord {
  u32 key;
  u16 defWidth;
  u16 defHeight;
  u16 firstControl;
  u16 controlCount;
};

struct ControlRecord {
  u32 key;
  u32 formKey;
  u32 flags;
  s16 x;
  s16 y;
  u16 width;
  u16 height;
  u16 defWidth;
  u16 defHeight;
};

constexpr u32 CONTROLS_MAX = 0xFFFF;

struct FormState {
  TArray<FormRecord> forms;  // sorted by key
  TArray<ControlRecord> controls;
};

FormState& S() {
  static FormState s_state;
  return s_state;
}

// Index of the first form whose key is not below key.
u32 LowerBound(u32 key) {
  u32 lo = 0;
  u32 hi = S().forms.Count();
  while (lo < hi) {
    u32 mid = (lo + hi) / 2;
    if (S().forms[mid].key < key)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

FormRecord* FindForm(u32 key) {
  u32 index = LowerBound(key);
  if (index < S().forms.Count() && S().forms[index].key == key)
    return &S().forms[index];
  return nullptr;
}

u32 AnchorLetters(const char16_t* text) {
  static const struct {
    char16_t letter;
    u32 bit;
  } s_letters[] = {{u'B', FRAME_FORM_BOTTOM},
                   {u'L', FRAME_FORM_LEFT},
                   {u'R', FRAME_FORM_RIGHT},
                   {u'T', FRAME_FORM_TOP},
                   {u'S', FRAME_FORM_SCREEN}};
  u32 flags = 0;
  for (; text && *text; ++text) {
    char16_t upper = (*text >= u'a' && *text <= u'z') ? static_cast<char16_t>(*text - 32) : *text;
    for (const auto& entry : s_letters) {
      if (entry.letter == upper)
        flags |= entry.bit;
    }
  }
  return flags;
}

const ControlRecord* ControlOf(const FrameRecord* frame) {
  if (frame->formCtl < 0)
    return nullptr;
  if (static_cast<u32>(frame->formCtl) >= S().controls.Count()) {
    ASSERTMSG(false, "m_ctlSpec < s_ctlSpecs.Count()");
    return nullptr;
  }
  return &S().controls[static_cast<u32>(frame->formCtl)];
}

// The size the control is measured against: the parent's, or the screen's
// with the S letter.
void BaseSize(float out[2], const ControlRecord* control, const float parentSize[2]) {
  if (control->flags & FRAME_FORM_SCREEN) {
    ScreenDims(out);
    out[0] = std::round(out[0]);
    out[1] = std::round(out[1]);
  } else {
    out[0] = parentSize[0];
    out[1] = parentSize[1];
  }
}

void FormDefSizeOf(u32 formKey, float out[2]) {
  const FormRecord* form = FindForm(formKey);
  out[0] = form ? form->defWidth : 0;
  out[1] = form ? form->defHeight : 0;
}

// A value of a form file, checked against the range of its record field.
bool ReadValue(HProfile profile, const char16_t* section, const char16_t* key, u32 index,
               s32 lowest, s32 highest, s32* out) {
  s64 value = (lowest < 0) ? ProfileGetInt(profile, section, key, 0, index)
                           : static_cast<s64>(ProfileGetUnsigned(profile, section, key, 0, index));
  if (value < lowest || value > highest)
    return false;
  *out = static_cast<s32>(value);
  return true;
}

void LoadSection(HProfile profile, const char16_t* section) {
  u32 formKey = StrHashI(section);
  if (FindForm(formKey)) {
    LogPrintf(2, u"Frame: Form '%s' hashes to same value as an existing form.", section);
    return;
  }
  s32 defSize[2];
  if (!ReadValue(profile, section, u"DefSize", 0, 0, 0xFFFF, &defSize[0]) ||
      !ReadValue(profile, section, u"DefSize", 1, 0, 0xFFFF, &defSize[1])) {
    LogPrintf(2, u"Frame: Form '%s' has a 'DefSize' value out of range.", section);
    return;
  }
  if (S().controls.Count() > CONTROLS_MAX) {
    LogPrintf(2, u"Frame: Form '%s' does not fit in the form registry.", section);
    return;
  }
  u32 formIndex = LowerBound(formKey);
  FormRecord form = {formKey, static_cast<u16>(defSize[0]), static_cast<u16>(defSize[1]),
                     static_cast<u16>(S().controls.Count()), 0};
  S().forms.InsertAt(formIndex, form);

  TArray<u32> seen;
  u32 added = 0;
  HProfKeyEnum keys = ProfileEnumKeys(profile, section);
  while (const char16_t* key = ProfileKeyEnumNext(keys)) {
    if (!StrCmpI(key, u"DefSize"))
      continue;
    u32 hash = StrHashI(key);
    bool duplicate = false;
    for (u32 earlier : seen)
      duplicate = duplicate || earlier == hash;
    if (duplicate) {
      LogPrintf(2,
                u"Frame: Control key '%s' in form '%s' hashes to the same value as another key "
                u"in the same section.",
                key, section);
      continue;
    }
    seen.Push(hash);
    u32 flags = AnchorLetters(ProfileGetString(profile, section, key, nullptr, 4));
    if (!(flags & FRAME_FORM_SCREEN)) {
      bool needsWidth = !((flags & FRAME_FORM_LEFT) && !(flags & FRAME_FORM_RIGHT));
      bool needsHeight = !((flags & FRAME_FORM_TOP) && !(flags & FRAME_FORM_BOTTOM));
      if (needsWidth && !defSize[0])
        LogPrintf(2, u"Control '%s' in form '%s' requires a non-zero 'DefSize' width value", key,
                  section);
      if (needsHeight && !defSize[1])
        LogPrintf(2, u"Control '%s' in form '%s' requires a non-zero 'DefSize' height value", key,
                  section);
    }
    s32 v[6];
    bool ok = ReadValue(profile, section, key, 0, -0x8000, 0x7FFF, &v[0]) &&
              ReadValue(profile, section, key, 1, -0x8000, 0x7FFF, &v[1]);
    for (u32 i = 2; ok && i < 6; ++i) {
      u32 index = i < 4 ? i : i + 1;  // value 4 holds the anchor letters
      ok = ReadValue(profile, section, key, index, 0, 0xFFFF, &v[i]);
    }
    if (!ok) {
      LogPrintf(2, u"Frame: Control '%s' in form '%s' has a value out of range.", key, section);
      continue;
    }
    if (S().controls.Count() >= CONTROLS_MAX) {
      LogPrintf(2, u"Frame: Form '%s' has too many controls.", section);
      break;
    }
    S().controls.Push(ControlRecord{hash, formKey, flags, static_cast<s16>(v[0]),
                                    static_cast<s16>(v[1]), static_cast<u16>(v[2]),
                                    static_cast<u16>(v[3]), static_cast<u16>(v[4]),
                                    static_cast<u16>(v[5])});
    ++added;
  }
  HandleClose(keys);
  FindForm(formKey)->controlCount = static_cast<u16>(added);
}

void Bind(FrameRecord* frame, FormRecord* form) {
  frame->formKey = form->key;
  u32 first = form->firstControl;
  u32 count = form->controlCount;
  for (u32 i = first; i < first + count; ++i) {
    const ControlRecord& control = S().controls[i];
    FrameRecord* child = (control.flags & FRAME_FORM_FROM_CODE)
                             ? FindChild(frame, control.key)
                             : FindChildByName(frame, control.key);
    if (!child)
      continue;
    child->formCtl = static_cast<s32>(i);
    Queue(child);
  }
}

}  // namespace

void FormGetDefSize(float out[2], FrameRecord* frame) {
  out[0] = out[1] = 0;
  if (frame->formKey == 0xFFFFFFFF)
    return;
  const FormRecord* form = FindForm(frame->formKey);
  if (!form) {
    ASSERTMSG(false, "dlgSpec");
    return;
  }
  out[0] = form->defWidth;
  out[1] = form->defHeight;
}

void ControlGetDefSize(float out[2], FrameRecord* frame) {
  const ControlRecord* control = ControlOf(frame);
  out[0] = control ? control->defWidth : 0;
  out[1] = control ? control->defHeight : 0;
}

bool HasControl(FrameRecord* frame) {
  return ControlOf(frame) != nullptr;
}

// The frame's control with the size it is measured against and the
// default size of its form; null (and out zeroed) without a control.
const ControlRecord* ControlSizes(float out[2], FrameRecord* frame, const float parentSize[2],
                                  float base[2], float formSize[2]) {
  out[0] = out[1] = 0;
  const ControlRecord* control = ControlOf(frame);
  if (control) {
    BaseSize(base, control, parentSize);
    FormDefSizeOf(control->formKey, formSize);
  }
  return control;
}

void ControlGetSize(float out[2], FrameRecord* frame, const float parentSize[2]) {
  float base[2];
  float formSize[2];
  const ControlRecord* control = ControlSizes(out, frame, parentSize, base, formSize);
  if (!control)
    return;
  float width = control->width;
  if (width && (control->flags & FRAME_FORM_LEFT) && (control->flags & FRAME_FORM_RIGHT))
    width = std::max(1.0f, width + base[0] - formSize[0]);
  float height = control->height;
  if (height && (control->flags & FRAME_FORM_TOP) && (control->flags & FRAME_FORM_BOTTOM))
    height = std::max(1.0f, height + base[1] - formSize[1]);
  out[0] = width;
  out[1] = height;
}

void ControlGetPos(float out[2], FrameRecord* frame, const float parentOffset[2],
                   const float parentSize[2], const float ownSize[2]) {
  float base[2];
  float formSize[2];
  const ControlRecord* control = ControlSizes(out, frame, parentSize, base, formSize);
  if (!control)
    return;
  const s32 pos[2] = {control->x, control->y};
  const s32 extent[2] = {control->width, control->height};
  const u32 nearBit[2] = {FRAME_FORM_LEFT, FRAME_FORM_TOP};
  const u32 farBit[2] = {FRAME_FORM_RIGHT, FRAME_FORM_BOTTOM};
  for (u32 axis = 0; axis < 2; ++axis) {
    if (control->flags & nearBit[axis]) {
      out[axis] = static_cast<float>(pos[axis]);
    } else if (control->flags & farBit[axis]) {
      out[axis] = pos[axis] + extent[axis] + base[axis] - formSize[axis] - ownSize[axis];
    } else {
      s32 parentHalf = static_cast<s32>(std::lround(base[axis])) / 2;
      s32 formHalf = static_cast<s32>(formSize[axis]) / 2;
      s32 ownHalf = static_cast<s32>(std::lround(ownSize[axis])) / 2;
      out[axis] =
          static_cast<float>(extent[axis] / 2 + parentHalf + pos[axis] - formHalf - ownHalf);
    }
    if (control->flags & FRAME_FORM_SCREEN)
      out[axis] -= parentOffset[axis];
  }
}

void FormReset() {
  S().forms.Free();
  S().controls.Free();
}

}  // namespace IFrame

using namespace IFrame;

float* FrameFormGetDefSize(float out[2], u32 frameId) {
  out[0] = out[1] = 0;
  if (FrameRecord* frame = FromIdOrRoot(frameId))
    FormGetDefSize(out, frame);
  return out;
}

float* FrameControlGetDefSize(float out[2], u32 frameId) {
  out[0] = out[1] = 0;
  if (FrameRecord* frame = Checked(frameId))
    ControlGetDefSize(out, frame);
  return out;
}

void FrameLoadFormFile(const char16_t* filename) {
  if (!filename) {
    ASSERTMSG(false, "filename");
    return;
  }
  HProfile profile = ProfileCreate();
  if (!ProfileAddFile(profile, filename)) {
    if (u32 fileId = ExtractArchiveFileId(filename))
      LogPrintf(2, u"Frame: Failed to load form file %#08x", fileId);
    else
      LogPrintf(2, u"Frame: Failed to load form file %s", filename);
    HandleClose(profile);
    return;
  }
  HProfSectionEnum sections = ProfileEnumSections(profile);
  while (const char16_t* section = ProfileSectionEnumNext(sections))
    LoadSection(profile, section);
  HandleClose(sections);
  HandleClose(profile);
}

void FrameSetForm(u32 frameId, const char16_t* formName) {
  if (!formName) {
    ASSERTMSG(false, "formName");
    return;
  }
  FrameRecord* frame = FromIdOrRoot(frameId);
  if (!frame)
    return;
  if (FormRecord* form = FindForm(StrHashI(formName)))
    Bind(frame, form);
}

void FrameBindToParentForm(u32 frameId) {
  FrameRecord* frame = Checked(frameId);
  FrameRecord* parent = frame ? frame->rel.parent : nullptr;
  if (!parent || parent->formKey == 0xFFFFFFFF)
    return;
  if (FormRecord* form = FindForm(parent->formKey))
    Bind(parent, form);
}

void FrameRegisterForm(u32 frameId, const char16_t* formName, const u32* formDims,
                       u32 formControlCount, const FrameFormControl* formControls) {
  ASSERTMSG(formName, "formName");
  ASSERTMSG(formDims, "formDims");
  ASSERTMSG(formControlCount, "formControlCount");
  ASSERTMSG(formControls, "formControls");
  if (!formName || !formDims || !formControlCount || !formControls)
    return;
  u32 key = StrHashI(formName);
  if (!FindForm(key)) {
    ASSERT(S().controls.Count() + formControlCount <= CONTROLS_MAX);
    FormRecord form = {key, static_cast<u16>(formDims[0]), static_cast<u16>(formDims[1]),
                       static_cast<u16>(S().controls.Count()), static_cast<u16>(formControlCount)};
    S().forms.InsertAt(LowerBound(key), form);
    for (u32 i = 0; i < formControlCount; ++i) {
      const FrameFormControl& c = formControls[i];
      S().controls.Push(ControlRecord{c.childId, key, c.flags | FRAME_FORM_FROM_CODE,
                                      static_cast<s16>(c.x), static_cast<s16>(c.y),
                                      static_cast<u16>(c.width), static_cast<u16>(c.height),
                                      static_cast<u16>(c.defWidth), static_cast<u16>(c.defHeight)});
    }
  }
  FrameSetForm(frameId, formName);
}
