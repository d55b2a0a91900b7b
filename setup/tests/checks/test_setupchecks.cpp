// The setup check's sequences on an open setup: which check's messages a run can take away,
// Refresh after opening, and the recheck after an edit, which must leave exactly what a whole
// pass would, while looking at few subjects.
#include "checks/setup_checklogic.h"
#include "checks/setup_checkreferences.h"
#include "checks/test_checksfixture.h"

#include "catalogue/setup_displaytypes.h"
#include "channels/setup_unifiedchannel.h"

#include "storage_ids.h"
#include "storage_session.h"

#include "testsupport.h"

#include "base/kelm_exception.h"
#include "model/kelm_setupundoscope.h"

#include <obsidia5/obsidia5.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using ::testing::Contains;
using ::testing::Not;

namespace {

OB5_Item appendItem(OB5_Item parent, std::uint16_t typeId)
{
    OB5_appendItems(parent, typeId, 1);
    return OB5_getItem(parent, typeId, OB5_getItemCount(parent, typeId) - 1);
}

// A stored setup of chains of three channels (a scalar over a CAN source, a maths channel
// reading it, a logic channel reading that) and pages of value gauges that each show one
// channel.
void fillChains(OB5_Item root, int channels, int pages, int gaugesPerPage)
{
    const OB5_Item setup = appendItem(root, EQUIP_PX76);
    static const std::uint16_t Kinds[] = {TID_SCALAR, TID_MATHS, TID_ALARM};
    std::vector<OB5_Item> outputs;
    for (int c = 0; c < channels; ++c) {
        OB5_Item source = nullptr;
        if (c % 3 == 0) {
            source = appendItem(setup, TID_SOURCE);
            const std::uint16_t identifier = static_cast<std::uint16_t>(0x100 + c);
            OB5_setUtf8(source, VID_NAME, ("Source " + std::to_string(c)).c_str());
            OB5_setValue(source, VID_CAN_OUTPUT, &identifier, sizeof identifier);
        }
        const OB5_Item output = appendItem(setup, TID_OUTPUT);
        const OB5_Item sensor = appendItem(setup, Kinds[c % 3]);
        OB5_setUtf8(output, VID_NAME, ("Channel " + std::to_string(c)).c_str());
        OB5_setUtf8(sensor, VID_NAME, ("Sensor " + std::to_string(c)).c_str());
        OB5_createReference(output, 65, VID_NAME, sensor);
        if (c % 3 == 1) {
            const OB5_Item term = appendItem(sensor, TID_GROUP);
            const std::uint16_t readsInput = 0;
            OB5_setValue(term, VID_OPERATOR, &readsInput, sizeof readsInput);
        }
        if (c % 3 == 2) {
            const OB5_Item row = appendItem(sensor, TID_GROUP);
            const std::uint8_t last = 0;
            const std::uint8_t greater = 2;
            const double limit = c;
            OB5_setValue(row, VID_LOGIC, &last, sizeof last);
            OB5_setValue(row, VID_COMPARATOR, &greater, sizeof greater);
            OB5_setValue(row, VID_DOUBLE, &limit, sizeof limit);
        }
        if (c % 3 != 0)
            OB5_createReference(output, 1, VID_NAME, outputs.back());
        else
            OB5_createReference(output, 1, VID_NAME, source);
        outputs.push_back(output);
    }
    for (int p = 0; p < pages; ++p) {
        const OB5_Item page = appendItem(setup, TID_SCREEN_PAGES);
        const auto number = static_cast<std::uint16_t>(p + 1);
        OB5_setValue(page, VID_IDNUM, &number, sizeof number);
        for (int g = 0; g < gaugesPerPage; ++g) {
            const OB5_Item gauge = appendItem(page, TID_GAUGE);
            const std::uint16_t kind = 3;
            OB5_setValue(gauge, VID_GAUGE, &kind, sizeof kind);
            OB5_setUtf8(gauge, VID_NAME, ("Gauge " + std::to_string(g)).c_str());
            const std::size_t shown = static_cast<std::size_t>(p * gaugesPerPage + g) * 7 % outputs.size();
            OB5_createReference(gauge, 66, VID_NAME, outputs[shown]);
        }
    }
}

} // namespace

class SetupChecksTest : public ChecksTest
{
protected:
    // The stored setup saved and opened as the designer opens a file.
    void openChains(int channels, int pages, int gaugesPerPage)
    {
        const std::filesystem::path path = m_dir / ("chains." + setupExtension(DisplayType).toUtf8());
        {
            Obsidia5::Session session;
            fillChains(OB5_getRoot(session.handle()), channels, pages, gaugesPerPage);
            session.saveToFile(path.wstring());
        }
        open(openSetupModel(kelm::String(path.wstring())));
    }

    // The rows a whole pass decides anew: every finding that is not sticky.
    std::set<std::string> findings()
    {
        std::set<std::string> found;
        for (const auto& row : checks().rows())
            if (row->sticky != 1)
                found.insert(std::to_string(row->severity) + " " + row->text.toUtf8());
        return found;
    }

    // Whether a whole pass now would change the store or the findings; what differs is
    // described.
    std::string wholePassDifference()
    {
        const std::int64_t revision = setup().revision();
        const std::set<std::string> before = findings();
        {
            kelm::SetupUndoScope scope(setup(), kelm::SetupUndoScope::JoinPriorMode);
            checks().runChecks();
            checks().runGaugesCheck();
            scope.end();
        }
        std::ostringstream out;
        if (setup().revision() != revision)
            out << "the store changed; ";
        const std::set<std::string> after = findings();
        for (const std::string& text : before)
            if (!after.contains(text))
                out << "kept: " << text << "; ";
        for (const std::string& text : after)
            if (!before.contains(text))
                out << "missed: " << text << "; ";
        return out.str();
    }

    UnifiedChannel* unifiedOf(const kelm::RCPtr<SetupItem>& item)
    {
        const kelm::GuardedPtr<SetupChannel> channel = item && item->isAttached() ? setup().channelOf(item) : nullptr;
        return channel ? channel->unifiedChannel().get() : nullptr;
    }

    testsupport::TempDir m_dir;
    // Channels over sources have ranges, so the logic rows have findings to come and go.
    checkstest::EightBitSignals m_signals;
};

TEST_F(SetupChecksTest, ARunTakesAwayOnlyItsOwnFindingsThatWentAway)
{
    const kelm::RCPtr<SetupItem> plain = quietly([&] {
        const kelm::RCPtr<SetupItem> a = channel("A");
        const kelm::RCPtr<SetupItem> b = channel("B");
        wire(a, 1, b);
        wire(b, 1, a);
        const kelm::RCPtr<SetupItem> item = channel("Plain");
        wireMissing(item, 2, "Absent");
        return item;
    });
    checks().runReferencesCheck();
    const std::string finding = "Reference to missing channel \"Absent\" from \"Plain\".";
    const std::string repair = "Circular reference detected for channel \"A\".  Input \"B\" was automatically removed.";
    ASSERT_NE(row(finding), nullptr);
    ASSERT_NE(row(repair), nullptr);

    // The cause goes; the logic check, which never posted it, leaves the finding alone.
    quietly([&] { return channel("Absent"); });
    checks().runLogicCheck();
    EXPECT_NE(row(finding), nullptr);
    // The references check's next run no longer finds it; its repair notice stays.
    checks().runReferencesCheck();
    EXPECT_EQ(row(finding), nullptr);
    EXPECT_NE(row(repair), nullptr);
    static_cast<void>(plain);
}

TEST_F(SetupChecksTest, RefreshAfterOpeningListsOnlyWhatTheEditChecksFindNow)
{
    quietly([&] {
        sensor("Spare", TID_SCALAR);
        const kelm::RCPtr<SetupItem> item = channel("Plain");
        wireMissing(item, 2, "Absent");
        return 0;
    });
    const std::filesystem::path path = m_dir / ("refresh." + setupExtension(DisplayType).toUtf8());
    ASSERT_TRUE(setup().saveAs(kelm::String(path.wstring())));
    open(openSetupModel(kelm::String(path.wstring())));
    const std::string notice = "Removed unreferenced auto sensor \"Spare\".";
    const std::string finding = "Reference to missing channel \"Absent\" from \"Plain\".";
    ASSERT_NE(row(notice), nullptr) << "the load's repair";
    ASSERT_NE(row(finding), nullptr);
    const std::int64_t revision = setup().revision();
    checks().refresh();
    EXPECT_EQ(row(notice), nullptr);
    EXPECT_NE(row(finding), nullptr);
    // Refresh itself repairs nothing more.
    EXPECT_EQ(setup().revision(), revision);
    const std::string units = "Odometer input 'Speed Input' does not have an input";
    ASSERT_EQ(row(units), nullptr) << "the units check is no part of Refresh";
    // A whole pass adds only what the checks outside Refresh find: the new setup's speed input
    // has no source.
    EXPECT_EQ(wholePassDifference(), "missed: 2 " + units + "; ");
}

TEST_F(SetupChecksTest, AnEditIsRecheckedWhereItReached)
{
    openChains(5000, 20, 30);
    EXPECT_EQ(wholePassDifference(), "") << "after opening";
    // One channel renamed: the references follow it.
    UnifiedChannel* renamed = unifiedOf(channels().implChildAt(TID_OUTPUT, 2500));
    ASSERT_NE(renamed, nullptr);
    renamed->setName(kelm::String(L"Renamed"));
    const SetupCheckEditStatistics& examined = checks().lastEditStatistics();
    EXPECT_GT(examined.references, 0u);
    EXPECT_LT(examined.references, 50u);
    EXPECT_LT(examined.logic, 50u);
    EXPECT_LT(examined.pages, 20u);
    EXPECT_EQ(wholePassDifference(), "");

    // The source of a maths channel cleared: its finding comes, and goes when set again.
    const kelm::RCPtr<SetupItem> maths = channels().implChildAt(TID_OUTPUT, 301);
    const kelm::RCPtr<SetupItem> scalar = channels().implChildAt(TID_OUTPUT, 300);
    UnifiedChannel* formula = unifiedOf(maths);
    ASSERT_NE(formula, nullptr);
    const std::string invalid = "Math channel \"Channel 301\" has invalid inputs expected 1, got 0 consecutive inputs.";
    formula->setSource(1, nullptr);
    EXPECT_NE(row(invalid), nullptr);
    EXPECT_LT(checks().lastEditStatistics().references, 50u);
    EXPECT_EQ(wholePassDifference(), "");
    formula->setSource(1, kelm::GuardedPtr<Channel>(unifiedOf(scalar)));
    EXPECT_EQ(row(invalid), nullptr);
    EXPECT_EQ(wholePassDifference(), "");
}

TEST_F(SetupChecksTest, RandomEditsLeaveWhatAWholePassWould)
{
    openChains(300, 4, 10);
    ASSERT_EQ(wholePassDifference(), "") << "after opening";
    std::mt19937 random(20240601);
    const auto pick = [&random](std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(random); };
    // The outputs of the channels item as they are now.
    const auto outputs = [this] {
        std::vector<kelm::RCPtr<SetupItem>> found;
        const kelm::RCPtr<SetupGroup> group = channels().childGroup(TID_OUTPUT, true);
        for (std::int32_t i = 0; i < group->size(); ++i)
            found.push_back(group->itemAt(i));
        return found;
    };
    // The pages and their gauges as they are now.
    const auto pages = [this] {
        std::vector<kelm::RCPtr<SetupItem>> found;
        for (std::int32_t i = 0; i < channels().childCount(TID_SCREEN_PAGES); ++i)
            found.push_back(channels().childAt(TID_SCREEN_PAGES, i));
        return found;
    };
    const auto gauges = [&pages] {
        std::vector<kelm::RCPtr<SetupItem>> found;
        for (const kelm::RCPtr<SetupItem>& onPage : pages())
            for (std::int32_t i = 0; i < onPage->childCount(TID_GAUGE); ++i)
                found.push_back(onPage->childAt(TID_GAUGE, i));
        return found;
    };
    int added = 0;
    // What was done, for the message of a failure.
    std::vector<std::string> done;
    for (int step = 0; step < 2000; ++step) {
        const std::vector<kelm::RCPtr<SetupItem>> all = outputs();
        const kelm::RCPtr<SetupItem> item = all[pick(all.size())];
        const kelm::RCPtr<SetupItem> other = all[pick(all.size())];
        UnifiedChannel* unified = unifiedOf(item);
        const int kind = static_cast<int>(pick(13));
        std::string what;
        try {
            switch (kind) {
            case 0:
                what = "rename";
                if (unified)
                    unified->setName(kelm::String(L"Step ") + kelm::String::number(step));
                break;
            case 1:
                what = "set source";
                if (unified && unifiedOf(other))
                    unified->setSource(1, kelm::GuardedPtr<Channel>(unifiedOf(other)));
                break;
            case 2:
                what = "clear source";
                if (unified)
                    unified->setSource(1, nullptr);
                break;
            case 3:
                what = "wire an input, cycles allowed";
                wire(item, static_cast<std::uint16_t>(1 + pick(3)), other);
                break;
            case 4: {
                what = "add a channel";
                static const std::uint16_t Kinds[] = {TID_SCALAR, TID_MATHS, TID_ALARM, TID_MIN};
                const kelm::RCPtr<SetupItem> made = channel("Added " + std::to_string(++added), Kinds[pick(4)]);
                if (made && pick(2) == 0)
                    wire(made, 1, other);
                break;
            }
            case 5:
                what = "remove a channel";
                if (unified && all.size() > 100)
                    unified->remove();
                break;
            case 6: {
                what = "edit a logic row";
                const kelm::RCPtr<SetupItem> sensor = item->getReference(65);
                if (!sensor || sensor->typeId() != TID_ALARM)
                    break;
                edit([&] {
                    if (sensor->childCount(TID_GROUP) == 0 || pick(4) == 0)
                        appendLogicCondition(*sensor);
                    const kelm::RCPtr<SetupItem> row =
                        sensor->childAt(TID_GROUP, static_cast<std::int32_t>(pick(static_cast<std::size_t>(sensor->childCount(TID_GROUP)))));
                    row->insertValueT(VID_COMPARATOR, static_cast<std::uint8_t>(1 + pick(6)));
                    row->insertValueT(VID_DOUBLE, static_cast<double>(pick(300)) - 20.0);
                });
                break;
            }
            case 9: {
                what = "change a CAN identifier";
                const kelm::RCPtr<SetupItem> source = channels().childAt(TID_SOURCE, static_cast<std::int32_t>(pick(
                    static_cast<std::size_t>(std::max(channels().childCount(TID_SOURCE), 1)))));
                if (source)
                    put(source, VID_CAN_OUTPUT, static_cast<std::uint16_t>(0x100 + pick(0x700)));
                break;
            }
            case 10: {
                what = "move a gauge to another page";
                const std::vector<kelm::RCPtr<SetupItem>> all = gauges();
                const kelm::RCPtr<SetupItem> gauge = all.empty() ? nullptr : all[pick(all.size())];
                const kelm::RCPtr<SetupItem> to = pages()[pick(pages().size())];
                if (!gauge || gauge->parentItem() == to)
                    break;
                edit([&] {
                    const kelm::RCPtr<SetupItem> shown = gauge->getReference(66);
                    const kelm::RCPtr<SetupItem> moved = to->insertChild(TID_GAUGE, -1);
                    moved->insertValueT(VID_GAUGE, std::uint16_t{3});
                    moved->setString(VID_NAME, gauge->getString(VID_NAME));
                    if (shown)
                        moved->setReference(66, VID_NAME, *shown);
                    gauge->removeFromParent();
                });
                break;
            }
            case 11: {
                what = "change a gauge's font";
                const std::vector<kelm::RCPtr<SetupItem>> all = gauges();
                if (all.empty())
                    break;
                const kelm::RCPtr<SetupItem> gauge = all[pick(all.size())];
                edit([&] {
                    gauge->setUtf16(VID_FONT, L"Font");
                    gauge->insertValueT(VID_ANTI_ALIASED_FONT, static_cast<std::uint8_t>(pick(2)));
                });
                break;
            }
            case 12: {
                what = "change a channel's units";
                static const char* const Units[] = {"speed:km/h", "distance:km", "pressure:bar", ""};
                edit([&] {
                    item->setUtf8(VID_UNITS_OVERRIDE, Units[pick(4)]);
                    item->insertValueT(VID_IS_UNITS_OVERRIDE, static_cast<std::uint8_t>(pick(2)));
                });
                break;
            }
            case 7:
                what = "undo";
                if (m_history.canUndo())
                    m_history.undo();
                break;
            default:
                what = "redo";
                if (m_history.canRedo())
                    m_history.redo();
                break;
            }
        } catch (const kelm::Exception&) {
            // A refused edit (a circular source, a name in use) changes nothing.
        }
        done.push_back(std::to_string(step) + " " + what + " " + nameOf(item) + " / " + nameOf(other));
        const std::string difference = wholePassDifference();
        ASSERT_EQ(difference, "") << ::testing::PrintToString(std::vector<std::string>(
            done.end() - static_cast<std::ptrdiff_t>(std::min<std::size_t>(done.size(), 8)), done.end()));
    }
}
