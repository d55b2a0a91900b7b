/*
 * Looks a path up in the setup first: a hit goes through the reload below, a miss goes to the
 * graphic model as a new source.
 */
#include "dialogs/images_graphicload.h"

#include "document/setup_setup.h"
#include "graphics/setup_graphicmodels.h"

#include "base/kelm_stringarg.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "system/kelm_fileinfo.h"

#include <wx/defs.h>

namespace images {

namespace gui = kelm::gui::wx;

kelm::GuardedPtr<GraphicSource> loadGraphicFile(const kelm::String& path, Setup& setup, wxWindow* window)
{
    if (path.empty())
        return {};
    if (const kelm::GuardedPtr<GraphicSource> existing = setup.findGraphic(path)) {
        // The result is ignored on purpose of the return below: the existing source is handed back
        // even when its file is gone or it has no graphic to reload.
        if (const kelm::GuardedPtr<Graphic> graphic = existing->graphicAt(0))
            reloadGraphicFromSource(*graphic, window);
        return existing;
    }
    GraphicModel* const graphics = graphicModelOf(setup);
    if (graphics == nullptr)
        return {};
    return graphics->addGraphicFromFile(path, kelm::String());
}

bool reloadGraphicFromSource(Graphic& graphic, wxWindow* window)
{
    const kelm::String path = graphic.sourceFileName();
    // Checking first keeps reloadFromSource from running on a missing file.
    if (!kelm::PathExists(path)) {
        gui::msgbox::showWarningBox(kelm::String(kelm::translate(L"Source file could not be found: %0").arg(path)),
                                    wxOK, window);
        return false;
    }
    graphic.reloadFromSource();
    return true;
}

} // namespace images
