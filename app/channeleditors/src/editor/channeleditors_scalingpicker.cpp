/*
 * Shows the kind of a channel's conversion in a read-only field and, on a press, opens a channel
 * editor on that channel. The picker keeps no channel, only a source function that it asks for the
 * field's text and before making a dialog. The dialog gives its editor the setup, then the model,
 * then the channel, and detaches it before the window goes. A weak reference to the dialog decides
 * whether a press makes one or raises the existing one.
 */
#include "editor/channeleditors_scalingpicker.h"

#include "editor/channeleditors_channeleditor.h"

#include "channels/setup_channelfiltermodel.h"
#include "channels/setup_channelsensortype.h"
#include "channels/setup_unifiedchannel.h"
#include "document/setup_channelfilterflags.h"
#include "document/setup_setup.h"
#include "sensors/setup_channelkinds.h"

#include "base/kelm_stringarg.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "xml/kelm_settingsproperty.h"

#include <wx/sizer.h>

#include <memory>

namespace gui = kelm::gui::wx;

namespace {

// The setup, held for the editor; throws std::bad_weak_ptr when it has gone.
std::shared_ptr<Setup> setupOf(const kelm::GuardedPtr<Channel>& channel)
{
    Setup* setup = channel ? channel->setup() : nullptr;
    if (setup == nullptr)
        throw std::bad_weak_ptr();
    // Throws std::bad_weak_ptr by itself when no shared_ptr owns the setup any more, so the caller
    // has one exception to catch for both refusals.
    return setup->shared_from_this();
}

} // namespace

ChannelScalingPickerDialog::ChannelScalingPickerDialog(wxWindow* parent, const kelm::GuardedPtr<Channel>& channel,
                                                       int mode, const kelm::String& title)
    : Dialog(parent, title, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    // Before the editor exists, so that a refusal leaves no half-made window behind.
    const std::shared_ptr<Setup> setup = setupOf(channel);
    m_editor = new ChannelEditor(this, mode);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_editor, 1, wxEXPAND | wxALL, gui::standardPadding());
    SetSizer(sizer);
    m_editor->setSetup(setup);
    m_editor->setModel(setup->channelFilterModel(ChannelFilterFlags(ChannelFilterFlag::CanSource)));
    // Comes after setModel because the channel is looked up among that model's rows.
    m_editor->selectChannel(channel);

    const wxSize size = gui::dpiScaleSize(this, wxSize(Width, Height));
    SetMinSize(size);
    SetSize(size);
    Centre();
    kelm::SettingsProperties settings;
    // Loaded after the default size and centring, so that a stored geometry wins over them.
    settings.add(geometrySetting(GeometryKey));
    settings.loadFromApp();
}

ChannelScalingPickerDialog::~ChannelScalingPickerDialog()
{
    kelm::SettingsProperties settings;
    settings.add(geometrySetting(GeometryKey));
    settings.saveToApp();
    // The editor is a child; it lets go of its pages and the setup's listeners first.
    m_editor->detachPages();
}

// The base is initialised before the members, so the text is read from source before source is
// moved into m_source.
ChannelScalingPicker::ChannelScalingPicker(wxWindow* parent, ChannelSource source, const kelm::String& title)
    : ButtonEdit(parent, scalingText(source), kelm::String(L"..."), wxTE_READONLY), m_source(std::move(source)),
      m_title(title)
{
    button->clicked.connect(this, [this] { onButtonClicked(); });
}

kelm::String ChannelScalingPicker::scalingText(const ChannelSource& source)
{
    return scalingText(source ? source() : kelm::GuardedPtr<Channel>());
}

kelm::String ChannelScalingPicker::scalingText(const kelm::GuardedPtr<Channel>& channel)
{
    if (!channel)
        return kelm::translate(L"None");
    return channelKindDisplayName(channelSensorType(*channel));
}

void ChannelScalingPicker::refreshText()
{
    // The text is otherwise a snapshot taken at construction.
    setValue(scalingText(m_source));
}

void ChannelScalingPicker::onButtonClicked()
{
    // The weak reference turns null when the dialog is destroyed, and the next press then makes a
    // new one. While a dialog exists the source is not asked, so the dialog stays on the channel
    // it was opened with.
    if (!m_dialog) {
        const kelm::GuardedPtr<Channel> channel = m_source ? m_source() : kelm::GuardedPtr<Channel>();
        const kelm::GuardedPtr<UnifiedChannel> unified = channel ? channel->unifiedChannel() : nullptr;
        if (unified) {
            try {
                // If the constructor throws, the assignment never happens and m_dialog stays null,
                // so a later press tries again.
                m_dialog = new ChannelScalingPickerDialog(GetParent(), kelm::GuardedPtr<Channel>(unified.get()), Mode,
                                                          m_title);
            } catch (const std::bad_weak_ptr&) {
                gui::msgbox::showErrorBox(kelm::translate(L"The channel's setup is no longer open."), this);
                return;
            }
        }
    }
    if (m_dialog) {
        m_dialog->Show();
        m_dialog->Raise();
    }
}
