// The one place where message boxes, prompts and task dialogs run their modal loop. The
// presenter is replaceable so that tests can look at a finished dialog and answer it
// without a loop; production runs the dialog's loop.
#pragma once

#include <functional>

class wxDialog;

namespace kelm::gui::wx {

// Gets the dialog laid out and placed, and returns the id it ends with.
using ModalPresenter = std::function<int(wxDialog& dialog)>;

// Null puts back the modal loop. Returns the presenter installed before. GUI thread.
ModalPresenter setModalPresenter(ModalPresenter presenter);

// Through the installed presenter, else runLoop (dialog.ShowModal() when not given).
int presentModal(wxDialog& dialog, const std::function<int()>& runLoop = {});

} // namespace kelm::gui::wx
