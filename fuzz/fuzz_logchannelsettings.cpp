// Any text read as the settings archive of a log channel's information, in the first element
// of the text whatever its name. A text the archive refuses leaves the settings as they were;
// one it takes writes settings that read back into an information of the same settings
// digest. Input holding a NUL byte is passed over.
#include "fuzz_support.h"

#include "logdata/vlx_logdatachannelinfo.h"

#include "base/kelm_exception.h"
#include "xml/kelm_archivexmldoc.h"

#include <string>
#include <string_view>
#include <vector>

using vlx::LogChannelInfo;

namespace {

// Into the first element of the text, whatever its name.
void readSettings(std::string_view text, LogChannelInfo& info)
{
    kelm::ArchiveXmlDoc archive(kelm::Archive::Load);
    archive.parse(text.data(), text.data() + text.size());
    while (archive.enterNextChild()) {
        if (!archive.currentElementName().empty()) {
            info.serializeSettings(archive);
            archive.endElement();
            return;
        }
        archive.endElement();
    }
}

std::string writeSettings(LogChannelInfo& info)
{
    kelm::ArchiveXmlDoc archive(kelm::Archive::Save);
    {
        const kelm::ArchiveElement element(archive, L"channel");
        info.serializeSettings(archive);
    }
    std::string text;
    archive.toUtf8(text);
    return text;
}

// Settings apart from the defaults, so that a refused text has something to keep.
void startSettings(LogChannelInfo& info)
{
    info.flags |= LogChannelInfo::Adjustment;
    info.minimum = -3.0;
    info.maximum = 7.5;
    info.cacheTime = 42;
    info.script = L"'rpm' / 2";
    info.adjustmentBase = L"rpm";
    info.filter = vlx::LogFilterKind::Bandpass;
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {bytesOf("<channel enabled=\"1\" auto_range=\"0\" minimum=\"10\" maximum=\"5\" resample=\"1\""
                    " resample_ms=\"2.5\" cache_time=\"133000000000000000\" canspec=\"0x100\" is_adjustment=\"1\">"
                    "<script>'a' * 2</script><comment>note</comment><adjustment base=\"rpm\" filter=\"Guassian\""
                    " declick=\"Declick\" offset_t=\"132\" offset=\"-4\" filter_hz1=\"4\" filter_hz2=\"40\""
                    " filter_taps=\"9\" declick_thold=\"0.5\" declick_max_width=\"3\"/></channel>"),
            bytesOf("<c minimum=\"nan\" maximum=\"-inf\" is_adjustment=\"0\"><adjustment filter=\"Lowpass\"/></c>"),
            bytesOf("<c is_adjustment=\"1\"><adjustment filter=\"Gaussian\" offset=\"1e300\"/></c>"),
            bytesOf("<c enabled=\"maybe\"><script>x</script></c>")};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (text.find('\0') != std::string_view::npos)
        return 0;

    LogChannelInfo info;
    startSettings(info);
    const kelm::String before = info.settingsDigest();
    try {
        readSettings(text, info);
    } catch (const kelm::Exception&) {
        FUZZ_CHECK(info.settingsDigest() == before, "a refused text changed the settings");
        return 0;
    }
    FUZZ_CHECK(!(info.maximum < info.minimum), "the range is not ordered");

    const std::string written = writeSettings(info);
    LogChannelInfo back;
    try {
        readSettings(written, back);
    } catch (const kelm::Exception& e) {
        FUZZ_CHECK(false, "written settings do not read: " + e.message().toUtf8() + "\n" + written);
    }
    FUZZ_CHECK(back.settingsDigest() == info.settingsDigest(), "settings read back differently:\n" + written);
    return 0;
}
