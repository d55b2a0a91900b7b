// Telling a log file's kind from its first bytes, and classifying an open store by its
// equipment and origin, so that the log file can make the matching data source.
#pragma once

#include "base/kelm_string.h"

#include <obsidia5/obsidia5.h>

#include <cstdint>
#include <string>

namespace vlx {

struct LogFileKind
{
    static constexpr std::uint32_t Unrecognised = 0;
    static constexpr std::uint32_t OwnWithData = 2;
    static constexpr std::uint32_t PartnerWithData = 3;
    static constexpr std::uint32_t LegacyCompound = 4;
    static constexpr std::uint32_t ITLog = 5;
    static constexpr std::uint32_t LegacyCompoundJqvv = 9;
    static constexpr std::uint32_t LegacyCompoundBxqpc = 11;
    static constexpr std::uint32_t CommaSeparated = 12;
    static constexpr std::uint32_t OwnWithoutData = 15;
    static constexpr std::uint32_t PartnerWithoutData = 16;

    std::uint32_t kind = Unrecognised;
    std::uint16_t equipmentCode = 0;
    bool hasData = false;
    // Left empty by detection.
    std::string text1;
    std::string text2;
    std::string vendor;
    std::uint32_t compatibilityVersion = 0;
    bool noCompatibilityVersion = false;
};

// The settings under which the application keeps the names that tell a store's origin: the
// maker's own short name, the partner firm's short name and the identity text of the partner
// firm's application. An empty text never matches.
inline constexpr const char* OwnVendorSetting = "logfiles/own_vendor";
inline constexpr const char* PartnerVendorSetting = "logfiles/partner_vendor";
inline constexpr const char* PartnerAppIdSetting = "logfiles/partner_app_id";

struct LogFileOrigins
{
    std::string ownVendor = "KELM";
    std::string partnerVendor;
    std::string partnerAppId;
};

// Process-wide; the application sets them once at start-up from its settings.
void setLogFileOrigins(const LogFileOrigins& origins);
LogFileOrigins logFileOrigins();

// The kind of the file at the path by its content. A file shorter than 64 bytes, or one that
// cannot be read, throws the stream's error. Reads at most 1 MiB.
LogFileKind detectLogFileKind(const kelm::String& path);

// Fills the equipment code, has data, vendor, compatibility version and kind from an open
// store.
void classifyLegacySession(LogFileKind& kind, OB5_Session session);

// Whether the bytes read as comma-separated lines: more than 128 lines, more than half of them
// with a comma, and no control byte other than CR, LF, tab and vertical tab (nor any byte from
// 0x80 on).
bool looksCommaSeparated(const std::uint8_t* bytes, std::size_t size) noexcept;

} // namespace vlx
