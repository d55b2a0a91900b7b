// Helpers of the combo tests: a journal of a combo's selection signals in the order they came.
#pragma once

#include "base/kelm_string.h"

#include <string>
#include <vector>

namespace testgui {

using Events = std::vector<std::string>;

// The three selection signals of a combo, in the order they came.
template <class Combo>
struct SelectionJournal
{
    explicit SelectionJournal(Combo& combo)
    {
        combo.currentIndexChanged.connect([this](int row) { events.push_back("index " + std::to_string(row)); });
        combo.currentTextChanged.connect(
            [this](const kelm::String& text) { events.push_back("text " + text.toUtf8()); });
        combo.itemSelected.connect(
            [this](const kelm::String& text, void*) { events.push_back("item " + text.toUtf8()); });
    }
    Events take()
    {
        Events taken;
        taken.swap(events);
        return taken;
    }
    Events events;
};

} // namespace testgui
