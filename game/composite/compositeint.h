// Inside the composites: the base class with slots, links and costume
// overrides, the player composite with its components, the painting
// helpers.
#pragma once

#include "base/rtl/handle.h"
#include "base/rtl/list.h"
#include "game/composite/composite.h"
#include "game/composite/data/compositedata.h"

constexpr u32 COMPOSITE_PROFESSION_NONE = 11;
constexpr u32 COMPOSITE_COSTUME_BODY = 2801;

class CCompositeBase : public CRefObject {
 public:
  CCompositeBase();
  ~CCompositeBase() override;

  virtual u32 GetItemClassFlags(u32 slot);
  virtual void SetSlot(u32 slot);
  virtual void RefreshSlot(u32 slot);
  virtual void RemoveItem(u32 slot);
  virtual bool Build();
  virtual bool IsLinkModelReady(HModel model);
  virtual u32 GetProfession() { return COMPOSITE_PROFESSION_NONE; }
  virtual bool IsPlayer() const { return false; }

  void SetSlotItem(u32 slot, u32 itemId, u32 colorOverride);
  void Schedule();
  void AddRef() { m_refCount.fetch_add(1); }
  void Release();

  HModel m_model = nullptr;
  u32 m_linkInvalid = 0;
  HModel m_linkModels[COMPOSITE_LINKS] = {};
  u8 m_linkSlot[COMPOSITE_LINKS] = {9, 9, 9, 9};
  CompositeItemData m_slotItemData[ITEM_EQUIP_SLOTS] = {};
  u32 m_slotItemId[ITEM_EQUIP_SLOTS] = {};
  u32 m_slotOverride[ITEM_EQUIP_SLOTS] = {};
  TLink m_allLink;
  TLink m_pendingLink;
};

// A colour adjustment: brightness, contrast, hue angle, saturation, value.
struct CompositeColor {
  float p[5];
};

struct CompositeComponent {
  u32 flags = 0;
  u32 offset = 0;
  u32 m_id = 0;
  u32 geometry = 0;
  HGrTexture m_texture[4] = {};
  bool hasA = false, hasB = false;
  CompositeColor a{}, b{};

  // Returns whether textures wait for their full-size files.
  bool Set(u32 id, u32 sex, u32 resolution);
  bool Poll();
  void Reset();
};

class CICompositePlayer : public CCompositeBase {
 public:
  ~CICompositePlayer() override;
  u32 GetItemClassFlags(u32 slot) override;
  void SetSlot(u32 slot) override;
  void RefreshSlot(u32 slot) override;
  void RemoveItem(u32 slot) override;
  bool Build() override;
  bool IsLinkModelReady(HModel model) override;
  u32 GetProfession() override { return m_profession; }
  bool IsPlayer() const override { return true; }

  void SetItem(u32 compositeId, u32 color, u32 itemFlags, u32 variant);
  void SetVisibility(u32 showBase, u32 hideBase, u32 showItem, u32 hideItem);
  void SetTabard(u32 teamColor, const u32* tabard);
  static u32 GetCompositeGeometry(u32 compositeId, CICompositePlayer* composite);
  static HModel CreateItemModel(CICompositePlayer* composite, u32 itemId, const Coord3f& position);

  u32 m_appearance = 0;
  CompositeComponent m_componentBase[COMPOSITE_COMPONENTS];
  u32 m_classFlags[16] = {};
  u8 m_componentClassIndex[COMPOSITE_COMPONENTS] = {};
  CompositeComponent m_componentItem[COMPOSITE_COMPONENTS];
  u16 m_geometryDirty = 0xFFFF;
  u16 m_textureDirty = 0xFFFF;
  u32 m_waiting = 0;
  u16 m_baseVisible = 0xFFFF;
  u16 m_itemVisible = 0xFFFF;
  u32 m_flags = 0;
  u32 m_profession = 0;
  u32 m_resolution = 0;
  u32 m_race = 0;
  u32 m_sex = 0;
};

CCompositeBase* ICompositeFromHandle(HComposite composite);
CCompositeBase* ICompositeControlled();
bool ICompositeGetItemData(u32 itemId, CompositeItemData* out);
void ICompositeFileName(u32 fileId, char16_t name[4]);

// Painting (compositetex.cpp).
HGrTexture ICompositeTextureCreate(u32 blitId, u32 resolution, u32 flags);
void ICompositeComponentPaint(const CompositeComponent& component, HModel model, u32 profession,
                              u32 sex, u32 index, u32 resolution);
void ICompositeTextureBlitPlain(HModel model, HGrTexture texture, u32 profession, u32 sex,
                                u32 blitId, u32 component, u32 resolution, u32 flags);
void ICompositeTextureBlit(HModel model, HGrTexture texture, u32 profession, u32 sex, u32 blitId,
                           u32 component, u32 resolution, u32 flags, const CompositeColor& color,
                           HGrTexture mask);
// Paints a component texture's rectangles into a texture: plainly without a
// colour, dyed through the mask (or whole without one) with it.
void ICompositePaintInto(HGrTexture dest, HGrTexture texture, u32 profession, u32 sex,
                         u32 blitId, u32 component, u32 resolution, u32 flags,
                         const CompositeColor* color, HGrTexture mask);
// The work texture's size for a component box with a mask (tests).
Coord2u ICompositeWorkSize(u32 width, u32 height);
u32 ICompositeScaleDivisor(u32 resolution);

// What a monster's composite mask asks for: bytes 0..2 signed hue,
// saturation and value shifts, byte 3 the scale in percent.
struct CompositeMonsterShift {
  bool shift;     // any of bytes 0..2 non-zero
  float hue, saturation, value;
  bool setScale;  // byte 3 neither 100 nor 0
  float scale;
};
CompositeMonsterShift ICompositeMonsterShift(u32 mask);
