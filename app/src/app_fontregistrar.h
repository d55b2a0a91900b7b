// The fonts a setup embeds, offered as faces of the designer itself: the bytes are written to
// a file in the designer's temporary folder, which the toolkit takes as a private font and the
// native fonts as an application font. Neither can give one font back before the process
// ends, so an unregistered face stays usable until then, and its file goes with the temporary
// folder's clean-up at the next start; unregistering only drops the face names from the lists
// of installed faces.
#pragma once

#include "fonts/setup_fontregistrar.h"

#include "base/kelm_string.h"

#include <functional>
#include <map>
#include <mutex>
#include <span>
#include <vector>

namespace app {

class ToolkitFontRegistrar final : public FontRegistrar
{
public:
    // Offers a written font file to the system's font lists.
    using Offer = std::function<void(const kelm::String& path)>;

    // The toolkit's private fonts and the native fonts' application fonts.
    static void offerToSystem(const kelm::String& path);

    explicit ToolkitFontRegistrar(Offer offer = &ToolkitFontRegistrar::offerToSystem);

    // Only bytes FreeType takes for a font are written and offered (counted first); the null
    // handle, and nothing written, for any other bytes or when the file cannot be written.
    FontRegistration registerFont(std::span<const std::uint8_t> bytes) override;
    // Never throws; an unknown handle does nothing.
    void unregisterFont(FontRegistrationHandle handle) override;
    // The system face names of the live registrations' files, each once, in handle order.
    std::vector<kelm::String> faceNames() const override;

    // The file of each live registration, by handle.
    std::map<FontRegistrationHandle, kelm::String> liveFiles() const;

private:
    struct Entry
    {
        kelm::String file;
        std::vector<kelm::String> faceNames;
    };

    Offer m_offer;
    mutable std::mutex m_mutex;
    std::map<FontRegistrationHandle, Entry> m_live;
    FontRegistrationHandle m_lastHandle = 0;
};

// Makes a ToolkitFontRegistrar the process's registrar; before the first setup opens.
void installToolkitFontRegistrar();

} // namespace app
