// Any bytes as the manifest of a store of installed definitions, read by a handler on a
// temporary path. A manifest that cannot be read is moved to the path with ".corrupted" and
// reported as SetupFailure, touching nothing else; one that reads, written again by
// serializeManifest, reads back to the same revision and entries (or is refused by the
// archive's writer with its own error).
#include "fuzz_support.h"

#include "store/kelmcom_ecuinstallation.h"

#include "base/kelmcom_failures.h"

#include "base/kelm_exception.h"

#include "data/kelm_archive.h"
#include "system/kelm_path.h"
#include "xml/kelm_archivexmldoc.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using kelmcom::EcuInstallationList;

namespace {

// Plain storage, so the exit handler still finds the name after static objects are gone.
char g_workFolder[4096];

const fs::path& workFolder()
{
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "fuzz_ecumanifest_XXXXXX").string();
        if (pattern.size() >= sizeof g_workFolder || ::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        fs::create_directories(fs::path(pattern) / "KYN");
        pattern.copy(g_workFolder, pattern.size());
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(fs::path(g_workFolder), ignored);
        });
        return fs::path(pattern);
    }();
    return folder;
}

void write(const fs::path& path, const std::uint8_t* data, std::size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::string describe(const EcuInstallationList& list)
{
    std::string text = list.revision.toPacked();
    for (const auto& [name, versions] : list.entries)
        for (const auto& [version, installation] : versions)
            text += " [" + name.toUtf8() + "|" + version.toUtf8() + "|" + installation.filename.toUtf8() + "|" +
                    installation.origpath_text + "|" + (installation.check_updates ? "1" : "0") + "|" +
                    installation.identity.toText() + "]";
    return text;
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {
        bytesOf(""),
        bytesOf("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<installations revision=\"00112233445566778899AABBCCDDEEFF\">"
                "<ecu name=\" BXQ16 \" version=\"1.0\" filename=\"bxq.kyn\" origpath=\"/src/bxq.kyn\" check_updates=\"1\"/>"
                "<ecu name=\"M\" version=\"2\" filename=\"/abs/m.kyn\" origpath=\"{&quot;Name&quot;:&quot;M&quot;,"
                "&quot;OriginalPath&quot;:&quot;/src&quot;}\" check_updates=\"0\"/>"
                "<ecu version=\"3\"/></installations>"),
        bytesOf("<installations revision=\"0011\"/>"),
        bytesOf("<other><ecu name=\"A\"/></other>"),
        bytesOf("<installations><ecu name=\"A\" check_updates=\"maybe\"/></installations>"),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fs::path folder = workFolder();
    const fs::path manifest = folder / "ecu_installations.xml";
    const fs::path corrupted = folder / "ecu_installations.xml.corrupted";
    const kelm::String definitions((folder / "KYN").wstring());
    fs::remove(corrupted);
    write(manifest, data, size);

    EcuInstallationList read;
    try {
        const kelmcom::EcuInstallHandler handler(kelm::String(manifest.wstring()), definitions);
        read = handler.list();
    } catch (const kelmcom::SetupFailure&) {
        FUZZ_CHECK(!fs::exists(manifest) && fs::exists(corrupted), "a corrupted manifest was not moved aside");
        FUZZ_CHECK(fs::file_size(corrupted) == size, "the moved manifest changed");
        return 0;
    }
    FUZZ_CHECK(!fs::exists(corrupted), "a readable manifest was moved");

    const fs::path rewritten = folder / "rewritten.xml";
    try {
        kelm::ArchiveXmlDoc out(kelm::String(rewritten.wstring()), kelm::Archive::Save);
        EcuInstallationList copy = read;
        copy.serializeManifest(out, definitions);
        out.close();
    } catch (const kelm::Exception&) {
        // The archive refuses texts it cannot write (a control character read from a
        // reference, say) with its own error; the store itself never writes the manifest.
        return 0;
    }
    EcuInstallationList back;
    try {
        const kelmcom::EcuInstallHandler again(kelm::String(rewritten.wstring()), definitions);
        back = again.list();
    } catch (const kelmcom::SetupFailure&) {
        FUZZ_CHECK(false, "a written manifest does not read: " + describe(read));
    }
    FUZZ_CHECK(describe(back) == describe(read), describe(read) + "\nread back as\n" + describe(back));
    return 0;
}
