/*
 * Keeps an embedded trigger selector in step with its channel. The factory makes the panel, the
 * constructor subscribes to the setup's item, and each event leads to a refresh now and another
 * one later. The destructor unsubscribes before it drops the selector, because the event handler
 * uses the selector unchecked.
 */
#include "triggers/logic_channeleventpropertyeditor.h"

#include "triggers/logic_triggerselectorui.h"

#include "document/setup_setup.h"

#include <wx/sizer.h>

ChannelEventPropertyEditor::ChannelEventPropertyEditor(wxWindow* parent, std::uint8_t effectKind,
                                                       const kelm::GuardedPtr<Channel>& channel,
                                                       const kelm::String& name)
    : Panel(parent), m_channel(channel)
{
    m_selector = std::make_unique<TriggerSelectorUI>(this, effectKind, nullptr, name);
    SetSizer(m_selector->sizer());
    m_selector->setTrigger(m_channel);
    // A channel that is gone or has no setup leaves m_channelsItem empty: the editor then shows
    // its selector but hears no changes.
    if (const Channel* live = m_channel.get(); live != nullptr && live->setup() != nullptr) {
        m_channelsItem = kelm::RCPtr<SetupItem>(live->setup()->setupItem().get());
        if (m_channelsItem)
            m_channelsItem->addListener(this);
    }
}

ChannelEventPropertyEditor::~ChannelEventPropertyEditor()
{
    if (m_channelsItem)
        m_channelsItem->removeListener(this);
    m_selector.reset();
    m_channelsItem.reset();
    m_channel = nullptr;
}

void ChannelEventPropertyEditor::onSetupNodeEvent(const SetupNodeEvent& /*event*/)
{
    m_selector->setTrigger(m_channel);
    refreshLater();
}

void ChannelEventPropertyEditor::refreshLater()
{
    // Three events in one burst refresh three times at once but queue a single later call.
    if (m_pending)
        return;
    m_pending = true;
    // The queued call may run after the editor is gone; the guarded pointer is then null.
    const kelm::GuardedPtr<ChannelEventPropertyEditor> self(this);
    CallAfter([self] {
        ChannelEventPropertyEditor* const editor = self.get();
        if (editor == nullptr)
            return;
        // Cleared before the refresh, so an event raised during it can queue another.
        editor->m_pending = false;
        if (editor->m_channel)
            editor->m_selector->setTrigger(editor->m_channel);
    });
}

wxWindow* createChannelEventEditor(ChannelEventProperty& property, const kelm::EditorContext& context)
{
    if (context.parent == nullptr)
        return nullptr;
    return new ChannelEventPropertyEditor(context.parent, property.editorPolicy().eventNumber, property.value(),
                                          property.label());
}

void installChannelEventPropertyEditor()
{
    ChannelEventProperty::installEditorFactory(&createChannelEventEditor);
}
