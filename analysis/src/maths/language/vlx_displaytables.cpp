#include "maths/language/vlx_displaytables.h"

#include <map>
#include <utility>

namespace vlx::ObsidiaMath {

namespace {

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

const EmulatedFunction* findEmulatedFunction(const kelm::String& name)
{
    const auto found = emulatedFunctions().find(name);
    return found == emulatedFunctions().end() ? nullptr : &found->second;
}

} // namespace vlx::ObsidiaMath
