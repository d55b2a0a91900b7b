// Any bytes as a per-user "tags.xml": a file that loads lists its tag names, takes a fixed
// name, saves to a sandbox path and loads again to the same names in the same order plus the
// added one; one that does not load is refused with one of the loader's two texts. A second
// route takes list texts and names: removing a name from a list leaves it in the list exactly
// when it stood there more than once as a whole element.
#include "fuzz_support.h"

#include "screens/setup_tagdefinitions.h"

#include "base/kelm_exception.h"
#include "base/kelm_string.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Plain storage, so the exit handler still finds the name after static objects are gone.
char g_workFolder[4096];

const fs::path& workFolder()
{
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "fuzz_tagsfile_XXXXXX").string();
        if (pattern.size() >= sizeof g_workFolder || ::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        pattern.copy(g_workFolder, pattern.size());
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(fs::path(g_workFolder), ignored);
        });
        return fs::path(pattern);
    }();
    return folder;
}

std::vector<kelm::String> namesOf(const TagDefinitionsFile& file)
{
    std::vector<kelm::String> names;
    file.forEachTag([&names](const TagDefinitionData& tag) { names.push_back(tag.name); });
    return names;
}

std::string describe(const std::vector<kelm::String>& names)
{
    std::string text;
    for (const kelm::String& name : names)
        text += "[" + fuzz::hex(std::wstring_view(name.wc_str(), name.length())) + "]";
    return text;
}

// Whole elements of the list equal to the name.
int occurrences(const std::wstring& list, const std::wstring& name)
{
    int count = 0;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(L';', start);
        if (end == std::wstring::npos)
            end = list.size();
        if (list.compare(start, end - start, name) == 0)
            ++count;
        start = end + 1;
    }
    return count;
}

void checkFile(std::span<const std::uint8_t> bytes)
{
    const fs::path input = workFolder() / "tags.xml";
    const fs::path saved = workFolder() / "saved.xml";
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const kelm::String path(input.wstring());
    kelm::RCPtr<TagDefinitionsFile> file;
    try {
        file = TagDefinitionsFile::load(path);
    } catch (const kelm::Exception& e) {
        const kelm::String message = e.message();
        FUZZ_CHECK(message == kelm::String(L"Failed to load tag definitions file: ") + path ||
                       message == kelm::String(L"Tag definitions file does not contain a root <tags> element: ") + path,
                   message.toUtf8());
        return;
    }
    std::vector<kelm::String> names = namesOf(*file);
    const kelm::String added(L"Fuzz tag");
    const bool present = file->findTag(added) != nullptr;
    file->addTag(added);
    if (!present)
        names.push_back(added);
    try {
        file->save(kelm::String(saved.wstring()));
    } catch (const kelm::Exception&) {
        // A name the writer cannot encode (a lone surrogate) is refused with its own error.
        return;
    }
    kelm::RCPtr<TagDefinitionsFile> back;
    try {
        back = TagDefinitionsFile::load(kelm::String(saved.wstring()));
    } catch (const kelm::Exception& e) {
        FUZZ_CHECK(false, "a saved file does not load: " + e.message().toUtf8());
    }
    const std::vector<kelm::String> reread = namesOf(*back);
    FUZZ_CHECK(reread == names, describe(names) + "\nread back as\n" + describe(reread));
}

void checkList(fuzz::Input& input)
{
    const std::string listBytes = input.text(64);
    const std::string nameBytes = input.text(8);
    // Small alphabets, so that names and separators meet often.
    std::wstring list;
    for (const char c : listBytes)
        list += L"ab;A "[static_cast<unsigned char>(c) % 5];
    std::wstring name;
    for (const char c : nameBytes)
        name += L"ab;A "[static_cast<unsigned char>(c) % 5];
    if (name.find(L';') != std::wstring::npos)
        return;
    kelm::String text(list);
    const int before = occurrences(list, name);
    const bool removed = removeTagFromList(text, kelm::String(name));
    FUZZ_CHECK(removed == (!name.empty() && before > 0), fuzz::hex(list) + " / " + fuzz::hex(name));
    FUZZ_CHECK(listHasTag(text, kelm::String(name)) == (!name.empty() && before > 1),
               fuzz::hex(list) + " / " + fuzz::hex(name) + " -> " + text.toUtf8());
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {
        selectedSeed(0, ""),
        selectedSeed(0, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><tags><tag name=\"Track\"/><tag name=\"Race day\"/>"
                        "</tags>"),
        selectedSeed(0, "<tags version=\"2\"><!-- note --><group><tag name=\"Inner\"/></group><tag/>"
                        "<tag name=\"a;b\" extra=\"x\"/><tag name=\"Track\"/><tag name=\"Track\"/></tags>"),
        selectedSeed(0, "<labels><tag name=\"a\"/></labels>"),
        selectedSeed(0, "<tags><tag name=\"&eacute;t&#233;\"/>"),
        selectedSeed(1, "\x05" "ab;ab" "\x02" "ab"),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    if (input.byte() % 2 == 0)
        checkFile(input.rest());
    else
        checkList(input);
    return 0;
}
