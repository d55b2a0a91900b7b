// Test helpers over the foundation library's own types; header-only, for tests that link kelm.
#pragma once

#include "base/kelm_exception.h"

#include <functional>

namespace testsupport {

// The message of the kelm::Exception that action throws; empty when it throws none.
inline kelm::String thrownMessage(const std::function<void()>& action)
{
    try {
        action();
    } catch (const kelm::Exception& e) {
        return e.message();
    }
    return {};
}

} // namespace testsupport
