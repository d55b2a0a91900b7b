/*
 * Stores the numeric code here and hands the message to Exception.
 */
#include "data/kelm_streamerror.h"

namespace kelm {

EStreamError::EStreamError(const String& message, std::int32_t code) : Exception(message), m_code(code)
{
}

} // namespace kelm
