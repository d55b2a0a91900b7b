// A page of gauge items built from the input (codes, missing codes, groups with new, unreadable,
// missing or duplicated UUIDs, group references to any earlier item or to a group of another
// page), loaded by the page's gauge model. Loading never throws and posts only its own two
// messages; every tree node hangs under the node it names as parent; a second model over the
// same page, after the first saved its depth order, builds the same tree; references then
// rewritten while it listens, loops of groups among them, keep every gauge in the tree;
// clearing the page fails only with its stated messages. The loaded page is rendered into a
// picture of the display's size, whole and within a dirty rectangle from the input, and scaled
// to a preview height: the renderer always lets go of the picture, and a render that completes
// leaves nothing dirty. Every gauge of the page is then selected and its rectangle mapped as the
// screen canvas maps it, at 10 %, 100 % and 1600 %, with its outline and the selection's
// handles: nothing overflows.
#include "fuzz_support.h"

#include "document/setup_node.h"
#include "gauges/setup_gauge.h"
#include "gauges/setup_gaugegroup.h"
#include "gauges/setup_gaugemodel.h"
#include "gauges/setup_gaugeselection.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"
#include "screens/setup_screengraphics.h"
#include "screens/setup_screenimage.h"
#include "screens/setup_screenpage.h"
#include "screens/setup_screenpreviewmodel.h"

#include "storage_appmessages.h"
#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "base/kelm_string.h"
#include "data/kelm_uuid.h"
#include "gui/layout/kelm_gui_viewtransform.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t MaxItems = 24;

struct Fixture
{
    std::shared_ptr<SetupModel> model = newSetupModel(23);
    // A group on another page, for references that leave the page.
    kelm::RCPtr<SetupItemImpl> foreignGroup;
    std::vector<std::string> messages;
    ScreenGraphicsWxGdi graphics{*model};
    ScreenImage image{graphics};

    Fixture()
    {
        image.resize(model->displayDefinition());
        kelm::RCPtr<SetupItemImpl> other = model->setupItem()->appendChild(TID_SCREEN_PAGES);
        other->insertValueT(VID_IDNUM, std::uint16_t{9});
        foreignGroup = other->appendChild(TID_GAUGE);
        foreignGroup->insertValueT(VID_GAUGE, std::uint16_t{38});
        foreignGroup->setUuid(kelm::Uuid(kelm::Uuid::Create));
        setAppLogErrorFunction([this](const kelm::String& text) { messages.push_back("E:" + text.toUtf8()); });
        setAppLogWarningFunction([this](const kelm::String& text) { messages.push_back("W:" + text.toUtf8()); });
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

bool startsWith(const std::string& text, std::string_view prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::vector<kelm::RCPtr<SetupItemImpl>> build(fuzz::Input& in, Fixture& f, const kelm::RCPtr<SetupItemImpl>& page)
{
    // The drawn kinds at the end, so that the earlier seeds keep their meaning.
    static constexpr std::uint16_t Codes[] = {38, 38, 10, 16, 6, 99, 0, 45, 1, 7, 12, 14, 28};
    std::vector<kelm::RCPtr<SetupItemImpl>> items;
    std::vector<kelm::RCPtr<SetupItemImpl>> groups;
    const std::size_t count = in.below(MaxItems + 1);
    for (std::size_t i = 0; i < count; ++i) {
        kelm::RCPtr<SetupItemImpl> item = page->appendChild(TID_GAUGE);
        const std::uint8_t kind = in.byte();
        const std::uint16_t code = (kind & 0x80) != 0 ? in.value<std::uint16_t>() : Codes[kind % std::size(Codes)];
        if ((kind & 0x40) == 0)
            item->insertValueT(VID_GAUGE, code);
        item->setString(VID_NAME, kelm::String::fromUtf8(in.text(8).c_str()));
        item->insertValueT(VID_POSX, in.value<std::int16_t>());
        item->insertValueT(VID_POSY, in.value<std::int16_t>());
        item->insertValueT(VID_SIZEX, in.value<std::int16_t>());
        item->insertValueT(VID_SIZEY, in.value<std::int16_t>());
        if (code == 38) {
            switch (in.below(4)) {
            case 0:
                break;   // the factory gives it one
            case 1:
                item->setUuid(kelm::Uuid(kelm::Uuid::Create));
                break;
            case 2:
                item->setUtf8(VID_UUID_STR, in.text(40).c_str());
                break;
            default:
                if (!groups.empty())
                    item->setUuid(groups[in.below(groups.size())]->getUuid());
                break;
            }
            groups.push_back(item);
        }
        // A reference keyed by UUID needs a target that holds one; the storage refuses others.
        try {
            switch (in.below(4)) {
            case 1:
                if (!items.empty()) {
                    const kelm::RCPtr<SetupItemImpl>& target = items[in.below(items.size())];
                    if (target->hasValue(VID_UUID_STR))
                        item->setXrefReference(Gauge::GroupReference, VID_UUID_STR, *target);
                }
                break;
            case 2:
                item->setXrefReference(Gauge::GroupReference, VID_UUID_STR, *f.foreignGroup);
                break;
            default:
                break;
            }
        } catch (const kelm::Exception&) {
        }
        items.push_back(item);
    }
    return items;
}

// References from any item of the page to any group item of it, itself too, so that groups
// name each other in loops. Refusals of the storage are its own business.
void retarget(fuzz::Input& in, const std::vector<kelm::RCPtr<SetupItemImpl>>& items, std::size_t count)
{
    if (items.empty())
        return;
    for (std::size_t i = 0; i < count; ++i) {
        const kelm::RCPtr<SetupItemImpl>& member = items[in.below(items.size())];
        const kelm::RCPtr<SetupItemImpl>& group = items[in.below(items.size())];
        if (!member->isAttached() || !group->isAttached() || !group->hasValue(VID_UUID_STR))
            continue;
        try {
            member->setXrefReference(Gauge::GroupReference, VID_UUID_STR, *group);
        } catch (const kelm::Exception&) {
        }
    }
}

std::size_t countNodes(const Gauge& node)
{
    std::size_t n = 0;
    for (int i = 0; i < node.childCount(); ++i)
        n += 1 + countNodes(*node.childAt(i));
    return n;
}

// Parent links as one text of item indexes, a group's members in brackets.
std::string shape(const Gauge& node)
{
    std::string text;
    for (int i = 0; i < node.childCount(); ++i) {
        const std::shared_ptr<Gauge> child = node.childAt(i);
        FUZZ_CHECK(child != nullptr, "a null child");
        FUZZ_CHECK(child->parentGauge() == &node, "a child that names another parent");
        text += std::to_string(child->item() ? child->item()->indexInGroup() : -1);
        if (child->asGroup() != nullptr)
            text += '[' + shape(*child) + ']';
        text += ' ';
    }
    return text;
}

// A render of the whole picture, then of a rectangle from the input (any place, any size), then
// a preview of a height from the input.
void render(fuzz::Input& in, Fixture& f, const ScreenPage& page)
{
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 0) {
            f.image.invalidate();
        } else {
            const int x = in.value<std::int16_t>();
            const int y = in.value<std::int16_t>();
            const int w = in.value<std::int16_t>();
            const int h = in.value<std::int16_t>();
            f.image.setDirtyRect(wxRect(x, y, w, h));
        }
        bool done = false;
        try {
            f.image.render(page);
            done = true;
        } catch (const std::exception&) {
            // A kind may refuse what the input made of it; the image must stay sound.
        }
        FUZZ_CHECK(f.image.renderer().target() == nullptr, "the picture stayed selected");
        FUZZ_CHECK(f.image.renderer().aggNesting() == 0, "an AGG scope stayed open");
        if (done) {
            FUZZ_CHECK(f.image.dirtyRect().IsEmpty(), "a completed render left a dirty rectangle");
        } else {
            // The area it was drawing stays dirty, so that the next render draws it again.
            const wxRect whole(0, 0, f.image.bitmap().width(), f.image.bitmap().height());
            FUZZ_CHECK(!f.image.dirtyRect().IsEmpty() && whole.Contains(f.image.dirtyRect()),
                       "a failed render did not keep its area dirty");
        }
        FUZZ_CHECK(f.image.bitmap().width() == static_cast<int>(f.model->displayDefinition().width) &&
                       f.image.bitmap().height() == static_cast<int>(f.model->displayDefinition().height),
                   "the picture changed its size");
    }
    const int height = static_cast<int>(in.below(600)) - 50;
    const wxImage preview = scaledToHeight(f.image.bitmap().toImage(), height);
    FUZZ_CHECK(preview.IsOk() == (height > 0), "a preview of height " + std::to_string(height));
    if (preview.IsOk()) {
        FUZZ_CHECK(preview.GetHeight() == height, "a preview of another height");
    }
}

wxRect rectOf(const GaugeRect& rect)
{
    return {rect.position.x, rect.position.y, rect.size.width, rect.size.height};
}

// The page's gauges selected, and their rectangles in the window at three zooms, as the canvas
// paints them (offsets from the input), its outlines around them and the handles around the
// selection's box; at the whole scales each window rectangle mapped back is the page's again.
void mapSelection(fuzz::Input& in, GaugeModel& gauges)
{
    const std::shared_ptr<GaugeSelection> selection = gauges.selection();
    selection->selectAll();
    const double offsetX = in.value<std::int16_t>();
    const double offsetY = in.value<std::int16_t>();
    for (const double scale : {0.1, 1.0, 16.0}) {
        const kelm::gui::wx::ViewTransform view{scale, offsetX, offsetY};
        for (const std::shared_ptr<Gauge>& gauge : selection->members()) {
            const wxRect page = rectOf(gauge->rectangle());
            wxRect window = kelm::gui::wx::pageToPaint(page, view);
            // Whole offsets and a whole scale lose nothing: the rectangle comes back as it was.
            if (scale >= 1.0) {
                const wxRect back = kelm::gui::wx::clientToPage(window, wxPoint(0, 0), view);
                FUZZ_CHECK(back == page, "a rectangle mapped to the window and back moved");
            }
            const std::vector<wxPoint> outline =
                kelm::gui::wx::selectionOutlinePolygon(window.Inflate(1), static_cast<std::int32_t>(in.below(65536)));
            FUZZ_CHECK(outline.empty() || outline.front() == outline.back(), "an open outline");
        }
        wxRect frame = kelm::gui::wx::pageToPaint(rectOf(selection->box()), view);
        kelm::gui::wx::ResizeHandles handles;
        handles.update(frame.Inflate(kelm::gui::wx::ResizeHandles::FrameGrow),
                       kelm::gui::wx::ResizeHandles::handleSize(100));
        static_cast<void>(handles.hitTest(wxPoint(in.value<std::int16_t>(), in.value<std::int16_t>())));
    }
    selection->clear();
}

void checkMessages(Fixture& f)
{
    for (const std::string& m : f.messages) {
        FUZZ_CHECK(startsWith(m, "E:Failed to load Gauge ") || startsWith(m, "W:Group with null UUID detected on page "),
                   m);
    }
    f.messages.clear();
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {
        fuzz::Bytes{},
        // A group, a member, an unknown code, a hidden item.
        fuzz::Bytes{4, 0, 1, 'G', 0, 0, 0, 0, 10, 0, 10, 0, 1, 0,
                    5, 1, 'U', 5, 0, 5, 0, 10, 0, 10, 0, 1, 0,
                    2, 1, 'H', 0, 0, 0, 0, 1, 0, 1, 0, 0,
                    0x40, 1, 'N', 0, 0, 0, 0, 1, 0, 1, 0, 0},
        // Two groups with one UUID and a garbage one.
        fuzz::Bytes{3, 0, 1, 'A', 0, 0, 0, 0, 9, 0, 9, 0, 1, 0, 0, 0, 1, 'B', 0, 0, 0, 0, 9, 0, 9, 0, 3, 1, 0,
                    1, 1, 'C', 0, 0, 0, 0, 9, 0, 9, 0, 2, 5, 'x', 'y', 'z', 'w', 'v', 0},
        // A bar, a text, a warning, a shape and a needle, one far off the display, one larger
        // than it, one of negative size; then a dirty rectangle over a corner and a preview.
        fuzz::Bytes{5, 8, 1, 'B', 10, 0, 10, 0, 100, 0, 40, 0, 0,
                    9, 1, 'T', 0x30, 0x75, 0x30, 0x75, 50, 0, 20, 0, 0,
                    10, 1, 'W', 0x00, 0x80, 0x00, 0x80, 0xFF, 0x7F, 0xFF, 0x7F, 0,
                    11, 1, 'S', 200, 0, 100, 0, 0x9C, 0xFF, 0x9C, 0xFF, 0,
                    12, 1, 'N', 0x90, 1, 0xC8, 0, 0xC8, 0, 0xC8, 0, 0,
                    0, 0x10, 3, 0x10, 3, 0x00, 1, 0x00, 1, 0xA0},
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fixture& f = fixture();
    fuzz::Input in(data, size);
    kelm::RCPtr<SetupItemImpl> pageItem = f.model->setupItem()->appendChild(TID_SCREEN_PAGES);
    pageItem->insertValueT(VID_IDNUM, std::uint16_t{3});
    const std::vector<kelm::RCPtr<SetupItemImpl>> items = build(in, f, pageItem);
    {
        ScreenPage page(*f.model, pageItem);
        std::string first;
        {
            GaugeModel gauges(page);
            page.setGaugeModel(&gauges);
            try {
                gauges.reload();
                gauges.renumberDepthOrder(true);
            } catch (const std::exception& e) {
                FUZZ_CHECK(false, std::string("loading threw: ") + e.what());
            }
            checkMessages(f);
            first = shape(gauges.root());
            page.setGaugeModel(nullptr);
        }
        GaugeModel again(page);
        page.setGaugeModel(&again);
        again.reload();
        checkMessages(f);
        FUZZ_CHECK(shape(again.root()) == first, first + " then " + shape(again.root()));
        // Storage edits while the model listens move gauges between groups but never into a loop
        // that leaves the root.
        const std::size_t nodes = countNodes(again.root());
        try {
            retarget(in, items, in.below(4));
        } catch (const std::exception& e) {
            FUZZ_CHECK(false, std::string("a storage edit threw: ") + e.what());
        }
        FUZZ_CHECK(countNodes(again.root()) == nodes, "a storage edit lost gauges from the tree");
        shape(again.root());
        checkMessages(f);
        render(in, f, page);
        checkMessages(f);
        mapSelection(in, again);
        checkMessages(f);
        try {
            again.clear();
        } catch (const kelm::InternalException& e) {
            const std::string m = e.message().toUtf8();
            FUZZ_CHECK(m == "GaugeModel::clear() fail (2)", m);
        }
        checkMessages(f);
        page.setGaugeModel(nullptr);
    }
    pageItem->removeFromParent();
    f.model->clearUndo();
    return 0;
}
