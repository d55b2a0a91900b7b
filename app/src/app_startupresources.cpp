/*
 * Fills state that the toolkit's controls share: the help registry, the button and list editor
 * icons and the private fonts. The overloads with parameters do the work on what they are given;
 * those without take the living App's resources, the default folder and the process registry.
 * prepareStartupResources runs decoders, help texts and icons in that order, while fonts are
 * loaded by a call of their own. The clipboard pair stands apart and uses none of this state.
 */
#include "app_startupresources.h"

#include "gauges/setup_gaugehelp.h"

#include "cache/kelm_pngfile.h"
#include "gui/app/kelm_gui_wx_app.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/grid/kelm_gui_wx_genericmodeleditor.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/app/kelm_gui_wx_imageresources.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "system/kelm_path.h"
#include "xml/kelm_helpid.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>

namespace app {

namespace {

constexpr const char* HelpResourceName = "help-default.xml";

} // namespace

kelm::String installDataFolder()
{
    return kelm::DefaultFolder();
}

void registerImageHandlers()
{
    kelm::EnsureImageHandlers();
}

// The span is a view, not a copy, so the collection has to stay alive and unchanged while the
// bytes are read.
std::span<const std::uint8_t> helpResourceBytes(const kelm::gui::wx::ImageResourceCollection& collection)
{
    const kelm::gui::wx::ImageResourceEntry* const entry = collection.find("string", HelpResourceName, 0);
    return entry != nullptr ? entry->bytes : std::span<const std::uint8_t>();
}

void loadHelpTexts(const kelm::gui::wx::ImageResourceCollection& collection, const kelm::String& programFolder,
                   kelm::HelpIdRegistry& registry)
{
    loadGaugeHelpTexts(registry, helpResourceBytes(collection), programFolder);
}

void loadHelpTexts()
{
    // With no App yet, the empty collection yields an empty span, the same case as a help resource
    // that is not filed.
    const kelm::gui::wx::App* const app = kelm::gui::wx::App::instance();
    const kelm::gui::wx::ImageResourceCollection none;
    loadHelpTexts(app != nullptr ? app->imageResources() : none, kelm::DefaultFolder(),
                  kelm::HelpIdRegistry::instance());
}

void loadSharedIcons()
{
    kelm::gui::wx::okButtonIcon = kelm::gui::wx::findIcon("tick.png");
    kelm::gui::wx::cancelButtonIcon = kelm::gui::wx::findIcon("cross.png");
    kelm::gui::wx::GenericModelEditor::setDefaultMoveIcons(kelm::gui::wx::findIcon("arrow-up.png"),
                                                           kelm::gui::wx::findIcon("arrow-down.png"));
    kelm::gui::wx::GenericModelEditor::setDefaultAddRemoveIcons(kelm::gui::wx::findIcon("plus.png"),
                                                                kelm::gui::wx::findIcon("delete.png"));
}

void loadPrivateFonts(const kelm::String& installFolder, const kelm::String& programFolder)
{
    const kelm::String first = kelm::JoinPath(installFolder, L"Fonts");
    const kelm::String second = kelm::JoinPath(programFolder, L"Fonts");
    kelm::gui::wx::addPrivateFonts(first);
    // Both paths come from the same function in the overload below, so they are equal there and
    // the folder is scanned once.
    if (second != first)
        kelm::gui::wx::addPrivateFonts(second);
}

void loadPrivateFonts()
{
    loadPrivateFonts(installDataFolder(), kelm::DefaultFolder());
}

// An exception from loadHelpTexts passes through here, and the shared icons then stay unset.
void prepareStartupResources()
{
    registerImageHandlers();
    loadHelpTexts();
    loadSharedIcons();
}

void copyTextToClipboard(const kelm::String& text)
{
    kelm::gui::wx::copyTextToClipboard(text);
}

bool pasteTextFromClipboard(kelm::String& text)
{
    // Closes the clipboard on every way out.
    const wxClipboardLocker clipboard;
    if (!clipboard || !wxTheClipboard->IsSupported(wxDF_UNICODETEXT))
        return false;
    wxTextDataObject data;
    if (!wxTheClipboard->GetData(data))
        return false;
    // Reached only after GetData succeeded, which keeps the caller's text untouched on each false
    // return.
    text = data.GetText();
    return true;
}

} // namespace app
