#include "install/channeleditors_install.h"

#include "lists/channeleditors_channelpropertyeditor.h"
#include "tab/channeleditors_channelstab.h"

#include "tab/mainframe_configuretab.h"

namespace channeleditors {

void installChannelEditors()
{
    InputChannelProperty::installEditorFactory(&createInputChannelEditor);
    ConfigureTab::registerPage(L"channels", [](ConfigureTab& tab) -> wxWindow* { return new ChannelsTab(&tab); });
}

} // namespace channeleditors
