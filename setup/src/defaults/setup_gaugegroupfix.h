// Designers before 2.20 kept a gauge's reference to its gauge group (reference 95) on the
// gauge itself; current setups keep it on the gauge's TID_XREF child, naming the group by its
// VID_UUID_STR. Loading an older setup moves the references over.
#pragma once

#include <array>
#include <cstdint>

class Setup;

// The four numbers of the designer version that last saved a setup; 0.0.0.0 when unknown.
using DesignerVersion = std::array<std::int32_t, 4>;

// True when the version is below 2.20.0.0 (the numbers compared in order, as signed).
bool needsGaugeGroupFix(const DesignerVersion& savedBy);

// For a setup saved before 2.20: every gauge of every screen page whose reference 95 resolves
// gets it on its TID_XREF child and loses its own. A group without a VID_UUID_STR cannot be
// named there, so that gauge keeps its reference.
void fixGaugeGroupReferences(Setup& setup, const DesignerVersion& savedBy);
