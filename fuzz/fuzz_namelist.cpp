// The channel-name list the data-analysis program puts on the clipboard. The first byte
// chooses the route, the rest is the input.
// - Even: custom-format bytes. A refused buffer leaves the list as it was; a positive version
//   leaves it too; anything read writes bytes that read back as the same list and write again
//   as the same bytes.
// - Odd: pasted text (as UTF-8). Its names hold no separator and no white space at either
//   end; joined and split again they come back, less the empty ones; and they survive the
//   custom format.
#include "fuzz_support.h"

#include "dalink_namelistformat.h"

#include "base/kelm_string.h"
#include "data/kelm_archiveexception.h"
#include "text/kelm_valuetext.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Names = std::vector<kelm::String>;

fuzz::Bytes custom(std::initializer_list<fuzz::Bytes> parts)
{
    fuzz::Bytes out{0};
    for (const fuzz::Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

fuzz::Bytes u32(std::uint32_t value)
{
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

std::string listText(const Names& names)
{
    std::string out;
    for (const kelm::String& name : names)
        out += "[" + name.toUtf8() + "]";
    return out;
}

void customRoute(std::span<const std::uint8_t> bytes)
{
    const Names before{kelm::String(L"before")};
    Names list = before;
    bool replaced = false;
    try {
        replaced = dalink::readNameList(bytes, list);
    } catch (const kelm::ArchiveException&) {
        FUZZ_CHECK(list == before, "refused bytes changed the list: " + fuzz::hex(bytes));
        return;
    }
    if (!replaced) {
        FUZZ_CHECK(list == before, "a later version changed the list: " + fuzz::hex(bytes));
        FUZZ_CHECK(bytes.size() >= 4 && bytes[3] < 0x80 && std::any_of(bytes.begin(), bytes.begin() + 4,
                                                                       [](std::uint8_t b) { return b != 0; }),
                   "a version of 0 or below left the list: " + fuzz::hex(bytes));
        return;
    }
    const fuzz::Bytes written = dalink::nameListBytes(list);
    FUZZ_CHECK(written.size() >= 8 && std::all_of(written.begin(), written.begin() + 4,
                                                  [](std::uint8_t b) { return b == 0; }),
               "written bytes do not start with version 0: " + fuzz::hex(written));
    Names back;
    FUZZ_CHECK(dalink::readNameList(written, back), "written bytes were not read: " + fuzz::hex(written));
    FUZZ_CHECK(back == list, "read " + listText(list) + ", written and read back " + listText(back));
    FUZZ_CHECK(dalink::nameListBytes(back) == written, "a second trip changed the bytes: " + fuzz::hex(written));
}

bool isSeparator(wchar_t unit)
{
    return unit == L'\t' || unit == L'\r' || unit == L'\n' || unit == L',';
}

void textRoute(std::span<const std::uint8_t> bytes)
{
    const kelm::String text = kelm::String::fromUtf8(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const Names names = dalink::splitNameListText(text);
    Names nonEmpty;
    for (const kelm::String& name : names) {
        const std::wstring units = name.ToStdWstring();
        FUZZ_CHECK(std::none_of(units.begin(), units.end(), isSeparator), "a name holds a separator: " + fuzz::hex(units));
        kelm::String trimmed = name;
        kelm::trimRight(trimmed);
        kelm::trimLeft(trimmed);
        FUZZ_CHECK(trimmed == name, "a name keeps white space at an end: " + fuzz::hex(units));
        if (!name.empty())
            nonEmpty.push_back(name);
    }
    const Names again = dalink::splitNameListText(dalink::nameListText(names));
    FUZZ_CHECK(again == nonEmpty, "split " + listText(names) + ", joined and split again " + listText(again));
    Names back;
    FUZZ_CHECK(dalink::readNameList(dalink::nameListBytes(names), back) && back == names,
               "pasted names did not survive the custom format: " + listText(names));
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    const fuzz::Bytes zero = u32(0);
    return {
        // An empty list.
        custom({zero, zero}),
        // Two wide records: "RPM" and "Öl".
        custom({zero, u32(2), u32(3), {1, 'R', 0, 'P', 0, 'M', 0}, u32(2), {1, 0xD6, 0, 'l', 0}}),
        // A narrow record in code page 1252: "Öl€".
        custom({zero, u32(1), u32(3), {0, 0xD6, 'l', 0x80}}),
        // A truncated record: five units announced, two there.
        custom({zero, u32(1), u32(5), {1, 'G', 0, 'e', 0}}),
        selectedSeed(1, "RPM, Speed\n\nGear\t"),
        selectedSeed(1, "  ,\xC3\x96l\r\n\xF0\x9F\x98\x80\t\x0B"),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    const bool text = input.flag();
    if (text)
        textRoute(input.rest());
    else
        customRoute(input.rest());
    return 0;
}
