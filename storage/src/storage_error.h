// The exception of a failed storage operation: the engine's last error of the session, as
// code and text, turned into a kelm::Exception so that it travels up to whoever started the
// edit.
#pragma once

#include "storage_session.h"

#include "base/kelm_exception.h"
#include "base/kelm_string.h"

#include <cstdint>

class ObsidiaError : public kelm::Exception
{
public:
    // "context: engine text". The engine keeps its last error until the next failure, so
    // build this right after the failing call, never after a later success.
    ObsidiaError(const kelm::String& context, const Obsidia5::Session& session);
    // "Obsidia Error: " (translated) followed by the engine text.
    explicit ObsidiaError(const Obsidia5::Session& session);

    // The engine's error code read at construction.
    std::int32_t code() const { return m_code; }

private:
    ObsidiaError(const kelm::String& message, std::int32_t code);

    std::int32_t m_code;
};

namespace Obsidia5 {

// The Error line of a removal that failed: "Could not delete item: <tid>: <index>".
void logItemDeleteFailure(std::uint16_t typeId, std::int32_t index);

} // namespace Obsidia5
