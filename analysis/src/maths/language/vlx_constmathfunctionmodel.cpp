/*
 * Offers function records as a one-column item model whose rows are shared pointers, and fills the
 * process-wide list by passing a counted copy of each built-in record through the same append that
 * editors' lists use.
 */
#include "maths/language/vlx_constmathfunctionmodel.h"

#include "base/kelm_narrowcast.h"

#include <utility>

namespace vlx {

MathFunctionModelTraits::MathFunctionModelTraits()
{
    Column& column = addColumn(kelm::String());
    column.displayText = [](const Row& row) { return row->signature(); };
    column.editText = [](const Row& row) { return row->description(); };
}

kelm::String MathFunctionModelTraits::getDisplayText(const Row& row, int /*column*/) const
{
    return row->signature();
}

void ConstMathFunctionModel::append(kelm::RCPtrConst<MathFunction> function)
{
    if (!function)
        return;
    rows().push_back(std::move(function));
    const int row = kelm::narrow_cast<int>(rows().size() - 1);
    // A listener to the first signal may release this model, so the guard taken before it decides
    // whether the reset can still be emitted.
    const kelm::GuardedPtr<const ConstMathFunctionModel> self(this);
    rowsInserted.emit(kelm::ModelIndex::invalid(), row, row);
    if (self)
        emitReset();
}

const kelm::RCPtrConst<ConstMathFunctionModel>& mathFunctionList()
{
    // Filled before the pointer becomes const, so no caller sees a partly built list.
    static const kelm::RCPtrConst<ConstMathFunctionModel> list = [] {
        const kelm::RCPtr<ConstMathFunctionModel> model = kelm::makeRC<ConstMathFunctionModel>();
        for (const MathFunction& function : builtinMathFunctions())
            model->append(kelm::makeRC<MathFunction>(function));
        return kelm::RCPtrConst<ConstMathFunctionModel>(model);
    }();
    return list;
}

} // namespace vlx
