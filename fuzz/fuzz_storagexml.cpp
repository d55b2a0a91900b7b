// The XML form of storage items on any text. The first byte chooses the reader (the text or
// a byte stream with its declared encoding). Reading may refuse only with a kelm::Exception;
// text that does not parse must add nothing. Whatever was read (all of it, or what came
// before a content error) is written and read into a fresh session: that must read without
// error and write the same document again, and the byte-stream writer must give its UTF-8
// bytes.
#include "fuzz_support.h"

#include "storage_items.h"
#include "storage_session.h"
#include "storage_xml.h"

#include "base/kelm_exception.h"
#include "base/kelm_miscexceptions.h"
#include "base/kelm_string.h"

#include <algorithm>
#include <sstream>
#include <string>

namespace {

bool isEmpty(OB5_Item item)
{
    return Obsidia5::getTypeList(item).empty() && Obsidia5::getValueList(item).empty();
}

// The document of the item; false when its items nest deeper than the reader takes.
bool written(OB5_Item item, kelm::String& out)
{
    try {
        out = ObsidiaXmlExport::write(item);
        return true;
    } catch (const kelm::Exception& error) {
        FUZZ_CHECK(error.message() == L"XML nesting too deep", "writing failed: " + error.message().toUtf8());
        return false;
    }
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    const auto seed = &selectedSeed;
    return {
        seed(0, "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n<obsidia>\n\t<SCALAR NAME=\"Speed\" "
                "MULTIPLIER=\"3.14159\" OUTPUT=\"2\" _6034=\"7\"/>\n</obsidia>\n"),
        seed(1, "<SENSOR_LIBRARY><FUNCTION NAME=\"f\" CATEGORY=\"Pressure\"><FT_IOPAIR FTI_DOUBLE=\"0\" "
                "FTO_DOUBLE=\"1e+300\"/><NOTES LONG_VARSTR=\"a&lf;b &nbsp;c\"/></FUNCTION></SENSOR_LIBRARY>"),
        seed(0, "<obsidia VERSION=\"1.2\" RECADDR=\"197121\" BITMASK_64=\"18446744073709551615\" DEMO=\"yes\">"
                "<_5000><v:data><![CDATA[AAEC]]></v:data><v:NAME>x</v:NAME></_5000></obsidia>"),
        seed(1, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><GROUP NAME=\"\xb0\"><GROUP GAIN=\"300\"/></GROUP>"),
        seed(0, "<obsidia><SCALAR NAME=\"A\"/><EQUIP_NONE/></obsidia>"),
        seed(0, "<obsidia><SCALAR><v:data/></SCALAR></obsidia>"),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    const bool asStream = input.flag();
    const std::string bytes = fuzz::Input::asText(input.rest());

    Obsidia5::Session first;
    const OB5_Item root = OB5_getRoot(first.handle());
    try {
        if (asStream) {
            std::istringstream in(bytes);
            ObsidiaXmlImport::parse(root, in);
        } else {
            ObsidiaXmlImport::parse(root, kelm::String::fromUtf8(bytes));
        }
    } catch (const kelm::DomXmlException&) {
        FUZZ_CHECK(isEmpty(root), "text that does not parse added content: " + fuzz::hex(bytes));
        return 0;
    } catch (const kelm::Exception&) {
        // A content error: what came before it stays and is written below.
    }

    kelm::String text;
    if (!written(root, text))
        return 0;
    std::ostringstream stream;
    ObsidiaXmlExport::write(root, stream);
    FUZZ_CHECK(stream.str() == text.toUtf8(), "the stream writer gives other bytes: " + text.toUtf8());

    Obsidia5::Session second;
    const OB5_Item copy = OB5_getRoot(second.handle());
    try {
        ObsidiaXmlImport::parse(copy, text);
    } catch (const kelm::Exception& error) {
        FUZZ_CHECK(false, "a written document does not read: " + error.message().toUtf8() + " in " + text.toUtf8());
    }
    kelm::String again;
    FUZZ_CHECK(written(copy, again), "a read document nests too deep: " + text.toUtf8());
    FUZZ_CHECK(again == text, "a document reads as another: " + text.toUtf8() + " became " + again.toUtf8());
    return 0;
}
