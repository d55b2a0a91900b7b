#pragma once

#include <filesystem>
#include <string>

class wxWindow;

namespace testsupport {

// Shows a top window, waits until it is on screen, lays it out and paints it afresh, then saves
// its screenshot as saveScreenshot does. Empty when the window never came on screen.
std::filesystem::path showAndSaveScreenshot(wxWindow* window, const std::string& name);

} // namespace testsupport
