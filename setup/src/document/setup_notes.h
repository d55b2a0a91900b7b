// The notes of a setup: free text kept in the VID_LONG_VARSTR of the first TID_NOTES child of
// the store's root. They are read from an open setup, written as one undo step, and read
// from a setup file without opening it as a setup (the open dialog's preview).
#pragma once

#include "base/kelm_string.h"

class Setup;

// Empty when the setup has no notes item; never makes one.
kelm::String setupNotes(const Setup& setup);
// One undo step "Set Notes"; the notes item is made when missing.
void setSetupNotes(Setup& setup, const kelm::String& text);

// The notes of the setup file at path, read in a session of its own. A file that cannot be
// opened, or has no notes, gives the empty text; only a failure while reading gives the
// translated text "Error reading file".
kelm::String readSetupFileNotes(const kelm::String& path);
