// Firmware version texts of a display ("01x04", "01V00"): the two-part version rules, except
// that a default version is empty and invalid, the value of "no version".
#pragma once

#include "data/kelm_versionnumber.h"

#include <string_view>

class FirmwareVersion : public kelm::VersionNumber
{
public:
    FirmwareVersion() : kelm::VersionNumber(std::string_view()) {}
    explicit FirmwareVersion(std::string_view text) : kelm::VersionNumber(text) {}

    // The letter between the numbers ("01x04": 'x'); 0 for no version, also for a text that
    // did not parse, whatever its parse left behind.
    char letter() const { return isValid() ? separator() : 0; }
};
