// The single-instance guard over a named lock and a rendezvous point per
// title. The lock is taken with OsSingleInstanceCheck and never released by
// the program: the system releases it when the process ends.
#include "base/os/win32/osinstance.h"

#include <errno.h>

#include <mutex>
#include <string>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "platform/sys/event.h"
#include "platform/sys/instance.h"
#include "platform/window/window.h"
#include "platform/window/window_show.h"

namespace IOsInstance {

constexpr u32 NAME_CHARS = 255;
constexpr std::uint8_t CALL_COME_FORWARD = 'F';

struct SWindow {
  HWin window;
  std::string title;
};

struct SPoint {
  std::string title;
  SysRendezvous* rendezvous;
  std::string* callTitle;  // the listener's copy of the title
};

std::mutex s_lock;
// The locks taken, one per title checked. They are held to the end of the
// process, so the list is too: it is never destroyed, and destroying
// statics at exit does not leave the held locks unreferenced.
std::vector<SysNamedLock*>& s_instanceLocks = *new std::vector<SysNamedLock*>;
std::vector<SWindow> s_windows;
std::vector<SPoint> s_points;

// A name for the system: the prefix and the title, '/' replaced, cut to 255.
std::string Name(const char* prefix, const char* title) {
  std::string name = std::string(prefix) + title;
  for (char& c : name)
    if (c == '/')
      c = '_';
  if (name.size() > NAME_CHARS)
    name.resize(NAME_CHARS);
  return name;
}

void OnCall(std::uint8_t message, void* param) {
  if (message != CALL_COME_FORWARD)
    return;
  const std::string& title = *static_cast<const std::string*>(param);
  std::lock_guard<std::mutex> guard(s_lock);
  for (const SWindow& entry : s_windows) {
    if (entry.title == title) {
      WinPostMessage(entry.window, OS_MSG_COME_FORWARD, 0, 0);
      return;
    }
  }
}

}  // namespace IOsInstance

using namespace IOsInstance;

bool OsSingleInstanceCheck(const char* title, u32* timedOut) {
  ASSERT(title);
  ASSERT(timedOut);
  *timedOut = 0;
  const std::string lockName = Name("KV-Mutex-Window-", title);
  const std::string pointName = Name("KV-Window-", title);
  bool taken = false;
  SysNamedLock* lock = SysNamedLockOpen(lockName.c_str(), &taken);
  if (taken) {
    std::lock_guard<std::mutex> guard(s_lock);
    s_instanceLocks.push_back(lock);
    return false;
  }
  if (!lock) {
    LogPrintfAnsi(2, "CreateMutexA() failed with GetLastError() %x", static_cast<u32>(errno));
    *timedOut = 1;
    return true;
  }
  for (u32 pass = 0; pass < OS_INSTANCE_PASSES; ++pass) {
    if (SysRendezvousCall(pointName.c_str(), CALL_COME_FORWARD)) {
      SysNamedLockClose(lock);
      return true;
    }
    SysSleep(OS_INSTANCE_PASS_MS);
    if (SysNamedLockTryTake(lock)) {  // the other instance has ended
      std::lock_guard<std::mutex> guard(s_lock);
      s_instanceLocks.push_back(lock);
      return false;
    }
  }
  SysNamedLockClose(lock);
  *timedOut = 1;
  return true;
}

void OsInstanceAddWindow(HWin window, const char* title) {
  ASSERT(title);
  std::lock_guard<std::mutex> guard(s_lock);
  s_windows.push_back(SWindow{window, title});
  for (const SPoint& point : s_points)
    if (point.title == title)
      return;
  std::string* heldTitle = new std::string(title);
  const std::string pointName = Name("KV-Window-", title);
  SysRendezvous* rendezvous = SysRendezvousListen(pointName.c_str(), OnCall, heldTitle);
  if (!rendezvous) {
    LogPrintfAnsi(2, "Instance: cannot answer for window \"%s\"", title);
    delete heldTitle;
    return;
  }
  s_points.push_back(SPoint{title, rendezvous, heldTitle});
}

void OsInstanceRemoveWindow(HWin window) {
  SPoint closing{{}, nullptr, nullptr};
  {
    std::lock_guard<std::mutex> guard(s_lock);
    std::string title;
    bool found = false;
    for (size_t i = 0; i < s_windows.size(); ++i) {
      if (s_windows[i].window == window) {
        title = s_windows[i].title;
        s_windows.erase(s_windows.begin() + static_cast<std::ptrdiff_t>(i));
        found = true;
        break;
      }
    }
    if (!found)
      return;
    for (const SWindow& entry : s_windows)
      if (entry.title == title)
        return;  // another window still answers
    for (size_t i = 0; i < s_points.size(); ++i) {
      if (s_points[i].title == title) {
        closing = s_points[i];
        s_points.erase(s_points.begin() + static_cast<std::ptrdiff_t>(i));
        break;
      }
    }
  }
  // Outside the lock: the listener's last call may be waiting for it.
  SysRendezvousClose(closing.rendezvous);
  delete closing.callTitle;
}

void OsInstanceComeForward(HWin window) {
  if (WinGetShowState(window) != WIN_SHOW_HIDDEN)
    WinBringToFront(window);
}

void OsSingleInstanceRelease() {
  std::lock_guard<std::mutex> guard(s_lock);
  for (SysNamedLock* lock : s_instanceLocks)
    SysNamedLockClose(lock);
  s_instanceLocks.clear();
}
