#include "channels/vzve9_setupidentity.h"

namespace vzve9 {

namespace {

// What the screen manager holds before a setup is loaded.
constexpr const char* UnsetFileName = "File name not set";
constexpr std::uint8_t UnsetName[8] = {};
constexpr std::uint32_t UnsetMinor = std::uint32_t{'R'} << 24;

SetupIdentity g_identity;

}   // namespace

void setChannelSetupIdentity(const SetupIdentity& identity) noexcept
{
    g_identity = identity;
}

const char* setupFileName() noexcept
{
    return g_identity.fileName ? g_identity.fileName : UnsetFileName;
}

const std::uint8_t* setupName() noexcept
{
    return g_identity.setupName ? g_identity.setupName : UnsetName;
}

std::uint32_t setupVersionMajor() noexcept
{
    return g_identity.versionMajor ? *g_identity.versionMajor : 0;
}

std::uint32_t setupVersionMinor() noexcept
{
    return g_identity.versionMinor ? *g_identity.versionMinor : UnsetMinor;
}

}   // namespace vzve9
