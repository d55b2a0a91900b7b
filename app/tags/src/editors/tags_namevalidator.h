// The validator of a tag name being typed: blank text may still become a name, a valid name is
// taken, anything else cannot be typed.
#pragma once

#include "gui/edits/kelm_gui_wx_validator.h"

namespace tags {

class TagNameValidator final : public kelm::gui::wx::Validator
{
public:
    // Intermediate for a text blank once trimmed, Acceptable for a valid tag name, else Invalid.
    kelm::gui::wx::ValidationState validate(kelm::String& text, int& caret) override;
    // Nothing to repair.
    void fixup(kelm::String& text) override;
};

} // namespace tags
