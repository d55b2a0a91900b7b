/*
 * Turns setup records and input values into pictures and colours for the display. A bitmap channel
 * decodes its data as soon as the record arrives, owns the pixels and hands out a pointer to its
 * one Picture. A select channel stores such pointers, lets setValue choose an entry and leaves the
 * showing to calculate, which works from the time that setInteger stored last. A gradient channel
 * gathers its stops from records, applies its settings in init and publishes the colour for its
 * input. Size and count records must come before the data that they measure.
 */
#include "channels/vzve9_pictures.h"

#include "base/vzve9_bytesource.h"
#include "base/vzve9_colour.h"
#include "base/vzve9_numbers.h"
#include "base/vzve9_payload.h"
#include "channels/vzve9_channelclock.h"
#include "channels/vzve9_channelcolour.h"
#include "channels/vzve9_gauge.h"

#include "storage_ids.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <new>

namespace vzve9 {

namespace {

constexpr std::uint16_t DataSizeRecord = VID_DATA_SIZE;
constexpr std::uint16_t DataRecord = VID_DATA;
constexpr std::uint8_t PngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
// Data that holds no more than the signature holds no picture.
constexpr std::uint32_t MinPngBytes = 9;
constexpr std::uint32_t FixedPictureTag = 2;
constexpr std::uint32_t RunTimePictureTag = 1;

// One decoding job: the bytes to read and the pixels made so far, which the job owns until
// the decoding hands them over. Volatile: a libpng error returns through longjmp, after
// which the pointer must be read from memory, not from a register of the abandoned call.
struct PngJob
{
    MemoryByteSource source;
    std::uint8_t* volatile pixels = nullptr;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// libpng expects exactly count bytes. A short read goes through png_error and failDecoding back to
// the setjmp in decodePng and does not return here.
void readFromSource(png_structp png, png_bytep out, png_size_t count)
{
    auto* source = static_cast<MemoryByteSource*>(png_get_io_ptr(png));
    if (source->read(out, count) != count)
        png_error(png, "truncated");
}

// libpng's errors end the decoding; nothing is printed.
[[noreturn]] void failDecoding(png_structp png, png_const_charp)
{
    // libpng requires that an error handler does not return; the 1 is what setjmp then gives,
    // which selects the clean-up branch.
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

// The whole PNG as 8-bit pixels blue, green, red, or false. Every libpng error comes back to
// the setjmp below by longjmp, so this frame holds no object with a destructor between it and
// the libpng calls; the pixels are allocated before the rows are read and freed on the error
// path.
bool decodePng(PngJob* job) noexcept
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, failDecoding, ignoreWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // Reached a second time after any libpng error. The pixels are still null if the error came
    // before the allocation, and deleting null does nothing. png and info are not changed after
    // setjmp, so their values still hold here.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        delete[] job->pixels;
        job->pixels = nullptr;
        return false;
    }
    png_set_read_fn(png, &job->source, readFromSource);
    // Must be set before the header is read, where libpng checks it. It bounds the pixel buffer to
    // 4096 * 4096 * 3 = 50331648 bytes.
    png_set_user_limits(png, BitmapOutput::MaxSide, BitmapOutput::MaxSide);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const png_byte colourType = png_get_color_type(png, info);
    // Any PNG becomes 8-bit RGB. The four transforms alone leave a grey picture at one byte a
    // pixel, which every receiver would read as three: grey is widened to RGB as well.
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_packing(png);
    png_set_expand(png);
    // Palette pictures carry the colour bit too, and png_set_expand already makes them RGB, so
    // only grey ones need this step.
    if ((colourType & PNG_COLOR_MASK_COLOR) == 0)
        png_set_gray_to_rgb(png);
    png_set_bgr(png);
    const int passes = png_set_interlace_handling(png);
    // Applies the transforms to info, so the checks below see the layout of the rows as they will
    // be delivered, not as they are stored in the file.
    png_read_update_info(png, info);
    const std::size_t rowBytes = std::size_t{width} * 3;
    // The buffer and the row addresses are computed from three bytes a pixel; any other layout
    // would write past a row.
    if (png_get_bit_depth(png, info) != 8 || png_get_channels(png, info) != 3 || png_get_rowbytes(png, info) != rowBytes)
        png_error(png, "layout");
    job->pixels = new (std::nothrow) std::uint8_t[rowBytes * height];
    if (!job->pixels)
        png_error(png, "memory");
    std::uint8_t* const pixels = job->pixels;
    // An interlaced picture needs several passes over the same rows, each adding pixels to those
    // already there, so the buffer must stay in place between passes. Other pictures take one
    // pass.
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 row = 0; row < height; ++row)
            png_read_row(png, pixels + rowBytes * row, nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    job->width = width;
    job->height = height;
    return true;
}

}   // namespace

// ---- bitmap

BitmapOutput::~BitmapOutput()
{
    release();
}

void BitmapOutput::release() noexcept
{
    // Withdrawn while the pixels still exist, then emptied so that picture() gives null, and freed
    // last.
    withdrawPicture(&m_picture);
    m_picture = Picture{};
    m_pixels.reset();
}

void BitmapOutput::decode(const std::uint8_t* data) noexcept
{
    // The old picture goes first, so every early return below leaves the channel without one.
    release();
    if (!data || m_dataLength == 0)
        return;
    // The length is tested before the comparison so that short data is not read past its end; it
    // is then taken as raw pixels.
    if (m_dataLength >= sizeof PngSignature && std::memcmp(data, PngSignature, sizeof PngSignature) == 0) {
        if (m_dataLength < MinPngBytes)
            return;
        PngJob job;
        job.source.init(data, m_dataLength);
        if (!decodePng(&job))
            return;
        // The job has no destructor that frees the pixels, so ownership passes to the channel
        // right after the decoding succeeds.
        m_pixels.reset(job.pixels);
        m_picture.width = static_cast<std::int32_t>(job.width);
        m_picture.height = static_cast<std::int32_t>(job.height);
        m_picture.length = std::size_t{job.width} * job.height * 3;
    } else {
        // Raw 5-6-5 pixels, low byte first; an odd last byte is no pixel.
        const std::size_t count = m_dataLength / 2;
        if (count == 0)
            return;
        m_pixels.reset(new (std::nothrow) std::uint8_t[count * 3]);
        if (!m_pixels)
            return;
        std::uint8_t* out = m_pixels.get();
        for (std::size_t i = 0; i < count; ++i, out += 3) {
            const std::uint32_t colour = rgb565_to_rgb(loadU16(data + 2 * i));
            out[0] = static_cast<std::uint8_t>(colour);
            out[1] = static_cast<std::uint8_t>(colour >> 8);
            out[2] = static_cast<std::uint8_t>(colour >> 16);
        }
        // Raw data states no width or height, so both keep their defaults. Five bytes of data give
        // two pixels and a length of 6.
        m_picture.length = count * 3;
    }
    // Both branches end here. A picture that cannot be announced is dropped again, so receivers
    // are not given it.
    m_picture.pixels = m_pixels.get();
    if (m_picture.length == 0 || !announcePicture(&m_picture))
        release();
}

bool BitmapOutput::setRecord(std::uint16_t recordId, const void* payload) noexcept
{
    switch (recordId) {
    case DataSizeRecord:
        // The new length belongs to data still to come; the picture decoded under the old length
        // must not outlive it.
        release();
        m_dataLength = loadU32(payload);
        return true;
    case DataRecord:
        decode(static_cast<const std::uint8_t*>(payload));
        return true;
    default:
        return false;
    }
}

bool BitmapOutput::addGauge(Gauge* gauge, std::uint16_t rateClass, std::uint16_t rid) noexcept
{
    // Only a gauge that is registered may keep the picture: the channel of a failed
    // registration may be discarded at once.
    if (!Output::addGauge(gauge, rateClass, rid))
        return false;
    if (const Picture* held = picture(); held && gauge)
        gauge->setData(held, FixedPictureTag);
    return true;
}

bool BitmapOutput::addConsumer(Output* consumer, std::uint16_t rateClass, std::uint16_t rid) noexcept
{
    if (!Output::addConsumer(consumer, rateClass, rid))
        return false;
    // A null consumer can be registered but gets no picture. The time passed here is 0, whereas
    // init passes m_time.
    if (const Picture* held = picture(); held && consumer)
        consumer->setData(held, 0, rid);
    return true;
}

bool BitmapOutput::init() noexcept
{
    const Picture* held = picture();
    if (!held)
        return false;
    // Gauges are left out here: they are handed the picture when they register.
    for (const ConsumerEntry& entry : consumers())
        entry.consumer->setData(held, m_time, entry.rid);
    return true;
}

// ---- bitmap select

BMSelectOutput::~BMSelectOutput()
{
    m_periodic.release(this);
}

bool BMSelectOutput::setRecord(std::uint16_t recordId, const void* payload) noexcept
{
    // Times are whole milliseconds held as signed 16-bit numbers on the display; a negative
    // time would turn the flashing's period into a division by nothing, so it counts as none.
    const auto milliseconds = [payload] {
        // 0.25 seconds become 250; 40 seconds would be 40000 and are limited to 32767; a negative
        // time becomes 0.
        return static_cast<std::int16_t>(std::clamp(truncateSaturating<std::int32_t>(loadReal(payload) * 1000), 0, 32767));
    };
    // Each of the four record kinds counts its own entries, so the second value and the second
    // duration meet in entry 1 however the records are mixed. Records beyond the count are
    // accepted and dropped.
    const auto next = [this](int table) -> Entry* {
        if (m_filled[table] >= m_count)
            return nullptr;
        return &m_entries[m_filled[table]++];
    };
    switch (recordId) {
    case VID_COUNT: {
        const std::uint16_t count = loadU16(payload);
        // The new table is made before the old one is given up, so a failed allocation leaves
        // table, count and fill positions as they were. A successful one starts with empty
        // entries, without pictures.
        std::unique_ptr<Entry[]> entries;
        if (count > 0) {
            entries.reset(new (std::nothrow) Entry[count]);
            if (!entries)
                return false;
        }
        m_entries = std::move(entries);
        m_count = count;
        std::fill(std::begin(m_filled), std::end(m_filled), std::uint16_t{0});
        return true;
    }
    case VID_DOUBLE:
        if (Entry* entry = next(0))
            entry->value = truncateSaturating<std::int32_t>(loadReal(payload));
        return true;
    case VID_DURATION:
        if (Entry* entry = next(1))
            entry->showTime = milliseconds();
        return true;
    case VID_ON_TIME:
        if (Entry* entry = next(2))
            entry->onTime = milliseconds();
        return true;
    case VID_OFF_TIME:
        if (Entry* entry = next(3))
            entry->offTime = milliseconds();
        return true;
    case VID_INITIAL_VALUE_DOUBLE:
        m_initialIndex = truncateSaturating<std::int32_t>(loadReal(payload));
        return true;
    case VID_SELF_TEST_ICON_INDEX:
        m_selfTestIndex = static_cast<std::int32_t>(loadU32(payload));
        return true;
    case VID_SELF_TEST_DELAY:
        m_selfTestDelay = truncateSaturating<std::int32_t>(loadReal(payload) * 1000);
        return true;
    default:
        return false;
    }
}

void BMSelectOutput::setData(const void* data, std::uint32_t, std::uint16_t rid) noexcept
{
    // Storing a picture does not show it: m_changed stays as it is, so gauges see the picture when
    // its entry is next shown.
    const Picture* given = asPicture(data);
    if (!given)
        return;
    if (rid == DefaultPictureRid) {
        if (m_count > 0)
            m_entries[0].picture = given;
        return;
    }
    if (rid <= PictureRidBase)
        return;
    // With four entries, RID 1002 gives k = 3, the last one; RID 1003 gives 4 and is ignored.
    const int k = rid - PictureRidBase;
    if (k < m_count)
        m_entries[static_cast<std::size_t>(k)].picture = given;
}

void BMSelectOutput::setInteger(std::int32_t, std::uint32_t time, std::uint16_t) noexcept
{
    // calculate measures every delay against this time, so the call has to come before it in each
    // tick.
    m_now = time;
}

void BMSelectOutput::setValue(double value, std::uint32_t, std::uint16_t rid) noexcept
{
    if (rid != 1 || !m_started)
        return;
    // 2.4 gives 2 and 2.5 gives 3, to be compared with the whole numbers in the table.
    const std::int32_t rounded = truncateSaturating<std::int32_t>(value + 0.5);
    // A repeated value must not select again, or it would restart the show time and the flashing.
    if (m_hasValue && rounded == m_lastValue)
        return;
    m_hasValue = 1;
    m_lastValue = rounded;
    // Entry 0 is the default and its value is not compared. If two entries hold the same value,
    // the lower index wins.
    for (std::uint16_t k = 1; k < m_count; ++k) {
        if (m_entries[k].value == rounded) {
            m_selected = k;
            m_changed = 1;
            return;
        }
    }
    if (m_selected != 0) {
        m_selected = 0;
        m_changed = 1;
    }
}

const Picture* BMSelectOutput::pictureAt(std::int64_t index) const noexcept
{
    if (index < 0 || index >= m_count)
        return nullptr;
    return m_entries[static_cast<std::size_t>(index)].picture;
}

void BMSelectOutput::showToGauges(const Picture* picture) noexcept
{
    // A missing picture sends nothing, so the gauges are not told to clear what they were given
    // before.
    if (!picture)
        return;
    for (const GaugeEntry& entry : gauges())
        entry.gauge->setData(picture, RunTimePictureTag);
}

bool BMSelectOutput::init() noexcept
{
    // A later call shows nothing again and keeps the selection; it only reports whether the
    // periodic registration stands.
    if (m_started)
        return m_periodic.registered();
    m_computed = 0;
    m_started = 1;
    // Limited to the table (the first picture of an empty one), never below it.
    m_initialIndex = std::clamp<std::int32_t>(m_initialIndex, 0, std::max(0, m_count - 1));
    m_selected = static_cast<std::uint16_t>(m_initialIndex);
    // The self-test picture is shown only if its index is in the table and the clock has not yet
    // reached the delay.
    if (m_selfTestDelay != 0 && m_selfTestIndex >= 0 && m_selfTestIndex < m_count
        && std::int64_t{channelClockNow()} < m_selfTestDelay) {
        m_selfTestShowing = 1;
        m_selected = static_cast<std::uint16_t>(m_selfTestIndex);
    }
    // Shown directly, without setting m_timed, so this picture neither expires nor flashes until
    // calculate handles a change.
    showToGauges(pictureAt(m_selected));
    return m_periodic.ensure(this);
}

bool BMSelectOutput::calculate() noexcept
{
    if (!m_started)
        return false;
    // Until the delay is over every change is held back, even when no self-test picture is
    // showing. With a delay of 3000, the call at 3000 still ends here and the one at 3001 goes on.
    if (m_selfTestDelay != 0 && m_selfTestDelay >= std::int64_t{m_now})
        return false;
    if (m_selfTestShowing) {
        m_selfTestShowing = 0;
        // A value that arrived during the self-test has already made its selection, which is kept;
        // otherwise the initial picture returns.
        if (!m_hasValue)
            m_selected = static_cast<std::uint16_t>(m_initialIndex);
        m_changed = 1;
    }
    if (m_changed) {
        // Show time and flashing both count from this moment, so each new selection starts with a
        // full visible phase.
        m_selectionTime = m_now;
        m_changed = 0;
        m_visible = 1;
        m_timed = 1;
        showToGauges(pictureAt(m_selected));
    } else if (m_selected != 0 && m_selected < m_count && m_timed) {
        const Entry& entry = m_entries[m_selected];
        // Added in 64 bits so that the sum cannot wrap. Selected at 1000 with a show time of 5000,
        // the picture is still up at 6000 and gives way to entry 0 at 6001. Clearing m_timed also
        // stops the flashing until the next change.
        if (entry.showTime != 0 && std::int64_t{m_selectionTime} + entry.showTime < std::int64_t{m_now}) {
            m_timed = 0;
            showToGauges(pictureAt(0));
        } else if (entry.onTime != 0 && entry.offTime != 0) {
            // With 500 on and 300 off the period is 800. Selected at 1000, the picture is visible
            // up to 1500 (phase 500), hidden from 1501 and back at 1800 (phase 0). m_visible
            // limits the sending to these transitions.
            const std::uint32_t phase = (m_now - m_selectionTime) % static_cast<std::uint32_t>(entry.onTime + entry.offTime);
            if (m_visible && phase > static_cast<std::uint32_t>(entry.onTime)) {
                m_visible = 0;
                showToGauges(pictureAt(0));
            } else if (!m_visible && phase <= static_cast<std::uint32_t>(entry.onTime)) {
                m_visible = 1;
                showToGauges(pictureAt(m_selected));
            }
        }
    }
    return true;
}

// ---- colour gradient

void ColourGradientOutput::takeStop() noexcept
{
    // Position and colour come as separate records in either order, and the second of them
    // completes the stop. A position repeated before its colour replaces the earlier one.
    if (!m_hasPosition || !m_hasColour)
        return;
    // The setup stores the stop red in the low byte.
    m_gradient.addStop(rgb_swap_rb(m_pendingColour), m_pendingPosition);
    m_hasPosition = 0;
    m_hasColour = 0;
}

bool ColourGradientOutput::setRecord(std::uint16_t recordId, const void* payload) noexcept
{
    switch (recordId) {
    case VID_MIN:
        m_minimum = loadReal(payload);
        return true;
    case VID_MAX:
        m_maximum = loadReal(payload);
        return true;
    case VID_COLOUR_GRADIENT:
        m_scheme = static_cast<std::int32_t>(loadU32(payload));
        return true;
    case VID_DOUBLE:
        m_pendingPosition = loadReal(payload);
        m_hasPosition = 1;
        takeStop();
        return true;
    case VID_FILL_RGB:
        m_pendingColour = loadU32(payload);
        m_hasColour = 1;
        takeStop();
        return true;
    default:
        return false;
    }
}

void ColourGradientOutput::setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept
{
    // Cleared for any delivery, even one ignored below; the next evaluate then computes again from
    // the stored entry.
    m_computed = 0;
    if (rid != 1)
        return;
    const std::int16_t at = findSourceByPort(1);
    if (at < 0)
        return;
    SourceEntry& entry = m_sources[static_cast<std::size_t>(at)];
    // An unchanged value leaves the entry's time alone, so the published time is that of the last
    // change.
    if (entry.hasValue && value == entry.value)
        return;
    entry.previous = entry.value;
    entry.value = value;
    entry.time = time;
    entry.hasValue = 1;
}

bool ColourGradientOutput::init() noexcept
{
    clearSourceValues();
    // A position or colour still waiting for its other half is discarded, so it cannot pair with a
    // later record.
    m_hasPosition = 0;
    m_hasColour = 0;
    // Scheme and range records only fill members; they reach the gradient table here, so a change
    // to them takes effect at the next init.
    m_gradient.setScheme(m_scheme);
    m_gradient.rangeMinimum = m_minimum;
    m_gradient.rangeMaximum = m_maximum;
    m_computed = 0;
    m_started = 1;
    return true;
}

bool ColourGradientOutput::evaluate() noexcept
{
    if (!m_started)
        return false;
    // The stored colour still counts as a result, so calculate publishes it again although nothing
    // is computed.
    if (m_computed)
        return true;
    const std::int16_t at = findSourceByPort(1);
    // Fails until the source under RID 1 has delivered a value, so no colour is published for an
    // input that is not there.
    if (at < 0 || !m_sources[static_cast<std::size_t>(at)].hasValue)
        return false;
    const SourceEntry& entry = m_sources[static_cast<std::size_t>(at)];
    m_colour = m_gradient.colourAt(entry.value);
    m_time = entry.time;
    m_computed = 1;
    return true;
}

bool ColourGradientOutput::calculate() noexcept
{
    if (!evaluate())
        return false;
    publishValue(colourAsChannelValue(m_colour), m_time);
    return true;
}

}   // namespace vzve9
