#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"

#include <wx/dialog.h>

#include <utility>

namespace kelm::gui::wx {

namespace {

ModalPresenter& installedPresenter()
{
    static ModalPresenter presenter;
    return presenter;
}

} // namespace

ModalPresenter setModalPresenter(ModalPresenter presenter)
{
    return std::exchange(installedPresenter(), std::move(presenter));
}

int presentModal(wxDialog& dialog, const std::function<int()>& runLoop)
{
    // A copy: the presenter may install another while it runs.
    if (const ModalPresenter presenter = installedPresenter())
        return presenter(dialog);
    return runLoop ? runLoop() : dialog.ShowModal();
}

} // namespace kelm::gui::wx
