// Numbers as text for edit controls, archives and definition files. The decimal point is
// always ".", whatever the process locale.
#pragma once

#include "base/kelm_string.h"

namespace kelm {

// Format 'f' fixed, 'e'/'E' scientific, 'G' general upper-case, anything else general.
// A precision of 0 or more is used as it is (at most 128); a negative one writes 10 digits
// and drops the trailing zeros of the fraction and a bare point. out is replaced.
void formatNumberTo(double value, char format, int precision, String& out);

// As a wide stream writes them with default settings (6 significant digits for a double).
String uintToString(unsigned int value);
String doubleToString(double value);
// The shortest text that reads back to the same double ("0.1", "1234567", "1e+300").
String doubleToShortestString(double value);

// Halves go away from zero; a result that would be -0 is +0.
double roundHalfAwayFromZero(double value);

} // namespace kelm
