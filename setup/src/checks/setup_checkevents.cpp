/*
 * Goes through the pages of the setup's screen and repairs their events in place. run() looks up
 * each page number in the setup and passes the pages it finds to checkPage(), which restores
 * button events where the display type calls for it and then drops invalid triggers. Both repairs
 * tell by their return value whether they changed the page, and only then is an info message
 * posted, located at that page.
 */
#include "checks/setup_checkevents.h"

#include "checks/setup_checkvalues.h"
#include "events/setup_pagebuttonevents.h"
#include "events/setup_userevents.h"
#include "model/setup_setupmodel.h"
#include "screens/setup_screen.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "model/kelm_setupundoscope.h"

#include <vector>

namespace {

constexpr std::uint16_t FixedButtonsDisplayType = 8;

} // namespace

kelm::String checkScreenName(const Setup& setup, std::uint16_t number)
{
    kelm::String name = screenName(setup, number);
    if (!name.empty())
        return name;
    return kelm::translate(L"Screen %0").arg(number);
}

SetupCheckEvents::SetupCheckEvents(SetupCheckModel& model)
    : m_checkModel(&model), m_setup(dynamic_cast<SetupModel*>(model.setup()))
{
    // The cast gives null for a missing setup as well as for one of another class, so the other
    // methods use m_setup without a test.
    if (!m_setup)
        throw kelm::InternalException(L"SetupCheckEvents: the check model has no setup model");
}

SetupCheckEvents::~SetupCheckEvents() = default;

void SetupCheckEvents::run()
{
    Screen* screen = screenOf(*m_setup);
    if (!screen)
        return;
    const std::vector<std::uint16_t> numbers = screen->pageNumbers();
    for (const std::uint16_t number : numbers)
        if (const kelm::RCPtr<SetupItemImpl> page = m_setup->page(number))
            checkPage(number, kelm::RCPtr<SetupItem>(page.get()));
}

void SetupCheckEvents::checkPage(std::uint16_t number, const kelm::RCPtr<SetupItem>& page)
{
    if (m_setup->displayDefinition().displayTypeId == FixedButtonsDisplayType)
        fixButtonEvents(number, page);
    removeInvalidTriggers(number, page);
}

void SetupCheckEvents::fixButtonEvents(std::uint16_t number, const kelm::RCPtr<SetupItem>& page)
{
    // Opened before the fix so that its edits fall inside the scope, which is ended whether or not
    // the page changed.
    kelm::SetupUndoScope scope(*m_setup, kelm::SetupUndoScope::JoinPriorMode);
    if (fixPageButtonEvents(*page))
        m_checkModel->addInfo(kelm::translate(L"Fixed button events on %0").arg(checkScreenName(*m_setup, number)),
                              checkvalues::at(page));
    scope.end();
}

void SetupCheckEvents::removeInvalidTriggers(std::uint16_t number, const kelm::RCPtr<SetupItem>& page)
{
    if (removeInvalidUserEvents(*m_setup, number))
        m_checkModel->addInfo(
            kelm::translate(L"Removed invalid event triggers on %0").arg(checkScreenName(*m_setup, number)),
            checkvalues::at(page));
}
