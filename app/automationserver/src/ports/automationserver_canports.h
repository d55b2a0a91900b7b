// The CAN port list scripts get from ListCANPorts: its own list model, ISA PCAN and Kvaser
// virtual channels left out until a script includes them and refreshes.
#pragma once

#include "canports/automation_canportid.h"
#include "contract/automation_contract.h"

#include "core/kelm_rcobject.h"

namespace automation {

class ComMillCANPorts : public kelm::ComDispatchObject<IMillCANPorts>
{
public:
    // Refreshed once, for every kind.
    ComMillCANPorts();

    HRESULT QueryInterface(const kelm::IID& riid, void** object) override;

    HRESULT Refresh() override;
    HRESULT get_Count(unsigned* retval) override;
    // The index is read as signed 32 bits: outside 0 to count - 1, E_INVALIDARG.
    HRESULT NameAt(unsigned index, kelm::BSTR* retval) override;
    HRESULT IdentifierAt(unsigned index, kelm::BSTR* retval) override;
    // Get: 1 while not excluded; put: excluded for 0. Effective at the next Refresh.
    HRESULT get_IncludePCAN_ISA(long* retval) override;
    HRESULT put_IncludePCAN_ISA(long value) override;
    HRESULT get_IncludeKvaserVirtual(long* retval) override;
    HRESULT put_IncludeKvaserVirtual(long value) override;

    const kelm::CanPortIDModel& ports() const { return *m_ports; }

protected:
    ~ComMillCANPorts() override = default;

private:
    const kelm::CanPortID* rowAt(unsigned index) const;
    // The text of the row at index, read by text, as a member answers it.
    template <typename Text>
    HRESULT textAt(unsigned index, kelm::BSTR* retval, Text text) const;

    kelm::RCPtr<kelm::CanPortIDModel> m_ports;
};

} // namespace automation
