// The automation interfaces every served object answers, and the bases that count their
// references and answer IDispatch from the registered type library.
#pragma once

#include "system/kelm_automationvalue.h"
#include "system/kelm_comregistration.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace kelm {

using ULONG = std::uint32_t;

inline const IID IID_IUnknown{"00000000-0000-0000-c000-000000000046"};
inline const IID IID_IClassFactory{"00000001-0000-0000-c000-000000000046"};
inline const IID IID_IDispatch{"00020400-0000-0000-c000-000000000046"};
inline const IID IID_NULL{};

// Interfaces name their identifier with a static iid(), which the dispatch base uses to
// find their type information.
struct IUnknown
{
    static const IID& iid() { return IID_IUnknown; }

    virtual HRESULT QueryInterface(const IID& riid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

struct IDispatch : IUnknown
{
    static const IID& iid() { return IID_IDispatch; }

    virtual HRESULT GetTypeInfoCount(unsigned* count) = 0;
    virtual HRESULT GetTypeInfo(unsigned index, LCID lcid, std::shared_ptr<const TypeInfo>* typeInfo) = 0;
    virtual HRESULT GetIDsOfNames(const IID& riid, const wchar_t* const* names, unsigned count, LCID lcid,
                                  DISPID* ids) = 0;
    virtual HRESULT Invoke(DISPID member, const IID& riid, LCID lcid, std::uint16_t flags, DispParams* params,
                           VARIANT* result, ExcepInfo* exception, unsigned* argumentError) = 0;

protected:
    ~IDispatch() = default;
};

struct IClassFactory : IUnknown
{
    static const IID& iid() { return IID_IClassFactory; }

    virtual HRESULT CreateInstance(IUnknown* outer, const IID& riid, void** object) = 0;
    virtual HRESULT LockServer(bool lock) = 0;

protected:
    ~IClassFactory() = default;
};

// Counts change atomically: calls arrive on any thread.
struct ComMultiThreaded
{
    using Count = std::atomic<std::int32_t>;

    static std::int32_t increment(Count& count) { return count.fetch_add(1, std::memory_order_relaxed) + 1; }
    // acq_rel: the owner that reaches 0 sees every other owner's writes before deleting.
    static std::int32_t decrement(Count& count)
    {
        return count.fetch_sub(1, std::memory_order_acq_rel) - 1;
    }
};

// The object is the interface pointer. It owns itself: made with a count of 1 for its
// creator, it deletes itself at the Release that reaches 0.
template <class I, class ThreadModel = ComMultiThreaded>
class ComObject : public I
{
public:
    ComObject() = default;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    ULONG AddRef() override { return static_cast<ULONG>(ThreadModel::increment(m_refCount)); }

    ULONG Release() override
    {
        const std::int32_t count = ThreadModel::decrement(m_refCount);
        if (count == 0)
            delete this;
        return static_cast<ULONG>(count);
    }

protected:
    virtual ~ComObject() = default;

private:
    typename ThreadModel::Count m_refCount{1};
};

// IDispatch over the type information of I taken from the registered type library when
// the object is made. Without it (library not registered) GetTypeInfo, GetIDsOfNames and
// Invoke give TYPE_E_CANTLOADLIBRARY.
template <class I, class ThreadModel = ComMultiThreaded>
class ComDispatchObject : public ComObject<I, ThreadModel>
{
public:
    ComDispatchObject() { getTypeInfo(I::iid(), m_typeInfo); }

    HRESULT GetTypeInfoCount(unsigned* count) override
    {
        if (count == nullptr)
            return E_NOTIMPL;
        *count = 1;
        return S_OK;
    }

    HRESULT GetTypeInfo(unsigned index, LCID, std::shared_ptr<const TypeInfo>* typeInfo) override
    {
        if (typeInfo == nullptr)
            return E_INVALIDARG;
        typeInfo->reset();
        if (index != 0)
            return DISP_E_BADINDEX;
        if (!m_typeInfo)
            return TYPE_E_CANTLOADLIBRARY;
        *typeInfo = m_typeInfo;
        return S_OK;
    }

    // The identifier and the locale do not matter: ids are the type library's.
    HRESULT GetIDsOfNames(const IID&, const wchar_t* const* names, unsigned count, LCID, DISPID* ids) override
    {
        if (!m_typeInfo) {
            if (ids != nullptr) {
                for (unsigned i = 0; i < count; ++i)
                    ids[i] = DISPID_UNKNOWN;
            }
            return TYPE_E_CANTLOADLIBRARY;
        }
        return m_typeInfo->idsOfNames(names, count, ids);
    }

    // The identifier and the locale do not matter. A member's failure keeps a description
    // already given, else takes errorDescription() when that is not empty.
    HRESULT Invoke(DISPID member, const IID&, LCID, std::uint16_t flags, DispParams* params, VARIANT* result,
                   ExcepInfo* exception, unsigned* argumentError) override
    {
        if (!m_typeInfo)
            return TYPE_E_CANTLOADLIBRARY;
        const HRESULT hr = DispInvoke(*this, *m_typeInfo, member, flags, params, result, exception, argumentError);
        if (hr == DISP_E_EXCEPTION && exception != nullptr && exception->description.isNull()) {
            const String text = errorDescription();
            if (!text.empty())
                exception->description = BSTR::fromString(text);
        }
        return hr;
    }

    // The text a failed call's exception description carries; empty here.
    virtual String errorDescription() const { return String(); }

protected:
    ~ComDispatchObject() override = default;

    const std::shared_ptr<const TypeInfo>& typeInfo() const { return m_typeInfo; }

private:
    std::shared_ptr<const TypeInfo> m_typeInfo;
};

// The class factory's common part: the interfaces it answers and the server lock count.
class ComClassFactoryBase : public ComObject<IClassFactory, ComMultiThreaded>
{
public:
    HRESULT QueryInterface(const IID& riid, void** object) override;

    // Unlocking at 0 gives E_FAIL and leaves the count at 0, also when unlocks race.
    HRESULT LockServer(bool lock) override;

    std::int32_t lockCount() const { return m_lockCount.load(); }

protected:
    ~ComClassFactoryBase() override = default;

private:
    std::atomic<std::int32_t> m_lockCount{0};
};

} // namespace kelm
