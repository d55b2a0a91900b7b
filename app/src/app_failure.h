// How start-up tells the user why it cannot go on.
#pragma once

#include "base/kelm_string.h"

namespace app {

// Logs the text as an Error line, writes it to standard error and shows it in the toolkit's message box (OK, error icon).
void showFailure(const kelm::String& text);

} // namespace app
