/*
 * Compares typed text with face names: by prefix without case for the completion, and exactly for
 * text that is committed.
 */
#include "fonts/setuppanels_fontselectorrules.h"

#include <algorithm>
#include <cwctype>
#include <string>

namespace setuppanels {

bool faceMatches(const kelm::String& face, const kelm::String& typed)
{
    const std::wstring name = face.toStdWString();
    const std::wstring start = typed.toStdWString();
    // Must precede the comparison, which reads name for as many characters as start has: "ari"
    // checks three of "Arial".
    if (start.size() > name.size())
        return false;
    return std::equal(start.begin(), start.end(), name.begin(), [](wchar_t a, wchar_t b) {
        return std::towlower(static_cast<std::wint_t>(a)) == std::towlower(static_cast<std::wint_t>(b));
    });
}

AcceptedFace acceptedFace(const kelm::String& text, const std::vector<kelm::String>& faces)
{
    if (text.empty())
        return {AcceptedFaceAction::RestoreKept, {}};
    if (std::find(faces.begin(), faces.end(), text) != faces.end())
        return {AcceptedFaceAction::Choose, text};
    return {};
}

} // namespace setuppanels
