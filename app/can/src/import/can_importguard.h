// The exception guard of the CAN import dialogs: their loading and their OK action run inside
// it, and whatever they throw is shown to the user instead of leaving the dialog half done.
#pragma once

#include "base/kelm_string.h"

#include <exception>
#include <functional>

class wxWindow;

// The text shown for an exception: a kelm::Exception's message, a standard exception's text
// read as UTF-8, anything else "Unspecified Exception".
kelm::String importErrorText(const std::exception_ptr& error);

// Runs the action; true when it returned. An exception is shown in an error box with OK over
// parent (under automation it becomes the last error) and the action counts as failed.
bool runImportGuarded(wxWindow* parent, const std::function<void()>& action);
