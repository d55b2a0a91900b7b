// A list of function records that maths calls may name, as an item model: the process-wide
// list of the built-in functions, and the shorter lists that editors offer.
#pragma once

#include "core/kelm_rcobject.h"
#include "model/kelm_fieldtraits.h"
#include "model/kelm_listmodel.h"
#include "maths/language/vlx_mathfunction.h"

namespace vlx {

// One column: the display text (role 5) is the signature, the edit text (role 6) the
// description, every other role is empty. Sorting compares signatures whatever the column.
class MathFunctionModelTraits : public kelm::ModelTraits<kelm::RCPtrConst<MathFunction>>
{
public:
    MathFunctionModelTraits();

    kelm::String getDisplayText(const Row& row, int column) const override;
};

// Rows are shared read-only records. The model's find takes the role whose text it compares:
// find(text, 5, false) looks for a signature ignoring case, find(text, 5, true) for exactly
// that signature. Counted through its guarded base, so a context can hold it.
class ConstMathFunctionModel : public kelm::DequeModel<kelm::RCPtrConst<MathFunction>, MathFunctionModelTraits>
{
public:
    // Appends the record as the last row and announces it (rows inserted, then a reset). A
    // null record is not a row and is ignored.
    void append(kelm::RCPtrConst<MathFunction> function);
};

// The process-wide list: a separate counted copy of every built-in record, in table order.
// Built on the first call, so the help texts pass through the text hook the application has
// installed by then; read-only afterwards.
const kelm::RCPtrConst<ConstMathFunctionModel>& mathFunctionList();

} // namespace vlx
