/*
 * Answers lookups from fixed tables: function name to code and back, code to argument limits, and
 * name to emulation. The two maps are built on first use and never change afterwards. The same
 * codes appear in the name map, in the shape switch and in the history range, so a new function
 * has to be entered consistently in each that concerns it.
 */
#include "maths/language/vlx_displaytables.h"

#include <map>
#include <utility>

namespace vlx::ObsidiaMath {

namespace {

// Keys are compared with their case, so "PI" is found and "pi" is not.
const std::map<kelm::String, std::int32_t>& functionCodes()
{
    static const std::map<kelm::String, std::int32_t> codes = {
        {L"acos", 10}, {L"asin", 11}, {L"atan", 12}, {L"cos", 13}, {L"exp", 14}, {L"ln", 15}, {L"log10", 16},
        {L"PI", 17}, {L"pow", 18}, {L"sin", 19}, {L"sqr", 20}, {L"sqrt", 21}, {L"tan", 22}, {L"abs", 23},
        {L"min", 25}, {L"max", 26}, {L"derivative", 40}, {L"integrate", 41}, {L"integrate_lap", 42},
        {L"filter_avg", 43}};
    return codes;
}

const std::map<kelm::String, EmulatedFunction>& emulatedFunctions()
{
    // The pair is the emulation's number and its argument count: near is number 8 and takes three
    // arguments.
    static const std::map<kelm::String, EmulatedFunction> functions = {
        {L"sgn", {0, 1}}, {L"gt", {1, 2}}, {L"ge", {2, 2}}, {L"lt", {3, 2}}, {L"le", {4, 2}},
        {L"eq", {5, 2}}, {L"ne", {6, 2}}, {L"not", {7, 1}}, {L"near", {8, 3}}, {L"not_near", {9, 3}},
        {L"clamp", {10, 3}}, {L"and", {11, 2}}, {L"or", {12, 2}}};
    return functions;
}

} // namespace

std::int32_t displayFunctionCode(const kelm::String& name)
{
    const auto found = functionCodes().find(name);
    return found == functionCodes().end() ? -1 : found->second;
}

kelm::String displayFunctionName(std::int32_t code)
{
    // The map is ordered by name, so a code is found by going through the entries; no code occurs
    // twice, which makes the answer unique.
    for (const auto& [name, value] : functionCodes()) {
        if (value == code)
            return name;
    }
    return {};
}

bool isHistoryFunction(std::int32_t code)
{
    return code >= 40 && code <= 43;
}

std::optional<DisplayFunctionShape> displayFunctionShape(std::int32_t code)
{
    // The reader uses these limits to choose how it parses a call: 0 to 0 allows at most an empty
    // pair of parentheses, and a maximum of 1 allows an argument without parentheses. min and max
    // need at least two arguments.
    switch (code) {
    case 10: return DisplayFunctionShape{L"acos", 1, 1};
    case 11: return DisplayFunctionShape{L"asin", 1, 1};
    case 12: return DisplayFunctionShape{L"atan", 1, 1};
    case 13: return DisplayFunctionShape{L"cos", 1, 1};
    case 14: return DisplayFunctionShape{L"exp", 1, 1};
    case 15: return DisplayFunctionShape{L"ln", 1, 1};
    case 16: return DisplayFunctionShape{L"log10", 1, 1};
    // The name given here goes into the call node, so it has to be one that printNode recognises.
    case 17: return DisplayFunctionShape{L"pi", 0, 0};
    case 18: return DisplayFunctionShape{L"pow", 2, 2};
    case 19: return DisplayFunctionShape{L"sin", 1, 1};
    case 20: return DisplayFunctionShape{L"sqr", 1, 1};
    case 21: return DisplayFunctionShape{L"sqrt", 1, 1};
    case 22: return DisplayFunctionShape{L"tan", 1, 1};
    case 23: return DisplayFunctionShape{L"abs", 1, 1};
    case 25: return DisplayFunctionShape{L"min", 2, 99};
    case 26: return DisplayFunctionShape{L"max", 2, 99};
    case 40: return DisplayFunctionShape{L"derivative", 1, 2};
    case 41: return DisplayFunctionShape{L"integrate", 1, 2};
    case 42: return DisplayFunctionShape{L"integrate_lap", 1, 2};
    case 43: return DisplayFunctionShape{L"filter_avg", 1, 2};
    default: return std::nullopt;
    }
}

const EmulatedFunction* findEmulatedFunction(const kelm::String& name)
{
    const auto found = emulatedFunctions().find(name);
    // The pointer leads into the static map, so it stays valid and the caller must not free it.
    return found == emulatedFunctions().end() ? nullptr : &found->second;
}

} // namespace vlx::ObsidiaMath
