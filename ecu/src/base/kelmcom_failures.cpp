#include "base/kelmcom_failures.h"

#include "base/kelm_stringarg.h"

namespace kelmcom {

InvalidProtocolException::InvalidProtocolException() : kelm::Exception(kelm::translate(L"Invalid KelmComms Protocol"))
{
}

} // namespace kelmcom
