// The icons the setup's models answer for their image role, by name. The models know no
// windows: the application installs the toolkit's icon look-up once, and without it every
// named icon is the empty variant. GUI thread.
#pragma once

#include "data/kelm_variant.h"

#include <functional>
#include <string>

using NamedIconLookup = std::function<kelm::Variant(const std::string& name)>;

// Replaces the process-wide look-up; an empty function removes it.
void setNamedIconLookup(NamedIconLookup lookup);
// The installed look-up's answer; the empty variant without one.
kelm::Variant namedIcon(const std::string& name);
