/*
 * Builds a function list once by looking up a fixed table of names and argument counts in the
 * library's list, then hands out that same list on each call.
 */
#include "maths/language/vlx_displayfunctionlist.h"

#include <array>
#include <cstdint>

namespace vlx::ObsidiaMath {

namespace {

struct Entry
{
    const wchar_t* name;
    // Part of the lookup key together with the name, so near is searched for in its two-argument
    // form.
    std::int32_t argCount;
};

constexpr std::array<Entry, 19> Entries{{
    {L"abs", 1},   {L"sin", 1},  {L"cos", 1},   {L"tan", 1},     {L"asin", 1},
    {L"acos", 1},  {L"atan", 1}, {L"pow", 2},   {L"exp", 1},     {L"ln", 1},
    {L"log10", 1}, {L"sqr", 1},  {L"sqrt", 1},  {L"sgn", 1},     {L"min", MathFunction::AnyArgCount},
    {L"max", MathFunction::AnyArgCount},        {L"near", 2},    {L"not_near", 2},
    {L"clamp", 3},
}};

} // namespace

const kelm::RCPtrConst<ConstMathFunctionModel>& displayMathFunctionList()
{
    // A static local is initialised once even when several threads make the first call together.
    static const kelm::RCPtrConst<ConstMathFunctionModel> list = [] {
        const ConstMathFunctionModel& library = *mathFunctionList();
        const kelm::RCPtr<ConstMathFunctionModel> model = kelm::makeRC<ConstMathFunctionModel>();
        for (const Entry& entry : Entries) {
            const MathFunctionLookup found = findMathFunction(library, kelm::String(entry.name), entry.argCount);
            // A failed lookup adds no row, and the rows after it keep their table order.
            if (found.function)
                model->append(kelm::RCPtrConst<MathFunction>(found.function));
        }
        return kelm::RCPtrConst<ConstMathFunctionModel>(model);
    }();
    return list;
}

} // namespace vlx::ObsidiaMath
