// Help XML into the help-id registry. A load either succeeds or ends with a kelm::Exception
// (the parser's texts or a conversion error), keeping the items read before it. Loading the
// same text again must end the same way and change nothing: every item merges into the entry
// it made, and no id is new, so it passes even while new ids are refused.
#include "fuzz_support.h"

#include "base/kelm_exception.h"
#include "base/kelm_string.h"
#include "xml/kelm_helpid.h"

#include <string>
#include <vector>

namespace {

using kelm::HelpIdData;
using kelm::HelpIdRegistry;

// The message of the load's error; empty when it succeeds.
std::string load(HelpIdRegistry& registry, const std::string& text)
{
    try {
        registry.loadXml(text.data(), text.data() + text.size());
    } catch (const kelm::Exception& e) {
        const std::string message = e.message().toUtf8();
        FUZZ_CHECK(!message.empty(), "an error without a message");
        return message;
    }
    return {};
}

bool sameEntry(const HelpIdData& a, const HelpIdData& b)
{
    return a.id == b.id && a.title == b.title && a.tip == b.tip && a.status == b.status && a.help == b.help &&
           a.context == b.context;
}

std::vector<HelpIdData> entries(const HelpIdRegistry& registry)
{
    std::vector<HelpIdData> out;
    for (const auto& [id, entry] : registry) {
        FUZZ_CHECK(entry.id == id, "an entry under another id: " + id + " holds " + entry.id);
        out.push_back(entry);
    }
    return out;
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    const auto seed = &fuzz::bytesOf;
    return {seed("<?xml version=\"1.0\" encoding=\"UTF-8\"?><!-- help --><resources>"
                 "<item id=\"gaugeClass/Shape\"><title>Shape</title><tip>Displays a<br/>static shape</tip>"
                 "<status>s</status><help>see <b>this</b> &amp; that</help><context>12</context></item>"
                 "<item id=\"gauge/name\"><title>A &amp; B&nbsp;C</title><tip>x<i>y<br/>z</i></tip></item>"
                 "</resources>"),
            seed("<resources translate=\"false\"><item id=\"a\"><tip>1</tip></item><item id=\"a\"><title>2</title>"
                 "<context>-1</context></item><note/><item id=\"\xC3\xA9\"/></resources>"),
            seed("<resources><item id=\"a\"/><item><title>no id</title></item></resources>"),
            seed("<resources><item id=\"a\"><context>12x</context></item></resources>"),
            seed("<resources translate=\"maybe\"><item id=\"a\"/></resources>"),
            seed("<resources><item id=\"a\"><title><b><b><b>deep</b></b></b></title></item>"),
            seed("<other/>")};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text = fuzz::Input::asText({data, size});

    HelpIdRegistry registry;
    const std::string first = load(registry, text);
    const std::vector<HelpIdData> loaded = entries(registry);

    registry.setRejectNewIds(true);
    const std::string second = load(registry, text);
    FUZZ_CHECK(second == first, "a second load ends otherwise: \"" + first + "\" then \"" + second + "\"");
    const std::vector<HelpIdData> reloaded = entries(registry);
    FUZZ_CHECK(reloaded.size() == loaded.size(), "a second load changes the number of entries");
    for (std::size_t i = 0; i < loaded.size(); ++i)
        FUZZ_CHECK(sameEntry(loaded[i], reloaded[i]), "a second load changes the entry " + loaded[i].id);
    return 0;
}
