// The installer's texts as tests hand them to InstallSetRegistryFolder.
#pragma once

#include "base/os/install/install.h"

inline const char* const INSTALL_TEST_STRINGS[INSTALL_STRINGS] = {
    "Vardenholm",
    "Location:",
    "Folders:",
    "Choose a folder",
    "Invalid folder",
    "Cannot create the folder:",
    "OK",
    "Cancel",
    "Games",
    "Web site",
    "Support",
    "https://vardenholm.example/",
    "https://support.vardenholm.example/",
    "Not enough space: %u MB needed, %u MB free.",
    "Vardenholm has been removed."};
