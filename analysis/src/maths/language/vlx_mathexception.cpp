/*
 * Builds the text of a maths error before the base exception is constructed: the template is
 * translated, then its placeholders are filled, so the stored message is already complete.
 */
#include "maths/language/vlx_mathexception.h"

#include "base/kelm_stringarg.h"

#include <vector>

namespace vlx {

namespace {

kelm::String filled(const kelm::String& text, std::initializer_list<kelm::String> args)
{
    const kelm::String translated = kelm::translate(text);
    // Without arguments the substitution is skipped, so a "%0" in the text stays as written.
    if (args.size() == 0)
        return translated;
    // Pointers suffice here: the caller's argument list outlives this call.
    std::vector<const kelm::String*> values;
    values.reserve(args.size());
    for (const kelm::String& arg : args)
        values.push_back(&arg);
    kelm::String out;
    kelm::SubstituteArgs(translated, values.data(), values.size(), out);
    return out;
}

} // namespace

MathVMException::MathVMException(const kelm::String& text, std::initializer_list<kelm::String> args)
    : kelm::Exception(filled(text, args))
{
}

MathVMInvalidArgument::MathVMInvalidArgument(const kelm::String& functionName)
    : MathVMException(L"Invalid argument passed to %0", {functionName})
{
}

} // namespace vlx
