#include "install/images_install.h"

#include "library/images_bitmappanel.h"
#include "pickers/images_propertyeditors.h"

#include "tab/mainframe_configuretab.h"

namespace images {

void installImagesArea()
{
    GraphicSourceProperty::installEditorFactory(&createGraphicSourceEditor);
    GraphicProperty::installEditorFactory(&createGraphicEditor);
    ConfigureTab::registerPage(L"images", [](ConfigureTab& tab) -> wxWindow* { return new GraphicBitmapPanel(&tab); });
}

} // namespace images
