// "user_settings.xml" as the user settings store reads it: the bytes are loaded as an XML
// archive and read by a store of its own (no application object, so no theme and no file is
// written). Whatever was read must write a file that reads back with the same keys and
// values, and after one more trip the written file is a fixed point (values change their
// kind only the documented way: plain numbers read as unsigned 64-bit come back as texts).
#include "fuzz_support.h"

#include "settings_usersettings.h"

#include "base/kelm_exception.h"
#include "base/kelm_string.h"
#include "data/kelm_archive.h"
#include "xml/kelm_archivexml.h"

#include <sstream>
#include <string>

namespace {

using kelm::Archive;
using kelm::ArchiveXml;
using kelm::String;

// As the store saves its file: formatted output.
String written(UserSettings& store)
{
    ArchiveXml archive(Archive::Save);
    archive.setNewlines(true);
    store.serialize(archive);
    String text;
    archive.toString(text, true);
    return text;
}

void readInto(UserSettings& store, const String& text)
{
    try {
        ArchiveXml archive(Archive::Load);
        archive.parse(text);
        store.serialize(archive);
    } catch (const kelm::Exception& e) {
        FUZZ_CHECK(false, "a written settings file does not read: " + e.message().toUtf8() + "\n" + text.toUtf8());
    }
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {bytesOf("<user_settings><kvp><![CDATA[{\"updates/enabled\":false,\"display_index\":2}]]></kvp>"
                    "</user_settings>"),
            bytesOf("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<user_settings>\n  <general><tooltips>"
                    "<tooltip_show>1</tooltip_show></tooltips></general>\n  <kvp><![CDATA[{\"a\":[1,2.5,\"x\\u00E9\\n\","
                    "null,{\"n\":\"5\"}],\"b\":-2,\"c\":1e300}]]></kvp><later a=\"1\"/>\n</user_settings>\n"),
            bytesOf("<user_settings><kvp>{\"folders/dbc\":\"/home/u/CAN\"}</kvp><kvp>{\"x\":1}</kvp></user_settings>"),
            bytesOf("<settings><kvp><![CDATA[{\"theme/dark\":true}]]></kvp></settings>"),
            bytesOf("<user_settings><kvp>[1]</kvp></user_settings>"), bytesOf("<user_settings/>")};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    UserSettings store;
    try {
        std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
        ArchiveXml archive(in, Archive::Load);
        store.serialize(archive);
    } catch (const kelm::Exception&) {
        return 0;
    }
    const String first = written(store);
    UserSettings second;
    readInto(second, first);
    FUZZ_CHECK(second.values().size() == store.values().size(), "a key is lost between reading and writing: " + first.toUtf8());
    for (const auto& [key, value] : store.values())
        FUZZ_CHECK(second.contains(key), "the key " + key.toUtf8() + " is lost: " + first.toUtf8());

    const String secondText = written(second);
    UserSettings third;
    readInto(third, secondText);
    FUZZ_CHECK(third.values() == second.values(), "a value changes on the second trip: " + secondText.toUtf8());
    FUZZ_CHECK(written(third) == secondText, "the written file is no fixed point after two trips: " + secondText.toUtf8());
    return 0;
}
