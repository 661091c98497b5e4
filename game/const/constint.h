// Internals of the constant tables shared by their files: the reader tells
// the typed records and the byte copies made from a table that its words
// changed.
#pragma once

#include "base/rtl/types.h"

// Called by the reader after a table was loaded or reset to its defaults.
void IConstTableChanged(u32 table);

// The copies made from one table, made again on their next read.
void IConstAppearanceChanged();
void IConstItemColorChanged();
void IConstVisualChanged();
