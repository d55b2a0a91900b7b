/*
 * Gives the configure tab three page factories, keyed by name, and installs the channel event
 * property editor. No page is built here; a factory makes one with the calling tab as its parent.
 */
#include "tabs/logic_registerpages.h"

#include "events/logic_eventstab.h"
#include "tabs/logic_logicfamilytab.h"
#include "triggers/logic_channeleventpropertyeditor.h"

#include "tab/mainframe_configuretab.h"

namespace logic {

void registerPages()
{
    ConfigureTab::registerPage(L"logic", [](ConfigureTab& tab) -> wxWindow* { return new LogicChannelsTab(&tab); });
    ConfigureTab::registerPage(L"events", [](ConfigureTab& tab) -> wxWindow* { return new EventsTab(&tab); });
    ConfigureTab::registerPage(L"notifications",
                               [](ConfigureTab& tab) -> wxWindow* { return new NotificationsTab(&tab); });
    installChannelEventPropertyEditor();
}

} // namespace logic
