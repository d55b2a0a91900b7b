// The designer's one list of the problems its parts met and the user should see: the gauge
// pages, the clipboard and the other layers post errors and warnings here. Posting writes the
// log line at once and appends the message; a view follows the model's notifications or the
// list's own signal.
//
// GUI thread only: neither the model nor the signal is locked. The layers below post from any
// thread through their own message hooks (storage_appmessages.h); installAppMessageHooks
// makes those hooks hand every text to the GUI thread first.
#pragma once

#include "messages/mainframe_appmessage.h"

#include "base/kelm_string.h"
#include "core/kelm_signal.h"
#include "model/kelm_listmodel.h"

class AppMessageList : public kelm::DequeModel<AppLogMessage, AppLogMessageTraits>
{
public:
    // After the rows and the model's change: the message just added. Receivers that no
    // longer exist are skipped.
    kelm::Signal<AppLogMessage> appMessageAdded;
};

// Made on first use, destroyed at process exit; it only grows.
AppMessageList& appMessageList();

// Level 1 and level 2 messages of the text, made now.
void postAppError(const kelm::String& text);
void postAppWarning(const kelm::String& text);
// The log line (UTF-8, at the message's level) when a log is open; then the row at the end,
// announced as rows inserted at the old count and a model change; then appMessageAdded.
void postAppMessage(const AppLogMessage& message);

// Makes the list the receiver of the layers' error and warning hooks: each text posted, from
// whichever thread, becomes a call queued to the GUI thread that posts it to the list there,
// so the list is touched on the GUI thread only and messages keep the order they were posted
// in. Install after the log file opens; remove before the list goes at exit. Removing puts
// back whatever the hooks held before the installation (in the program: nothing, so a post
// is a log line again); calls already queued still reach the list.
void installAppMessageHooks();
void removeAppMessageHooks();
bool appMessageHooksInstalled();
