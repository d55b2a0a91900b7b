// A setup model over a store built for each test, with a listener that records what it hears.
#pragma once

#include "document/setup_checkmodel.h"
#include "document/setup_node.h"
#include "document/setup_nodeevent.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"
#include "storage_items.h"
#include "storage_undoproxy.h"

#include "core/kelm_command.h"
#include "model/kelm_commandhistory.h"

#include <obsidia5/obsidia5.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace setuptest {

// The whole store as the engine saves it: equal trees give equal bytes.
inline std::vector<std::uint8_t> memorySave(OB5_Session session)
{
    std::vector<std::uint8_t> bytes(OB5_saveSize(session, nullptr));
    OB5_Location location{};
    location.kind = OB5_LOCATION_MEMORY;
    location.size = bytes.size();
    location.pointer = bytes.data();
    EXPECT_EQ(OB5_save(session, &location, nullptr, 0), OB5_OK);
    return bytes;
}

inline OB5_Item addChild(OB5_Item parent, std::uint16_t typeId)
{
    EXPECT_EQ(OB5_appendItems(parent, typeId, 1), OB5_OK);
    return OB5_getItem(parent, typeId, OB5_getItemCount(parent, typeId) - 1);
}

// The first value id of the value type with the declared size; 0 when there is none.
inline std::uint16_t vidOfType(int valueType, std::uint32_t size)
{
    for (const IdName& entry : valueIdNameTable()) {
        const auto vid = static_cast<std::uint16_t>(entry.id);
        if (valueTypeOfVid(vid) == valueType && OB5_vidSize(vid, 0) == size)
            return vid;
    }
    return 0;
}

// A setup model over a store the test fills first (setup item 23 under the root), with the
// history attached.
inline std::shared_ptr<SetupModel> modelOverStore(const std::function<void(OB5_Item root, OB5_Item setup)>& fill,
                                                  kelm::CommandHistory& history)
{
    auto storage = std::make_unique<ObsidiaUndoProxy>();
    const OB5_Item root = OB5_getRoot(storage->session().handle());
    const OB5_Item setup = addChild(root, 23);
    if (fill)
        fill(root, setup);
    auto model = std::make_shared<SetupModel>(std::move(storage));
    model->setUndoHandler(&history);
    return model;
}

// A 16-bit value of the item; 0 when absent.
inline std::uint16_t number16(SetupItem& item, std::uint16_t vid)
{
    std::uint16_t value = 0;
    item.getValueTP(vid, value);
    return value;
}

// The item's name as UTF-8; empty when it has none.
inline std::string nameOf(SetupItem& item)
{
    std::string name;
    item.getUtf8(VID_NAME, name);
    return name;
}

// The names of the history's rows, the start state first.
inline std::vector<std::string> historyRows(const kelm::CommandHistory& history)
{
    std::vector<std::string> rows;
    for (int row = 0; row < history.rowCount(); ++row)
        rows.push_back(history.displayText(kelm::ModelIndex(row, 0), kelm::ValueRole::DisplayText).toUtf8());
    return rows;
}

struct Heard
{
    const SetupNode* node;
    std::uint32_t flags;

    friend bool operator==(const Heard&, const Heard&) = default;
};

class RecordingListener : public SetupNodeListener
{
public:
    void onSetupNodeEvent(const SetupNodeEvent& event) override
    {
        heard.push_back({event.node().get(), event.flags()});
        if (onEvent)
            onEvent(event);
    }

    std::vector<Heard> heard;
    std::function<void(const SetupNodeEvent&)> onEvent;
};

// Runs a probe whenever the history undoes or redoes it.
class ProbeCommand : public kelm::Command
{
public:
    explicit ProbeCommand(std::function<void()> probe) : m_probe(std::move(probe)) {}
    void redo() override { m_probe(); }
    void undo() override { m_probe(); }
    kelm::String text() const override { return L"probe"; }

private:
    std::function<void()> m_probe;
};

// Every node below top is attached, bound to the stored item at its place, and every stored
// child has its node; the first difference is described.
inline std::string mirrorFault(const kelm::RCPtr<SetupItemImpl>& top)
{
    std::vector<kelm::RCPtr<SetupItemImpl>> pending{top};
    while (!pending.empty()) {
        kelm::RCPtr<SetupItemImpl> item = pending.back();
        pending.pop_back();
        const OB5_Item stored = item->storageItem();
        if (!stored || OB5_isItemDetached(stored) || OB5_getClientPtr(stored) != item.get())
            return "a node is not bound to a live stored item";
        for (std::uint16_t tid : Obsidia5::getTypeList(stored)) {
            if (!item->childGroup(tid, false))
                return "no group for stored type id " + std::to_string(tid);
        }
        for (std::size_t g = 0; g < item->childGroupCount(); ++g) {
            kelm::RCPtr<SetupGroup> group = item->childGroupAt(g);
            if (group->size() != OB5_getItemCount(stored, group->typeId()))
                return "group " + std::to_string(group->typeId()) + " has " + std::to_string(group->size())
                       + " nodes for " + std::to_string(OB5_getItemCount(stored, group->typeId())) + " items";
            for (std::int32_t i = 0; i < group->size(); ++i) {
                kelm::RCPtr<SetupItem> child = group->itemAt(i);
                if (child->storageItem() != OB5_getItem(stored, group->typeId(), i) || child->indexInGroup() != i)
                    return "node " + std::to_string(i) + " of group " + std::to_string(group->typeId())
                           + " is out of place";
                pending.emplace_back(static_cast<SetupItemImpl*>(child.get()));
            }
        }
    }
    return {};
}

// What update listeners and the setup checks were told, in one order.
using CallLog = std::vector<std::string>;

class LoggingUpdateListener : public SetupUpdateListener
{
public:
    explicit LoggingUpdateListener(CallLog& log) : m_log(log) {}
    void onSetupUpdateBegin() override { m_log.push_back("begin"); }
    void onSetupUpdateEnd(bool changed) override { m_log.push_back(changed ? "end changed" : "end"); }

private:
    CallLog& m_log;
};

class RecordingCheckModel : public SetupCheckModel
{
public:
    explicit RecordingCheckModel(CallLog& log) : m_log(log) {}
    void runReferencesCheck() override { m_log.push_back("references check"); }
    void runChecks() override { m_log.push_back("checks"); }
    void runGaugesCheck() override { m_log.push_back("gauges check"); }
    void runLoadChecks() override { m_log.push_back("load checks"); }
    void runOrphanedCheck() override { m_log.push_back("orphaned check"); }

protected:
    // Every post, in the order made: ad-hoc information as "info <text>", the rest by
    // severity, a sticky one marked so.
    void messageFiled(const SetupCheckItem& item, bool /*added*/) override
    {
        const std::string text = item.text.toUtf8();
        if (dynamic_cast<const SetupCheckAlgorithmAdhoc*>(item.owner) && item.severity == SetupCheckSeverity::Info) {
            m_log.push_back("info " + text);
            return;
        }
        const std::string sticky = item.severity != SetupCheckSeverity::Info && item.sticky == 1 ? "sticky " : "";
        switch (item.severity) {
        case SetupCheckSeverity::Error:
            m_log.push_back(sticky + "error " + text);
            break;
        case SetupCheckSeverity::Warning:
            m_log.push_back(sticky + "warning " + text);
            break;
        default:
            m_log.push_back("check info " + text);
            break;
        }
    }

private:
    CallLog& m_log;
};

} // namespace setuptest

// A store of: setup item (23) > two channels (109) named "A", "B"; channel A holds three
// groups (110); the model is made over it.
class SetupModelTest : public ::testing::Test
{
protected:
    SetupModelTest()
    {
        auto storage = std::make_unique<ObsidiaUndoProxy>();
        const OB5_Item root = OB5_getRoot(storage->session().handle());
        const OB5_Item setup = setuptest::addChild(root, 23);
        const OB5_Item a = setuptest::addChild(setup, TID_GAUGE);
        OB5_setUtf8(a, VID_NAME, "A");
        OB5_setUtf8(setuptest::addChild(setup, TID_GAUGE), VID_NAME, "B");
        for (int i = 0; i < 3; ++i) {
            const std::uint16_t number = static_cast<std::uint16_t>(i);
            OB5_setValue(setuptest::addChild(a, TID_GROUP), setuptest::vidOfType(3, 2), &number, 2);
        }
        m_model = std::make_unique<SetupModel>(std::move(storage));
    }

    SetupModel& model() { return *m_model; }
    kelm::RCPtr<SetupItemImpl> setupItem() { return m_model->setupItem(); }
    kelm::RCPtr<SetupItemImpl> channel(int index) { return setupItem()->implChildAt(TID_GAUGE, index); }
    kelm::RCPtr<SetupGroupImpl> groupsOf(SetupItemImpl& item)
    {
        return static_cast<SetupGroupImpl*>(item.childGroup(TID_GROUP, true).get());
    }

    std::unique_ptr<SetupModel> m_model;
};
