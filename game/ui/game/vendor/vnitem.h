// The vendor item entry's object, which the pages' own entries derive from.
// Main thread only.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

class CVnItem {
 public:
  virtual ~CVnItem() = default;
  // Lets an entry change the flags its name is built with.
  virtual void GetShowFlags(u32* flags) { (void)flags; }
  // Rebuilds what the entry shows; the flag marks a new item.
  virtual void Refresh(bool newItem);
  virtual void SetTooltip();
  // Whether the name is kept to its first line, cut at the entry's width
  // (a row whose name shares its height with a line under it).
  virtual bool OneLineName() const { return false; }

  void SetItem(u32 item);
  void UpdateImageFlags();
  bool IsDetail() const;
  u32 Child(u32 id) const { return FrameGetChild(m_frame, id); }

  u32 m_frame = 0;
  u32 m_item = 0;
  u32 m_quantity = 0;  // 0: the item's own
};

using VnItemFactory = CVnItem* (*)();
// The entry procedures: a page's entry passes its own factory; the object
// is made on create and freed on destroy. Returns the message's result.
u32 VnItemHandle(const FrameMsgHeader* hdr, void* msg, void* param, VnItemFactory factory);
// The entry object of a frame, or null.
CVnItem* VnItemGet(u32 frame);
