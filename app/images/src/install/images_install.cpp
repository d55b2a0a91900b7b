/*
 * Registers the factories for the graphic property editors and for two configure tab pages; no
 * window is made here, and a page is built with the tab as its parent when its factory runs.
 */
#include "install/images_install.h"

#include "library/images_bitmappanel.h"
#include "pickers/images_propertyeditors.h"
#include "selectors/images_selectorpanel.h"

#include "tab/mainframe_configuretab.h"

namespace images {

void installImagesArea()
{
    GraphicSourceProperty::installEditorFactory(&createGraphicSourceEditor);
    GraphicProperty::installEditorFactory(&createGraphicEditor);
    ConfigureTab::registerPage(L"images", [](ConfigureTab& tab) -> wxWindow* { return new GraphicBitmapPanel(&tab); });
    ConfigureTab::registerPage(L"image_selectors",
                               [](ConfigureTab& tab) -> wxWindow* { return new GraphicSelectorPanel(&tab); });
}

} // namespace images
