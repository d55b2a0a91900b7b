// Any XML as the content of a rule condition's "leds" element, read by the LED states model
// of a display whose LEDs include single-colour ones. The read either completes or stops with
// a foundation exception, and every state it made is of an id the text names, never one
// beyond 65535. What it read, written again and read into a fresh condition, gives the same
// states of every LED of the set, and writes the same text. Input holding a NUL byte is
// passed over.
#include "fuzz_support.h"

#include "channels/setup_unifiedchannelmodel.h"
#include "document/setup_companions.h"
#include "document/setup_node.h"
#include "leds/setup_ledediting.h"
#include "leds/setup_ledsetup.h"
#include "leds/setup_ledstatesmodel.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "model/kelm_commandhistory.h"
#include "model/kelm_setupundoscope.h"
#include "xml/kelm_archivexmldoc.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

// QMB-255GT: 21 rule LEDs, six of them of one hardware colour.
constexpr std::uint16_t DisplayType = 23;

struct Fixture
{
    kelm::CommandHistory history;
    std::shared_ptr<SetupModel> model;
    kelm::RCPtr<SetupItem> rule;

    Fixture()
    {
        installUnifiedChannelModelCompanion();
        installLedSetupCompanion();
        model = newSetupModel(DisplayType);
        model->setUndoHandler(&history);
        const kelm::SetupUndoScope scope(*model, kelm::String(L"fixture"));
        model->addChannel(6, L"Throttle");
        rule = model->setupItem()->childAt(TID_LED_GROUP, 0)->insertChild(TID_LED_RULE, -1);
    }

    const DisplayLEDs& leds() { return dynamic_cast<LEDSetup&>(model->ledSetup()).ledSet(); }
};

Fixture& fixture()
{
    static Fixture made;
    return made;
}

struct State
{
    bool present = false;
    std::uint16_t colour = 0;
    std::uint16_t flashColour = 0;
    std::uint16_t rate = 0;
    std::string channel;

    bool operator==(const State&) const = default;
};

std::vector<State> statesOf(LEDStatesModel& states)
{
    std::vector<State> found;
    for (int row = 0; row < states.rowCount(); ++row) {
        State state;
        if (const kelm::RCPtr<SetupItem> item = states.stateItem(states.ledIndexOfRow(row))) {
            state.present = true;
            state.colour = item->storedValueTP<std::uint16_t>(VID_FILL_COLOUR).value_or(0);
            state.flashColour = item->storedValueTP<std::uint16_t>(VID_FLASH_COLOUR).value_or(0);
            state.rate = item->storedValueTP<std::uint16_t>(VID_MILLISECS).value_or(0);
            if (const kelm::RCPtr<SetupItem> channel = item->getReference(LEDStatesModel::ChannelReference))
                channel->getUtf8(VID_NAME, state.channel);
        }
        found.push_back(state);
    }
    return found;
}

std::string written(LEDStatesModel& states)
{
    kelm::ArchiveXmlDoc archive(kelm::Archive::Save);
    archive.beginElement(L"leds");
    states.serialize(archive);
    archive.endElement();
    std::string text;
    archive.toUtf8(text);
    return text;
}

// The archive open on the document's "leds" element; false when the text is no document.
bool open(kelm::ArchiveXmlDoc& archive, const std::string& document)
{
    try {
        archive.parse(document.data(), document.data() + document.size());
    } catch (const kelm::Exception&) {
        return false;
    }
    return archive.beginElement(L"leds");
}

// The ids the "led" elements name as the archive reads them (0 where none is given), those
// it cannot read left out.
std::set<std::uint64_t> namedIds(const std::string& document)
{
    std::set<std::uint64_t> ids;
    kelm::ArchiveXmlDoc archive(kelm::Archive::Load);
    if (!open(archive, document))
        return ids;
    kelm::ArchiveChildElementCursor cursor(L"led", archive);
    while (cursor.nextChildElement()) {
        std::uint64_t id = 0;
        try {
            archive.serializeAttribute(L"id", id);
        } catch (const kelm::Exception&) {
            continue;
        }
        ids.insert(id);
    }
    return ids;
}

// Reads the document's "leds" element into the states; false when the text is no document.
bool read(const std::string& document, LEDStatesModel& states)
{
    kelm::ArchiveXmlDoc archive(kelm::Archive::Load);
    if (!open(archive, document))
        return false;
    try {
        states.serialize(archive);
    } catch (const kelm::Exception&) {
        // A value the archive cannot read ends the read; what was read stays.
    }
    archive.endElement();
    return true;
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {bytesOf("<led id=\"15\"><colour value=\"ON\"/><flash_colour value=\"Red\"/><flash_rate value=\"250\"/></led>"
                    "<led id=\"0\"><colour value=\"Red\"/><channel value=\"Throttle\"/></led>"),
            bytesOf("<led id=\"70000\"><colour value=\"Blue\"/></led><led id=\"999\"/><led id=\"0x3\"/><led/>"),
            bytesOf("<led id=\"2\"><colour value=\"green\"/><flash_rate value=\"70000\"/></led>"
                    "<led id=\"2\"><flash_colour value=\"Channel\"/></led>"),
            bytesOf("<led id=\"b11\"><flash_rate value=\"x\"/></led><led id=\"-1\"/>")};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (text.find('\0') != std::string_view::npos)
        return 0;
    Fixture& f = fixture();
    const std::string document = "<?xml version=\"1.0\"?><leds>" + std::string(text) + "</leds>";
    {
        const kelm::SetupUndoScope scope(*f.model, kelm::String(L"input"));
        const kelm::RCPtr<SetupItem> first = addFirstCondition(*f.rule);
        const kelm::RCPtr<SetupItem> second = addFirstCondition(*f.rule);
        FUZZ_CHECK(first && second, "no condition could be added");
        {
            LEDStatesModel one(first, f.leds());
            if (read(document, one)) {
                const std::set<std::uint64_t> ids = namedIds(document);
                for (std::int32_t i = 0; i < first->childCount(TID_STATE); ++i) {
                    const std::uint16_t id =
                        first->childAt(TID_STATE, i)->storedValueTP<std::uint16_t>(VID_IDNUM).value_or(0);
                    FUZZ_CHECK(ids.count(id) != 0, "a state of LED " + std::to_string(id) + " that the text does not name");
                    FUZZ_CHECK(id != LEDStatesModel::NoLed, "a state of the index of no LED");
                }
                const std::vector<State> states = statesOf(one);
                const std::string again = written(one);
                LEDStatesModel two(second, f.leds());
                FUZZ_CHECK(read(again, two), "written states do not read: " + again);
                FUZZ_CHECK(statesOf(two) == states, "states read back differ:\n" + again);
                FUZZ_CHECK(written(two) == again, "states read back write another text:\n" + written(two));
            }
        }
        first->removeFromParent();
        second->removeFromParent();
    }
    // Each input starts from the same history.
    f.history.clearUndo();
    return 0;
}
