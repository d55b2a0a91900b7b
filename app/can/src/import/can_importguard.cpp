#include "import/can_importguard.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"

kelm::String importErrorText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const kelm::Exception& exception) {
        return exception.message();
    } catch (const std::exception& exception) {
        return kelm::String::fromUtf8(exception.what());
    } catch (...) {
        return kelm::translate(L"Unspecified Exception");
    }
}

bool runImportGuarded(wxWindow* parent, const std::function<void()>& action)
{
    try {
        action();
        return true;
    } catch (...) {
        kelm::gui::wx::msgbox::showErrorBox(importErrorText(std::current_exception()), parent);
        return false;
    }
}
