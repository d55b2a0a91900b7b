#include "system/kelm_comobject.h"

namespace kelm {

HRESULT ComClassFactoryBase::QueryInterface(const IID& riid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
        AddRef();
        *object = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT ComClassFactoryBase::LockServer(bool lock)
{
    if (lock) {
        m_lockCount.fetch_add(1);
        return S_OK;
    }
    // Testing and decrementing in one step: two unlocks racing at 1 must not both pass.
    std::int32_t count = m_lockCount.load();
    do {
        if (count <= 0)
            return E_FAIL;
    } while (!m_lockCount.compare_exchange_weak(count, count - 1));
    return S_OK;
}

} // namespace kelm
