#include "channels/setup_simulatedvalueseams.h"

#include <utility>

namespace {

SimulatedValueFormatter& valueFormatter()
{
    static SimulatedValueFormatter formatter;
    return formatter;
}

CanSignalLayout::Reader& layoutReader()
{
    static CanSignalLayout::Reader reader;
    return reader;
}

} // namespace

void setSimulatedValueFormatter(SimulatedValueFormatter formatter)
{
    valueFormatter() = std::move(formatter);
}

std::string formatSimulatedValue(double value, const kelm::String& format, const Setup* setup)
{
    if (const SimulatedValueFormatter& formatter = valueFormatter())
        return formatter(value, format, setup);
    // No value formats yet: the shortest decimal text, so that the message still shows the
    // number, only without the setup's format.
    return kelm::String::number(value, 'f', -1).toUtf8();
}

void CanSignalLayout::setReader(Reader reader)
{
    layoutReader() = std::move(reader);
}

std::optional<CanSignalLayout> CanSignalLayout::readAny(SetupItem& item)
{
    if (const Reader& reader = layoutReader())
        return reader(item);
    return std::nullopt;
}
