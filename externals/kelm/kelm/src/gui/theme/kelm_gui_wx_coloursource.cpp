/*
 * Passes colour changes and source replacements on to the registered observers, giving them the
 * reporting object as well, so one observer can tell several sources apart.
 */
#include "gui/theme/kelm_gui_wx_coloursource.h"

namespace kelm::gui::wx {

// Does nothing by default, so observers interested only in colour changes need not override it.
void IColourObserver::sourceReplaced(IColourSource*, IColourSource*)
{
}

void SmartColourBase::addObserver(IColourObserver* observer)
{
    m_observers.add(observer);
}

void SmartColourBase::removeObserver(IColourObserver* observer)
{
    m_observers.remove(observer);
}

void SmartColourBase::notifyChanged()
{
    m_observers.notify([this](IColourObserver* observer) { observer->colourChanged(this); });
}

void SmartColourBase::notifyReplaced(IColourSource* replacement)
{
    m_observers.notify([this, replacement](IColourObserver* observer) { observer->sourceReplaced(this, replacement); });
}

} // namespace kelm::gui::wx
