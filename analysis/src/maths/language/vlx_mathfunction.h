// The record of a function that maths on logged data may call, the built-in table of those
// records and the lookup of a call by name and argument count.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "data/kelm_uuid.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vlx {

class ConstMathFunctionModel;
class MathVM;

// The routine the machine runs for a call: true to go on, false when a value cannot be had.
using MathRoutine = bool (*)(MathVM& machine);

// What linking copies into a call instruction.
struct MathHandler
{
    MathRoutine routine = nullptr;
    void* context = nullptr;
    std::int32_t word = 0;
};

// Counted, because compiled programs and function lists share the records of the
// process-wide list read-only.
class MathFunction : public kelm::RCObject
{
public:
    // What the compiler must provide for a call; bits of requirements().
    enum Requirement : std::uint32_t
    {
        TimeBase = 1,           // reads the timing of the current sample
        ArgumentHistory = 2,    // evaluates its arguments at other samples
        Laps = 4,
        Distance = 8,
        Filter = 16,            // filters over whole channels: needs a regular time base
    };

    // argCount takes any number of arguments, none included.
    static constexpr std::int32_t AnyArgCount = -1;

    // Draws a new UUID; throws kelm::Exception "Could not create UUID" when the system has
    // no random bytes.
    MathFunction(MathHandler handler, kelm::String name, kelm::String signature, std::int32_t argCount,
                 kelm::String description, std::uint32_t requirements = 0);
    // Copies keep the UUID: it names the entry, not the object.
    MathFunction(const MathFunction&) = default;
    MathFunction& operator=(const MathFunction&) = default;
    ~MathFunction() override = default;

    const MathHandler& handler() const noexcept { return m_handler; }
    std::int32_t argCount() const noexcept { return m_argCount; }
    // Case-sensitive; records of one name differ in argCount.
    const kelm::String& name() const noexcept { return m_name; }
    const kelm::Uuid& uuid() const noexcept { return m_uuid; }
    // How a call is written, with argument names: "atan2(y, x)".
    const kelm::String& signature() const noexcept { return m_signature; }
    const kelm::String& description() const noexcept { return m_description; }
    std::uint32_t requirements() const noexcept { return m_requirements; }
    bool hasRequirement(Requirement requirement) const noexcept { return (m_requirements & requirement) != 0; }

private:
    MathHandler m_handler;
    std::int32_t m_argCount;
    kelm::String m_name;
    kelm::Uuid m_uuid;
    kelm::String m_signature;
    kelm::String m_description;
    std::uint32_t m_requirements;
};

// The built-in functions in their fixed order, built on the first call (help texts through
// translate then) and read-only afterwards.
const std::vector<MathFunction>& builtinMathFunctions();
std::size_t builtinMathFunctionCount();
// index below builtinMathFunctionCount().
const MathFunction& builtinMathFunctionAt(std::size_t index);

// The answer of findMathFunction. Without a function, the other fields say why: whether any
// record has the name, and the smallest and the largest argument count of those that have it
// (the compiler's messages). With a function, nameFound is true and the counts are 0.
struct MathFunctionLookup
{
    const MathFunction* function = nullptr;
    bool nameFound = false;
    std::int32_t minArgs = 0;
    std::int32_t lastArgs = 0;
};

// The first record of exactly that name and argument count in list order, else the last
// record of that name that takes any count. The record lives as long as the list holds it.
MathFunctionLookup findMathFunction(const ConstMathFunctionModel& list, const kelm::String& name,
                                    std::int32_t argCount);

} // namespace vlx
