// The body of one "page" element with id 1, placed into a minimal file of the display type that
// supports the most gauge kinds: the import ends in the archive's parse error or in a report,
// never in a crash. When a setup comes back, its export imports without errors and exports as
// the same file again.
#include "fuzz_setupxml.h"

#include "catalogue/setup_displaytypes.h"
#include "model/setup_setupfactory.h"

#include <string>

namespace {

std::string fileAround(std::string_view body)
{
    const DisplayTypeEntry* entry = findDisplayType(fuzz::widestGaugeDisplay());
    const std::string model = entry ? entry->model.toUtf8() : std::string();
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n<display_setup type=\"" + model +
           "\">\n<channels><channel type=\"Maths\"><name>Out</name></channel></channels>\n<pages><page id=\"1\">" +
           std::string(body) + "</page></pages>\n</display_setup>\n";
}

// What the export writes inside page 1's element.
std::string pageBody(const std::string& file)
{
    const std::string open = "<page id=\"1\">";
    const std::size_t begin = file.find(open);
    if (begin == std::string::npos)
        return {};
    const std::size_t end = file.find("</page>", begin);
    return file.substr(begin + open.size(), end == std::string::npos ? std::string::npos : end - begin - open.size());
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    fuzz::installSetupXmlCompanions();
    std::vector<fuzz::Bytes> out;
    try {
        const std::shared_ptr<SetupModel> setup = newSetupModel(fuzz::widestGaugeDisplay());
        fuzz::addPageSeedContent(*setup);
        out.push_back(fuzz::bytesOf(pageBody(fuzz::setupXmlText(*setup))));
    } catch (const kelm::Exception&) {
    }
    out.push_back(fuzz::bytesOf(
        "<keypad_events><keypad_event><key_id>5</key_id><event_type>6</event_type><key_type>2</key_type>"
        "<priority>1</priority><screen>3</screen><output>Out</output></keypad_event><keypad_event>"
        "<output>Nope</output></keypad_event></keypad_events><events><event><name>E</name><rate>4</rate>"
        "<key_id>9</key_id><source>Out</source></event><event><name>E</name><key_id>9</key_id></event></events>"));
    out.push_back(fuzz::bytesOf("<gauges><gauge type=\"group\"><gauges><gauge type=\"GROUP\"><gauges><gauge "
                                "type=\"value\"><properties><x value=\"3\"/></properties><filters id=\"66\"/>"
                                "</gauge></gauges></gauge><gauge type=\"FOO\"/><gauge/></gauges></gauge></gauges>"));
    return out;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::installSetupXmlCompanions();
    const std::string text = fileAround(std::string_view(reinterpret_cast<const char*>(data), size));
    fuzz::checkSetupXmlRoundTrip(text);
    return 0;
}
