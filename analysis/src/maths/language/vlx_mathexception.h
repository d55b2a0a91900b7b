// The exceptions of the maths language: builders, printers, the compiler and the machine throw
// them; the parse entry turns any of them into a failed result.
#pragma once

#include "base/kelm_exception.h"
#include "base/kelm_string.h"

#include <initializer_list>

namespace vlx {

class MathVMException : public kelm::Exception
{
public:
    // The template passes through translate first, so a translation keeps its placeholders;
    // the first argument fills the lowest placeholder number.
    explicit MathVMException(const kelm::String& text, std::initializer_list<kelm::String> args = {});
};

// "Invalid argument passed to %0" with the built-in function's name.
class MathVMInvalidArgument : public MathVMException
{
public:
    explicit MathVMInvalidArgument(const kelm::String& functionName);
};

} // namespace vlx
