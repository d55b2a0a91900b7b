#include "app_commandline.h"

#include "base/kelm_logging.h"

#include <string>

namespace app {

bool hasHelpGenerationArgument(const std::vector<kelm::String>& arguments)
{
    for (const kelm::String& argument : arguments) {
        if (argument.StartsWith(L"--helpgen"))
            return true;
    }
    return false;
}

namespace {

// The switches are words of the program: only A to Z are lowered, whatever the user's
// locale does with them (a Turkish one lowers I to a dotless i).
kelm::String asciiLower(const kelm::String& text)
{
    std::wstring lowered = text.ToStdWstring();
    for (wchar_t& c : lowered) {
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return kelm::String(lowered);
}

} // namespace

ComSwitch comSwitchOf(const kelm::String& argument)
{
    const kelm::String lower = asciiLower(argument);
    if (lower.empty() || (lower[0] != L'-' && lower[0] != L'/'))
        return ComSwitch::None;
    const kelm::String word = lower.Mid(1);
    struct Entry
    {
        const wchar_t* word;
        ComSwitch which;
    };
    static constexpr Entry Table[] = {
        {L"embedding", ComSwitch::Embedding},
        {L"automated", ComSwitch::Automated},
        {L"unregister", ComSwitch::Unregister},
        {L"regserver", ComSwitch::Regserver},
    };
    for (const Entry& entry : Table) {
        if (word == entry.word)
            return entry.which;
    }
    return ComSwitch::None;
}

ComSwitches readComSwitches(const std::vector<kelm::String>& arguments)
{
    ComSwitches switches;
    const auto logged = [](const char* text) {
        if (const auto logger = kelm::logging::Logger::instance())
            logger->log(kelm::logging::Level::Info, text);
    };
    for (const kelm::String& argument : arguments) {
        switch (comSwitchOf(argument)) {
        case ComSwitch::Embedding:
            logged("COM embedding");
            switches.embedding = true;
            break;
        case ComSwitch::Automated:
            logged("COM automated");
            switches.automated = true;
            break;
        case ComSwitch::Unregister:
            logged("COM unregister");
            switches.unregister = true;
            break;
        case ComSwitch::Regserver:
            logged("COM regserver");
            switches.regserver = true;
            break;
        case ComSwitch::None:
            break;
        }
    }
    return switches;
}

} // namespace app
