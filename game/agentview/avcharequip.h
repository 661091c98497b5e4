// The character's equipment in the world: hand items and the weapon kind
// they give, weapon forms and hand models that replace the hand items while
// status bits ask for them, and the linked objects (auras, props, markers,
// form and hand models) hung on key points of the body model. The tables
// are functions of their inputs; CCharEquip and CLinkObjects hold the state
// a character view keeps and work on the body it hands them (CharBody).
// Frame thread only.
#pragma once

#include "base/rtl/list.h"
#include "base/rtl/types.h"
#include "engine/model/mdlapi.h"
#include "game/composite/composite.h"

struct AnimationSet;

namespace IAgentView {

class CTrigger;

constexpr u32 ITEM_TYPE_NONE = 46;
constexpr u32 ITEM_TYPE_STAFF = 6;      // never replaced by a form or hand model
constexpr u32 ITEM_TYPE_SHIELD = 24;
constexpr u32 CHAR_STATUS_HAND_MODEL = 0x8000;
constexpr u32 CHAR_STATUS_FORM_BITS = 0x7FFF0000;  // form (16..23) and variant (24..30)
constexpr u32 LINK_KEY_DEFAULT = 0x8EBF;
constexpr u32 LINK_ONCE = 0x1;
constexpr u32 LINK_UNLOADED = 0x2;
constexpr u32 LINK_KINDS = 11;            // kind 11 names no object: "remove all"
constexpr u32 TRIGGER_TYPE_LINK_FADE_END = 21;

// ---- tables ----

struct WeaponKinds {
  u32 weaponKind;
  u32 soundKind;
};
// mainCode: the main-hand item's code word (ItemCliGetCode598); damageSound:
// the sound material of the main-hand item's damage type, which ranged and
// caster weapons (types 22 and 26) sound with.
WeaponKinds CharWeaponKinds(u32 mainType, u32 offType, u32 mainCode, u32 damageSound);

// What a weapon form shows for a status word and main-hand type: models
// that replace the hands (0 none) and the weapon kind (-1 unchanged).
// `shown` is false when the form leaves the hands as they are (form 3
// without a sword-like main hand).
struct WeaponFormPlan {
  bool shown;
  u32 mainModel;
  u32 offModels[2];
  u32 offKinds[2];
  s32 weaponKind;
};
WeaponFormPlan CharWeaponForm(u32 status, u32 mainType);

struct HandModel {
  u32 file;  // 0: the type has none
  u32 kind;
};
HandModel CharHandModel(u32 mainType);

// The key point a linked object's model `index` of `kind` hangs on; "own"
// kinds take the file's attach point (0x8EBF when it names none).
u32 CharLinkPoint(u32 kind, u32 index, u32 fileKind);
u32 CharLinkModelCount(u32 kind);
// The sound material flags of class flags.
u32 CharMaterialFlags(u32 classFlags);
// The overhead marker's model file: the marker table's third entry for a
// class with flag 0x40, its fourth with 0x80, else its first.
u32 CharOverheadMarkerFile(const u32* files, u32 classFlags);

// ---- linked objects ----

struct LinkObject {
  u32 kind = 0;
  u32 key = 0;
  u32 fading = 0;
  HModel models[2] = {nullptr, nullptr};
  TLink link;
};

// What the equipment works on: filled by the character view.
struct CharBody {
  u32 agent = 0;
  const char16_t* name = nullptr;  // coded text for log lines
  HComposite composite = nullptr;
  HComposite transform = nullptr;  // the transformation's composite, or none
  HModel model = nullptr;          // the model links hang on
  const AnimationSet* set = nullptr;
  u32 status = 0;
  bool dead = false;
};

class CLinkObjects {
 public:
  CLinkObjects();
  ~CLinkObjects();
  CLinkObjects(const CLinkObjects&) = delete;
  CLinkObjects& operator=(const CLinkObjects&) = delete;

  // True when an object was linked. A fade-end trigger made by Remove is
  // linked into `triggers` (the owner's list) when given.
  bool Add(const CharBody& body, u32 kind, u32 key, u32 fileId, float scale, u32 flags);
  void Remove(const CharBody& body, u32 kind, u32 key, TList<CTrigger>* triggers = nullptr);
  void RemoveAll(const CharBody& body, bool immediate, u32 exceptKind,
                 TList<CTrigger>* triggers = nullptr);
  // Removes (or fades) every object of the kind, but those keyed `keepKey`
  // when `keep` is set.
  void RemoveKind(const CharBody& body, u32 kind, bool keep, u32 keepKey,
                  TList<CTrigger>* triggers = nullptr);
  // The fade-end trigger of (kind, key): the fading objects go.
  void FadeEnd(const CharBody& body, u32 kind, u32 key);
  // Objects of the kind and key that are not fading.
  u32 Count(u32 kind, u32 key) const;
  u32 Count() const;
  const LinkObject* Find(u32 kind, u32 key) const;

 private:
  void Free(const CharBody& body, LinkObject* o);
  TList<LinkObject> m_list;
};

void IAvLinkPoolShutdown();
// The sound material of a weapon's damage type (the agent sounds' table).
u32 IAvDamageSoundMaterial(u32 damageType);

// ---- hand items, forms and hand models ----

class CCharEquip {
 public:
  // Answers whether the weapon kind changed (the view then plays its
  // standing animation again when it shows animation 2 or 3).
  bool SetHandItems(u32 mainItem, u32 offItem);
  bool ShowWeaponForm(const CharBody& body, CLinkObjects& links);
  void ShowHandModel(const CharBody& body, CLinkObjects& links);
  // False (logged) for an item the item client does not know.
  bool EquipItem(const CharBody& body, CLinkObjects& links, u32 slot, u32 item, bool* kindChanged);
  bool Unequip(const CharBody& body, CLinkObjects& links, u32 slot);
  void SetItemComponent(const CharBody& body, u32 slot, u32 item);

  bool FormActive(u32 status) const {
    return (status & CHAR_STATUS_FORM_BITS) && m_mainType != ITEM_TYPE_STAFF;
  }

  u32 m_mainItem = 0;
  u32 m_offItem = 0;
  u32 m_mainType = ITEM_TYPE_NONE;
  u32 m_offType = ITEM_TYPE_NONE;
  u32 m_weaponKind = 0;
  u32 m_soundKind = 0;
};

}  // namespace IAgentView
