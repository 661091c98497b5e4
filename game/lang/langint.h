// Inside the language table: the system language the list is built from
// (the OS layer's unless a test names one; -1 restores it).
#pragma once

void ILangSetSystemLanguage(int language);
