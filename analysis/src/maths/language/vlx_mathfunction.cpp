#include "maths/language/vlx_mathfunction.h"

#include "maths/language/vlx_constmathfunctionmodel.h"

#include <algorithm>
#include <utility>

namespace vlx {

MathFunction::MathFunction(MathHandler handler, kelm::String name, kelm::String signature, std::int32_t argCount,
                           kelm::String description, std::uint32_t requirements)
    : m_handler(handler),
      m_argCount(argCount),
      m_name(std::move(name)),
      m_uuid(kelm::Uuid::Create),
      m_signature(std::move(signature)),
      m_description(std::move(description)),
      m_requirements(requirements)
{
}

MathFunctionLookup findMathFunction(const ConstMathFunctionModel& list, const kelm::String& name,
                                    std::int32_t argCount)
{
    MathFunctionLookup failed;
    const MathFunction* variadic = nullptr;
    for (const kelm::RCPtrConst<MathFunction>& row : list.rows()) {
        if (row->name().length() != name.length() || row->name() != name)
            continue;
        const std::int32_t count = row->argCount();
        if (count < 0)
            variadic = row.get();
        if (count == argCount)
            return {row.get(), true, 0, 0};
        // The largest count rather than the last one: "prev" lists its one-argument row
        // before its row without arguments, and a call with two must still hear "between
        // 0 and 1".
        failed.minArgs = failed.nameFound ? std::min(failed.minArgs, count) : count;
        failed.lastArgs = failed.nameFound ? std::max(failed.lastArgs, count) : count;
        failed.nameFound = true;
    }
    // A record that takes any count also takes this one.
    if (failed.minArgs < 0 && variadic != nullptr)
        return {variadic, true, 0, 0};
    return failed;
}

} // namespace vlx
