// Any text read as a channel's element through the settings exchange of a registered channel
// type (chosen by the input's first byte), into a channel of that type (its channel item and
// its sensor item) in one real setup. A refused text raises an ordinary error, never a
// value-width mismatch (a wrongly bound setting, not a fault of the input). Whatever was read
// writes a text that reads back without error, and the text is stable after one more round.
// Every input's edits are rolled back and the channel's first written text read again, which
// must give that text back, so each input starts from the same items. A text holding a NUL
// byte is passed over.
#include "fuzz_support.h"

#include "document/setup_node.h"
#include "sensors/setup_sensorkinds.h"
#include "sensors/setup_sensorproperties.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "base/kelm_string.h"
#include "data/kelm_archive.h"
#include "model/kelm_commandhistory.h"
#include "model/kelm_setupundoscope.h"
#include "xml/kelm_archivexmldoc.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// The display type whose setups take every channel type.
constexpr std::uint16_t DisplayType = 9;
constexpr std::uint16_t SensorReference = 65;

struct FixtureChannel
{
    std::string kind;
    const SensorProperties* properties;
    kelm::RCPtr<SetupItem> channel;
    kelm::RCPtr<SetupItem> sensor;
    std::string untouched;
};

// The channel's element with the sensor element inside, as the setup export lays them out.
void exchange(kelm::ArchiveXmlDoc& archive, const FixtureChannel& c)
{
    c.properties->serializeChannel(archive, *c.channel);
    kelm::ArchiveElementScope scope(archive, true);
    if (archive.beginElement(L"sensor"))
        c.properties->serializeSensor(archive, *c.sensor);
}

std::string writeXml(const FixtureChannel& c)
{
    kelm::ArchiveXmlDoc archive(kelm::Archive::Save);
    archive.beginElement(L"channel");
    exchange(archive, c);
    archive.endElement();
    std::string text;
    archive.toUtf8(text);
    return text;
}

// Into the first element of the text, whatever its name.
void readXml(std::string_view text, const FixtureChannel& c)
{
    kelm::ArchiveXmlDoc archive(kelm::Archive::Load);
    archive.parse(text.data(), text.data() + text.size());
    while (archive.enterNextChild()) {
        if (!archive.currentElementName().empty()) {
            exchange(archive, c);
            archive.endElement();
            return;
        }
        archive.endElement();
    }
}

// The kinds that have settings, in the kind table's order: the first input byte picks one.
std::vector<const SensorKind*> kindsWithSettings()
{
    std::vector<const SensorKind*> kinds;
    for (const SensorKind& kind : sensorKindTable()) {
        if (kind.properties)
            kinds.push_back(&kind);
    }
    return kinds;
}

struct Fixture
{
    std::shared_ptr<SetupModel> model = newSetupModel(DisplayType);
    kelm::CommandHistory history;
    std::vector<FixtureChannel> channels;

    Fixture()
    {
        model->setUndoHandler(&history);
        for (const SensorKind* kind : kindsWithSettings()) {
            const kelm::String name = kind->name + L" channel";
            kelm::RCPtr<SetupItem> channel;
            try {
                channel = kelm::RCPtr<SetupItem>(model->addChannelWithTID(kind->typeId, name).get());
            } catch (const kelm::Exception&) {
                // A kind without an output (the event manager) is never added as a channel:
                // its items are made here.
                channel = itemsOfKind(kind->typeId, name);
            }
            FixtureChannel c{kind->name.toUtf8(), kind->properties, channel,
                             channel ? channel->getReference(SensorReference) : nullptr, {}};
            FUZZ_CHECK(c.sensor, c.kind + ": no channel of the kind could be made");
            c.untouched = writeXml(c);
            channels.push_back(std::move(c));
        }
        history.clearUndo();
    }
    ~Fixture() { model->setUndoHandler(nullptr); }

    kelm::RCPtr<SetupItem> itemsOfKind(std::uint16_t typeId, const kelm::String& name)
    {
        kelm::SetupUndoScope scope(*model, kelm::String(L"fixture"));
        kelm::RCPtr<SetupItem> sensor(model->setupItem()->appendChild(typeId).get());
        kelm::RCPtr<SetupItem> channel(model->setupItem()->appendChild(TID_OUTPUT).get());
        sensor->setString(VID_NAME, name);
        channel->setString(VID_NAME, name);
        channel->setReference(SensorReference, VID_NAME, *sensor);
        return channel;
    }
};

Fixture& fixture()
{
    static Fixture instance;
    return instance;
}

// What a refused text may raise: the archive's errors and the exchanges' own; a width
// mismatch is an internal error and a finding.
bool readRefused(std::string_view text, const FixtureChannel& c)
{
    try {
        readXml(text, c);
        return false;
    } catch (const kelm::InternalException& e) {
        FUZZ_CHECK(false, c.kind + ": an internal error: " + e.message().toUtf8());
    } catch (const std::exception&) {
    }
    return true;
}

void readWritten(const std::string& text, const FixtureChannel& c)
{
    try {
        readXml(text, c);
    } catch (const kelm::Exception& e) {
        FUZZ_CHECK(false, c.kind + ": a written text does not read: " + e.message().toUtf8() + "\n" + text);
    } catch (const std::exception& e) {
        FUZZ_CHECK(false, c.kind + ": a written text does not read: " + e.what() + "\n" + text);
    }
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    const char* const texts[] = {
        ("<channel><sensor><factor>2.5</factor><offset>-1</offset><reciprocal>1</reciprocal>"
         "<signed>0</signed><mask>255</mask><length>8</length><minimum>0</minimum><maximum>100</maximum>"
         "<rate>500</rate><window_sec>1</window_sec><script>$1 - ($2 + $3)</script></sensor></channel>"),
        ("<channel><reset_type>Any Edge</reset_type><default_value>3</default_value>"
         "<timeout_ms>65000</timeout_ms><hours>1</hours><minutes>2</minutes><seconds>3</seconds>"
         "<milliseconds>400</milliseconds><adjust_delta>1000</adjust_delta><initial_state>1</initial_state>"
         "<sensor><filter_type> HoLd</filter_type><update_period_ms>6000</update_period_ms>"
         "<rolling_period_ms>9000</rolling_period_ms></sensor></channel>"),
        ("<channel><case in=\"Oil\" in_type=\"107\" out=\"1\"/><case in=\"Water\" out=\"2\"/>"
         "<can_id>#123</can_id><rsp_can_id>#00000123</rsp_can_id><bytes>1 2  A0 1FF</bytes>"
         "<signals><signal><input type=\"107\">Oil</input></signal></signals><sensor/></channel>"),
        ("<channel><items><item><message>Hot</message><format>%d</format><value>1</value>"
         "<graphic>a.png</graphic></item><item/></items><sensor><pre_delay>5</pre_delay>"
         "<conditions><condition><comparator>Greater</comparator><limit>nan</limit><logic>Or</logic>"
         "</condition><condition><comparator>bogus</comparator></condition></conditions>"
         "<legacy_page_select_id>#0123</legacy_page_select_id><external_buttons_id>#7FF"
         "</external_buttons_id><table/><bitstrings/></sensor></channel>"),
        ("<channel><reset_type></reset_type><timeout_ms>x</timeout_ms><sensor><factor>inf</factor>"
         "<signed>maybe</signed></sensor></channel>"),
    };
    std::vector<Bytes> out;
    const std::size_t kinds = kindsWithSettings().size();
    for (std::size_t kind = 0; kind < kinds; ++kind) {
        for (const char* text : texts)
            out.push_back(selectedSeed(static_cast<std::uint8_t>(kind), text));
    }
    return out;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fixture& f = fixture();
    if (size == 0 || f.channels.empty())
        return 0;
    const FixtureChannel& c = f.channels[data[0] % f.channels.size()];
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    // No XML text can hold a NUL byte, so a text holding one could not be written back.
    if (text.find('\0') != std::string_view::npos)
        return 0;

    {
        kelm::SetupUndoScope scope(*f.model, kelm::String(L"fuzz"));
        if (!readRefused(text, c)) {
            const std::string first = writeXml(c);
            readWritten(first, c);
            const std::string second = writeXml(c);
            readWritten(second, c);
            FUZZ_CHECK(writeXml(c) == second, c.kind + ": a written text is not stable: " + second);
        }
        scope.cancel();
    }
    f.history.clearUndo();
    // Tables are written to the store directly, outside the undo history: reading the channel's
    // first text brings them back, so every input starts from the same items.
    readWritten(c.untouched, c);
    FUZZ_CHECK(writeXml(c) == c.untouched,
               c.kind + ": the channel does not return to its first text: " + writeXml(c));
    return 0;
}
