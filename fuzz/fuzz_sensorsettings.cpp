// Any text read as a channel's element through the settings exchange of every registered
// channel type, into a channel of that type (its channel item and its sensor item) in one real
// setup. A refused text raises an ordinary error, never a value-width mismatch (a wrongly bound
// setting, not a fault of the input). Whatever was read writes a text that reads back without
// error, and the text is stable after one more round. Every input's edits are rolled back, so
// each input starts from the same setup: the rollback is checked against the channel's first
// written text. Input holding a NUL byte is passed over.
#include "fuzz_support.h"

#include "setup_node.h"
#include "setup_sensorkinds.h"
#include "setup_sensorproperties.h"
#include "setup_setupfactory.h"
#include "setup_setupmodel.h"

#include "base/kelm_exception.h"
#include "base/kelm_string.h"
#include "data/kelm_archive.h"
#include "model/kelm_commandhistory.h"
#include "model/kelm_setupundoscope.h"
#include "xml/kelm_archivexmldoc.h"

#include <exception>
#include <memory>
#include <string>
#include <string_view>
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

struct Fixture
{
    std::shared_ptr<SetupModel> model = newSetupModel(DisplayType);
    kelm::CommandHistory history;
    std::vector<FixtureChannel> channels;

    Fixture()
    {
        model->setUndoHandler(&history);
        for (const SensorKind& kind : sensorKindTable()) {
            if (!kind.properties)
                continue;
            kelm::RCPtr<SetupItem> channel(model->addChannelWithTID(kind.typeId, kind.name + L" channel").get());
            if (!channel)
                continue;
            kelm::RCPtr<SetupItem> sensor = channel->getReference(SensorReference);
            if (!sensor)
                continue;
            FixtureChannel c{kind.name.toUtf8(), kind.properties, channel, sensor, {}};
            c.untouched = writeXml(c);
            channels.push_back(std::move(c));
        }
        history.clearUndo();
    }
    ~Fixture() { model->setUndoHandler(nullptr); }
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
    return {
        bytesOf("<channel><sensor><factor>2.5</factor><offset>-1</offset><reciprocal>1</reciprocal>"
                "<signed>0</signed><mask>255</mask><length>8</length><minimum>0</minimum><maximum>100</maximum>"
                "<rate>500</rate><window_sec>1</window_sec><script>$1 - ($2 + $3)</script></sensor></channel>"),
        bytesOf("<channel><reset_type>Any Edge</reset_type><default_value>3</default_value>"
                "<timeout_ms>65000</timeout_ms><hours>1</hours><minutes>2</minutes><seconds>3</seconds>"
                "<milliseconds>400</milliseconds><adjust_delta>1000</adjust_delta><initial_state>1</initial_state>"
                "<sensor><filter_type> HoLd</filter_type><update_period_ms>6000</update_period_ms>"
                "<rolling_period_ms>9000</rolling_period_ms></sensor></channel>"),
        bytesOf("<channel><case in=\"Oil\" in_type=\"107\" out=\"1\"/><case in=\"Water\" out=\"2\"/>"
                "<can_id>#123</can_id><rsp_can_id>#00000123</rsp_can_id><bytes>1 2  A0 1FF</bytes>"
                "<signals><signal><input type=\"107\">Oil</input></signal></signals><sensor/></channel>"),
        bytesOf("<channel><items><item><message>Hot</message><format>%d</format><value>1</value>"
                "<graphic>a.png</graphic></item><item/></items><sensor><pre_delay>5</pre_delay>"
                "<conditions><condition><comparator>Greater</comparator><limit>nan</limit><logic>Or</logic>"
                "</condition><condition><comparator>bogus</comparator></condition></conditions>"
                "<legacy_page_select_id>#0123</legacy_page_select_id><external_buttons_id>#7FF"
                "</external_buttons_id><table/><bitstrings/></sensor></channel>"),
        bytesOf("<channel><reset_type></reset_type><timeout_ms>x</timeout_ms><sensor><factor>inf</factor>"
                "<signed>maybe</signed></sensor></channel>"),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // No XML text can hold a NUL byte, so a text holding one could not be written back.
    if (text.find('\0') != std::string_view::npos)
        return 0;

    Fixture& f = fixture();
    for (const FixtureChannel& c : f.channels) {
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
        FUZZ_CHECK(writeXml(c) == c.untouched, c.kind + ": the rollback left changes: " + writeXml(c));
    }
    return 0;
}
