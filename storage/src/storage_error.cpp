#include "storage_error.h"

#include "base/kelm_logging.h"

namespace {

// The engine's text is UTF-8 and only valid until the thread's next error-text call: it is
// copied here at once.
kelm::String engineText(const Obsidia5::Session& session)
{
    return kelm::String::fromUtf8(OB5_lastErrorString(session.handle()));
}

} // namespace

ObsidiaError::ObsidiaError(const kelm::String& context, const Obsidia5::Session& session)
    : ObsidiaError(context + L": " + engineText(session), OB5_lastError(session.handle()))
{
}

ObsidiaError::ObsidiaError(const Obsidia5::Session& session)
    : ObsidiaError(kelm::translate(L"Obsidia Error: ") + engineText(session), OB5_lastError(session.handle()))
{
}

ObsidiaError::ObsidiaError(const kelm::String& message, std::int32_t code)
    : kelm::Exception(message), m_code(code)
{
}

namespace Obsidia5 {

void logItemDeleteFailure(std::uint16_t typeId, std::int32_t index)
{
    if (const auto logger = kelm::logging::Logger::instance())
        logger->log(kelm::logging::Level::Error, "Could not delete item: ", typeId, ": ", index);
}

} // namespace Obsidia5
