// The settings file as a store reads it: the bytes are loaded as an XML archive (byte-order
// mark and declaration included) and read by a plain store. Whatever was read must write a
// file that reads back with the same keys, and after one more trip the written file is a
// fixed point (values change their kind only the documented way: plain numbers read as
// unsigned 64-bit come back as texts, reals keep their six-digit text).
#include "fuzz_support.h"

#include "base/kelm_exception.h"
#include "base/kelm_string.h"
#include "data/kelm_archive.h"
#include "xml/kelm_archivexml.h"
#include "xml/kelm_settingsstore.h"

#include <sstream>
#include <string>
#include <vector>

namespace {

using kelm::Archive;
using kelm::ArchiveXml;
using kelm::Settings;
using kelm::String;

String written(Settings& store)
{
    ArchiveXml archive(Archive::Save);
    store.serialize(archive);
    String text;
    archive.toString(text, false);
    return text;
}

void readInto(Settings& store, const String& text)
{
    try {
        ArchiveXml archive(Archive::Load);
        archive.parse(text);
        store.serialize(archive);
    } catch (const kelm::Exception& e) {
        FUZZ_CHECK(false, "a written settings file does not read: " + e.message().toUtf8() + "\n" + text.toUtf8());
    }
}

std::vector<String> keysOf(const Settings& store)
{
    std::vector<String> keys;
    for (const auto& entry : store.values())
        keys.push_back(entry.first);
    return keys;
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {bytesOf("<settings><kvp><![CDATA[{\"theme/dark\":true}]]></kvp></settings>"),
            bytesOf("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><settings><kvp><![CDATA[{\"b\":-2,\"a\":"
                    "[1,2.5,\"x\\u00E9\\n\",null,{\"n\":\"5\"}],\"c\":0x1F,\"d\":1e300}]]></kvp></settings>"),
            bytesOf("<settings><kvp><![CDATA[{\"x\":\"]]]]><![CDATA[>\"}]]></kvp><kvp>{}</kvp></settings>"),
            bytesOf("<user><kvp><![CDATA[{\"u\":1}]]></kvp></user>"), bytesOf("<settings><kvp>[1]</kvp></settings>")};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Settings store;
    try {
        std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
        ArchiveXml archive(in, Archive::Load);
        store.serialize(archive);
    } catch (const kelm::Exception&) {
        return 0;
    }
    const String first = written(store);
    Settings second;
    readInto(second, first);
    FUZZ_CHECK(keysOf(second) == keysOf(store), "a key is lost between reading and writing: " + first.toUtf8());
    const String secondText = written(second);
    Settings third;
    readInto(third, secondText);
    FUZZ_CHECK(written(third) == secondText, "the written file is no fixed point after two trips: " + secondText.toUtf8());
    return 0;
}
