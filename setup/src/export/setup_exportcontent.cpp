/*
 * Prepares the bulky parts of an export and measures the memory they take. Gauges are handed to
 * the font reference checker, gauge texts are converted to the code page of the freshly built font
 * tables, and bitmap data is rewritten in place. The steps share the ExportContext, which receives
 * the font table and image sizes and the progress messages. Failing to store image data throws,
 * whereas a failed font table build is returned as an Error.
 */
#include "export/setup_exportcontent.h"

#include "export/setup_exportitems.h"
#include "fonts/setup_fontchecks.h"
#include "fonts/setup_fonttables.h"
#include "graphics/setup_animatedgif.h"
#include "graphics/setup_graphic.h"
#include "graphics/setup_rgb565.h"

#include "storage_ids.h"
#include "storage_items.h"

#include "base/kelm_stringarg.h"
#include "cache/kelm_pngfile.h"
#include "text/kelm_valuetext.h"

#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace Display {

using namespace exportitems;

namespace {

constexpr std::uint16_t AnimatedGifGauge = 35;

// A refusal by the engine becomes an exception, which ends convertGraphics before it sets
// imageSize.
void storeData(OB5_Item item, const std::vector<std::uint8_t>& bytes)
{
    OB5_Location block{};
    block.kind = OB5_LOCATION_MEMORY;
    block.size = bytes.size();
    block.pointer = bytes.data();
    if (OB5_insertData(item, &block, 0) != OB5_OK)
        throw kelm::Exception(kelm::translate(L"Failed to store image data"));
}

// Sends the image through 16-bit colour and back, so the result holds only RGB565 colours yet is
// still a wxImage that encodePng can take.
wxImage dithered(const wxImage& image)
{
    const std::vector<std::uint8_t> pixels = rgb565Bytes(toRgb565Dithered(image));
    wxImage result = imageFromRgb565(pixels, image.GetSize());
    // Dithering changes the colours only; transparent parts stay transparent.
    if (result.IsOk() && image.HasAlpha()) {
        // The alpha channel must exist before the copy below, since GetAlpha returns null without
        // one.
        if (!result.HasAlpha())
            result.InitAlpha();
        const std::size_t count = std::size_t(image.GetWidth()) * std::size_t(image.GetHeight());
        std::copy_n(image.GetAlpha(), count, result.GetAlpha());
    }
    return result;
}

// Counts four bytes a pixel whatever the stored form: 800 x 480 gives 1,536,000. Widening before
// the multiplication keeps large images from overflowing int.
std::uint64_t bytesOf(const wxImage& image)
{
    return std::uint64_t(image.GetWidth()) * std::uint64_t(image.GetHeight()) * 4;
}

} // namespace

std::vector<std::uint8_t> dataOf(OB5_Item item)
{
    const std::uint32_t size = u32Or(item, VID_DATA_SIZE, 0);
    if (size == 0)
        return {};
    const auto* data = static_cast<const std::uint8_t*>(OB5_getValuePtr(item, VID_DATA));
    if (data == nullptr)
        return {};
    const std::uint32_t stored = OB5_getValueSize(item, VID_DATA);
    // A declared size of 100 with 80 bytes stored yields 80, so the copy does not read past the
    // value.
    return std::vector<std::uint8_t>(data, data + std::min(size, stored));
}

std::vector<std::uint8_t> encodePng(const wxImage& image)
{
    wxMemoryOutputStream stream;
    // Silences wxWidgets' own log messages while it lives; the caller learns of a failed save from
    // the empty result.
    const wxLogNull quiet;
    if (!image.SaveFile(stream, wxBITMAP_TYPE_PNG))
        return {};
    std::vector<std::uint8_t> bytes(stream.GetSize());
    stream.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

bool isPngData(std::span<const std::uint8_t> bytes)
{
    static constexpr std::array<std::uint8_t, 8> Signature = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    // The length test comes first because std::equal would otherwise read past the end of shorter
    // input.
    return bytes.size() >= Signature.size() && std::equal(Signature.begin(), Signature.end(), bytes.begin());
}

void checkFontUsage(ExportContext& context)
{
    context.inform(kelm::translate(L"Checking font usage..."));
    EmbeddedFontReferences references(context.setupItem);
    references.collectDefinitions();
    // Only an item drawn in a vector font names an embedded one: those gauges are found once
    // per page, and the rest are not asked. Members are few and are checked one by one.
    const auto vector = [](std::uint8_t flag) { return flag != 0; };
    std::vector<std::int32_t> memberCounts;
    for (const OB5_Item page : pages(context.setupItem)) {
        if (!isDrawnPage(page))
            continue;
        const std::vector<OB5_Item> vectorGauges = childrenWhere<std::uint8_t>(page, TID_GAUGE, VID_ANTI_ALIASED_FONT, vector);
        // vectorGauges is a subsequence of gauges, both in store order, so one forward iterator
        // finds the matches without a search. With gauges A, B, C and only B in a vector font, it
        // waits on B while A passes, then reaches the end. Reordering either list would make
        // matches go unnoticed.
        auto nextVector = vectorGauges.begin();
        const std::vector<OB5_Item> gauges = children(page, TID_GAUGE);
        // Most gauges have no members: only those that have some are asked for them.
        Obsidia5::getChildCounts(page, TID_GAUGE, TID_GROUP, memberCounts);
        for (std::size_t index = 0; index < gauges.size(); ++index) {
            const OB5_Item gauge = gauges[index];
            if (nextVector != vectorGauges.end() && *nextVector == gauge) {
                ++nextVector;
                references.checkGauge(gauge);
            }
            // A gauge without a count is still asked for its members. Members are checked even
            // when their gauge uses no vector font.
            if (index < memberCounts.size() && memberCounts[index] == 0)
                continue;
            for (const OB5_Item group : children(gauge, TID_GROUP))
                references.checkGauge(group);
        }
    }
}

Error buildFontTables(ExportContext& context)
{
    context.inform(kelm::translate(L"Building font tables..."));
    FontTableBuilder builder(context.session);
    builder.setVectorFontsOnDisplay(context.params.fontTableVariant);
    if (Error error = builder.build(); !error.succeeded())
        return error;
    context.info.fontTableSize = builder.totalSize();
    context.inform(kelm::translate(L"Uncompressed font table size: %0").arg(kelm::formatByteSize(builder.totalSize())));
    // Has to follow a successful build, because the texts are converted to the code page of those
    // tables.
    FontCharsetCheck charset(context.params.progress, context.setupItem, builder.codePage());
    charset.collect();
    charset.reportConflicts();
    // The gauges' own texts are shown in their bitmap font as well.
    for (const OB5_Item gauge : charset.bitmapGauges().items())
        charset.convertTexts(gauge);
    return {};
}

void convertGraphics(ExportContext& context)
{
    context.inform(kelm::translate(L"Converting / checking graphics..."));
    // Handlers of formats nobody registered would leave their images undecoded.
    kelm::EnsureImageHandlers();
    std::uint64_t imageSize = 0;
    for (const OB5_Item bitmap : children(context.setupItem, TID_BITMAP)) {
        const std::vector<OB5_Item> streams = children(bitmap, TID_GRAPHIC_STREAM);
        // dataOf returns a copy, which is what allows the streams to be deleted next. The first
        // stream takes precedence over the bitmap's own data, and further streams are dropped
        // unread.
        const std::vector<std::uint8_t> bytes = dataOf(streams.empty() ? bitmap : streams.front());
        for (const OB5_Item stream : streams)
            OB5_deleteItem(stream);
        // Display and bitmap must both allow dithering; a bitmap without VID_SMOOTH counts as
        // allowing it.
        const bool dither = context.definition.dithersImages && flag(bitmap, VID_SMOOTH, true);
        if (context.params.reencodeGraphics) {
            if (isPngData(bytes) && !dither) {
                // Kept byte for byte; only its size is read.
                const wxImage image = decodeImageBytes(bytes);
                // A PNG that cannot be decoded is still stored, but adds nothing to the total.
                if (image.IsOk())
                    imageSize += bytesOf(image);
                storeData(bitmap, bytes);
                continue;
            }
            const wxImage image = decodeImageBytes(bytes);
            if (!image.IsOk()) {
                // Undecodable data is passed on unchanged instead of stopping the export.
                storeData(bitmap, bytes);
                continue;
            }
            const std::vector<std::uint8_t> png = encodePng(dither ? dithered(image) : image);
            // If encoding fails, the source bytes are stored instead. The size is counted either
            // way, as it depends on the dimensions alone.
            storeData(bitmap, png.empty() ? bytes : png);
            imageSize += bytesOf(image);
        } else {
            const wxImage image = decodeImageBytes(bytes);
            if (!image.IsOk()) {
                storeData(bitmap, {});
                continue;
            }
            storeData(bitmap, rgb565Bytes(toRgb565Dithered(image)));
            imageSize += bytesOf(image);
        }
    }
    std::uint64_t gifSize = 0;
    for (const OB5_Item page : pages(context.setupItem)) {
        for (const OB5_Item gauge : childrenWhere<std::uint16_t>(page, TID_GAUGE, VID_GAUGE,
                                                                 [](std::uint16_t type) { return type == AnimatedGifGauge; })) {
            std::vector<std::uint8_t> bytes = dataOf(gauge);
            // Skips data cut short: with 1000 bytes declared and 600 stored, dataOf returns 600
            // and the GIF is left out of the sums.
            if (bytes.empty() || bytes.size() != u32Or(gauge, VID_DATA_SIZE, 0))
                continue;
            AnimatedGif gif;
            if (!gif.load(bytes))
                continue;
            // Each frame counts at full size: 100 x 50 with 10 frames takes 200,000 bytes.
            const std::uint64_t size =
                std::uint64_t(gif.width()) * std::uint64_t(gif.frameCount()) * std::uint64_t(gif.height()) * 4;
            imageSize += size;
            gifSize += size;
        }
    }
    context.info.imageSize = imageSize;
    context.inform(kelm::translate(L"Uncompressed image size: %0").arg(kelm::formatByteSize(imageSize)));
    if (gifSize != 0)
        context.inform(kelm::translate(L"Of which animated GIF: %0").arg(kelm::formatByteSize(gifSize)));
}

} // namespace Display
