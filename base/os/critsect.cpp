#include "base/os/critsect.h"

// The record is constructed with its owner, so initialising and destroying
// it have nothing left to do; the calls stay so that every owner states the
// lock's lifetime the same way.
CritSect* CritSectInit(CritSect* cs) {
  return cs;
}

void CritSectDestroy(CritSect*) {}

int CritSectEnter(CritSect* cs) {
  cs->mutex.lock();
  return 0;
}

int CritSectLeave(CritSect* cs) {
  cs->mutex.unlock();
  return 0;
}
