/*
 * Converts between the keypad events stored on a page and the effect rows shown in lists. A row
 * and an event are the same effect when EffectMatch places the event under the action and kind and
 * base text agree, so storedBaseText and offeredEffects must spell base texts alike for duplicates
 * to be recognised. An offered row goes through addEffect, which writes the event, appends the row
 * and calls renumber to bring priorities in line with positions; removeEffect finds its event by
 * the same look-up. No state is kept here: it lives in the setup and in the caller's list.
 */
#include "events/setup_eventeffects.h"

#include "catalogue/setup_displaydefinition.h"
#include "channels/setup_channelfiltermodel.h"
#include "channels/setup_setupchannel.h"
#include "channels/setup_unifiedchannel.h"
#include "document/setup_channelfilterflags.h"
#include "document/setup_setup.h"
#include "events/setup_userevents.h"
#include "screens/setup_screen.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "base/kelm_narrowcast.h"
#include "base/kelm_stringarg.h"

#include <array>
#include <optional>
#include <span>

namespace {

// triggerChannelItem looks names up in the model with these flags, so the action of a channel
// outside that model no longer resolves to an item.
const ChannelFilterFlags TriggerChannels = ChannelFilterFlag::Alarm | ChannelFilterFlag::OnChange;
// offeredEffects reads its channels through this flag. EventEffectModel watches the model it gets
// for the same flag, so the two have to change together.
const ChannelFilterFlags EventTargets = ChannelFilterFlags(ChannelFilterFlag::Stateful);

enum class TextForm
{
    // The code lies outside the table and has no wording of its own.
    Unknown,
    // The wording follows the base text: "Fuel" with kind 2 gives "Fuel : reset".
    Suffix,
    // The wording stands alone and the base text is ignored.
    Fixed,
    // The wording comes first; its trailing blank separates it from the base text.
    OpenScreen,
};

struct KindText
{
    TextForm form;
    // Untranslated, since effectKindText translates at the moment of use. Null goes with Unknown.
    const wchar_t* text;
};

// By code: 0 to 33.
constexpr std::array<KindText, 34> KindTexts{{
    {TextForm::Suffix, L" : start"},
    {TextForm::Suffix, L" : stop"},
    {TextForm::Suffix, L" : reset"},
    {TextForm::Suffix, L" : increase"},
    {TextForm::Suffix, L" : decrease"},
    {TextForm::Fixed, L"Revert to switch screen"},
    {TextForm::OpenScreen, L"Open screen "},
    {TextForm::Suffix, L" : goto first msg"},
    {TextForm::Suffix, L" : goto next msg"},
    {TextForm::Suffix, L" : goto last msg"},
    {TextForm::Suffix, L" : goto previous msg"},
    {TextForm::Suffix, L" : delete current msg"},
    {TextForm::Suffix, L" : delete all msgs"},
    {TextForm::Fixed, L"Text Msg Up"},
    {TextForm::Fixed, L"Text Msg Down"},
    {TextForm::Fixed, L"Text Msg Delete"},
    {TextForm::Fixed, L"Text Hide Urgent Panel"},
    {TextForm::Suffix, L" : Toggle"},
    {TextForm::Fixed, L"Analogue Cal Mode"},
    {TextForm::Suffix, L" : Stop until reset"},
    {TextForm::Suffix, L" : Increment Day"},
    {TextForm::Suffix, L" : Decrement Day"},
    {TextForm::Fixed, L"Menu Up"},
    {TextForm::Fixed, L"Menu Down"},
    {TextForm::Fixed, L"Menu Select"},
    {TextForm::Fixed, L"Set g Sensor Offset"},
    {TextForm::Fixed, L"Set g Sensor Installation"},
    {TextForm::Fixed, L"Brightness Increase"},
    {TextForm::Fixed, L"Brightness Decrease"},
    {TextForm::Fixed, L"Revert to previous screen"},
    {TextForm::Suffix, L" : Increment Hour"},
    {TextForm::Suffix, L" : Decrement Hour"},
    {TextForm::Suffix, L" : Increment Minute"},
    {TextForm::Suffix, L" : Decrement Minute"},
}};

// Worded as a lap instead of a stop when the base text names a stopwatch.
constexpr std::uint8_t StopEffect = 1;
// Kinds 25 to 28 act on no channel; their base text is their own wording.
constexpr std::uint8_t FirstShownOnlyEffect = 25;
constexpr std::uint8_t LastShownOnlyEffect = 28;

// The index is tested first because the kind can be any byte: 33 is the last entry, and 34 and
// above give Unknown with a null text.
KindText kindText(std::uint8_t kind)
{
    return kind < KindTexts.size() ? KindTexts[kind] : KindText{TextForm::Unknown, nullptr};
}

// The base text of an offered analogue calibration row: a word of its own, so that the stored
// effect (base text "Analogue Cal Mode") is never taken for it and the effect can be added
// again.
const wchar_t* const AnalogueCalibrationWord = L"Analogue Calibration";

// The kinds a channel of the sensor type offers, in the order the list shows them.
std::span<const std::uint8_t> offeredKinds(std::uint16_t sensorType)
{
    // Static storage is required: the function returns a span onto these arrays, which would
    // dangle if they were ordinary locals.
    static constexpr std::uint8_t Reset[] = {2};
    static constexpr std::uint8_t Distance[] = {2, 3, 4};
    static constexpr std::uint8_t TimeOfDay[] = {2, 3, 4, 20, 21, 30, 31, 32, 33};
    static constexpr std::uint8_t Stopwatch[] = {0, 1, 2, 17, 19};
    static constexpr std::uint8_t Modifier[] = {3, 4, 2};
    static constexpr std::uint8_t Freeze[] = {1, 0};
    static constexpr std::uint8_t History[] = {7, 8, 9, 10, 11, 12};
    static constexpr std::uint8_t TextMessages[] = {13, 14, 15, 16};
    static constexpr std::uint8_t Toggle[] = {17};
    static constexpr std::uint8_t Timer[] = {0, 1, 2, 3, 4};
    static constexpr std::uint8_t Menu[] = {22, 23, 24};
    switch (sensorType) {
    case TID_FUEL:
    case TID_LAP_TIME_SSR:
        return Reset;
    case TID_DIST_COUNTDOWN:
    case TID_PX11_DISTANCE:
        return Distance;
    case TID_TIME_OF_DAY:
        return TimeOfDay;
    case TID_STOPWATCH:
        return Stopwatch;
    case TID_USER_MODIFIER:
        return Modifier;
    case TID_FREEZE:
        return Freeze;
    case TID_HISTORY_STRING:
        return History;
    case TID_TXT_MSG_SSR:
        return TextMessages;
    case TID_TOGGLE_SSR:
        return Toggle;
    case TID_PX_TIMER_SSR:
        return Timer;
    case TID_MENU_SSR:
        return Menu;
    // An empty span makes offeredEffects add no row for the channel.
    default:
        return {};
    }
}

// The base text read as an unsigned decimal number: digits only, up to 32 bits; otherwise none.
std::optional<unsigned> decimalOf(const kelm::String& text)
{
    if (text.empty())
        return std::nullopt;
    // 64 bits hold every intermediate value: the check after each digit keeps value at or below
    // 4294967295, so the next step reaches 42949672959 at most. "4294967295" is accepted,
    // "4294967296" is refused, and "007" reads as 7.
    std::uint64_t value = 0;
    for (const wchar_t ch : text) {
        if (ch < L'0' || ch > L'9')
            return std::nullopt;
        value = value * 10 + static_cast<unsigned>(ch - L'0');
        if (value > 0xFFFFFFFFu)
            return std::nullopt;
    }
    return static_cast<unsigned>(value);
}

// Goes from the name to the unified channel, its main channel and that one's item. Null for the
// empty name of a button action, for a name the model lacks and for a channel without a main
// channel.
kelm::RCPtr<SetupItem> triggerChannelItem(Setup& setup, const kelm::String& name)
{
    const kelm::RefCountedGuardedPtr<ChannelFilterModel> channels = setup.channelFilterModel(TriggerChannels);
    if (!channels || name.empty())
        return nullptr;
    const kelm::GuardedPtr<UnifiedChannel> channel = channels->findByName(name);
    if (!channel)
        return nullptr;
    const kelm::GuardedPtr<SetupChannel> main = channel->mainChannel();
    return main ? main->item() : nullptr;
}

// The selected page's item: none for -1, a number beyond 16 bits raises narrow_cast_error.
kelm::RCPtr<SetupItemImpl> selectedPage(Setup& setup, int page)
{
    // -1 has to be caught before the cast, because it does not fit an unsigned 16-bit number.
    if (page == -1)
        return nullptr;
    return setup.page(kelm::narrow_cast<std::uint16_t>(page));
}

} // namespace

kelm::String eventButtonText(std::uint8_t button)
{
    switch (button) {
    case 1:
        return kelm::translate(L"Reset");
    case 2:
        return kelm::translate(L"Select");
    case 4:
        return kelm::translate(L"Down");
    case 5:
        return kelm::translate(L"Up");
    default:
        return {};
    }
}

kelm::String eventClickText(std::uint8_t clickKind)
{
    switch (clickKind) {
    case 0:
        return kelm::translate(L"click");
    case 1:
        return kelm::translate(L"long click");
    case 2:
        return kelm::translate(L"hold");
    case 4:
        return kelm::translate(L"long hold");
    // Kind 3 ends here too: channel actions carry it and get their wording from
    // channelActionEntry.
    default:
        return {};
    }
}

kelm::String effectKindText(std::uint8_t kind, const kelm::String& baseText)
{
    const KindText entry = kindText(kind);
    switch (entry.form) {
    case TextForm::Suffix:
        // The base text is compared without regard to case: "Stopwatch" with kind 1 gives
        // "Stopwatch : lap", while "Fuel" gives "Fuel : stop".
        if (kind == StopEffect &&
            (baseText.CmpNoCase(L"stopwatch") == 0 || baseText.CmpNoCase(L"stopwatchlap") == 0))
            return baseText + kelm::translate(L" : lap");
        return baseText + kelm::translate(entry.text);
    case TextForm::Fixed:
        return kelm::translate(entry.text);
    case TextForm::OpenScreen:
        return kelm::translate(entry.text) + baseText;
    // The table text is null here and must not reach translate.
    case TextForm::Unknown:
        break;
    }
    return baseText;
}

bool effectNeedsTarget(std::uint8_t kind)
{
    // The range runs past LastShownOnlyEffect up to 29, the previous-screen kind, which needs no
    // channel either.
    return kind != RevertEffect && kind != OpenScreenEffect && kind != AnalogueCalibrationEffect &&
           !(kind >= FirstShownOnlyEffect && kind <= PreviousScreenEffect);
}

// A fresh row has revision -1 and an empty cache, so its first call builds the text. Later calls
// return the cached one until it is cleared.
kelm::String displayText(EffectRow& row, const Setup& setup)
{
    const std::int64_t revision = setup.revision();
    if (revision != row.revision) {
        // Only open-screen texts depend on the setup's titles, so other rows keep their text and
        // just record the revision.
        if (row.kind == OpenScreenEffect)
            row.cachedText.clear();
        row.revision = revision;
    }
    if (!row.cachedText.empty())
        return row.cachedText;
    // Base text "3" gives "Open screen Race" when page 3 is titled Race. Without a title the cache
    // stays empty and the general wording below gives "Open screen 3".
    if (row.kind == OpenScreenEffect)
        if (const std::optional<unsigned> number = decimalOf(row.baseText)) {
            const kelm::String title = pageTitleOf(setup, kelm::narrow_cast<std::uint16_t>(*number));
            if (!title.empty())
                row.cachedText = kelm::translate(L"Open screen %0").arg(title);
        }
    if (row.cachedText.empty())
        row.cachedText = effectKindText(row.kind, row.baseText);
    return row.cachedText;
}

std::vector<EventAction> buttonActions(const Setup& setup)
{
    const DisplayDefinition& display = setup.displayDefinition();
    std::vector<EventAction> actions;
    actions.reserve(display.eventButtons.size() * display.eventPressKinds.size());
    // The name stays empty, which is what marks a button action for EffectMatch and addEffect. Two
    // buttons with four click kinds make eight actions.
    for (const std::uint8_t button : display.eventButtons)
        for (const std::uint8_t click : display.eventPressKinds)
            actions.push_back({{},
                               kelm::translate(L"%0 %1").arg(eventButtonText(button)).arg(eventClickText(click)),
                               button,
                               click});
    return actions;
}

EventAction channelActionEntry(const kelm::String& channelName)
{
    return {channelName, kelm::translate(L"%0 actioned").arg(channelName), NoKey, ChannelActionClick};
}

// Collects the slots once, so that belongs needs one set look-up per event. A button action has no
// name, so no channel is found and m_slots stays empty.
EffectMatch::EffectMatch(Setup& setup, const EventAction& action)
    : m_key(action.key), m_clickKind(action.clickKind)
{
    if (const kelm::RCPtr<SetupItem> channel = triggerChannelItem(setup, action.name))
        for (const kelm::RCPtr<SetupItem>& gauge : eventGaugesFor(setup, *channel))
            m_slots.insert(gauge->storedValueTP<std::uint8_t>(VID_KEY_ID).value_or(NoKey));
}

// An event lacking one of the values is refused. For a button action with key 4, an event with key
// 4 belongs and one with key 101 does not. A channel action holds key 255, which no key below the
// bound can equal, so its slots alone decide.
bool EffectMatch::belongs(SetupItem& event) const
{
    const std::optional<std::uint16_t> click = event.storedValueTP<std::uint16_t>(VID_IDNUM);
    const std::optional<std::uint8_t> key = event.storedValueTP<std::uint8_t>(VID_KEY_ID);
    if (!click || !key || *click != m_clickKind || !event.storedValueTP<std::uint8_t>(VID_EVENT_TYPE))
        return false;
    return *key < FirstNonButtonKey ? *key == m_key : m_slots.contains(*key);
}

// Looks up the channel and its slots for this single event. A loop over events should build one
// EffectMatch first, as findEffectItem does.
bool belongsToAction(Setup& setup, SetupItem& event, const EventAction& action)
{
    return EffectMatch(setup, action).belongs(event);
}

kelm::String storedBaseText(SetupItem& event)
{
    return storedBaseText(event, event.storedValueTP<std::uint8_t>(VID_EVENT_TYPE));
}

// The result is what findEffectItem compares, so it identifies an effect as well as naming it.
// "Revert" and "Previous" have to stay equal to the base texts in offeredEffects, or the same
// effect could be added twice.
kelm::String storedBaseText(SetupItem& event, std::optional<std::uint8_t> kind)
{
    if (kind == RevertEffect)
        return L"Revert";
    if (kind == PreviousScreenEffect)
        return L"Previous";
    if (kind == AnalogueCalibrationEffect)
        return L"Analogue Cal Mode";
    if (kind && *kind >= FirstShownOnlyEffect && *kind <= LastShownOnlyEffect)
        return effectKindText(*kind, {});
    // The screen number becomes decimal text, the form offeredEffects uses, so a stored 3 equals
    // an offered "3".
    if (kind == OpenScreenEffect) {
        const std::optional<std::uint16_t> count = event.storedValueTP<std::uint16_t>(VID_COUNT);
        return count ? kelm::String::number(*count) : kelm::String();
    }
    // The name is read through the reference at each call, so it follows the target when that is
    // renamed.
    const kelm::RCPtr<SetupItem> target = event.getReference(TriggeredItemReference);
    return target ? target->getString(VID_NAME) : kelm::String();
}

// Returns the first match in page order. Priority plays no part in the match, so the look-up keeps
// working while renumber has rewritten only some of the rows.
kelm::RCPtr<SetupItem> findEffectItem(Setup& setup, SetupItem& page, const EventAction& action, const EffectRow& row)
{
    const EffectMatch match(setup, action);
    const std::int32_t count = page.childCount(TID_KEYPAD_EVENT);
    for (std::int32_t i = 0; i < count; ++i) {
        kelm::RCPtr<SetupItem> event = page.childAt(TID_KEYPAD_EVENT, i);
        if (!event || !match.belongs(*event))
            continue;
        const std::optional<std::uint8_t> kind = event->storedValueTP<std::uint8_t>(VID_EVENT_TYPE);
        if (kind == row.kind && storedBaseText(*event, kind) == row.baseText)
            return event;
    }
    return nullptr;
}

std::vector<EffectRow> offeredEffects(Setup& setup)
{
    std::vector<EffectRow> rows;
    if (const kelm::RefCountedGuardedPtr<ChannelFilterModel> targets = setup.channelFilterModel(EventTargets)) {
        const int count = targets->rowCount();
        for (int row = 0; row < count; ++row) {
            const kelm::GuardedPtr<UnifiedChannel> channel = targets->channelAt(row);
            if (!channel)
                continue;
            const kelm::RCPtr<SetupItem> sensor = channel->sensorItem();
            if (!sensor)
                continue;
            const kelm::String& name = channel->name();
            // The display's own text-message alert takes no effects.
            if (sensor->typeId() == TID_TXT_MSG_SSR && name == kelm::String(L"NEW SMS ALERT"))
                continue;
            // These rows carry priority 0; addEffect assigns the real one when it stores the
            // effect.
            for (const std::uint8_t kind : offeredKinds(sensor->typeId()))
                rows.push_back({name, kind});
        }
    }
    const std::uint32_t screens = setup.displayDefinition().nScreens;
    // Starts at 1 and stops before the count: five screens offer 1 to 4, and a count of 0 or 1
    // offers none.
    for (std::uint32_t number = 1; number < screens; ++number)
        rows.push_back({kelm::String::number(number), OpenScreenEffect});
    rows.push_back({L"Revert", RevertEffect});
    rows.push_back({L"Previous", PreviousScreenEffect});
    if (setup.displayDefinition().isType3Family())
        rows.push_back({AnalogueCalibrationWord, AnalogueCalibrationEffect});
    return rows;
}

bool isAlreadyPresent(Setup& setup, SetupItem& page, const EventAction& action, const EffectRow& row)
{
    return static_cast<bool>(findEffectItem(setup, page, action, row));
}

bool addEffect(Setup& setup, int page, const EventAction& action, std::vector<EffectRow>& list,
               const EffectRow& row)
{
    // Without an action the effect would be stored under key 0 and click kind 0, which no
    // action lists: it could be neither seen nor removed.
    if (action.isEmpty())
        return false;
    // Only this action's events count as duplicates, so another button may hold the same effect.
    const kelm::RCPtr<SetupItemImpl> pageItem = selectedPage(setup, page);
    if (!pageItem || isAlreadyPresent(setup, *pageItem, action, row))
        return false;
    bool added = false;
    kelm::RCPtr<SetupItem> target;
    if (effectNeedsTarget(row.kind))
        target = setup.findChannelItemByName(row.baseText.toUtf8());
    if (target || !effectNeedsTarget(row.kind)) {
        std::uint8_t key = action.key;
        if (!action.name.empty()) {
            const kelm::RCPtr<SetupItem> channel = triggerChannelItem(setup, action.name);
            if (!channel)
                throw kelm::Exception(kelm::translate(L"Could not find action output channel node"));
            // The slot replaces the action's key 255, since belongs compares the keys of a
            // channel's events with its slots.
            key = userEventSlotFor(setup, *channel);
        }
        // Both numbers are checked before anything is written.
        const std::uint16_t priority = kelm::narrow_cast<std::uint16_t>(static_cast<std::uint64_t>(list.size()));
        const std::uint16_t screen = row.kind == OpenScreenEffect
                                         ? kelm::narrow_cast<std::uint16_t>(decimalOf(row.baseText).value_or(0))
                                         : std::uint16_t{0};
        const kelm::RCPtr<SetupItem> event = pageItem->insertChild(TID_KEYPAD_EVENT, -1);
        // Until key, kind and click kind are all present, belongs refuses the event, so a list
        // read between these writes leaves it out.
        event->insertValueT<std::uint8_t>(VID_KEY_ID, key);
        event->insertValueT<std::uint8_t>(VID_EVENT_TYPE, row.kind);
        event->insertValueT<std::uint16_t>(VID_IDNUM, action.clickKind);
        event->insertValueT<std::uint16_t>(VID_PRIORITY, priority);
        // storedBaseText reads VID_COUNT for an open-screen effect and the reference for a channel
        // kind, so each gets the one it is recognised by.
        if (row.kind == OpenScreenEffect)
            event->insertValueT<std::uint16_t>(VID_COUNT, screen);
        else if (target)
            event->setReference(TriggeredItemReference, VID_NAME, *target);
        EffectRow stored = row;
        stored.priority = priority;
        list.push_back(std::move(stored));
        // Earlier removals leave gaps in the priorities, which are closed here.
        renumber(setup, page, action, list);
        added = true;
    }
    removeUnusedEventGauges(setup, page);
    return added;
}

// The priority in the row is compared, not the stored one, so the rows must carry what the setup
// holds. Priorities 0, 2, 3 become 0, 1, 2 with two writes; rows already in place cost no look-up.
void renumber(Setup& setup, int page, const EventAction& action, std::vector<EffectRow>& list)
{
    const kelm::RCPtr<SetupItemImpl> pageItem = selectedPage(setup, page);
    if (!pageItem)
        return;
    for (std::size_t position = 0; position < list.size(); ++position) {
        EffectRow& row = list[position];
        const std::uint16_t wanted = kelm::narrow_cast<std::uint16_t>(static_cast<std::uint64_t>(position));
        if (row.priority == wanted)
            continue;
        if (const kelm::RCPtr<SetupItem> item = findEffectItem(setup, *pageItem, action, row))
            item->insertValueT<std::uint16_t>(VID_PRIORITY, wanted);
        // The row takes the new number even when no event was found for it.
        row.priority = wanted;
    }
}

// The caller's list still holds the row afterwards, so the caller has to read the list again.
bool removeEffect(Setup& setup, int page, const EventAction& action, const EffectRow& row)
{
    const kelm::RCPtr<SetupItemImpl> pageItem = selectedPage(setup, page);
    if (!pageItem)
        return false;
    const kelm::RCPtr<SetupItem> item = findEffectItem(setup, *pageItem, action, row);
    if (!item)
        return false;
    item->removeFromParent();
    return true;
}
