// A translation hook for tests that must tell translated texts from plain ones.
#pragma once

#include "base/kelm_string.h"
#include "base/kelm_stringarg.h"

namespace testsupport {

// Wraps every translated text in brackets while installed.
class BracketingTextHook
{
public:
    BracketingTextHook()
    {
        kelm::textHookInstance().install(nullptr,
                                         [](void*, const kelm::String& text) { return kelm::String(L"[") + text + L"]"; });
    }
    BracketingTextHook(const BracketingTextHook&) = delete;
    BracketingTextHook& operator=(const BracketingTextHook&) = delete;
    ~BracketingTextHook() { kelm::textHookInstance().remove(); }
};

} // namespace testsupport
