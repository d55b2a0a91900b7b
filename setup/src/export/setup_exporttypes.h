// What passes into and out of a setup export: its parameters, its result, the firmware
// features the exported setup needs, and the levels of its report lines.
#pragma once

#include "catalogue/setup_firmwarefeaturegate.h"
#include "fonts/setup_fontchecks.h"

#include "base/kelm_logging.h"
#include "base/kelm_string.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace Display {

// Report lines of an export: 1 error, 2 warning, 3 information, the log's own numbers.
namespace ReportLevel {
inline constexpr kelm::logging::Level Error = kelm::logging::Level::Error;
inline constexpr kelm::logging::Level Warning = kelm::logging::Level::Warning;
inline constexpr kelm::logging::Level Information = kelm::logging::Level::Info;
} // namespace ReportLevel

struct ExportSetupParams
{
    // The saved setup file to export.
    kelm::String path;
    // Passed to the font-table builder.
    bool fontTableVariant = false;
    // Build the logger record table and write the logger setup.
    bool withLogging = false;
    // Passed to both logging builders.
    bool loggingVariant = false;
    bool reencodeGraphics = false;
    // Skip the tolerance rewrite of logic channels.
    bool keepLogicTolerance = false;
    // Skip the tolerance rewrite of gauge conditions.
    bool keepGaugeConditionTolerance = false;
    // The firmware version the binary is meant for; empty: no version check.
    kelm::String targetFirmwareVersion;
    // Receives the report lines, from any thread; without one they go to the log. Not owned.
    ExportMessageSink* progress = nullptr;
};

// A firmware feature the exported setup uses, with the versions that support it.
struct FeatureRequirement
{
    // What uses the feature, as the engineer reads it.
    kelm::String text;
    // In order; the first whose range matches a version decides.
    std::vector<FirmwareFeatureRule> rules;
    // The answer when no rule matches.
    bool supportedByDefault = false;

    // The requirement of a feature as the display definition gates it.
    static FeatureRequirement fromGate(const kelm::String& text, const FirmwareFeatureGate& gate);

    // Whether firmware of this version supports the feature.
    bool supportedBy(std::string_view version) const;
};

struct ExportedSetupInfo
{
    // Temporary files the caller moves or deletes.
    kelm::String binaryPath;
    kelm::String loggerSetupPath;  // empty when none was written
    std::uint64_t binarySize = 0;
    // Uncompressed sizes of all font tables and of all images.
    std::uint64_t fontTableSize = 0;
    std::uint64_t imageSize = 0;
    std::vector<FeatureRequirement> featureRequirements;
};

} // namespace Display
