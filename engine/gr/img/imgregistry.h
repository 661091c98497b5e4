// The image library's registries of operations: hash tables of static
// records that register themselves before main and are only read afterwards.
#pragma once

#include "base/rtl/hashtable.h"
#include "base/rtl/types.h"

// T embeds a THashLink named m_link; Key is a key type of THashTable.
template <class T, class Key>
class TImgRegistry {
 public:
  static void Add(T* record) {
    THashTable<T, Key>& table = Table();
    if (!table.SlotCount()) {
      s32 linkOffset =
          s32(reinterpret_cast<char*>(&record->m_link) - reinterpret_cast<char*>(record));
      table.SetLinkOffset(linkOffset, 8);
    }
    table.Add(record);
  }
  static const T* Find(typename Key::Arg key) {
    const THashTable<T, Key>& table = Table();
    return table.SlotCount() ? table.Find(key) : nullptr;
  }

 private:
  // Built by the first registration, before main.
  static THashTable<T, Key>& Table() {
    static THashTable<T, Key> s_table;
    return s_table;
  }
};
