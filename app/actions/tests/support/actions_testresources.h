// What start-up loads before the main frame builds its registry, for the tests that build the
// real one: the built-in help document and the program's icons, each once per process (a second
// load would only merge the same texts and pictures).
#pragma once

#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"

#include <utility>

namespace actions_test {

void loadShippedHelp();
// Every name of the program's icon table with its dark counterpart.
void loadShippedIcons();

// Modal windows answered by the test instead of a loop, for the scope's life.
class PresenterScope
{
public:
    explicit PresenterScope(kelm::gui::wx::ModalPresenter presenter)
        : m_previous(kelm::gui::wx::setModalPresenter(std::move(presenter)))
    {
    }
    ~PresenterScope() { kelm::gui::wx::setModalPresenter(std::move(m_previous)); }
    PresenterScope(const PresenterScope&) = delete;
    PresenterScope& operator=(const PresenterScope&) = delete;

private:
    kelm::gui::wx::ModalPresenter m_previous;
};

} // namespace actions_test
