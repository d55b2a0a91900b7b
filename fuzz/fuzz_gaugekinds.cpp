// Limiter, on-screen LED, menu, graph, cross-hair and file explorer items with stored values
// and child items taken from the input (any count, side, shape byte, range, text), loaded by
// the page's gauge model, drawn into a small buffer, checked and given their properties. None
// of this throws; counts and sides stay within what can be drawn and divided by; a second
// model over the same page loads the same counts and menu items.
#include "fuzz_support.h"

#include "document/setup_checkmodel.h"
#include "document/setup_node.h"
#include "fonts/setup_fontmanager.h"
#include "gauges/setup_gauge.h"
#include "gauges/setup_gaugecrosshair.h"
#include "gauges/setup_gaugefileexplorer.h"
#include "gauges/setup_gaugegroup.h"
#include "gauges/setup_gaugegraph.h"
#include "gauges/setup_gaugelimiter.h"
#include "gauges/setup_gaugemenu.h"
#include "gauges/setup_gaugemodel.h"
#include "gauges/setup_gaugerenderer.h"
#include "graphics/setup_pixelbuffer.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"
#include "screens/setup_screenpage.h"

#include "storage_ids.h"

#if __has_include(<sanitizer/lsan_interface.h>)
#include <sanitizer/lsan_interface.h>
#endif

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace {

// The first input byte, modulo the six entries, picks the kind: byte 8 gives index 2, the menu.
// The seeds rely on this order, so moving an entry changes what they exercise.
constexpr std::uint16_t Codes[] = {LimiterGauge::LimiterCode, LimiterGauge::LedCode, MenuGauge::TypeCode,
                                   GraphGauge::TypeCode,      CrossHairGauge::TypeCode, FileExplorerGauge::TypeCode};

// Built once and shared by all inputs, so each run has to take its own page out of the model
// again.
struct Fixture
{
    std::shared_ptr<SetupModel> model = newSetupModel(9);
    FontManagerWx fonts{nullptr, FontManagerWx::Mode::Screen};
};

Fixture& fixture()
{
    // Constructed on the first call, which comes from the warm-up below while leak tracking is
    // off.
    static Fixture f;
    return f;
}

// Does not look at the gauge kind, so an item may carry values and children meant for another
// kind. The order of the reads is the input format: a read added or moved here shifts the bytes of
// the seeds.
void fill(fuzz::Input& in, const kelm::RCPtr<SetupItemImpl>& item)
{
    item->insertValueT(VID_POSX, in.value<std::int16_t>());
    item->insertValueT(VID_POSY, in.value<std::int16_t>());
    item->insertValueT(VID_SIZEX, in.value<std::int16_t>());
    item->insertValueT(VID_SIZEY, in.value<std::int16_t>());
    // Each bit decides whether a value or a group of values is stored at all, so that loading also
    // meets items where they are missing. With 0x03 only VID_SIZE and VID_COUNT follow; 0x80 has
    // no effect.
    const std::uint8_t present = in.byte();
    if (present & 0x01)
        item->insertValueT(VID_SIZE, in.value<std::int16_t>());
    if (present & 0x02)
        item->insertValueT(VID_COUNT, in.value<std::uint16_t>());
    if (present & 0x04)
        item->insertValueT(VID_SEGMENT, in.byte());
    if (present & 0x08) {
        item->insertValueT(VID_LIMITER_START, in.value<double>());
        item->insertValueT(VID_LIMITER_OFFSET, in.value<double>());
        item->insertValueT(VID_HIDE_ABOVE_VALUE, in.value<double>());
    }
    if (present & 0x10) {
        item->insertValueT(VID_XHAIR_TYPE, in.byte());
        item->insertValueT(VID_LINE_WIDTH, in.byte());
        item->insertValueT(VID_X_AXIS_START, in.value<double>());
        item->insertValueT(VID_X_AXIS_OFFSET, in.value<double>());
    }
    if (present & 0x20)
        item->insertValueT(VID_LINE_HEIGHT, in.byte());
    if (present & 0x40)
        item->insertValueT(VID_SECONDS_TIME_BASE, in.value<std::uint16_t>());
    // Up to 31 children, each with its own presence byte, so a child may also be left without any
    // of these values.
    const std::size_t children = in.below(32);
    for (std::size_t i = 0; i < children; ++i) {
        // If no child is returned, the loop ends and the remaining input is left unread.
        const kelm::RCPtr<SetupItem> child = item->insertChild(TID_GROUP, -1);
        if (!child)
            break;
        const std::uint8_t values = in.byte();
        // Passed on as a C string, so the text stops at its first NUL byte.
        if (values & 0x01)
            child->setString(VID_VARSTR, kelm::String::fromUtf8(in.text(12).c_str()));
        if (values & 0x02)
            child->insertValueT(VID_IDNUM, in.value<std::uint16_t>());
        if (values & 0x04)
            child->insertValueT(VID_LINE_RGB, in.value<std::uint32_t>());
        if (values & 0x08) {
            child->insertValueT(VID_MIN, in.value<double>());
            child->insertValueT(VID_MAX, in.value<double>());
        }
    }
}

// What a load must leave: counts that can be drawn and divided by.
std::string summary(Gauge& gauge)
{
    // Besides checking limits, this builds the text by which two loads are compared. A limiter
    // with 5 lights of height 30 gives "L5x30".
    if (auto* limiter = dynamic_cast<LimiterGauge*>(&gauge)) {
        const int n = limiter->activeLightCount();
        FUZZ_CHECK(n >= 1 && n <= 255, "a light count of " + std::to_string(n));
        // An LED row has its own limit on top of the general one of 255.
        FUZZ_CHECK(!limiter->isLed() || n <= LimiterGauge::MaxLedSegments, "an LED row of " + std::to_string(n));
        FUZZ_CHECK(limiter->size().height >= 1, "a light side below 1");
        return "L" + std::to_string(n) + "x" + std::to_string(limiter->size().height);
    }
    if (auto* graph = dynamic_cast<GraphGauge*>(&gauge)) {
        FUZZ_CHECK(graph->lineCount() <= GraphGauge::MaxLines, "more than 24 lines");
        return "G" + std::to_string(graph->lineCount());
    }
    // Rows are listed in model order with text and page, so a swapped row shows up as well as a
    // changed one: a single row "AB" for page 4 gives "MAB:4;".
    if (auto* menu = dynamic_cast<MenuGauge*>(&gauge)) {
        std::string out = "M";
        const MenuGaugeItemModel& items = *menu->itemModel();
        for (int row = 0; row < items.rowCount(); ++row)
            out += items.rowAt(row)->text.toUtf8() + ":" + std::to_string(items.rowAt(row)->page) + ";";
        return out;
    }
    // The kinds not handled above are compared by type code alone.
    return "K" + std::to_string(gauge.typeCode());
}

void exercise(Gauge& gauge, Fixture& f)
{
    PixelBuffer buffer(48, 32);
    GaugeRenderer renderer(f.fonts);
    renderer.setAntiAlias(false);
    renderer.selectTargetBitmap(buffer);
    renderer.setClip(wxRect(0, 0, 48, 32));
    // The remainder keeps the origin between -63 and 63 however far away the gauge was stored: an
    // x of 130 gives -2, and -130 gives 2.
    renderer.setOrigin(wxPoint(-gauge.position().x % 64, -gauge.position().y % 64));
    gauge.draw(renderer);
    renderer.releaseTarget();
    PassiveSetupCheckModel checks;
    gauge.checkSetup(checks);
    // The result is dropped; what counts is that building the properties does not throw.
    gauge.properties();
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    // Byte 0 picks the kind, the next eight are position and size, then come the presence byte,
    // the values it announces and the child count. The third seed is a menu with three children:
    // "AB" with page 4, one without values, and "C".
    return {
        fuzz::Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0x03, 30, 0, 5, 0},
        fuzz::Bytes{1, 0, 0, 0, 0, 0, 0, 0, 0, 0x05, 0xFF, 0x7F, 200},
        fuzz::Bytes{2, 10, 0, 10, 0, 120, 0, 45, 0, 0x20, 2, 3, 0x03, 2, 'A', 'B', 4, 0, 0, 0x01, 1, 'C'},
        fuzz::Bytes{3, 0, 0, 0, 0, 200, 0, 100, 0, 0x00, 30},
        fuzz::Bytes{4, 0, 0, 0, 0, 40, 0, 40, 0, 0x11, 5, 0, 0xFF, 2},
        fuzz::Bytes{5, 0, 0, 0, 0, 0x40, 1, 0xF0, 0, 0x20, 0},
    };
}

namespace {

// The page is added to the shared model at the start and removed at the end, after both screens
// are gone, so that inputs do not see each other's items.
void runInput(Fixture& f, const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    const kelm::RCPtr<SetupItemImpl> page = f.model->setupItem()->appendChild(TID_SCREEN_PAGES);
    page->insertValueT(VID_IDNUM, std::uint16_t{3});
    const std::uint16_t code = Codes[in.byte() % std::size(Codes)];
    const kelm::RCPtr<SetupItemImpl> item = page->appendChild(TID_GAUGE);
    item->insertValueT(VID_GAUGE, code);
    item->setString(VID_NAME, kelm::String(L"Fuzzed"));
    fill(in, item);
    std::string first;
    {
        // The scope destroys the first screen and gauge model before the second pair is built, so
        // the second load has only the stored items to work from.
        ScreenPage screen(*f.model, page);
        GaugeModel gauges(screen);
        screen.setGaugeModel(&gauges);
        try {
            gauges.reload();
            // The page holds a single gauge item, so child 0 is the one under test. If no gauge
            // was loaded, the summary stays empty and the second load must yield none either.
            if (const std::shared_ptr<Gauge> gauge = gauges.root().childAt(0)) {
                // Taken before the gauge is exercised: if drawing, checking or asking for
                // properties altered the stored counts or menu rows, the second load would differ.
                first = summary(*gauge);
                exercise(*gauge, f);
            }
        } catch (const std::exception& e) {
            FUZZ_CHECK(false, std::string("a stored gauge threw: ") + e.what());
        }
        // The screen was given the address of gauges, which is destroyed before it, so the pointer
        // is cleared first.
        screen.setGaugeModel(nullptr);
    }
    {
        ScreenPage screen(*f.model, page);
        GaugeModel gauges(screen);
        screen.setGaugeModel(&gauges);
        gauges.reload();
        const std::shared_ptr<Gauge> gauge = gauges.root().childAt(0);
        const std::string again = gauge ? summary(*gauge) : std::string();
        FUZZ_CHECK(again == first, first + " then " + again);
        screen.setGaugeModel(nullptr);
    }
    page->removeFromParent();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The font configuration allocates its caches on first use and keeps some of them beyond
    // its own reach: the seeds run once with leak tracking off, so that no input pays for it.
    static const bool warm = [] {
#if __has_include(<sanitizer/lsan_interface.h>)
        // Allocations made between this call and the matching enable are not reported as leaks.
        // The header test lets toolchains without that interface build the file and still run the
        // seeds.
        __lsan_disable();
#endif
        for (const fuzz::Bytes& seed : fuzz::seeds())
            runInput(fixture(), seed.data(), seed.size());
#if __has_include(<sanitizer/lsan_interface.h>)
        __lsan_enable();
#endif
        return true;
    }();
    (void)warm;
    // Runs on the same fixture the seeds have warmed up, so fonts and model are not set up again
    // for each input.
    runInput(fixture(), data, size);
    return 0;
}
