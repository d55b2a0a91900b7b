/*
 * Serves scripts a CAN port list from a model of its own: count, names and identifiers are read
 * from the rows that model holds since its last refresh. The include switches only set flags on
 * the model, so a script sets them, calls Refresh and then reads count and rows again, since an
 * index holds only for the current rows. Both text members go through textAt, which finds its row
 * with rowAt.
 */
#include "ports/automationserver_canports.h"

#include "frame/automation_callframe.h"

#include <cstdint>
#include <exception>

namespace automation {

ComMillCANPorts::ComMillCANPorts() : m_ports(kelm::makeRC<kelm::CanPortIDModel>())
{
    // The flags go in ahead of the refresh because the refresh applies them; set after it, the
    // first list could still hold these channels.
    m_ports->excludePcanIsa = true;
    m_ports->excludeKvaserVirtual = true;
    m_ports->refresh({});
}

HRESULT ComMillCANPorts::QueryInterface(const kelm::IID& riid, void** object)
{
    if (object == nullptr)
        return kelm::E_POINTER;
    // One and the same pointer answers all three ids, with a reference added that the caller has
    // to release.
    if (riid == kelm::IID_IUnknown || riid == kelm::IID_IDispatch || riid == IID_IMillCANPorts) {
        AddRef();
        *object = static_cast<IMillCANPorts*>(this);
        return kelm::S_OK;
    }
    *object = nullptr;
    return kelm::E_NOINTERFACE;
}

HRESULT ComMillCANPorts::Refresh()
{
    // Opened outside the try, so it still stands while the catch block reads and sets the error
    // text.
    const AutomationCallScope frame;
    try {
        // On an exception, an error text that is already set is kept; the exception's own text
        // only fills an empty one.
        m_ports->refresh({});
    } catch (const std::exception& e) {
        // An adapter family that cannot list its channels: the old rows stay.
        if (automationErrorText().empty())
            kelm::gui::wx::msgbox::setLastErrorText(kelm::String::fromUtf8(e.what()));
        return kelm::E_FAIL;
    }
    return kelm::S_OK;
}

HRESULT ComMillCANPorts::get_Count(unsigned* retval)
{
    if (retval == nullptr)
        return kelm::E_POINTER;
    *retval = static_cast<unsigned>(m_ports->rows().size());
    return kelm::S_OK;
}

template <typename Text>
HRESULT ComMillCANPorts::textAt(unsigned index, kelm::BSTR* retval, Text text) const
{
    const AutomationCallScope frame;
    // The row is looked up before retval is checked, so a bad index answers E_INVALIDARG even with
    // a null retval.
    const kelm::CanPortID* const port = rowAt(index);
    if (port == nullptr)
        return kelm::E_INVALIDARG;
    if (retval == nullptr)
        return kelm::E_POINTER;
    *retval = kelm::BSTR::fromString(text(*port));
    return kelm::S_OK;
}

const kelm::CanPortID* ComMillCANPorts::rowAt(unsigned index) const
{
    // Scripts pass -1 and the like as they are: a huge unsigned index is a negative one.
    const auto row = static_cast<std::int32_t>(index);
    // For example, 4294967295 becomes -1, which is no valid row, and gives null.
    return m_ports->isValidRow(row) ? &m_ports->rowAt(row) : nullptr;
}

HRESULT ComMillCANPorts::NameAt(unsigned index, kelm::BSTR* retval)
{
    return textAt(index, retval, [](const kelm::CanPortID& port) { return port.name; });
}

HRESULT ComMillCANPorts::IdentifierAt(unsigned index, kelm::BSTR* retval)
{
    return textAt(index, retval, [](const kelm::CanPortID& port) { return kelm::String::fromUtf8(port.memento); });
}

namespace {

// An include switch is its model's exclude switch turned round; it counts at the next refresh.
HRESULT readInclude(const kelm::CanPortIDModel& ports, bool kelm::CanPortIDModel::*exclude, long* retval)
{
    if (retval == nullptr)
        return kelm::E_POINTER;
    *retval = ports.*exclude ? 0 : 1;
    return kelm::S_OK;
}

HRESULT writeInclude(kelm::CanPortIDModel& ports, bool kelm::CanPortIDModel::*exclude, long value)
{
    // Any value but 0 includes the kind: 1 and -1 both store false here, and the getter then
    // answers 1 for either.
    ports.*exclude = value == 0;
    return kelm::S_OK;
}

} // namespace

HRESULT ComMillCANPorts::get_IncludePCAN_ISA(long* retval)
{
    return readInclude(*m_ports, &kelm::CanPortIDModel::excludePcanIsa, retval);
}

HRESULT ComMillCANPorts::put_IncludePCAN_ISA(long value)
{
    return writeInclude(*m_ports, &kelm::CanPortIDModel::excludePcanIsa, value);
}

HRESULT ComMillCANPorts::get_IncludeKvaserVirtual(long* retval)
{
    return readInclude(*m_ports, &kelm::CanPortIDModel::excludeKvaserVirtual, retval);
}

HRESULT ComMillCANPorts::put_IncludeKvaserVirtual(long value)
{
    return writeInclude(*m_ports, &kelm::CanPortIDModel::excludeKvaserVirtual, value);
}

} // namespace automation
