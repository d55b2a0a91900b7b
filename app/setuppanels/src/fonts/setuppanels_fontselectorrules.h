// What the gauge font selector decides without a window: which faces the completion offers
// for a typed text, and what an accepted text of the face edit does.
#pragma once

#include "base/kelm_string.h"

#include <vector>

namespace setuppanels {

// The face begins with the typed text, ignoring case; every face begins with the empty text.
bool faceMatches(const kelm::String& face, const kelm::String& typed);

enum class AcceptedFaceAction
{
    // Empty text: the kept font is applied again, which shows its name again.
    RestoreKept,
    // A listed face: chosen as from the completion.
    Choose,
    // Nothing listed by exactly that name: nothing changes.
    Ignore,
};

struct AcceptedFace
{
    AcceptedFaceAction action = AcceptedFaceAction::Ignore;
    kelm::String face;
};

// The accepted text looked up among the faces by exact, case-sensitive comparison.
AcceptedFace acceptedFace(const kelm::String& text, const std::vector<kelm::String>& faces);

} // namespace setuppanels
