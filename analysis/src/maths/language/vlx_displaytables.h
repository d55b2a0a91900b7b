// The display's function codes by name, and the functions display maths emulates with
// arithmetic because the display has no code for them.
#pragma once

#include "base/kelm_string.h"

#include <cstdint>
#include <optional>

namespace vlx::ObsidiaMath {

// The display's term code of a function name (exact case), -1 for a name it does not have.
std::int32_t displayFunctionCode(const kelm::String& name);
// The name of a display function code; empty for a code without one (24 has none).
kelm::String displayFunctionName(std::int32_t code);

// derivative, integrate, integrate_lap and filter_avg: functions over a channel's history. Their
// stored terms hold the arguments last first and without commas (code ( window source )), and
// their call nodes keep that order whether read from terms or compiled from text, where they
// are written first to last (derivative(source, window)).
bool isHistoryFunction(std::int32_t code);

// What the stored form of a call of a display function carries, as the stored-term reader
// reads it back: the name the call reads as, and the fewest and most arguments. A history
// function's second argument (its window, stored first) must be a constant tree: only then
// does the reader take a second term. Display maths refuses every call outside this shape.
struct DisplayFunctionShape
{
    const wchar_t* name;
    std::int32_t least;
    std::int32_t most;
};

// The shape of a display function code; none for a code that names no function.
std::optional<DisplayFunctionShape> displayFunctionShape(std::int32_t code);

struct EmulatedFunction
{
    std::int32_t number;
    std::int32_t arguments;
};

// The emulation of a function name, or null when it is not emulated.
const EmulatedFunction* findEmulatedFunction(const kelm::String& name);

// Large enough that any non-zero difference multiplied by it lies beyond 1.
inline constexpr double EmulationScale = 1.7976931348623157e308;

} // namespace vlx::ObsidiaMath
