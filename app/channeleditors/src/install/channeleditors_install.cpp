#include "install/channeleditors_install.h"

#include "lists/channeleditors_channelpropertyeditor.h"

namespace channeleditors {

void installChannelEditors()
{
    InputChannelProperty::installEditorFactory(&createInputChannelEditor);
}

} // namespace channeleditors
