// The program's one kind of lock: a recursive critical section, embedded in
// the structure or global it guards. The owning thread may enter it again;
// it must leave it as often as it entered.
#pragma once

#include <mutex>

struct CritSect {
  std::recursive_mutex mutex;
};

CritSect* CritSectInit(CritSect* cs);
void CritSectDestroy(CritSect* cs);
int CritSectEnter(CritSect* cs);
int CritSectLeave(CritSect* cs);

// Holds a critical section for the lifetime of a scope.
class CritSectScope {
 public:
  explicit CritSectScope(CritSect* cs) : m_cs(cs) { CritSectEnter(m_cs); }
  ~CritSectScope() { CritSectLeave(m_cs); }
  CritSectScope(const CritSectScope&) = delete;
  CritSectScope& operator=(const CritSectScope&) = delete;

 private:
  CritSect* m_cs;
};
