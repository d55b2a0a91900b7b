// Any text parsed as the notes document of an STF file. When it parses, its XML text read
// back and written again is the same text.
#include "fuzz_support.h"

#include "logfiles/vlx_stfnotes.h"

#include <cstdint>
#include <string>
#include <vector>

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {
        fuzz::bytesOf(R"(<notes><main><details><driver value="Ann"/></details></main></notes>)"),
        fuzz::bytesOf(R"(<?xml version="1.0"?><notes><main><user><x a="&amp;&lt;"/></user>)"
                      R"(<weather><air_temp quantity="q" unit="F"/></weather></main></notes>)"),
        fuzz::bytesOf("<notes><main>"),
        fuzz::bytesOf("plain"),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const kelm::String text = kelm::String::FromUTF8(reinterpret_cast<const char*>(data), size);
    vlx::NotesDocument notes;
    if (!notes.parse(text))
    {
        FUZZ_CHECK(!notes.isBuilt(), "a refused text left a document");
        return 0;
    }
    const kelm::String first = notes.toXml();
    vlx::NotesDocument again;
    FUZZ_CHECK(again.parse(first), first.ToStdString());
    const kelm::String second = again.toXml();
    FUZZ_CHECK(first == second, first.ToStdString() + " / " + second.ToStdString());
    return 0;
}
