// The fixture of the input modifier chain tests: a new setup with a history, channels,
// stored modifiers, chains linked by hand and gauges on numbered pages.
#pragma once

#include "channels/setup_inputmodifierchain.h"
#include "document/setup_itemreferences.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"
#include "support/test_setupfixture.h"

#include "storage_ids.h"

#include "model/kelm_commandhistory.h"
#include "model/kelm_setupundoscope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using ItemPtr = InputModifierChain::ItemPtr;
using Items = InputModifierChain::Items;

inline constexpr std::uint16_t SourceInput = 1;
inline constexpr std::uint16_t GaugeInput = 66;
inline constexpr int ScalarKind = 6;
inline constexpr int FilterKind = 12;

inline std::string nameOf(const ItemPtr& item)
{
    return item ? item->getString(VID_NAME).toUtf8() : std::string("(none)");
}

inline std::vector<std::string> namesOf(const Items& items)
{
    std::vector<std::string> names;
    for (const ItemPtr& item : items)
        names.push_back(nameOf(item));
    return names;
}

// The steps a list reader took before the chain answered in one call: the oracle of
// appendListed.
inline InputModifierChain::ListedAppend appendInSteps(InputModifierChain& chain, const ItemPtr& modifier)
{
    using Outcome = InputModifierChain::ListedAppend;
    const Items held = chain.items();
    if (modifier == chain.item() || std::find(held.begin(), held.end(), modifier) != held.end())
        return Outcome::Skipped;
    const ItemPtr linkedFrom = held.empty() ? chain.item() : held.back();
    if (linkedFrom && referencesReach(*linkedFrom, *modifier))
        return Outcome::WouldLoop;
    chain.append(modifier);
    return Outcome::Appended;
}

class InputModifierChainTest : public ::testing::Test
{
protected:
    InputModifierChainTest() : m_model(newSetupModel(7)) { m_model->setUndoHandler(&m_history); }
    ~InputModifierChainTest() override { m_model->setUndoHandler(nullptr); }

    SetupModel& model() { return *m_model; }

    // Fixture items are written in a step of their own, which the history then forgets.
    void build(const std::function<void()>& fill)
    {
        {
            const kelm::SetupUndoScope scope(model(), kelm::String(L"Fixture"));
            fill();
        }
        model().clearUndo();
    }

    ItemPtr channel(const kelm::String& name) { return model().addChannel(ScalarKind, name); }

    // A stored modifier as a setup holds it: a hidden automatic channel of the level.
    ItemPtr storedModifier(const kelm::String& name, std::uint8_t level = InputModifierChain::PlainLevel)
    {
        ItemPtr item = model().addChannel(FilterKind, name);
        item->insertValueT(VID_AUTO, std::uint8_t{1});
        item->insertValueT(VID_HIDDEN, std::uint8_t{1});
        item->insertValueT(VID_RZ_MOD_TYPE, level);
        return item;
    }

    // A filter whose stored VID_DOUBLE marks it, so chains of such filters differ by the marks.
    ItemPtr markedFilter(const kelm::String& name, double mark)
    {
        ItemPtr item = storedModifier(name);
        item->insertValueT(VID_DOUBLE, mark);
        return item;
    }

    // owner's input -> items[0] -> items[1] -> ... -> end (null: the last link is missing).
    static void linkChain(const ItemPtr& owner, std::uint16_t rid, const Items& items, const ItemPtr& end)
    {
        ItemPtr previous = owner;
        std::uint16_t previousRid = rid;
        for (const ItemPtr& item : items) {
            setOrRemoveReference(*previous, previousRid, item.get());
            previous = item;
            previousRid = 1;
        }
        setOrRemoveReference(*previous, previousRid, end.get());
    }

    // A gauge on a page of the number.
    ItemPtr gauge(const wchar_t* name, std::int16_t pageNumber)
    {
        const kelm::RCPtr<SetupItemImpl> page = model().setupItem()->appendChild(TID_SCREEN_PAGES);
        page->insertValueT(VID_IDNUM, pageNumber);
        const kelm::RCPtr<SetupItemImpl> item = page->appendChild(TID_GAUGE);
        item->setString(VID_NAME, name);
        return item;
    }

    std::vector<std::uint8_t> stored() { return setuptest::memorySave(model().session().handle()); }

    // What a list reader's separate steps did to owner's input from the store as it stands:
    // their outcome, the bytes and the history they left. The store is put back after, with an
    // empty history, for the one call to be checked against them.
    struct ListedSteps
    {
        InputModifierChain::ListedAppend outcome;
        std::vector<std::uint8_t> stored;
        std::vector<std::string> history;
    };
    void appendBySteps(const ItemPtr& owner, const ItemPtr& modifier, ListedSteps& steps)
    {
        const std::vector<std::uint8_t> before = stored();
        InputModifierChain chain(owner, SourceInput);
        steps.outcome = appendInSteps(chain, modifier);
        steps.stored = stored();
        steps.history = setuptest::historyRows(m_history);
        if (steps.history.size() > 1)
            m_history.undo();
        ASSERT_EQ(stored(), before);
        model().clearUndo();
    }

    std::shared_ptr<SetupModel> m_model;
    kelm::CommandHistory m_history;
};
