// Keypad events and gauges from outside: page 0 and screen 1 of a new setup (display type 3,
// 8 or an ordinary one) get gauges and keypad events whose values (some left out, some of
// another width) and references come from the input. Every query form, the slot allocation,
// the clean-ups, the event models and the trigger texts run over them. Nothing may crash or
// escape; an allocated slot lies between the base and 254 and is free; after the clean-ups no
// keypad event of the cleaned pages has a user event key without a gauge of page 0, and no
// event gauge of a key that nothing uses is left on them.
#include "fuzz_support.h"

#include "channels/setup_unifiedchannelmodel.h"
#include "document/setup_companions.h"
#include "events/setup_eventeffects.h"
#include "events/setup_eventmodels.h"
#include "events/setup_triggersummary.h"
#include "events/setup_userevents.h"
#include "graphics/setup_graphicmodels.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"
#include "screens/setup_screen.h"
#include "screens/setup_screengraphics.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "model/kelm_setupundoscope.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// exercise() picks one entry per run with an input value, so a new entry here changes what
// existing inputs mean.
constexpr std::array<std::uint16_t, 3> DisplayTypes{3, 8, 2};
// Serves twice: fill() stores these as event types and the queries ask for the same list, so a
// query can meet events of its own kind.
constexpr std::array<std::uint8_t, 6> Kinds{0, 1, 2, 5, 6, 29};

// Called at the start of each run, but the static local runs the lambda only on the first call of
// the process; later runs reuse the installed companions.
void installCompanions()
{
    static const bool installed = [] {
        installUnifiedChannelModelCompanion();
        installGraphicModelCompanions();
        installScreenGraphicsCompanion();
        installScreenCompanion();
        return true;
    }();
    static_cast<void>(installed);
}

// A value of the declared width, of another width, or none.
template <class T>
void writeValue(fuzz::Input& input, SetupItem& item, std::uint16_t vid, T value)
{
    // Four choices: 0 stores nothing, 1 stores the wrong width, 2 and 3 store the value as
    // declared. The caller has already drawn the value from the input, so its bytes are used up
    // even when nothing is stored.
    switch (input.below(4)) {
    case 0:
        break;
    case 1: {
        const std::uint32_t other = input.value<std::uint32_t>();
        // The width passed never equals sizeof(T): a one-byte value is stored as two bytes, a
        // two-byte value as one. The four-byte source is long enough for both.
        item.setValue(vid, &other, sizeof(T) == 1 ? 2 : 1);
        break;
    }
    default:
        item.insertValueT<T>(vid, value);
        break;
    }
}

// A key near the slots most of the time, any byte otherwise.
std::uint8_t keyFrom(fuzz::Input& input)
{
    const std::uint8_t raw = input.byte();
    // Maps the byte to 98 to 109, so events and gauges often share a key: raw 30 gives 30 % 12 = 6
    // and key 104. Without such collisions the checks on used and unused gauges would rarely have
    // matching pairs.
    return input.flag() ? static_cast<std::uint8_t>(98 + raw % 12) : raw;
}

void reference(fuzz::Input& input, SetupItem& item, std::uint16_t id, const std::vector<kelm::RCPtr<SetupItem>>& targets)
{
    // One choice more than there are targets; the last one leaves the reference unset. With three
    // targets the choices are 0 to 3, and 3 sets nothing.
    const std::size_t choice = input.below(targets.size() + 1);
    if (choice < targets.size())
        item.setReference(id, VID_NAME, *targets[choice]);
}

void fill(fuzz::Input& input, SetupItem& page, const std::vector<kelm::RCPtr<SetupItem>>& targets)
{
    const std::size_t gauges = input.below(24);
    for (std::size_t i = 0; i < gauges; ++i) {
        const kelm::RCPtr<SetupItem> gauge = page.insertChild(TID_GAUGE, -1);
        // Half of the flag's outcomes give a real event gauge; the others take a kind from 0 to
        // 19, so the clean-ups also meet gauges they must leave alone.
        const std::uint16_t kind = input.flag() ? EventGaugeKind : static_cast<std::uint16_t>(input.below(20));
        writeValue<std::uint16_t>(input, *gauge, VID_GAUGE, kind);
        writeValue<std::uint8_t>(input, *gauge, VID_KEY_ID, keyFrom(input));
        reference(input, *gauge, EventSourceReference, targets);
        reference(input, *gauge, TriggeredItemReference, targets);
    }
    const std::size_t events = input.below(48);
    for (std::size_t i = 0; i < events; ++i) {
        const kelm::RCPtr<SetupItem> event = page.insertChild(TID_KEYPAD_EVENT, -1);
        writeValue<std::uint8_t>(input, *event, VID_KEY_ID, keyFrom(input));
        writeValue<std::uint8_t>(input, *event, VID_EVENT_TYPE, Kinds[input.below(Kinds.size())]);
        writeValue<std::uint16_t>(input, *event, VID_IDNUM, static_cast<std::uint16_t>(input.below(5)));
        writeValue<std::uint16_t>(input, *event, VID_PRIORITY, input.value<std::uint16_t>());
        writeValue<std::uint16_t>(input, *event, VID_COUNT, input.value<std::uint16_t>());
        reference(input, *event, TriggeredItemReference, targets);
    }
}

// An item without a stored key reads as NoKey, which lets checkCleaned() compare keys without a
// separate test for a missing one.
std::uint8_t keyOf(SetupItem& item)
{
    return item.storedValueTP<std::uint8_t>(VID_KEY_ID).value_or(NoKey);
}

// Holds only after both clean-ups have run over both pages, since a key's gauge and its events may
// lie on different pages.
void checkCleaned(Setup& setup, SetupItem& page)
{
    for (std::int32_t i = 0; i < page.childCount(TID_KEYPAD_EVENT); ++i) {
        const std::uint8_t key = keyOf(*page.childAt(TID_KEYPAD_EVENT, i));
        // An implication: keys outside the user event range pass at once, and only a user event
        // key needs its gauge.
        FUZZ_CHECK(!isUserEventKey(setup, key) || hasEventGauge(setup, key),
                   "a user event key without its gauge: " + std::to_string(key));
    }
    for (std::int32_t i = 0; i < page.childCount(TID_GAUGE); ++i) {
        SetupItem& gauge = *page.childAt(TID_GAUGE, i);
        const std::uint8_t key = keyOf(gauge);
        // A gauge with no stored kind yields an empty optional, which never equals EventGaugeKind,
        // so it is skipped like a gauge of another kind.
        if (gauge.storedValueTP<std::uint16_t>(VID_GAUGE) != EventGaugeKind || !isUserEventKey(setup, key))
            continue;
        bool usedHere = false;
        for (std::int32_t e = 0; e < page.childCount(TID_KEYPAD_EVENT); ++e)
            usedHere = usedHere || keyOf(*page.childAt(TID_KEYPAD_EVENT, e)) == key;
        // A gauge may stay if an event on its own page has the key or if isKeyUsedOnAnyPage()
        // reports a use elsewhere.
        FUZZ_CHECK(usedHere || isKeyUsedOnAnyPage(setup, key), "an unused event gauge stayed: " + std::to_string(key));
    }
}

void exercise(fuzz::Input& input)
{
    const std::shared_ptr<SetupModel> setup = newSetupModel(DisplayTypes[input.below(DisplayTypes.size())]);
    // Declared after the setup, so it is destroyed first; every edit below, clean-ups included,
    // happens while it is open.
    kelm::SetupUndoScope scope(*setup, kelm::String(L"fuzz"));
    // The last target exists only to be removed after the pages are filled; the other two stay and
    // are queried.
    std::vector<kelm::RCPtr<SetupItem>> targets{
        kelm::RCPtr<SetupItem>(setup->addChannel(8, L"Oil").get()),
        kelm::RCPtr<SetupItem>(setup->addChannelWithTID(TID_STOPWATCH, L"Watch").get()),
        kelm::RCPtr<SetupItem>(setup->addChannelWithTID(TID_FUEL, L"Gone").get()),
    };
    const kelm::RCPtr<SetupItem> allScreens(setup->page(0).get());
    kelm::RCPtr<SetupItem> screen(setup->page(1).get());
    if (!screen)
        screen = kelm::RCPtr<SetupItem>(setup->screen().createPage(*setup, 1).get());
    if (!allScreens || !screen)
        return;
    for (SetupItem* page : {allScreens.get(), screen.get()}) {
        // Empties whatever gauges and keypad events the new setup brought along, so the pages hold
        // just what the input describes. A page without such a group gives null and is skipped.
        for (const std::uint16_t type : {TID_GAUGE, TID_KEYPAD_EVENT})
            if (const kelm::RCPtr<SetupGroup> group = page->childGroup(type, false))
                group->removeAll();
        fill(input, *page, targets);
    }
    // A reference that dangles.
    targets.back()->removeFromParent();
    // Drops the test's own pointer too. Gauges and events filled earlier may still refer to the
    // removed item, and the queries below use only the two remaining targets.
    targets.pop_back();
    setup->flushNodeEvents();

    // Two targets, six kinds, three pages and four query forms make 144 calls. Page 999 is one
    // this test never creates. The results are ignored: the queries only have to return.
    for (const kelm::RCPtr<SetupItem>& target : targets)
        for (const std::uint8_t kind : Kinds)
            for (const int page : {0, 1, 999}) {
                collectKeypadEvents(*setup, page, *target, kind);
                collectKeypadEvents(*setup, page, *target, kind, KeypadEventKeys::UserEvents);
                collectKeypadEvents(*setup, page, *target, kind, KeypadEventKeys::AllScreensButtons);
                collectKeypadEvents(*setup, page, *target, kind, keyFrom(input));
            }
    // The trigger texts read whatever the events and gauges hold.
    for (const kelm::RCPtr<SetupItem>& target : targets)
        for (const std::uint8_t kind : Kinds) {
            const TriggerSummary summary(*setup, *target, kind);
            summary.summaryText();
            summary.detailsText();
        }
    // Runs before the clean-ups, while the gauges from the input still occupy slots. Running out
    // of slots is a valid outcome, but only with this exact message; another kelm exception fails
    // the check.
    try {
        const std::uint8_t slot = allocateUserEventSlot(*setup);
        FUZZ_CHECK(slot >= userEventSlotBase(*setup) && slot <= LastUserKey, "slot out of range");
        FUZZ_CHECK(!hasEventGauge(*setup, slot), "slot in use");
    } catch (const kelm::Exception& error) {
        FUZZ_CHECK(error.message() == kelm::String(L"No more event slots available"), error.message().toUtf8());
    }

    EventActionModel actions;
    actions.setSetup(setup);
    actions.setScreen(1);
    EventEffectModel offered;
    offered.setSetup(setup);
    EventEffectSelectedModel selected(offered);
    // Only the selected model changes screen. The actions stay those of screen 1, so page 0 is
    // also asked about actions taken from another page.
    for (const int page : {0, 1}) {
        selected.setScreen(page);
        for (int row = 0; row < actions.rowCount(); ++row) {
            actions.hasEffects(row);
            selected.setAction(actions.actionAt(row));
            for (int shown = 0; shown < selected.rowCount(); ++shown)
                selected.displayText(selected.index(shown, 0, kelm::ModelIndex::invalid()), 0);
        }
    }

    // Events go first, on both pages, then gauges. A removed event can be the last user of its
    // key, so gauges cleaned earlier could leave one behind that nothing uses any more.
    removeInvalidUserEvents(*setup, 0);
    removeInvalidUserEvents(*setup, 1);
    removeUnusedEventGauges(*setup, 0);
    removeUnusedEventGauges(*setup, 1);
    setup->flushNodeEvents();
    checkCleaned(*setup, *allScreens);
    checkCleaned(*setup, *screen);
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    std::vector<Bytes> out;
    out.push_back(Bytes{});
    out.push_back(Bytes{0, 5, 1, 2, 2, 100, 2, 2, 0, 2, 2, 101, 1, 3, 2, 2, 1, 2, 2, 3, 2, 2});
    Bytes many(512);
    // The factor 37 is odd, so the low byte runs through all 256 values before repeating: 11, 48,
    // 85 and so on, twice over the 512 bytes.
    for (std::size_t i = 0; i < many.size(); ++i)
        many[i] = static_cast<std::uint8_t>(i * 37 + 11);
    out.push_back(many);
    return out;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    installCompanions();
    fuzz::Input input(data, size);
    exercise(input);
    return 0;
}
