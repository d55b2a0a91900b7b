/*
 * Hands the channel editors to the places that open them: each call stores a function or factory
 * with another class or registry, and no window is made here. Registration therefore has to come
 * before the first lookup. Pages are chosen later by channel kind, one factory for each of four
 * kinds, while the channels tab is registered under a page name.
 */
#include "install/channeleditors_install.h"

#include "editor/channeleditors_addchanneldialog.h"
#include "lists/channeleditors_channelpropertyeditor.h"
#include "lists/channeleditors_channelselectiondialog.h"
#include "pages/channeleditors_pagecase.h"
#include "pages/channeleditors_pageregistry.h"
#include "pages/channeleditors_pagescaling.h"
#include "pages/channeleditors_pagetext.h"
#include "tab/channeleditors_channelstab.h"

#include "tab/mainframe_configuretab.h"

#include "sensors/setup_channelkinds.h"

namespace channeleditors {

void installChannelEditors()
{
    InputChannelProperty::installEditorFactory(&createInputChannelEditor);
    ChannelSelectionDialog::setAddChannelHook(&AddChannelDialog::exec);
    // Each factory returns a plain new: the page is made under the parent window passed in, and in
    // wxWidgets a parent destroys its children.
    registerChannelEditorPage(ChannelKind::Linear,
                              [](wxWindow* parent) -> ChannelEditorPage* { return new ChannelEditorPageLinear(parent); });
    registerChannelEditorPage(ChannelKind::Function, [](wxWindow* parent) -> ChannelEditorPage* {
        return new ChannelEditorPageNonLinear(parent);
    });
    registerChannelEditorPage(ChannelKind::Case,
                              [](wxWindow* parent) -> ChannelEditorPage* { return new ChannelEditorPageCase(parent); });
    registerChannelEditorPage(ChannelKind::Text,
                              [](wxWindow* parent) -> ChannelEditorPage* { return new ChannelEditorPageText(parent); });
    ConfigureTab::registerPage(L"channels", [](ConfigureTab& tab) -> wxWindow* { return new ChannelsTab(&tab); });
}

} // namespace channeleditors
