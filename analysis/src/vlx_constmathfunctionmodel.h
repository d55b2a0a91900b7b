// The list of function records that maths calls may name. Only its identity is needed so far:
// a maths context refers to it, and it stays null until the records exist.
#pragma once

#include "core/kelm_rcobject.h"

namespace vlx {

class ConstMathFunctionModel : public kelm::RCObject
{
};

} // namespace vlx
