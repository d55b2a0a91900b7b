// Bytes the clipboard offers as gauge copy data, pasted onto a page of three gauges (a plain
// gauge with two input modifiers, the second on a shared sensor, and a group whose member has a
// colour-map modifier on a preset) through the page's selection, with
// nothing or the first gauge selected. Either the paste is refused with exactly one of its three
// messages and the setup's saved bytes stay as they were, or every gauge it pasted is in the
// page's tree, the page's top level grew by the gauges the paste placed and selected (one for
// each group of well-formed copy data), the paste is one undo step, and undoing it gives back
// the saved bytes.
// A second route makes the copy data from a copy of the page edited as the input says (items
// deleted, duplicated or added, type ids, reference numbers, sensor types, gauge codes and UUIDs
// changed) and pastes its bytes the same way, so that the paste itself meets data a store's
// checks let through. A third route reads the bytes as a selection's state text: taken through
// setIndexes, or left pending and applied, it never selects a row the model does not have.
#include "fuzz_support.h"

#include "document/setup_node.h"
#include "gauges/setup_gauge.h"
#include "gauges/setup_gaugeclipboard.h"
#include "gauges/setup_gaugecopydata.h"
#include "gauges/setup_gaugegroup.h"
#include "gauges/setup_gaugemodel.h"
#include "gauges/setup_gaugeselection.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"
#include "screens/setup_screenpage.h"

#include "storage_appmessages.h"
#include "storage_ids.h"
#include "storage_items.h"

#include "base/kelm_exception.h"
#include "base/kelm_string.h"
#include "data/kelm_uuid.h"
#include "model/kelm_commandhistory.h"
#include "model/kelm_modelselection.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Fixture
{
    std::shared_ptr<SetupModel> model = newSetupModel(23);
    kelm::CommandHistory history;
    kelm::RCPtr<SetupItemImpl> pageItem;
    std::unique_ptr<ScreenPage> page;
    std::unique_ptr<GaugeModel> gauges;
    std::shared_ptr<GaugeSelection> selection;
    std::vector<std::string> messages;

    Fixture()
    {
        const kelm::RCPtr<SetupItemImpl> display = model->setupItem();
        const auto channel = [&display](const char* name, SetupItem* next) {
            kelm::RCPtr<SetupItemImpl> item = display->appendChild(TID_OUTPUT);
            item->setString(VID_NAME, kelm::String::fromUtf8(name));
            if (next != nullptr) {
                item->insertValueT(VID_AUTO, std::uint8_t{1});
                item->insertValueT(VID_HIDDEN, std::uint8_t{1});
                item->insertValueT(VID_RZ_MOD_TYPE, std::uint8_t{1});
                item->setReference(1, VID_NAME, *next);
            }
            return item;
        };
        const auto rpm = channel("RPM", nullptr);
        const auto second = channel("Second", rpm.get());
        const auto first = channel("First", second.get());
        // A shared sensor behind the second modifier, a colour-map preset behind the member's.
        kelm::RCPtr<SetupItemImpl> fuel = display->appendChild(TID_FUEL);
        fuel->setString(VID_NAME, kelm::String(L"Fuel"));
        second->setReference(65, VID_NAME, *fuel);
        kelm::RCPtr<SetupItemImpl> heat = display->appendChild(TID_COLOUR_GRADIENT);
        heat->setString(VID_NAME, kelm::String(L"Heat"));
        heat->insertValueT(VID_COLOUR_GRADIENT, std::int32_t{13});
        heat->insertValueT(VID_MAX, 50.0);
        const auto map = channel("Map", rpm.get());
        map->insertValueT(VID_RZ_MOD_TYPE, std::uint8_t{2});
        map->insertValueT(VID_COLOUR_GRADIENT, std::int32_t{14});
        map->setReference(65, VID_NAME, *heat);
        pageItem = display->appendChild(TID_SCREEN_PAGES);
        pageItem->insertValueT(VID_IDNUM, std::uint16_t{3});
        const auto gauge = [this](std::uint16_t code, const char* name, std::int16_t x) {
            kelm::RCPtr<SetupItemImpl> item = pageItem->appendChild(TID_GAUGE);
            item->insertValueT(VID_GAUGE, code);
            item->setString(VID_NAME, kelm::String::fromUtf8(name));
            item->insertValueT(VID_POSX, x);
            item->insertValueT(VID_POSY, std::int16_t{40});
            item->insertValueT(VID_SIZEX, std::int16_t{30});
            item->insertValueT(VID_SIZEY, std::int16_t{20});
            return item;
        };
        gauge(1, "Plain", 10)->setReference(66, VID_NAME, *first);
        const auto group = gauge(GaugeGroup::TypeCode, "Group", 100);
        group->setUuid(kelm::Uuid(kelm::Uuid::Create));
        const auto member = gauge(1, "Member", 100);
        member->setXrefReference(Gauge::GroupReference, VID_UUID_STR, *group);
        member->setReference(66, VID_NAME, *map);
        page = std::make_unique<ScreenPage>(*model, pageItem);
        gauges = std::make_unique<GaugeModel>(*page);
        page->setGaugeModel(gauges.get());
        gauges->reload();
        gauges->renumberDepthOrder(true);
        model->setUndoHandler(&history);
        selection = gauges->selection();
        setAppLogErrorFunction([this](const kelm::String& text) { messages.push_back(text.toUtf8()); });
        setAppLogWarningFunction([this](const kelm::String& text) { messages.push_back("W:" + text.toUtf8()); });
    }
    ~Fixture()
    {
        selection.reset();
        page->setGaugeModel(nullptr);
        gauges.reset();
        page.reset();
        model->setUndoHandler(nullptr);
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

fuzz::Bytes saved(SetupModel& model)
{
    const OB5_Session session = model.session().handle();
    fuzz::Bytes bytes(OB5_saveSize(session, nullptr));
    OB5_Location location{};
    location.kind = OB5_LOCATION_MEMORY;
    location.size = bytes.size();
    location.pointer = bytes.data();
    FUZZ_CHECK(OB5_save(session, &location, nullptr, 0) == OB5_OK, "the setup did not save");
    return bytes;
}

bool isRefusal(const std::string& text)
{
    return text == "Could not read buffer from data object" || text == "Obsidia could not deserialize data object" ||
           text == "Obsidia data does not appear to be valid copy data";
}

// What a paste may say besides: a gauge of the data that does not load.
bool isLoadMessage(const std::string& text)
{
    return text.rfind("Failed to load Gauge ", 0) == 0 || text.rfind("W:Group with null UUID", 0) == 0;
}

// Every row the selection holds names a gauge of the model, and every selected gauge is in it.
void checkRows(const Fixture& f, const char* route)
{
    for (const kelm::ModelIndex& row : f.selection->indexes())
        FUZZ_CHECK(f.gauges->sharedGaugeAt(row) != nullptr, std::string(route) + ": a row outside the model");
    for (const std::shared_ptr<Gauge>& gauge : f.selection->members())
        FUZZ_CHECK(f.gauges->indexOf(*gauge).isValid(), std::string(route) + ": a selected gauge outside the tree");
}

void pasteRoute(Fixture& f, std::span<const std::uint8_t> bytes, bool selectFirst)
{
    if (selectFirst)
        f.selection->select(f.gauges->root().childAt(0));
    f.history.clearUndo();
    GaugeClipboard::instance().write(bytes);
    const fuzz::Bytes before = saved(*f.model);
    const int topLevel = f.gauges->root().childCount();
    const std::uint32_t steps = f.history.undoPosition();
    f.messages.clear();
    f.selection->paste();

    bool refused = false;
    for (const std::string& text : f.messages) {
        if (isRefusal(text))
            refused = true;
        else
            FUZZ_CHECK(isLoadMessage(text), "an unexpected message: " + text);
    }
    if (refused) {
        FUZZ_CHECK(f.messages.size() == 1, "a refusal and more: " + std::to_string(f.messages.size()));
        FUZZ_CHECK(f.history.undoPosition() == steps, "a refused paste left a step");
        FUZZ_CHECK(saved(*f.model) == before, "a refused paste changed the setup");
        return;
    }
    checkRows(f, "paste");
    if (f.history.undoPosition() == steps) {
        FUZZ_CHECK(saved(*f.model) == before, "a paste without a step changed the setup");
        return;
    }
    FUZZ_CHECK(f.history.undoPosition() == steps + 1, "a paste of more than one step");
    const std::size_t pasted = f.selection->size();
    FUZZ_CHECK(f.gauges->root().childCount() == topLevel + static_cast<int>(pasted),
               "the top level grew by " + std::to_string(f.gauges->root().childCount() - topLevel) + " for " +
                   std::to_string(pasted) + " pasted");
    for (const std::shared_ptr<Gauge>& gauge : f.selection->members())
        FUZZ_CHECK(gauge->parentGauge() == &f.gauges->root(), "a pasted gauge below the top level");
    f.history.undo();
    FUZZ_CHECK(saved(*f.model) == before, "undoing the paste did not give the setup back");
    FUZZ_CHECK(f.gauges->root().childCount() == topLevel, "undoing the paste left gauges on the page");
    checkRows(f, "undo");
}

void stateRoute(Fixture& f, std::string_view text)
{
    if (const std::optional<kelm::ModelSelection> rows = kelm::ModelSelection::fromJsonText(*f.gauges, text)) {
        f.selection->setIndexes(*rows);
        checkRows(f, "setIndexes");
        FUZZ_CHECK(f.selection->size() <= rows->size(), "more gauges than rows");
    }
    f.selection->beginNotifyScope();
    f.selection->setPendingState(std::string(text));
    f.selection->endNotifyScope();
    FUZZ_CHECK(f.selection->pendingState().empty(), "a state stayed pending");
    checkRows(f, "pending state");
}

void collect(OB5_Item item, std::vector<OB5_Item>& out)
{
    for (const std::uint16_t tid : Obsidia5::getTypeList(item)) {
        const std::int32_t count = OB5_getItemCount(item, tid);
        for (std::int32_t i = 0; i < count; ++i) {
            const OB5_Item child = OB5_getItem(item, tid, i);
            out.push_back(child);
            collect(child, out);
        }
    }
}

// The fixture's gauges copied, then edited as the input says; the copy data's bytes.
fuzz::Bytes editedCopy(Fixture& f, fuzz::Input& in)
{
    static constexpr std::uint16_t Types[] = {TID_OUTPUT, TID_GAUGE, TID_GROUP, TID_COLOUR_GRADIENT, TID_SCALAR,
                                              TID_USER_MODIFIER, TID_XREF, TID_REFERENCE, 999, 0};
    static constexpr std::uint16_t Codes[] = {1, 7, 10, 16, 38, 99, 0};
    GaugeCopyDataSession copy(*f.gauges);
    kelm::ModelSelection rows;
    for (int row = 0; row < f.gauges->root().childCount(); ++row) {
        if (in.flag())
            rows.select(f.gauges->indexOf(*f.gauges->root().childAt(row)));
    }
    f.gauges->copyGauges(rows, copy);
    const OB5_Item root = copy.session().copyDataRoot();
    const std::size_t edits = in.below(16);
    for (std::size_t e = 0; e < edits; ++e) {
        std::vector<OB5_Item> items;
        collect(root, items);
        if (items.empty())
            break;
        const OB5_Item item = items[in.below(items.size())];
        const std::uint16_t type = Types[in.below(std::size(Types))];
        switch (in.below(9)) {
        case 0:
            OB5_deleteItem(item);
            break;
        case 1:
            Obsidia5::setValueU16(item, VID_OUTPUT_TYPE, type);
            break;
        case 2:
            Obsidia5::setValueU16(item, VID_RID, in.value<std::uint16_t>());
            break;
        case 3:
            Obsidia5::setValueU16(item, VID_REF, in.flag() ? std::uint16_t{TID_COLOUR_GRADIENT} : type);
            break;
        case 4:
            if (type != 0)
                Obsidia5::appendItem(item, type);
            break;
        case 5: {
            const std::uint16_t code = Codes[in.below(std::size(Codes))];
            Obsidia5::setValueU16(item, VID_GAUGE, code);
            break;
        }
        case 6:
            if (const OB5_Item parent = Obsidia5::getParent(items[in.below(items.size())]))
                OB5_copyItem(item, parent);
            break;
        case 7: {
            const std::int32_t style = in.flag() ? 14 : static_cast<std::int32_t>(in.byte());
            OB5_setValue(item, VID_COLOUR_GRADIENT, &style, sizeof style);
            break;
        }
        default:
            OB5_setUtf8(item, in.flag() ? VID_UUID_STR : VID_NAME, in.text(40).c_str());
            break;
        }
    }
    return copy.toBytes();
}

fuzz::Bytes withSelector(std::uint8_t selector, const fuzz::Bytes& bytes)
{
    fuzz::Bytes out{selector};
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    Fixture& f = fixture();
    GaugeCopyDataSession copy(*f.gauges);
    kelm::ModelSelection all;
    for (int row = 0; row < f.gauges->root().childCount(); ++row)
        all.select(f.gauges->indexOf(*f.gauges->root().childAt(row)));
    f.gauges->copyGauges(all, copy);
    const fuzz::Bytes copied = copy.toBytes();
    Obsidia5::Session plain;
    Obsidia5::appendItem(OB5_getRoot(plain.handle()), TID_GAUGE);
    fuzz::Bytes plainBytes(OB5_saveSize(plain.handle(), nullptr));
    OB5_Location location{};
    location.kind = OB5_LOCATION_MEMORY;
    location.size = plainBytes.size();
    location.pointer = plainBytes.data();
    OB5_save(plain.handle(), &location, nullptr, 0);
    return {
        withSelector(0, copied),
        withSelector(1, copied),
        withSelector(0, plainBytes),
        selectedSeed(1, "not a store"),
        fuzz::Bytes{0},
        fuzz::Bytes{3, 0xFF, 0},
        fuzz::Bytes{3, 0x05, 4, 1, 3, 0, 5, 0, 2, 7, 1, 1, 0x40, 0, 0, 6, 5, 0},
        selectedSeed(2, R"({"indices": [[1,0],[[1,0],[0,0]]]})"),
        selectedSeed(2, R"({"range": [[0,0],[1,0]], "indices": [[0]]})"),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fixture& f = fixture();
    fuzz::Input in(data, size);
    const std::uint8_t route = in.byte() % 4;
    f.selection->clear();
    try {
        if (route == 2) {
            stateRoute(f, fuzz::Input::asText(in.rest()));
        } else if (route == 3) {
            const bool selectFirst = in.flag();
            const fuzz::Bytes edited = editedCopy(f, in);
            pasteRoute(f, edited, selectFirst);
        } else {
            pasteRoute(f, in.rest(), route == 1);
        }
    } catch (const kelm::Exception& e) {
        FUZZ_CHECK(false, "the paste threw: " + e.message().toUtf8());
    }
    f.selection->clear();
    f.history.clearUndo();
    return 0;
}
