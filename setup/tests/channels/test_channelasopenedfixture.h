// The channel model against a fresh open: what every channel and row the test made holds,
// after an edit, its undo and its redo, must equal what the same setup saved and opened on its
// own holds, with nothing left dirty.
#pragma once

#include "channels/setup_inputmodifierchain.h"
#include "channels/setup_masterchannelmodel.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "channels/setup_unitpreferences.h"
#include "channels/test_channelpicture.h"
#include "model/setup_setupfactory.h"
#include "support/test_channelcompanionfixture.h"
#include "support/test_setupchannelfixture.h"

#include "storage_ids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

inline std::string nameOrDash(const kelm::GuardedPtr<Channel>& channel)
{
    return channel ? channel->name().toUtf8() : std::string("-");
}

// Who reads what: the reader's input takes the source.
struct Wire
{
    std::string reader;
    std::uint16_t input;
    std::string source;
};

class ChannelAsOpenedTest : public SetupChannelTest
{
protected:
    ChannelAsOpenedTest()
    {
        // Again, now that the companion makes the unified channels.
        useSetup(newSetupModel(DisplayType));
        model().unitPreferences()->setAutoApply(false);
        master().applyPendingChanges();
        for (const kelm::GuardedPtr<SetupChannel>& channel : master().channels()) {
            if (channel)
                m_builtIn.insert(channel->name().toUtf8());
        }
        m_history.clearUndo();
    }

    ~ChannelAsOpenedTest() override { m_model.reset(); }

    UnifiedChannelModel& channels() { return *model().unifiedChannelModel(); }
    MasterChannelModel& master() { return channels().master(); }

    // Channels of the names, made in that order (which orders the referrer lists), then wired,
    // as one step: scalar outputs, which show their input 1's units, or maths channels.
    void make(const std::vector<std::string>& names, const std::vector<Wire>& wires, bool maths = false)
    {
        edit([&] {
            std::map<std::string, kelm::RCPtr<SetupItem>> made;
            for (const std::string& name : names) {
                const kelm::String text = kelm::String::fromUtf8(name);
                made[name] = maths ? model().addChannelWithTID(TID_MATHS, text)
                                   : kelm::RCPtr<SetupItem>(model().addChannel(6, text).get());
            }
            for (const Wire& wire : wires)
                made.at(wire.reader)->setReference(wire.input, VID_NAME, *made.at(wire.source));
        });
    }

    SetupChannel& channelNamed(const std::string& name)
    {
        const kelm::GuardedPtr<SetupChannel> channel = master().findByName(kelm::String::fromUtf8(name));
        if (!channel)
            throw std::runtime_error("no channel " + name);
        return *channel;
    }

    kelm::RCPtr<SetupItem> itemNamed(const std::string& name) { return channelNamed(name).item(); }

    InputModifierChain inputOf(const std::string& name, std::uint16_t input)
    {
        return InputModifierChain(itemNamed(name), input);
    }

    UnifiedChannel& rowNamed(const std::string& name)
    {
        const kelm::GuardedPtr<UnifiedChannel> row = channels().findByName(kelm::String::fromUtf8(name));
        if (!row)
            throw std::runtime_error("no row " + name);
        return *row;
    }

    kelm::GuardedPtr<Channel> row(const std::string& name) { return kelm::GuardedPtr<Channel>(&rowNamed(name)); }

    void rename(const std::string& from, const std::string& to)
    {
        channels().renameChannel(kelm::GuardedPtr<Channel>(&rowNamed(from)), kelm::String::fromUtf8(to));
    }

    // More that a fixture of its own compares on each channel's line; nothing by default.
    virtual std::string extraPicture(const SetupChannel& channel) const
    {
        static_cast<void>(channel);
        return {};
    }

    // What each channel and row the test made holds, one sorted line each and by names only,
    // so that a model opened afresh compares with the live one.
    std::string picture(UnifiedChannelModel& model) const
    {
        std::vector<std::string> lines;
        for (const kelm::GuardedPtr<SetupChannel>& channel : model.master().channels()) {
            if (!channel || channel->isDetached() || m_builtIn.count(channel->name().toUtf8()))
                continue;
            std::vector<std::string> readers;
            for (const kelm::GuardedPtr<Channel>& referrer : channel->referrers())
                readers.push_back(nameOrDash(referrer));
            std::sort(readers.begin(), readers.end());
            std::string line = "channel " + channel->name().toUtf8() + " #" + std::to_string(channel->kindFlags().word())
                               + " sensor " + std::to_string(channel->sensorType()) + " units "
                               + channel->units().toString().toUtf8() + " shown "
                               + channel->effectiveUnits().toString().toUtf8() + " from "
                               + nameOrDash(channel->source(1)) + "," + nameOrDash(channel->source(2)) + " inputs "
                               + std::to_string(channel->inputLinks().size()) + " owner "
                               + nameOrDash(kelm::GuardedPtr<Channel>(channel->unifiedChannel()))
                               + extraPicture(*channel) + " read by";
            for (const std::string& reader : readers)
                line += " " + reader;
            lines.push_back(line);
        }
        for (const auto& row : model.rows()) {
            if (m_builtIn.count(row->name().toUtf8()))
                continue;
            lines.push_back("row " + rowPicture(*row) + " units " + row->units().toString().toUtf8() + " in "
                            + row->inputUnits().toString().toUtf8() + " shown "
                            + row->effectiveUnits().toString().toUtf8() + " from " + row->sourceName().toUtf8()
                            + " label " + row->nameWithUnits().toUtf8());
        }
        return sortedLines(std::move(lines));
    }

    // The live model once the edit is applied, against the same setup saved and opened on its
    // own: the live one goes on, with its history, to the edits that follow.
    void expectCleanAndAsOpened(const std::string& step)
    {
        SCOPED_TRACE(step);
        master().applyPendingChanges();
        for (const kelm::GuardedPtr<SetupChannel>& channel : master().channels()) {
            if (channel && !channel->isDetached()) {
                EXPECT_FALSE(channel->isDirty()) << channel->name().toUtf8() << " left dirty";
            }
        }
        for (const auto& row : channels().rows())
            EXPECT_FALSE(row->isDirty()) << row->name().toUtf8() << " left dirty";
        const std::string followed = picture(channels());
        const std::shared_ptr<SetupModel> opened = savedAndOpened();
        ASSERT_TRUE(opened);
        EXPECT_EQ(followed, picture(*opened->unifiedChannelModel()));
    }

    // The setup as it stands, saved and opened on its own with its channels linked; null (and a
    // failure) when either fails.
    std::shared_ptr<SetupModel> savedAndOpened()
    {
        const std::filesystem::path path =
            tempDir() / ("step" + std::to_string(++m_saves) + "." + setupExtension(DisplayType).toUtf8());
        if (!model().saveAs(kelm::String(path.wstring()))) {
            ADD_FAILURE() << "could not save " << path;
            return nullptr;
        }
        std::shared_ptr<SetupModel> opened = openSetupModel(kelm::String(path.wstring()));
        if (!opened) {
            ADD_FAILURE() << "could not open " << path;
            return nullptr;
        }
        opened->unifiedChannelModel()->master().applyPendingChanges();
        return opened;
    }

    // Lines of a picture in one order, so that two models list alike whatever their order.
    static std::string sortedLines(std::vector<std::string> lines)
    {
        std::sort(lines.begin(), lines.end());
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";
        return text;
    }

    // The edit, its undo and its redo, each checked; the edit stays made.
    void expectEditUndoAndRedo(const std::string& step, const std::function<void()>& change,
                               const std::function<void(const std::string&)>& check)
    {
        change();
        check(step);
        ASSERT_TRUE(m_history.canUndo()) << step;
        m_history.undo();
        check(step + " undone");
        m_history.redo();
        check(step + " redone");
    }

    // The edit, its undo and its redo, each against a fresh open.
    void expectEditUndoAndRedoAsOpened(const std::string& step, const std::function<void()>& change)
    {
        expectEditUndoAndRedo(step, change, [this](const std::string& at) { expectCleanAndAsOpened(at); });
    }

    // Each case (a name and a change) on a setup that start makes for it, its edit, undo and
    // redo checked.
    template <class Case>
    void expectEachCase(const std::vector<Case>& cases, const std::function<void(const Case&)>& start,
                        const std::function<void(const std::string&)>& check)
    {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            start(c);
            expectEditUndoAndRedo(c.name, c.change, check);
            if (HasFatalFailure())
                return;
        }
    }

    std::set<std::string> m_builtIn;
    int m_saves = 0;
    ScopedChannelCompanion m_companion;
};
