// Stored graphic paths come from setups made elsewhere. Any text as a path gives an export name
// without a separator, never "." or "..", whose join to a folder has that folder as parent; the
// texts cut from the input, written as a comma-separated list, split back into the same texts.
#include "fuzz_support.h"

#include "rules/images_libraryrules.h"

#include "base/kelm_string.h"
#include "system/kelm_path.h"
#include "text/kelm_listtext.h"

#include <vector>

namespace {

constexpr wchar_t Quote = L'"';

// The reader of what appendListItem writes: a quoted item runs to the quote not doubled.
std::vector<kelm::String> splitList(const kelm::String& list, wchar_t separator)
{
    std::vector<kelm::String> items;
    if (list.empty())
        return items;
    kelm::String item;
    bool quoted = false;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const wchar_t c = list[i];
        if (quoted) {
            if (c != Quote) {
                item += c;
            } else if (i + 1 < list.size() && list[i + 1] == Quote) {
                item += Quote;
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == Quote && item.empty()) {
            quoted = true;
        } else if (c == separator) {
            items.push_back(item);
            item.clear();
        } else {
            item += c;
        }
    }
    items.push_back(item);
    return items;
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {bytesOf("..\\..\\evil.png"), bytesOf(".."), bytesOf("/srv/graphics/logo.png"), bytesOf("C:\\a\\b.bmp"),
            bytesOf("Main, left|RPM|say \"hi\""), bytesOf("a/./b/"), bytesOf("|\"|,|")};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const kelm::String text = kelm::String::fromUtf8(reinterpret_cast<const char*>(data), size);

    const kelm::String name = images::exportTargetName(text);
    FUZZ_CHECK(!name.empty(), "an empty export name");
    FUZZ_CHECK(name.find_first_of(L"/\\") == kelm::String::npos, "a separator in the export name " + name.utf8_string());
    FUZZ_CHECK(name != L"." && name != L"..", "the export name climbs: " + name.utf8_string());
    const kelm::String folder = L"/srv/export";
    FUZZ_CHECK(kelm::ParentFolder(kelm::JoinPath(folder, name)) == folder,
               "the export target leaves the folder: " + name.utf8_string());
    const kelm::String withExtension = images::withImageExtension(kelm::JoinPath(folder, name));
    FUZZ_CHECK(kelm::ParentFolder(withExtension) == folder, "the extension moves the target out of the folder");

    // Items are the pieces between '|'; the list starts with a non-empty first item so that
    // every item written is one the reader gives back.
    std::vector<kelm::String> items;
    kelm::String piece;
    for (const wchar_t c : text) {
        if (c == L'|') {
            items.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    items.push_back(piece);
    kelm::String list;
    std::vector<kelm::String> written;
    for (const kelm::String& item : items) {
        if (list.empty() && item.empty())
            continue;   // an empty first item writes nothing
        kelm::appendListItem(list, item, L",");
        written.push_back(item);
    }
    FUZZ_CHECK(splitList(list, L',') == written, "the list " + list.utf8_string() + " splits into other texts");
    return 0;
}
