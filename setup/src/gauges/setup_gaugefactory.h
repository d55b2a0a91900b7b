// The gauge object of one item of a page's gauge group, by type code. The factory is a table
// that each kind fills with its maker; a code without a maker makes nothing, and the gauge
// model then keeps the item as an unknown gauge.
#pragma once

#include "document/setup_node.h"

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

class Gauge;
class GaugeModel;

// The kinds that serve several codes (8 and 45, 28 and 42) are handed the code asked for.
using GaugeMaker = std::function<std::shared_ptr<Gauge>(GaugeModel*, const kelm::RCPtr<SetupItem>&, std::uint16_t)>;

// Whether the code is one of those a gauge class exists for (1-9, 11-15, 20, 23, 25, 28, 31,
// 34, 35, 38-40, 42, 45).
bool isGaugeFactoryCode(std::uint16_t code);

// Installs the maker of a code and returns the one it replaced (empty: none). A code that is
// not a factory code throws std::invalid_argument.
GaugeMaker setGaugeMaker(std::uint16_t code, GaugeMaker maker);

// Whether a maker for the code is installed.
bool gaugeFactoryMakes(std::uint16_t code);

// The new gauge, or null for a code without a maker. A group item without a VID_UUID_STR
// value is given a new UUID first, outside the undo history. Exceptions of a gauge's
// construction reach the caller.
std::shared_ptr<Gauge> gaugeFactory(GaugeModel* model, const kelm::RCPtr<SetupItem>& item, std::uint16_t code);

// The type code whose code name (gaugeTypeCodeName) is the text, ASCII case ignored; 0 when
// none is.
std::uint16_t gaugeTypeFromName(std::string_view name);
