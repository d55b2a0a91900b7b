/*
 * Turns handles into stored values and back: nearly all the accessors find the handle's attached
 * item first and then read or write its values through canvalues or CanRequestAccess. Getters
 * answer a default when there is no such item. Setters open an undo step through editStep before
 * they write, and without a step they write nothing. Creation builds the output item, lets the
 * channel model catch up, and then passes the result through canRequestItemOf, so a new item meets
 * the same tests as one found later.
 */
#include "can/setup_canrequest.h"

#include "can/setup_canvalues.h"
#include "channels/setup_channel.h"
#include "channels/setup_setupchannel.h"
#include "channels/setup_unifiedchannel.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "document/setup_uniquename.h"
#include "model/setup_setupmodel.h"
#include "sensors/setup_canaccessors.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "base/kelm_narrowcast.h"
#include "base/kelm_stringarg.h"
#include "model/kelm_setupundoscope.h"

#include <optional>
#include <string>

namespace {

constexpr std::uint16_t SensorReference = 65;
constexpr std::uint16_t DefaultRate = 100;
constexpr std::uint8_t DefaultDlc = 8;
constexpr std::uint32_t DefaultIdentifier = 0x100;

// The pointer is borrowed from the handle's reference, so it must not outlive that. A handle can
// still hold an item that has left the tree, hence the second test.
SetupItem* attached(const CanRequestItem& item)
{
    return item.item() && item.item()->isAttached() ? item.item().get() : nullptr;
}

// Callers must keep the result in a named variable until their writes are done, because the step
// closes with it. An engaged result also proves that item() is set, which is why setters
// dereference it without another test.
std::optional<kelm::SetupUndoScope> editStep(const CanRequestItem& item, const wchar_t* text)
{
    SetupItem* own = attached(item);
    if (!own || !own->setup())
        return std::nullopt;
    return std::optional<kelm::SetupUndoScope>(std::in_place, *own->setup(), kelm::translate(text));
}

// A standard identifier must fit the 11 bits its 16-bit stored form keeps.
bool fitsStoredForm(std::uint32_t identifier)
{
    // 0x7FF passes; 0x800 passes only with the extended mark.
    return (identifier & CanIdentifier::ExtendedMark) != 0 || identifier <= CanIdentifier::StandardMask;
}

kelm::RCPtr<SetupItem> wakeupItem(SetupItemImpl& channels)
{
    if (const kelm::RCPtr<SetupItem> found = channels.childAt(TID_CAN_TX_WAKEUP, 0))
        return found;
    const kelm::RCPtr<SetupItem> wakeup(channels.appendChild(TID_CAN_TX_WAKEUP).get());
    // The name has to be there before a request item refers to this one: a reference names its
    // target by type and name.
    wakeup->setString(VID_NAME, kelm::String(L"CANTXWAKEUP"));
    return wakeup;
}

// Cancelling before the throw takes back what the creation has written so far. As this never
// returns, callers may use a pointer right after testing it.
[[noreturn]] void failCreation(kelm::SetupUndoScope& scope, const wchar_t* text)
{
    scope.cancel();
    throw kelm::InternalException(kelm::translate(text));
}

} // namespace

CanRequestItem::CanRequestItem(const kelm::RCPtr<SetupItem>& item)
{
    m_item = item;
    // If either look-up fails the handle is false as a bool, yet getters and setters that go by
    // the item still work on it.
    if (const kelm::GuardedPtr<SetupChannel> channel = channelOfItem(item)) {
        if (const kelm::GuardedPtr<UnifiedChannel> unified = channel->unifiedChannel())
            m_channel = kelm::GuardedPtr<Channel>(unified.get());
    }
}

CanRequestItem canRequestItemOf(const kelm::GuardedPtr<Channel>& channel, int port)
{
    if (!channel || port < 0)
        return {};
    const kelm::GuardedPtr<SetupChannel> main = channel->mainChannel();
    if (!main)
        return {};
    const kelm::RCPtr<SetupItem> item = main->item();
    if (!item || !item->isAttached())
        return {};
    // An item without a stored port counts as port 0. The comparison is made in int, so a port
    // above 255 matches nothing.
    if (canvalues::readOr<std::uint8_t>(item.get(), VID_CAN_PORT, 0) != port)
        return {};
    const kelm::RCPtr<SetupItem> sensor = main->sensorItem();
    if (!sensor || sensor->typeId() != TID_CAN_TX_WAKEUP)
        return {};
    CanRequestItem result(channel, item);
    setCanRequestHidden(result);
    return result;
}

CanRequestItem createCanRequestItem(SetupModel& setup, const CanRequestItem& templateItem, int port)
{
    const auto storedPort = kelm::narrow_cast<std::uint8_t>(port);
    kelm::SetupUndoScope scope(setup, kelm::translate(L"Create CAN request item"));
    NamePattern pattern;
    pattern.prefix = "CAN Request P" + std::to_string(port + 1) + "-";
    const kelm::String name = setup.makeUniqueName(TID_OUTPUT, pattern);
    const kelm::RCPtr<SetupItemImpl> channels = setup.setupItem();
    if (!channels)
        failCreation(scope, L"Unexpected failure to create request item");
    const kelm::RCPtr<SetupItem> wakeup = wakeupItem(*channels);
    const kelm::RCPtr<SetupItem> item(channels->appendChild(TID_OUTPUT).get());
    item->setString(VID_NAME, name);
    item->insertValueT(VID_CAN_PORT, storedPort);
    // Written here so that the look-up at the end finds the item hidden already and has nothing to
    // write.
    item->insertValueT(VID_HIDDEN, std::uint8_t{1});
    item->setReference(SensorReference, VID_NAME, *wakeup);
    setCanTransmitIdentifier(*item, DefaultIdentifier);
    // Only the template's rate is taken over. A valid template that stores no rate gives 0, not
    // 100.
    item->insertValueT(VID_MILLISECS, templateItem.isValid() ? canRequestRate(templateItem) : DefaultRate);
    item->insertValueT(VID_CAN_DLC, DefaultDlc);
    item->insertValueT(VID_RAW_VALUE_64, std::uint64_t{0});
    setup.addMonitorChannel(item);
    // The channel look-ups below depend on the model having seen the new item; with its events
    // still pending they could find nothing and the creation would be rolled back.
    setup.flushNodeEvents();
    UnifiedChannelModel* model = setup.unifiedChannelModel();
    if (model)
        model->applyPendingChanges();
    const kelm::GuardedPtr<SetupChannel> channel = channelOfItem(item);
    if (!channel)
        failCreation(scope, L"Unexpected failure to create request item");
    // A setup without a channel model ends in the same failure as an unlisted channel.
    const kelm::GuardedPtr<UnifiedChannel> unified = model ? model->unifiedChannelOf(*channel) : nullptr;
    if (!unified)
        failCreation(scope, L"Unexpected failure to create request item (2)");
    CanRequestItem result = canRequestItemOf(kelm::GuardedPtr<Channel>(unified.get()), port);
    if (!result)
        failCreation(scope, L"Unexpected failure to create request item (3)");
    return result;
}

void removeCanRequestItem(const CanRequestItem& item)
{
    if (item.channel())
        item.channel()->remove();
}

kelm::String canRequestName(const CanRequestItem& item)
{
    return item.channel() ? item.channel()->name() : kelm::String();
}

std::uint32_t canRequestId(const CanRequestItem& item)
{
    SetupItem* own = attached(item);
    return own ? CanRequestAccess(*own).requestId() : 0;
}

// Without an item this answers 8, not 0, so isCanRequestByteUsed then reports all eight bytes as
// used.
std::uint8_t canRequestDlc(const CanRequestItem& item)
{
    SetupItem* own = attached(item);
    return own ? CanRequestAccess(*own).byteCount() : DefaultDlc;
}

std::uint16_t canRequestRate(const CanRequestItem& item)
{
    return canvalues::readOr<std::uint16_t>(attached(item), VID_MILLISECS, 0);
}

std::uint64_t canRequestValue(const CanRequestItem& item)
{
    SetupItem* own = attached(item);
    return own ? CanRequestAccess(*own).data() : 0;
}

std::uint8_t canRequestByte(const CanRequestItem& item, int i)
{
    if (i < 0 || i >= CanRequestAccess::MaxBytes)
        return 0;
    // Byte 0 is the lowest: for the value 0x1122, byte 0 is 0x22 and byte 1 is 0x11.
    return static_cast<std::uint8_t>(canRequestValue(item) >> (8 * i));
}

bool isCanRequestByteUsed(const CanRequestItem& item, int i)
{
    // The range test comes before the cast, so a negative index cannot wrap into a valid one. With
    // a DLC of 3, bytes 0 to 2 are used.
    return i >= 0 && i < CanRequestAccess::MaxBytes && static_cast<std::uint8_t>(i) < canRequestDlc(item);
}

bool hasCanRequestRespondTo(const CanRequestItem& item)
{
    SetupItem* own = attached(item);
    return own && CanRequestAccess(*own).hasRespondTo();
}

std::uint32_t canRequestRespondTo(const CanRequestItem& item)
{
    SetupItem* own = attached(item);
    return own ? CanRequestAccess(*own).respondTo() : 0;
}

void setCanRequestValue(const CanRequestItem& item, std::uint64_t value)
{
    if (const auto scope = editStep(item, L"Set CAN Transmit Message Value"))
        CanRequestAccess(*item.item()).setData(value);
}

void setCanRequestByte(const CanRequestItem& item, int i, std::uint8_t value)
{
    if (i < 0 || i >= CanRequestAccess::MaxBytes)
        return;
    const int shift = 8 * i;
    // Byte 1 of 0x1122 set to 0xAB: the shift is 8, clearing leaves 0x0022 and the result is
    // 0xAB22. The mask must be 64 bits wide because the shift reaches 56. The DLC is not
    // consulted, so bytes beyond it are stored too.
    const std::uint64_t cleared = canRequestValue(item) & ~(std::uint64_t{0xFF} << shift);
    setCanRequestValue(item, cleared | (std::uint64_t{value} << shift));
}

bool setCanRequestId(const CanRequestItem& item, std::uint32_t identifier)
{
    // Tested before the step opens, so a refused identifier leaves no entry in the undo history.
    // False can also mean that the handle has no attached item.
    if (!fitsStoredForm(identifier))
        return false;
    const auto scope = editStep(item, L"Set CAN Transmit Message CAN ID");
    if (!scope)
        return false;
    CanRequestAccess(*item.item()).setRequestId(identifier);
    return true;
}

void setCanRequestDlc(const CanRequestItem& item, unsigned length)
{
    const auto byte = static_cast<std::uint8_t>(length);
    if (const auto scope = editStep(item, L"Set CAN Transmit Message DLC"))
        canvalues::write(*item.item(), VID_CAN_DLC, byte < 9 ? byte : DefaultDlc);
}

void setCanRequestRate(const CanRequestItem& item, std::uint16_t milliseconds)
{
    const auto scope = editStep(item, L"Set CAN Transmit Message Rate");
    if (!scope)
        return;
    canvalues::write(*item.item(), VID_MILLISECS, milliseconds);
    // The outer scope is still open, so the rate and this deletion are undone together. Setting a
    // respond-to identifier does not erase the rate, so a stored rate alone does not show that an
    // item has none.
    clearCanRequestRespondTo(item);
}

bool setCanRequestRespondTo(const CanRequestItem& item, std::uint32_t identifier)
{
    if (!fitsStoredForm(identifier))
        return false;
    const auto scope = editStep(item, L"Set CAN Transmit Message Respond-to CAN ID");
    if (!scope)
        return false;
    CanRequestAccess(*item.item()).setRespondTo(identifier);
    return true;
}

void clearCanRequestRespondTo(const CanRequestItem& item)
{
    const auto scope = editStep(item, L"Clear CAN Transmit Message Respond-to CAN ID");
    if (!scope)
        return;
    // The identifier may be stored in either of two values; both are erased so that neither form
    // remains.
    canvalues::erase(*item.item(), VID_RESPOND_TO_CAN_CODE);
    canvalues::erase(*item.item(), VID_RESPOND_TO_EXT_CAN_CODE);
}

void setCanRequestHidden(const CanRequestItem& item)
{
    SetupItem* own = attached(item);
    // Any non-zero value counts as hidden. Returning here keeps repeated look-ups through
    // canRequestItemOf from adding undo steps.
    if (!own || canvalues::readOr<std::uint8_t>(own, VID_HIDDEN, 0) != 0)
        return;
    if (const auto scope = editStep(item, L"Set CAN Transmit Message Hide State"))
        own->insertValueT(VID_HIDDEN, std::uint8_t{1});
}
