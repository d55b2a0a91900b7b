// What start-up prepares before the first window: the image decoders, the help texts, the
// icons the toolkit shares among its controls and the fonts that come with the program; the
// installation data folder; and the clipboard text pair the editors share.
#pragma once

#include "base/kelm_string.h"

#include <cstdint>
#include <span>

namespace kelm {
class HelpIdRegistry;
}

namespace kelm::gui::wx {
class ImageResourceCollection;
}

namespace app {

// The program folder: the program is installed where it runs from.
kelm::String installDataFolder();

// The PNG, JPEG, GIF and BMP decoders, in that order.
void registerImageHandlers();

// The bytes of the "string" resource "help-default.xml"; empty when it is not filed.
std::span<const std::uint8_t> helpResourceBytes(const kelm::gui::wx::ImageResourceCollection& collection);

// The help resource's bytes, or a non-empty "help.xml" of the program folder in their place,
// into the registry; then the filter kinds take their tips from it (the registry must outlive
// that look-up). Without the resource: kelm::ResourceNotFoundException "Could not load help
// resource"; a malformed document: the help parser's exception.
void loadHelpTexts(const kelm::gui::wx::ImageResourceCollection& collection, const kelm::String& programFolder,
                   kelm::HelpIdRegistry& registry);
// The same from the living App's collection, kelm::DefaultFolder() and the process registry.
void loadHelpTexts();

// "tick.png" and "cross.png" become the OK and Cancel buttons' icons; "arrow-up.png" and
// "arrow-down.png", "plus.png" and "delete.png" the list editors' move and add/remove buttons'.
void loadSharedIcons();

// The "*.ttf" and "*.otf" files of "<install folder>/Fonts" and then of "<program folder>/Fonts",
// the second only when it is another path. A file that cannot be added is logged and skipped.
void loadPrivateFonts(const kelm::String& installFolder, const kelm::String& programFolder);
void loadPrivateFonts();

// registerImageHandlers, loadHelpTexts, loadSharedIcons. The embedded resources are
// registered before.
void prepareStartupResources();

// The clipboard's content becomes the one text.
void copyTextToClipboard(const kelm::String& text);
// The clipboard's text into text and true; false, text untouched, when it offers none.
bool pasteTextFromClipboard(kelm::String& text);

} // namespace app
