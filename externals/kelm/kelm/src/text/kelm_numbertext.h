// Numbers as text for edit controls, archives and definition files. The decimal point is
// always ".", whatever the process locale.
#pragma once

#include "base/kelm_string.h"

#include <optional>
#include <string_view>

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

// The number a decimal text stands for, rounded to digits places after the point, halves
// away from zero, as its digits stand: "1.005" gives 1.01 and "0.285" 0.29 at 2 places, where
// the doubles nearest to them lie just below the half. The text is an optional sign, digits
// with at most one point among them, and an optional exponent ("2.5e-1"); nothing for any
// other text. A negative digits rounds nothing; a result that would be -0 is +0.
std::optional<double> roundDecimalText(std::string_view text, int digits);
// The value rounded as roundDecimalText rounds its shortest text (doubleToShortestString):
// what a user typed or read as 1.005 rounds as that decimal. NaN and the infinities stay.
double roundToDecimals(double value, int digits);

} // namespace kelm
