#include "app_fontregistrar.h"

#include "document/setup_tempfolder.h"
#include "fonts/setup_fontfaces.h"
#include "fonts/setup_freetype.h"
#include "fonts/setup_nativefont.h"

#include "base/kelm_exception.h"
#include "base/kelm_logging.h"
#include "system/kelm_fileio.h"

#include <wx/font.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

namespace app {

namespace {

std::vector<kelm::String> systemFaceNames(std::span<const std::uint8_t> bytes)
{
    try {
        const FreeTypeLibrary library;
        return listWindowsFaceNames(library, bytes);
    } catch (const std::exception&) {
        return {};
    }
}

template <typename... Args>
void warn(const Args&... args)
{
    if (const auto logger = kelm::logging::Logger::instance())
        logger->log(kelm::logging::Level::Warning, "ToolkitFontRegistrar: ", args...);
}

} // namespace

void ToolkitFontRegistrar::offerToSystem(const kelm::String& path)
{
    if (!wxFont::AddPrivateFont(wxString(path.toStdWString())))
        warn("the toolkit refused ", path);
    NativeFontResolver::addApplicationFontFile(path.toUtf8());
}

ToolkitFontRegistrar::ToolkitFontRegistrar(Offer offer) : m_offer(std::move(offer)) {}

FontRegistration ToolkitFontRegistrar::registerFont(std::span<const std::uint8_t> bytes)
{
    const std::uint32_t count = freeTypeFaceCount(bytes);
    if (count == 0)
        return {};
    Entry entry;
    try {
        // The file's name is ours alone: nothing of the font's own names goes into a path.
        entry.file = makeTempFileName(L"embeddedfont");
    } catch (const kelm::Exception& e) {
        warn(e.message());
        return {};
    }
    if (!kelm::WriteWholeFile(entry.file, reinterpret_cast<const char*>(bytes.data()), bytes.size())) {
        warn("could not write ", entry.file);
        return {};
    }
    entry.faceNames = systemFaceNames(bytes);
    if (m_offer)
        m_offer(entry.file);
    const std::lock_guard lock(m_mutex);
    const FontRegistrationHandle handle = ++m_lastHandle;
    m_live.emplace(handle, std::move(entry));
    return {count, handle};
}

void ToolkitFontRegistrar::unregisterFont(FontRegistrationHandle handle)
{
    const std::lock_guard lock(m_mutex);
    m_live.erase(handle);
}

std::vector<kelm::String> ToolkitFontRegistrar::faceNames() const
{
    const std::lock_guard lock(m_mutex);
    std::vector<kelm::String> names;
    for (const auto& [handle, entry] : m_live) {
        for (const kelm::String& name : entry.faceNames) {
            if (std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
        }
    }
    return names;
}

std::map<FontRegistrationHandle, kelm::String> ToolkitFontRegistrar::liveFiles() const
{
    const std::lock_guard lock(m_mutex);
    std::map<FontRegistrationHandle, kelm::String> files;
    for (const auto& [handle, entry] : m_live)
        files.emplace(handle, entry.file);
    return files;
}

void installToolkitFontRegistrar()
{
    setFontRegistrar(std::make_shared<ToolkitFontRegistrar>());
}

} // namespace app
