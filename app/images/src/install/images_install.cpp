#include "install/images_install.h"

#include "pickers/images_propertyeditors.h"

namespace images {

void installImagesArea()
{
    GraphicSourceProperty::installEditorFactory(&createGraphicSourceEditor);
    GraphicProperty::installEditorFactory(&createGraphicEditor);
}

} // namespace images
