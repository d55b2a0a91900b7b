// The functions the maths editor offers for display maths: the records of the maths library's
// function list that display maths can also evaluate, in a fixed order.
#pragma once

#include "core/kelm_rcobject.h"
#include "maths/language/vlx_constmathfunctionmodel.h"

namespace vlx::ObsidiaMath {

// Built on the first call from the process-wide function list and kept; the rows are that
// list's records, so "near" and "not_near" show the library's two-argument forms. A name the
// list does not have is left out.
const kelm::RCPtrConst<ConstMathFunctionModel>& displayMathFunctionList();

} // namespace vlx::ObsidiaMath
