// One tag of an item shown as a small framed label with a close button that removes it.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_signal.h"
#include "gui/app/kelm_gui_wx_panel.h"

namespace kelm::gui::wx {
class Button;
class Label;
}

namespace tags {

class TagButton final : public kelm::gui::wx::Panel
{
public:
    TagButton(wxWindow* parent, const kelm::String& name);

    const kelm::String& tag() const { return m_name; }
    // A new name is shown and the button refitted; the same name changes nothing.
    void setTag(const kelm::String& name);

    kelm::gui::wx::Label* label() const { return m_label; }
    kelm::gui::wx::Button* closeButton() const { return m_close; }

    // The close button was clicked; slots may disconnect while it is delivered.
    kelm::Signal<TagButton*> closeClicked;

private:
    kelm::String m_name;
    kelm::gui::wx::Label* m_label = nullptr;
    kelm::gui::wx::Button* m_close = nullptr;
};

} // namespace tags
