// Keys that a focused window keeps for itself: an accelerator of the same key is left unhandled
// while such a window has the focus, so that GTK hands the key on to it.
#pragma once

class wxKeyEvent;

namespace kelm::gui::wx {

class KeptKeys
{
public:
    virtual ~KeptKeys() = default;
    // True when the window wants the key itself rather than as a command.
    virtual bool keepsKey(const wxKeyEvent& key) const = 0;

protected:
    KeptKeys() = default;
    KeptKeys(const KeptKeys&) = default;
    KeptKeys& operator=(const KeptKeys&) = default;
};

} // namespace kelm::gui::wx
