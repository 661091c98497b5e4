// Installing archive files from install discs. The installer recorded the
// disc folder (the install record's "CD" value); each disc holds an archive
// ("Qv.dat" on disc 1, "Qv<n>.dat" on disc n) and, one folder up, the
// description file "CDROM.ini" (section "CDROM": "Bytes" = this disc's
// bytes, the series' bytes; "Disc" = this disc's number, the last disc's
// number; "Chapter" = the series' chapter). The discs are copied into the
// data archive in order, with a progress dialog and a prompt whenever the
// wrong disc or none is in. Runs on the start-up thread; the data archive
// must be open.
#pragma once

#include "base/rtl/types.h"

// False when the user gave up (closed the dialog); true when every disc
// was copied or there is nothing to install from. The chapter is recorded
// only when the last disc was copied.
bool DownloadDiscInstall();

// The percent of the install-screen bar after `copied` of `total` bytes of
// a disc of `discBytes` that starts at `sectionStart` of `seriesBytes`.
u32 DownloadDiscPercent(u64 copied, u64 total, u64 discBytes, u64 sectionStart, u64 seriesBytes);
