/*
 * Grades tag text as it is typed, testing for blank before asking isValidTagName.
 */
#include "editors/tags_namevalidator.h"

#include "screens/setup_tagdefinitions.h"

namespace tags {

kelm::gui::wx::ValidationState TagNameValidator::validate(kelm::String& text, int& /*caret*/)
{
    // Trimmed as a copy, since text is the caller's and must keep its spaces.
    kelm::String trimmed = text;
    if (trimmed.trimBoth().empty())
        return kelm::gui::wx::Intermediate;
    return isValidTagName(text) ? kelm::gui::wx::Acceptable : kelm::gui::wx::Invalid;
}

void TagNameValidator::fixup(kelm::String& /*text*/) {}

} // namespace tags
