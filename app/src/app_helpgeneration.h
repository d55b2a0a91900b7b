// The fake user profile of help-generation runs: every per-user file of the run (settings,
// log, workspace) lives in one prepared folder, so the generated help shows a known state.
#pragma once

#include "base/kelm_string.h"

namespace app {

// The folder the fake profile lives in: "/home" (Windows' "C:\Users"). Tests replace it;
// returns the base set before.
kelm::String setFakeProfileBase(const kelm::String& base);
// The base joined with the vendor word: "/home/KELM".
kelm::String fakeProfileFolder();

// With the fake profile folder present, overrides the per-user data folder with its
// ".config" and the documents folder with its "Documents" and answers the empty text;
// otherwise answers the failure text, which ends with the folder.
kelm::String useFakeProfile();

} // namespace app
