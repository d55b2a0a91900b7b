// The conversion of a user's setup file to other display types. The input is a store image,
// opened as a setup the way the designer opens a file, then converted to three display types
// with and without rescaling, one after the other on this thread. Whatever the file holds
// (images that do not decode, screens twice, sizes of other widths, tables without entries,
// references to nothing), the conversion must end without a sanitizer report and with either
// a converted file or a kelm::Exception; the source file and its model stay exactly as they
// were, and a converted file opens as a setup of its target type.
#include "fuzz_scratch.h"
#include "fuzz_support.h"

#include "catalogue/setup_displaytypes.h"
#include "conversion/setup_setupconversion.h"
#include "export/setup_exportcontent.h"
#include "graphics/setup_graphic.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"
#include "storage_items.h"

#include "base/kelm_exception.h"

#include <wx/image.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>

namespace {

constexpr std::uint16_t SourceType = 1;
constexpr std::uint16_t Targets[] = {9, 3, 2};

std::filesystem::path sourceFile()
{
    static const std::filesystem::path path =
        fuzz::scratchFolder("fuzz-setupconversion") / ("Dash." + setupExtension(SourceType).toUtf8());
    return path;
}

fuzz::Bytes fileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return fuzz::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A default setup with a scaled gauge, an image and a colour table feeding a warning gauge.
fuzz::Bytes seedOf(std::uint16_t displayType)
{
    const std::shared_ptr<SetupModel> setup = newSetupModel(displayType);
    const OB5_Item root = setup->storageRoot();
    const OB5_Item item = OB5_getItem(root, setup->setupTypeId(), 0);
    const std::uint16_t one = 1;
    if (const OB5_Item page = OB5_findShallow(item, TID_SCREEN_PAGES, VID_IDNUM, &one)) {
        const OB5_Item gauge = Obsidia5::appendItem(page, TID_GAUGE);
        OB5_setUtf8(gauge, VID_NAME, "Warn");
        const std::uint16_t kind = 12;
        OB5_setValue(gauge, VID_GAUGE, &kind, sizeof kind);
        const std::int16_t position = 100;
        OB5_setValue(gauge, VID_POSX, &position, sizeof position);
        OB5_setValue(gauge, VID_SIZEY, &position, sizeof position);
        const std::uint8_t on = 1;
        OB5_setValue(gauge, VID_BOOL, &on, sizeof on);
        const OB5_Item sensor = Obsidia5::appendItem(item, TID_FUNCTION);
        OB5_setUtf8(sensor, VID_NAME, "Colours");
        const double raw = 3.0;
        const OB5_Item pair = Obsidia5::appendItem(sensor, TID_FT_IOPAIR);
        OB5_setValue(pair, VID_FTI_DOUBLE, &raw, sizeof raw);
        OB5_setValue(pair, VID_FTO_DOUBLE, &raw, sizeof raw);
        const OB5_Item channel = Obsidia5::appendItem(item, TID_OUTPUT);
        OB5_setUtf8(channel, VID_NAME, "Colour");
        OB5_createReference(channel, 65, VID_NAME, sensor);
        OB5_createReference(gauge, 66, VID_NAME, channel);
    }
    wxImage image(9, 7);
    const OB5_Item bitmap = Obsidia5::appendItem(item, TID_BITMAP);
    OB5_setUtf8(bitmap, VID_FILE_NAME, "a.png");
    const std::vector<std::uint8_t> png = Display::encodePng(image);
    const auto size = static_cast<std::uint32_t>(png.size());
    OB5_setValue(bitmap, VID_DATA, png.data(), png.size());
    OB5_setValue(bitmap, VID_DATA_SIZE, &size, sizeof size);
    const std::filesystem::path path = sourceFile();
    if (setup->session().saveToFile(path.wstring()) != 0)
        return {};
    fuzz::Bytes bytes = fileBytes(path);
    std::filesystem::remove(path);
    return bytes;
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    ensureImageHandlers();
    return {seedOf(SourceType), seedOf(4)};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ensureImageHandlers();
    const std::filesystem::path path = sourceFile();
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::shared_ptr<SetupModel> source;
    try {
        source = openSetupModel(kelm::String(path.wstring()));
    } catch (const kelm::Exception&) {
        // A file that does not open is the readers' business.
        return 0;
    }
    const fuzz::Bytes before = fileBytes(path);
    const std::int64_t revision = source->revision();
    for (const std::uint16_t target : Targets)
        for (const bool rescale : {false, true}) {
            std::optional<kelm::String> converted;
            try {
                SetupConversion conversion(copyConversionSource(*source), makeConversionTarget(target), {}, rescale);
                converted = conversion.convert();
            } catch (const kelm::Exception&) {
                continue;
            }
            FUZZ_CHECK(converted.has_value(), "a running conversion returned no file");
            try {
                const std::shared_ptr<SetupModel> opened = openSetupModel(*converted);
                FUZZ_CHECK(opened->displayDefinition().displayTypeId == target, "the converted file has another type");
            } catch (const kelm::Exception& e) {
                FUZZ_CHECK(false, ("a converted file does not open: " + e.message().toUtf8()).c_str());
            }
            std::error_code ignored;
            std::filesystem::remove(std::filesystem::path(converted->ToStdWstring()), ignored);
        }
    FUZZ_CHECK(fileBytes(path) == before, "the source file changed");
    FUZZ_CHECK(source->revision() == revision, "the source model changed");
    return 0;
}
