// The ports' lists of receive signals when channels other than a signal take its source,
// through a filter they share with it or straight: each source is one signal, the first
// channel of the CAN channel list it feeds, on the port of that source.
#include "can/setup_canportsettings.h"

#include "can/test_canfixture.h"

#include "channels/setup_inputmodifierchain.h"
#include "channels/setup_setupchannel.h"
#include "document/setup_channelfilterflags.h"

#include "storage_items.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

class CanPortSharedSource : public CanSetupTest
{
protected:
    static std::vector<std::string> namesOf(const std::vector<kelm::GuardedPtr<Channel>>& channels)
    {
        std::vector<std::string> names;
        for (const kelm::GuardedPtr<Channel>& channel : channels)
            names.push_back(channel ? channel->name().toUtf8() : std::string("<gone>"));
        return names;
    }

    // What the ports should list, from the CAN channel list itself: per port, in the list's
    // order, the first channel fed by each source of that port.
    std::vector<std::vector<std::string>> expectedLists(std::size_t portCount)
    {
        std::vector<std::vector<std::string>> lists(portCount);
        const kelm::RefCountedGuardedPtr<ChannelFilterModel> list =
            model().channelFilterModel(ChannelFilterFlags(ChannelFilterFlag::CanSource));
        if (!list)
            return lists;
        std::set<const SetupItem*> met;
        for (int row = 0; row < list->rowCount(); ++row) {
            const kelm::GuardedPtr<UnifiedChannel> channel = list->channelAt(row);
            if (!channel)
                continue;
            const kelm::RCPtr<SetupItem> source = CanSetupSignal(kelm::GuardedPtr<Channel>(channel.get())).sourceItem();
            if (!source || !met.insert(source.get()).second)
                continue;
            const kelm::GuardedPtr<SetupChannel> sourceChannel = channelOfItem(source);
            const int port = sourceChannel ? sourceChannel->canPort() : -1;
            if (port >= 0 && static_cast<std::size_t>(port) < portCount)
                lists[static_cast<std::size_t>(port)].push_back(channel->name().toUtf8());
        }
        return lists;
    }

    // The ports' own lists, which the one walk and the setup-wide list agree with.
    std::vector<std::vector<std::string>> portLists()
    {
        const std::vector<CanPortSettings> ports = canPortsOfSetup(model());
        const std::vector<std::vector<kelm::GuardedPtr<Channel>>> walked = CanPortSettings::channelsOfPorts(ports);
        std::vector<std::vector<std::string>> lists;
        std::vector<std::string> together;
        for (std::size_t port = 0; port < ports.size(); ++port) {
            lists.push_back(namesOf(ports[port].channels()));
            EXPECT_EQ(namesOf(walked.at(port)), lists.back()) << "port " << port;
            together.insert(together.end(), lists.back().begin(), lists.back().end());
        }
        std::vector<std::string> all = namesOf(CanPortSettings::receiveSignalChannels(model()));
        std::sort(all.begin(), all.end());
        std::sort(together.begin(), together.end());
        EXPECT_EQ(all, together);
        return lists;
    }

    CanSetupSignal signal(const wchar_t* name, int port, int filters)
    {
        CanSetupSignal made = edit([&] {
            CanSetupSignal created = newSignal(port);
            created.setName(name);
            return created;
        });
        model().flushNodeEvents();
        for (int i = 0; i < filters; ++i)
            edit([&] { return InputModifierChain(made.channelItem(), 1).addNewChannel(InputModifierChain::FilterKind, nullptr); });
        model().flushNodeEvents();
        return made;
    }

    kelm::RCPtr<SetupItem> sharer(const std::string& name, const kelm::RCPtr<SetupItem>& feed)
    {
        const kelm::RCPtr<SetupItem> item = edit([&] {
            kelm::RCPtr<SetupItem> made = output(name.c_str());
            if (feed)
                setItemSource(*made, feed.get());
            return made;
        });
        model().flushNodeEvents();
        return item;
    }

    static kelm::RCPtr<SetupItem> firstModifier(const CanSetupSignal& signal)
    {
        const InputModifierChain::Items items = InputModifierChain(signal.channelItem(), 1).items();
        return items.empty() ? kelm::RCPtr<SetupItem>() : items.front();
    }
};

} // namespace

// The ports list each source once, its first channel in the CAN channel list, whatever the
// edits did: signals on both ports with and without filters, channels taking a signal's filter
// or its source straight, channels made before they take a source, sources moved between the
// ports, channels removed, and any of these undone.
TEST_F(CanPortSharedSource, EachSourceIsListedOnceAsItsFirstChannelThroughEdits)
{
    const std::size_t portCount = canPortsOfSetup(model()).size();
    ASSERT_GE(portCount, 2u);
    std::vector<CanSetupSignal> signals;
    std::vector<kelm::RCPtr<SetupItem>> waiting; // channels made without a source yet
    std::mt19937 engine(11);
    int made = 0;
    for (int step = 0; step < 150; ++step) {
        // Signals removed, or undone out of the setup, are not picked again.
        std::erase_if(signals, [](const CanSetupSignal& s) {
            return !s.channelItem() || !s.channelItem()->isAttached() || !s.sourceItem() || !s.sourceItem()->isAttached();
        });
        const unsigned choice = signals.size() < 3 ? 0 : engine() % 8;
        std::string what;
        if (choice == 0) {
            const std::wstring name = L"S" + std::to_wstring(++made);
            signals.push_back(signal(name.c_str(), static_cast<int>(engine() % 2), static_cast<int>(engine() % 3)));
            what = "signal";
        } else {
            const CanSetupSignal picked = signals[engine() % signals.size()];
            if (choice == 1 || choice == 2) {
                const kelm::RCPtr<SetupItem> modifier = firstModifier(picked);
                sharer("F" + std::to_string(++made), modifier ? modifier : picked.sourceItem());
                what = "sharer";
            } else if (choice == 3) {
                // A channel made now takes a source later: it stands before later signals.
                if (!waiting.empty() && waiting.back()->isAttached()) {
                    connect(waiting.back(), 1, picked.sourceItem());
                    waiting.pop_back();
                    what = "late sharer";
                } else {
                    waiting.push_back(sharer("W" + std::to_string(++made), nullptr));
                    what = "waiting channel";
                }
            } else if (choice == 4) {
                setByte(picked.sourceItem(), VID_CAN_PORT, static_cast<std::uint8_t>(engine() % 2));
                what = "move";
            } else if (choice == 5) {
                edit([&] { removeChannelItem(*picked.channelItem()); });
                what = "remove";
            } else if (choice == 6) {
                m_history.undo();
                what = "undo";
            } else {
                edit([&] { picked.sourceItem()->setString(VID_NAME, kelm::String(L"R" + std::to_wstring(++made))); });
                what = "rename source";
            }
        }
        model().flushNodeEvents();
        ASSERT_EQ(portLists(), expectedLists(portCount)) << "step " << step << ": " << what;
    }
}

// The first channel is the signal: a channel made before the signal and then given its source
// is the port's signal, and undoing that gives the signal back; two such channels, the earlier.
TEST_F(CanPortSharedSource, AnEarlierChannelTakingTheSourceIsTheSignalUntilUndone)
{
    const kelm::RCPtr<SetupItem> early = sharer("Early", nullptr);
    const kelm::RCPtr<SetupItem> earlier = sharer("Earlier", nullptr);
    const CanSetupSignal one = signal(L"One", 1, 1);
    EXPECT_EQ(portLists(), (std::vector<std::vector<std::string>>{{}, {"One"}}));

    connect(earlier, 1, firstModifier(one));
    model().flushNodeEvents();
    EXPECT_EQ(portLists(), (std::vector<std::vector<std::string>>{{}, {"Earlier"}}));
    connect(early, 1, one.sourceItem());
    model().flushNodeEvents();
    EXPECT_EQ(portLists(), (std::vector<std::vector<std::string>>{{}, {"Early"}}));

    m_history.undo();
    model().flushNodeEvents();
    EXPECT_EQ(portLists(), (std::vector<std::vector<std::string>>{{}, {"Earlier"}}));
    m_history.undo();
    model().flushNodeEvents();
    EXPECT_EQ(portLists(), (std::vector<std::vector<std::string>>{{}, {"One"}}));

    // Moving the source takes its signal to the other port, with whichever channel is first.
    connect(early, 1, one.sourceItem());
    setByte(one.sourceItem(), VID_CAN_PORT, 0);
    model().flushNodeEvents();
    EXPECT_EQ(portLists(), (std::vector<std::vector<std::string>>{{"Early"}, {}}));
}
