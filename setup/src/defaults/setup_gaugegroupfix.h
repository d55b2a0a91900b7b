// Designers before 2.20 kept a gauge's reference to its gauge group (reference 95) on the
// gauge itself; current setups keep it on the gauge's TID_XREF child, naming the group by its
// VID_UUID_STR. Loading an older setup moves the references over.
#pragma once

#include <array>
#include <cstdint>

class Setup;

// The four numbers of the designer version that last saved a setup; 0.0.0.0 when unknown.
using DesignerVersion = std::array<std::int32_t, 4>;

// Whether a setup saved by savedBy predates the designer version, so that the upgrade that
// version brought is still to be made; every upgrade keyed on the saving version asks this.
// Versions compare as their texts read: the major number, then the minor number as the digits
// after a decimal point (2.19 < 2.20 = 2.2 < 2.4 < 2.41), then the other two numbers; each
// decides when it differs, a negative number (a damaged text) counting below every other.
// Read so, the releases come in the order they were made: 2.20 brought the cross references,
// and 2.4.2 and later, this program among them, write setups that need none of the upgrades
// meant for older designers.
bool savedBefore(const DesignerVersion& savedBy, const DesignerVersion& version);

// True when the version is below 2.20.0.0 (savedBefore).
bool needsGaugeGroupFix(const DesignerVersion& savedBy);

// For a setup saved before 2.20: every gauge of every screen page whose reference 95 resolves
// gets it on its TID_XREF child and loses its own. A group without a VID_UUID_STR cannot be
// named there, so that gauge keeps its reference.
void fixGaugeGroupReferences(Setup& setup, const DesignerVersion& savedBy);
