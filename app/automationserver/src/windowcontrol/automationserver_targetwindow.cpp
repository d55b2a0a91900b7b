#include "windowcontrol/automationserver_targetwindow.h"

#include "system/kelm_dispatch.h"

#include <wx/window.h>

namespace automation {

namespace {

// An option counts as given when the object has it at all, whatever its value.
bool readGivenText(const wchar_t* name, kelm::IDispatch* object, wxString& text)
{
    const kelm::Variant value = kelm::readOption(name, object);
    if (value.kind() == kelm::VariantKind::Empty)
        return false;
    text = value.toString();
    return true;
}

} // namespace

wxWindow* findTargetWindow(const kelm::VARIANT& options, wxWindow* fallback)
{
    kelm::IDispatch* const object = kelm::optionsObject(options);
    if (object == nullptr)
        return fallback;
    bool given = false;
    wxWindow* found = nullptr;
    wxString text;
    if (readGivenText(L"id", object, text)) {
        given = true;
        long id = 0;
        // An id that is not a decimal number names no window rather than window 0.
        found = text.ToLong(&id, 10) ? wxWindow::FindWindowById(id, nullptr) : nullptr;
    }
    // An empty label or name would match the first window that has none, which is no
    // window a script could mean.
    if (readGivenText(L"label", object, text)) {
        given = true;
        found = text.empty() ? nullptr : wxWindow::FindWindowByLabel(text, nullptr);
    }
    if (readGivenText(L"name", object, text)) {
        given = true;
        found = text.empty() ? nullptr : wxWindow::FindWindowByName(text, nullptr);
    }
    return given ? found : fallback;
}

} // namespace automation
