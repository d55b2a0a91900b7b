// What a gauge reads of the page it lives on. The screens' page implements it, so the gauges
// need nothing of the screens above them.
#pragma once

#include "document/setup_node.h"

#include "base/kelm_string.h"
#include "data/kelm_colourrgba.h"
#include "data/kelm_gaugefont.h"

#include <cstdint>

class DisplayDefinition;
class GaugeModel;
class SetupModel;

// The page's defaults that kinds copy in updateFromPage; each member holds the built-in value
// a page item without the value gives.
struct GaugePageDefaults
{
    using Colour = kelm::ColourRgba<std::uint8_t>;

    Colour screen{0x00, 0x00, 0x00, 0xFF};
    Colour background{0x16, 0x1D, 0x1F, 0xFF};
    Colour line{0xC0, 0xC0, 0xC0, 0xFF};
    Colour fill{0xFD, 0xB8, 0x13, 0xFF};
    Colour text{0xC0, 0xC0, 0xC0, 0xFF};
    Colour warning{0xFF, 0x00, 0x00, 0xFF};
    kelm::GaugeFont font;

    bool operator==(const GaugePageDefaults&) const = default;
};

// The name a page goes by in messages: the special screens by their own names ("All Screens"
// for 0, 252, 253, and 5 and 6 on family-8 displays), every other number "Screen <n>".
kelm::String pageMessageName(std::uint16_t pageNumber, const DisplayDefinition& definition);

class GaugePage
{
public:
    virtual ~GaugePage() = default;

    // The page number; 0 is the All Screens page.
    virtual std::uint16_t number() const = 0;
    virtual kelm::RCPtr<SetupItem> item() const = 0;
    virtual SetupModel& setup() const = 0;
    virtual const GaugePageDefaults& defaults() const = 0;
    // The model of the page's gauge tree; null before the page made it.
    virtual GaugeModel* gaugeModel() const = 0;
    // A new group item at the end of the page's gauges: the name, type code 38 and a new
    // UUID. kelm::Exception "Failed to create Group node" when the storage makes none.
    virtual kelm::RCPtr<SetupItem> createGroupNode(const kelm::String& name) = 0;

    // pageMessageName of the page's number on the setup's display.
    kelm::String messageName() const;

protected:
    GaugePage() = default;
    GaugePage(const GaugePage&) = default;
    GaugePage& operator=(const GaugePage&) = default;
};
