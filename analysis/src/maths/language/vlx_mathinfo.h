// The maths context a caller hands to the parser and that builders receive with every named
// term, and the interface through which an owner offers its current context.
#pragma once

#include "core/kelm_rcobject.h"
#include "core/kelm_signal.h"
#include "units/kelm_units.h"
#include "maths/language/vlx_constmathfunctionmodel.h"
#include "maths/language/vlx_mathvalue.h"

#include <memory>
#include <vector>

namespace vlx {

class LogChannelInfo;
class LogFile;
class MathLibrary;

// Counted, so a compile on a worker thread can keep the context it started with while its owner
// moves on to a new one.
class MathInfo : public kelm::RCObject
{
public:
    // Searched before the built-in constants.
    const std::vector<MathConstant>& constants() const noexcept { return m_constants; }
    void setConstants(std::vector<MathConstant> constants) { m_constants = std::move(constants); }
    // The caller's constant of exactly that name, else the built-in one; null when neither.
    const MathConstant* findConstant(const kelm::String& name) const { return findMathConstant(m_constants, name); }

    // Only the compiler reads it, and only when the list is not empty.
    const kelm::RCPtrConst<ConstMathFunctionModel>& functions() const noexcept { return m_functions; }
    void setFunctions(kelm::RCPtrConst<ConstMathFunctionModel> functions) { m_functions = std::move(functions); }

    // Where units texts are looked up; null when the caller gave none.
    const std::shared_ptr<const kelm::units::UnitsModel>& units() const noexcept { return m_units; }
    void setUnits(std::shared_ptr<const kelm::units::UnitsModel> units) { m_units = std::move(units); }

    // The channels an expression may name, for the editor; compared by identity only.
    const std::vector<std::shared_ptr<LogChannelInfo>>& channels() const noexcept { return m_channels; }
    void setChannels(std::vector<std::shared_ptr<LogChannelInfo>> channels) { m_channels = std::move(channels); }

    // The maths definitions the owner shares with every context it builds (a log file's shared
    // maths context); null when it shares none.
    const std::shared_ptr<const MathLibrary>& sharedLibrary() const noexcept { return m_sharedLibrary; }
    void setSharedLibrary(std::shared_ptr<const MathLibrary> library) { m_sharedLibrary = std::move(library); }

private:
    std::vector<MathConstant> m_constants;
    kelm::RCPtrConst<ConstMathFunctionModel> m_functions;
    std::shared_ptr<const kelm::units::UnitsModel> m_units;
    std::vector<std::shared_ptr<LogChannelInfo>> m_channels;
    std::shared_ptr<const MathLibrary> m_sharedLibrary;
};

// An owner of a maths context: the setup's maths information, a log file, a data source host.
class MathInfoProvider
{
public:
    virtual ~MathInfoProvider() = default;

    // The current context, shared.
    virtual kelm::RCPtr<MathInfo> getMathInfo() = 0;
    // Adds the log files whose channels the context draws on; providers without any add none.
    virtual void collectLogFiles(std::vector<LogFile*>& files) = 0;
    // Fires whenever getMathInfo would give another context.
    virtual kelm::Signal<>& mathInfoChanged() = 0;

protected:
    MathInfoProvider() = default;
    MathInfoProvider(const MathInfoProvider&) = default;
    MathInfoProvider& operator=(const MathInfoProvider&) = default;
};

} // namespace vlx
