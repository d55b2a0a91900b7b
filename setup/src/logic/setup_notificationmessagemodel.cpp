/*
 * Shows the messages of a notification channel as grid rows and edits them cell by cell. The
 * constructor describes the columns and gives them display functions and editor factories, which
 * run later against the row they are handed. Text columns read and write the message item itself;
 * input columns go through the channel item's link for that message, read by inputReference and
 * written by setInput. The traits' channels are shared state: while editedChannel is empty, the
 * input cells stay blank and setInput does nothing.
 */
#include "logic/setup_notificationmessagemodel.h"

#include "channels/setup_inputchannelpolicy.h"
#include "channels/setup_setupchannel.h"
#include "document/setup_channelfilterflags.h"
#include "document/setup_setup.h"
#include "gauges/setup_gaugepolicies.h"
#include "logic/setup_logicchannelinfo.h"

#include "storage_ids.h"

#include "base/kelm_miscexceptions.h"
#include "model/kelm_property2.h"
#include "model/kelm_propertyaccessor.h"
#include "model/kelm_propertydescription.h"
#include "model/kelm_setupundoscope.h"
#include "model/kelm_undopropertypolicy.h"
#include "xml/kelm_helpid.h"

#include <utility>

namespace {

using Row = kelm::RCPtr<SetupItem>;

kelm::RCPtr<SetupItem> channelItemOf(const kelm::GuardedPtr<Channel>& channel)
{
    return channel ? channelOutputItem(*channel) : nullptr;
}

// Builds the property for both kinds of column; T is the value type and Policy the part that
// differs between a channel picker and a text. The accessor keeps get and set and runs them when
// the property is used, so both must cope with a message that has changed since.
template <class T, class Policy>
kelm::RCPtr<kelm::Property> messageProperty(const char* key, const kelm::String& title, std::function<T()> get,
                                            std::function<void(const T&)> set, Policy policy, Setup& setup)
{
    using Accessor = kelm::PropertyAccessor<std::function<T()>, std::function<void(const T&)>>;
    using UndoPolicy = kelm::UndoPropertyPolicy<Policy>;
    UndoPolicy undo(policy);
    undo.setUndoTarget(&setup);
    return kelm::makeRC<kelm::Property2<Accessor, UndoPolicy>>(
        Accessor(std::move(get), std::move(set)),
        kelm::makePropertyDescription(kelm::String(key), title, kelm::findHelpEntry(key).tip), undo);
}

} // namespace

NotificationMessageTraits::NotificationMessageTraits()
{
    // Added in the order of ColumnIndex, so that a column's position and its index agree:
    // makeProperty uses the one number for the title, the key and the target.
    columnInput(InputColumn, L"Input", "NotificationMessageModel/Input", InputReference);
    columnText(LabelColumn, L"Label", "NotificationMessageModel/Label", L"A relatively long warning text", VID_VARSTR);
    columnInput(LabelInputColumn, L"Label Input", "NotificationMessageModel/LabelInput", LabelInputReference);
    columnText(LabelInputFormatColumn, L"Label Input Format", "NotificationMessageModel/LabelInputFormat",
               L"########.######", VID_FORMAT);
}

const char* NotificationMessageTraits::columnKey(int column) const
{
    return column >= 0 && column < ColumnCount ? m_keys[static_cast<std::size_t>(column)] : "";
}

const kelm::String& NotificationMessageTraits::columnSample(int column) const
{
    // The result is a reference, so an index out of range needs an empty string that outlives the
    // call.
    static const kelm::String none;
    return column >= 0 && column < ColumnCount ? m_samples[static_cast<std::size_t>(column)] : none;
}

NotificationMessageTraits::Column& NotificationMessageTraits::addDescribedColumn(int index, const wchar_t* title,
                                                                                 const char* key, const wchar_t* sample)
{
    Column& column = addColumn(kelm::translate(title));
    column.attribute = index;
    column.flags = DefaultColumnFlags;
    column.headerEditText = kelm::findHelpEntry(key).tip;
    m_keys[static_cast<std::size_t>(index)] = key;
    m_samples[static_cast<std::size_t>(index)] = kelm::String(sample);
    return column;
}

void NotificationMessageTraits::addEditorFactory(Column& column, int index)
{
    // Captures a plain pointer to these traits, which is why they can't be copied: a copied column
    // would go on using the first object.
    column.editorFactory = [this, index](Row& row, const kelm::FieldTraitsEditorParams& params) -> wxWindow* {
        kelm::RCPtr<kelm::Property> property = makeProperty(index, row);
        if (!property)
            return nullptr;
        // Held in the member because the local reference ends with this call while the editor goes
        // on using the property. The next editor made replaces it.
        openEditorProperty = std::move(property);
        return openEditorProperty->createEditor(params.model, params.parent);
    };
}

void NotificationMessageTraits::columnInput(int index, const wchar_t* title, const char* key, std::uint16_t reference)
{
    Column& column = addDescribedColumn(index, title, key, L"Long-ish Channel Name");
    // In an input column the target is a reference id of the link item; in a text column the same
    // array holds the id of a value of the message. makeProperty tells the two apart by the
    // column.
    m_targets[static_cast<std::size_t>(index)] = reference;
    column.displayText = [this, reference](const Row& row) { return inputText(row, reference); };
    addEditorFactory(column, index);
}

void NotificationMessageTraits::columnText(int index, const wchar_t* title, const char* key, const wchar_t* sample,
                                           std::uint16_t vid)
{
    Column& column = addDescribedColumn(index, title, key, sample);
    m_targets[static_cast<std::size_t>(index)] = vid;
    column.displayText = [vid](const Row& row) { return row ? row->getString(vid) : kelm::String(); };
    addEditorFactory(column, index);
}

kelm::RCPtr<SetupItem> NotificationMessageTraits::inputReference(const Row& message, std::uint16_t reference) const
{
    const kelm::RCPtr<SetupItem> channelItem = channelItemOf(editedChannel);
    if (!message || !channelItem)
        return nullptr;
    const std::int32_t index = message->indexInGroup();
    // Link numbers have 16 bits. Without this test index 65536 would be cast to 0 and find the
    // link of the first message.
    if (index < 0 || index > 0xFFFF)
        return nullptr;
    const kelm::RCPtr<SetupItem> link =
        channelItem->findLocalUInt16(TID_GROUP, VID_IDNUM, static_cast<std::uint16_t>(index));
    return link ? link->getReference(reference) : nullptr;
}

kelm::String NotificationMessageTraits::inputText(const Row& message, std::uint16_t reference) const
{
    const kelm::RCPtr<SetupItem> target = inputReference(message, reference);
    if (!target)
        return kelm::String();
    // The target is an output item, not a channel, so the setup is asked for the channel that owns
    // it.
    const kelm::GuardedPtr<SetupChannel> owner = target->setup()->channelOf(target);
    return owner ? owner->nameWithUnits() : kelm::String();
}

void NotificationMessageTraits::setInput(const Row& message, const kelm::GuardedPtr<Channel>& channel,
                                         std::uint16_t reference)
{
    const kelm::RCPtr<SetupItem> channelItem = channelItemOf(editedChannel);
    if (!message || !channelItem || !channel)
        return;
    // A channel can't be the input of its own message. The handles are compared here and the
    // output items below, since another handle can resolve to the same output item.
    if (channel.get() == editedChannel.get())
        return;
    const kelm::RCPtr<SetupItem> target = channelOutputItem(*channel);
    if (!target || target == channelItem)
        return;
    // Opened after the tests, so a choice that is turned down adds no undo step.
    const kelm::SetupUndoScope scope = kelm::SetupUndoScope::beginEdit(
        *channelItem->setup(), [] { return kelm::translate(L"Set condition input channel"); });
    // Takes the link by position, while inputReference looks it up by VID_IDNUM. Both reach the
    // same link as long as link i carries number i, the state
    // NotificationMessages::validateMessages sets up.
    const kelm::RCPtr<SetupItem> link = channelItem->childAt(TID_GROUP, message->indexInGroup());
    if (link)
        link->setReference(reference, VID_NAME, *target);
}

kelm::RCPtr<kelm::Property> NotificationMessageTraits::makeProperty(int column, const Row& message)
{
    // The message must be attached because its setup is dereferenced next, and the column must be
    // in range because it indexes m_targets.
    if (!message || !message->isAttached() || column < 0 || column >= ColumnCount)
        return nullptr;
    Setup& setup = *message->setup();
    const char* const key = columnKey(column);
    const kelm::String title = kelm::field_traits::titleOf(this->column(column));
    const std::uint16_t target = m_targets[static_cast<std::size_t>(column)];
    if (column == InputColumn || column == LabelInputColumn) {
        using C = kelm::GuardedPtr<Channel>;
        InputChannelPolicy channels;
        channels.setup = &setup;
        channels.filter = ChannelFilterFlag::NumericOutput;
        channels.hiddenChannel = pageChannel;
        // The functions hold a counted reference to the message, which keeps the item alive, but a
        // plain pointer to these traits, which must outlive the property. The link is looked up
        // anew at each read, so the value follows a message that has changed its row.
        return messageProperty<C>(
            key, title,
            [this, message, target] {
                const kelm::RCPtr<SetupItem> item = inputReference(message, target);
                return item ? C(item->setup()->channelOf(item).get()) : C();
            },
            [this, message, target](const C& chosen) { setInput(message, chosen, target); }, channels, setup);
    }
    return messageProperty<kelm::String>(
        key, title,
        [message, target] {
            // The counted reference keeps the item alive after its row is removed, so being alive
            // doesn't mean being in the setup. The exception reports that instead of returning the
            // text of a removed message.
            if (!message->isAttached())
                throw kelm::ObjectExpiredException();
            return message->getString(target);
        },
        [message, target](const kelm::String& text) { message->setString(target, text); }, FormatStringPropertyPolicy(),
        setup);
}

WarningMsgModelProxy::WarningMsgModelProxy() = default;

void WarningMsgModelProxy::setSensorItem(const kelm::RCPtr<SetupItem>& sensor)
{
    // Passes on the sensor alone. The traits' pageChannel and editedChannel, through which the
    // links are found, are not set here and must be set to match.
    showSensorRows(sensor);
}
