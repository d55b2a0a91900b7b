#include "gui/messages/kelm_gui_wx_propertyexceptionreport.h"

#include "base/kelm_string.h"
#include "gui/app/kelm_gui_wx_app.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "model/kelm_propertyexception.h"

#include <wx/app.h>
#include <wx/defs.h>

namespace kelm::gui::wx {

void reportPropertyExceptionToUser(const std::exception& error)
{
    wxWindow* const top = App::instance() != nullptr && wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr;
    if (top == nullptr) {
        logPropertyException(error);
        return;
    }
    const String text = propertyExceptionText(error);
    if (msgbox::messageBoxSuppression() > 0) {
        msgbox::setLastErrorText(text);
        return;
    }
    msgbox::AppMessageBox(text, wxOK | wxICON_ERROR);
}

void installPropertyExceptionReport()
{
    setPropertyExceptionReporter(&reportPropertyExceptionToUser);
}

} // namespace kelm::gui::wx
