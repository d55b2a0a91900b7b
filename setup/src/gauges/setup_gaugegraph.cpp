/*
 * Draws and edits a graph of up to MaxLines lines. Entry i of m_lines holds the colour and range
 * of a line and mirrors child i of the item's TID_GROUP; the channel and its filter are not kept
 * there but read from the child when asked for. setLineCount() brings both lists to the same
 * length, readLine() and writeLine() carry one line between them, and the setters for colour and
 * range change both sides in one undo scope. defineProperties() makes rows for the lines present
 * when it runs, so a changed count also asks the model to rebuild the properties.
 */
#include "gauges/setup_gaugegraph.h"

#include "channels/setup_channel.h"
#include "channels/setup_inputchannelpolicy.h"
#include "gauges/setup_gaugedescriptors.h"
#include "gauges/setup_gaugerenderer.h"
#include "gauges/setup_gaugevalueproperties.h"
#include "gauges/setup_inputfilterproperty.h"
#include "model/setup_setupmodel.h"

#include "base/kelm_stringarg.h"
#include "model/kelm_setupundoscope.h"
#include "model/kelm_valuepolicies.h"
#include "xml/kelm_helpid.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <deque>
#include <memory>
#include <utility>

namespace {

// Unchecked, and valid because the accessors of defineProperties() are bound to this, a
// GraphGauge.
GraphGauge& graphOf(Gauge& g)
{
    return static_cast<GraphGauge&>(g);
}

const GraphGauge& graphOf(const Gauge& g)
{
    return static_cast<const GraphGauge&>(g);
}

std::shared_ptr<PropInfo> graphDescriptor(const PropertyCategoryInfo& category, const char* id)
{
    return makePropInfo(category, kelm::findHelpEntry(id), 0);
}

// Made at the first call, then shared by all graphs.
std::shared_ptr<PropInfo> timeBaseDescriptor()
{
    static const std::shared_ptr<PropInfo> info = graphDescriptor(dataCategory(), "gauge/Graph/timeBase");
    return info;
}

std::shared_ptr<PropInfo> lineCountDescriptor()
{
    static const std::shared_ptr<PropInfo> info = graphDescriptor(dataCategory(), "gauge/Graph/lineCount");
    return info;
}

// A line's own descriptor: its category and an id that differs from every other line's.
std::shared_ptr<PropInfo> lineDescriptor(const PropertyCategoryInfo& category, const char* id, int line)
{
    std::shared_ptr<PropInfo> info = graphDescriptor(category, id);
    info->name = info->name + kelm::String(L"/%0").arg(line + 1);
    return info;
}

// The rows of one line: the descriptors differ only by line, so each line's are made once
// and every graph shares them, as the other kinds share theirs.
struct LineDescriptors
{
    // lineDescriptors() fills these fields by position, so their order has to match the order of
    // its braces.
    std::shared_ptr<PropInfo> input;
    std::shared_ptr<PropInfo> filter;
    std::shared_ptr<PropInfo> minimum;
    std::shared_ptr<PropInfo> maximum;
    std::shared_ptr<PropInfo> colour;
};

// line must not be negative, as it becomes an index. A line not asked for before also makes the
// descriptors of the lines below it that are still missing.
const LineDescriptors& lineDescriptors(int line)
{
    // A deque: the lines made before stay where they are while later ones are added.
    static std::deque<LineDescriptors> made;
    while (static_cast<int>(made.size()) <= line) {
        const int i = static_cast<int>(made.size());
        const PropertyCategoryInfo category{kelm::String(L"line_%0_").arg(i), kelm::translate(L"Line %0").arg(i + 1)};
        made.push_back({lineDescriptor(category, "gauge/Graph/input", i),
                        lineDescriptor(category, "gauge/Graph/inputFilter", i),
                        lineDescriptor(category, "gauge/Graph/minimum", i),
                        lineDescriptor(category, "gauge/Graph/maximum", i),
                        lineDescriptor(category, "gauge/Graph/colour", i)});
    }
    return made[static_cast<std::size_t>(line)];
}

// The background the creation defaults give a new graph.
constexpr GaugeColour CreationBackground{0xEE, 0xEE, 0xEE, 0xFF};

} // namespace

// Three points at the left edge, the middle and the right edge, rising towards the right. The only
// line of a 200 by 100 box runs through (0, 75), (100, 50) and (200, 0). Of two lines, the first
// runs through the heights 88, 75 and 33, and the second takes the path of the single one.
std::vector<GaugePoint> graphPreviewTrace(int index, int count, GaugeSize box)
{
    // Also keeps a count of zero away from the divisions below.
    if (count <= 0)
        return {};
    // The products are formed in 64 bits, since they can leave the range of an int before the
    // division brings them back.
    const long long w = box.width;
    const long long h = box.height;
    const long long n = count;
    const long long j = index + 1;
    // For the last line j equals n, so both terms of the right-hand height are the same and the
    // line ends at 0, the top of the box.
    return {GaugePoint{0, static_cast<int>(h - (j * h) / (4 * n))},
            GaugePoint{static_cast<int>(w / 2), static_cast<int>(h - (j * h) / (2 * n))},
            GaugePoint{static_cast<int>(w), static_cast<int>((2 * h) / 3 - (2 * j * h) / (3 * n))}};
}

GraphGauge::GraphGauge(GaugeModel* model, const ItemPtr& item) : Gauge(model, item, TypeCode) {}

GraphGauge::~GraphGauge() = default;

kelm::String GraphGauge::classId() const
{
    return kelm::String(L"gaugeClass/Graph");
}

kelm::String GraphGauge::icon(const kelm::String& suffix) const
{
    return kelm::String(L"gauge-graph") + suffix + kelm::String(L".png");
}

kelm::String GraphGauge::svgIcon() const
{
    return kelm::String(L"gauge-graph.svg");
}

GaugeSize GraphGauge::defaultSize() const
{
    return {200, 100};
}

kelm::String GraphGauge::description() const
{
    const kelm::GuardedPtr<Channel> channel = lineInputAt(0);
    const Channel* live = channel.get();
    return live != nullptr ? live->displayName() : kelm::String();
}

// Catches only a missing item and a negative index. Whether m_lines has an entry i is a separate
// question, which callers settle with hasLine().
GraphGauge::ItemPtr GraphGauge::lineItem(int i) const
{
    if (!item() || i < 0)
        return {};
    return item()->childAt(TID_GROUP, i);
}

// Gives a copy, so changing the result does not change the graph; edits go through the setters.
std::optional<GraphLine> GraphGauge::lineAt(int i) const
{
    if (!hasLine(i))
        return std::nullopt;
    return m_lines[static_cast<std::size_t>(i)];
}

// Opens no undo scope, so the caller has to hold one, as setLineCount() does. The input is not
// part of GraphLine and is left alone.
void GraphGauge::writeLine(int i)
{
    const ItemPtr child = lineItem(i);
    if (!child || !hasLine(i))
        return;
    const GraphLine& line = m_lines[static_cast<std::size_t>(i)];
    child->insertValueT(VID_LINE_RGB, packColour(line.colour));
    child->insertValueT(VID_MIN, line.minimum);
    child->insertValueT(VID_MAX, line.maximum);
}

// Sets all three fields whatever is stored: a missing value, or one that throws when read, becomes
// red for the colour, 0 for the minimum and 100 for the maximum. One bad value thus does not stop
// the loading of the others.
void GraphGauge::readLine(int i)
{
    const ItemPtr child = lineItem(i);
    if (!child || !hasLine(i))
        return;
    GraphLine& line = m_lines[static_cast<std::size_t>(i)];
    const auto real = [&child](std::uint16_t vid, double fallback) {
        try {
            return child->storedValueTP<double>(vid).value_or(fallback);
        } catch (const std::exception&) {
            // Stored with another width.
            return fallback;
        }
    };
    std::optional<std::uint32_t> colour;
    try {
        colour = child->storedValueTP<std::uint32_t>(VID_LINE_RGB);
    } catch (const std::exception&) {
        colour.reset();
    }
    line.colour = colour ? unpackColour(*colour) : GaugeColour{0xFF, 0, 0, 0xFF};
    // Lines are drawn opaque after loading, whatever alpha the stored colour unpacks to.
    line.colour.alpha = 0xFF;
    line.minimum = real(VID_MIN, 0.0);
    line.maximum = real(VID_MAX, 100.0);
}

// The rows of the lines depend on the count, so defineProperties() has to run again; that is asked
// of the model. Without a model only the notification remains.
void GraphGauge::reportLinesChanged()
{
    if (model() != nullptr)
        model()->queueRefresh(*this, GaugeModel::RebuildProperties | GaugeModel::NotifyChanged);
    notifyChanged();
}

// Lines are added and removed at the end. From one line to three, children 1 and 2 are inserted
// and written; from five to two, children 4, 3 and 2 go. The lines that stay keep their index,
// values and input.
void GraphGauge::setLineCount(std::uint16_t n)
{
    if (!item())
        return;
    n = std::min(n, MaxLines);
    const int c = item()->childCount(TID_GROUP);
    // Both counts have to match. An item with 30 children loads as 24 lines, so asking for 24
    // still goes on and removes the six surplus children.
    if (c == n && m_lines.size() == n)
        return;
    {
        const kelm::SetupUndoScope scope = propertyUndoScope();
        // Has to come before writeLine(), which skips an index that m_lines does not have.
        m_lines.resize(n);
        for (int i = c; i < n; ++i) {
            if (!item()->insertChild(TID_GROUP, -1))
                break;
            writeLine(i);
        }
        while (item()->childCount(TID_GROUP) > n)
            item()->removeChild(TID_GROUP, item()->childCount(TID_GROUP) - 1);
    }
    reportLinesChanged();
}

kelm::GuardedPtr<Channel> GraphGauge::lineInputAt(int i) const
{
    const ItemPtr child = hasLine(i) ? lineItem(i) : ItemPtr();
    if (!child)
        return {};
    // Read from the child on each call, so there is no copy in m_lines to keep up to date.
    return InputModifierChain(child, LineInputReference).sourceReference();
}

void GraphGauge::setLineInputAt(int i, const kelm::GuardedPtr<Channel>& channel)
{
    const ItemPtr child = hasLine(i) ? lineItem(i) : ItemPtr();
    if (!child)
        return;
    {
        // The block closes the scope before the name is updated and the change is reported.
        const kelm::SetupUndoScope scope = propertyUndoScope();
        InputModifierChain(child, LineInputReference).setSource(channel);
    }
    // The description, and so the default name, follows line 0.
    if (i == 0)
        updateName();
    notifyChanged();
}

// A line that does not exist gives a chain over a null item, so the caller gets an object in
// either case.
InputModifierChain GraphGauge::lineFilterChainAt(int i) const
{
    return InputModifierChain(hasLine(i) ? lineItem(i) : ItemPtr(), LineInputReference);
}

void GraphGauge::setLineFilterChainAt(int i, const InputModifierChain& chain)
{
    const ItemPtr child = hasLine(i) ? lineItem(i) : ItemPtr();
    if (!child)
        return;
    InputModifierChain(child, LineInputReference).copyModifiersFrom(chain);
    notifyChanged();
}

// The property rows hold a fixed line index. If one is asked after the count has fallen, it gets 0
// here instead of reaching past m_lines.
double GraphGauge::lineMinimumAt(int i) const
{
    return hasLine(i) ? m_lines[static_cast<std::size_t>(i)].minimum : 0.0;
}

double GraphGauge::lineMaximumAt(int i) const
{
    return hasLine(i) ? m_lines[static_cast<std::size_t>(i)].maximum : 0.0;
}

GaugeColour GraphGauge::lineColourAt(int i) const
{
    return hasLine(i) ? m_lines[static_cast<std::size_t>(i)].colour : GaugeColour{0, 0, 0, 0xFF};
}

// Serves both ends of the range. vid and member have to be a pair that readLine() also uses, or
// the value comes back in the other field at the next load.
void GraphGauge::setLineReal(int i, std::uint16_t vid, double GraphLine::*member, double x)
{
    if (!hasLine(i))
        return;
    GraphLine& line = m_lines[static_cast<std::size_t>(i)];
    // An exact comparison: any difference, however small, is stored, and an equal value opens no
    // undo scope.
    if (line.*member == x)
        return;
    // Looked up before the member changes, so a line without a child does not show a value that
    // was not stored.
    const ItemPtr child = lineItem(i);
    if (!child)
        return;
    {
        const kelm::SetupUndoScope scope = propertyUndoScope();
        line.*member = x;
        child->insertValueT(vid, x);
    }
    notifyChanged();
}

void GraphGauge::setLineMinimumAt(int i, double x)
{
    setLineReal(i, VID_MIN, &GraphLine::minimum, x);
}

void GraphGauge::setLineMaximumAt(int i, double x)
{
    setLineReal(i, VID_MAX, &GraphLine::maximum, x);
}

void GraphGauge::setLineColourAt(int i, GaugeColour c)
{
    if (!hasLine(i))
        return;
    // The same order as in setLineReal(): compare, find the child, then change member and item in
    // one scope.
    GraphLine& line = m_lines[static_cast<std::size_t>(i)];
    if (line.colour == c)
        return;
    const ItemPtr child = lineItem(i);
    if (!child)
        return;
    {
        const kelm::SetupUndoScope scope = propertyUndoScope();
        line.colour = c;
        child->insertValueT(VID_LINE_RGB, packColour(c));
    }
    notifyChanged();
}

// Only the background comes from the page here; the colours of the lines fall back to the fixed
// red of readLine().
void GraphGauge::updateFromPage()
{
    Gauge::updateFromPage();
    backgroundColour.defaultValue = pageDefaults().background;
    backgroundColour.value = backgroundColour.adjusted(pageDefaults().background);
}

void GraphGauge::load()
{
    // Taken before m_lines is replaced. Going from three lines to none also needs the rows
    // rebuilt, which the new count alone would not show; with none before and after, nothing is
    // queued.
    const std::size_t before = m_lines.size();
    loadBase();
    updateFromPage();
    loadValue(backgroundColour);
    loadValue(timeBase);
    // Only the first 24 children are lines.
    const int n = item() ? std::min<int>(item()->childCount(TID_GROUP), MaxLines) : 0;
    // assign() and not resize(), so that no entry of the previous lines is carried over.
    m_lines.assign(static_cast<std::size_t>(n), GraphLine{});
    for (int i = 0; i < n; ++i)
        readLine(i);
    if ((before != 0 || n != 0) && model() != nullptr)
        model()->queueRefresh(*this, GaugeModel::RebuildProperties | GaugeModel::NotifyChanged);
}

void GraphGauge::add(const GaugeRect& rectangle)
{
    updateFromPage();
    addBase();
    place(rectangle);
    applyPosition();
    applySize();
    {
        const kelm::SetupUndoScope scope = propertyUndoScope();
        storeValue(timeBase, timeBase.value);
        // The colour the creation defaults set next is stored in its place now, not twice.
        storeValue(backgroundColour, model() != nullptr && model()->creationDefaultsFollow() ? CreationBackground
                                                                                              : backgroundColour.value);
    }
    // Stands outside the block because it opens a scope of its own. The new child gets the initial
    // values of GraphLine through writeLine().
    setLineCount(1);
}

void GraphGauge::initDefaults(const GaugeRect& rectangle)
{
    Gauge::setRectangle(rectangle);
    // Written, since the gauge was added before its defaults came: it reloads with them.
    setValue(backgroundColour, CreationBackground);
    // After add() this finds one child and one entry and returns at once. Otherwise it makes sure
    // that the line coloured next exists.
    setLineCount(1);
    setLineColourAt(0, GaugeColour{0xFF, 0, 0, 0xFF});
}

void GraphGauge::draw(GaugeRenderer& renderer)
{
    const GaugeSize s = size();
    renderer.setFillColour(backgroundColour.value);
    renderer.drawRectangle(wxRect(0, 0, s.width, s.height));
    const int n = lineCount();
    // Later lines are drawn over earlier ones where they cross.
    for (int i = 0; i < n; ++i) {
        renderer.setLineColour(m_lines[static_cast<std::size_t>(i)].colour, 1.0);
        // Within the loop n is at least 1, so the trace has its three points and p[0] to p[2]
        // exist.
        const std::vector<GaugePoint> p = graphPreviewTrace(i, n, s);
        renderer.drawLine(wxPoint(p[0].x, p[0].y), wxPoint(p[1].x, p[1].y));
        renderer.drawLine(wxPoint(p[1].x, p[1].y), wxPoint(p[2].x, p[2].y));
    }
}

void GraphGauge::defineProperties(kelm::Properties& properties)
{
    Gauge::defineProperties(properties);
    defineSizeProperties(properties);
    addVidPropertyColour(properties, backgroundColour, gaugeBackgroundColourDescriptor());
    kelm::BoundedIntPolicy<std::uint16_t> seconds;
    seconds.minimum = 0;
    seconds.maximum = 65535;
    addVidProperty(properties, timeBase, seconds, timeBaseDescriptor());
    kelm::BoundedIntPolicy<std::uint16_t> count;
    // The row starts at 1, while setLineCount() itself also takes 0 and then removes all lines.
    count.minimum = 1;
    count.maximum = MaxLines;
    properties.addProperty(
        GaugeFunctionAccessor<std::uint16_t>(this, [](const Gauge& g) { return graphOf(g).lineCount(); },
                                             [](Gauge& g, const std::uint16_t& v) { graphOf(g).setLineCount(v); }),
        kelm::UndoPropertyPolicy<kelm::BoundedIntPolicy<std::uint16_t>>(count), lineCountDescriptor());

    using C = kelm::GuardedPtr<Channel>;
    // Covers the lines present now; lines added later get rows only when this runs again. Each
    // lambda holds its own copy of i, since it is called after the loop has ended.
    for (int i = 0; i < lineCount(); ++i) {
        const LineDescriptors& line = lineDescriptors(i);
        InputChannelPolicy channels;
        channels.setup = &setup();
        // The restriction to channels with numeric output lies in this policy alone;
        // setLineInputAt() takes the channel it is given.
        channels.filter = ChannelFilterFlag::NumericOutput;
        properties.addProperty(GaugeFunctionAccessor<C>(this, [i](const Gauge& g) { return graphOf(g).lineInputAt(i); },
                                                        [i](Gauge& g, const C& v) { graphOf(g).setLineInputAt(i, v); }),
                               kelm::UndoPropertyPolicy<InputChannelPolicy>(channels),
                               line.input);
        properties.addProperty(GaugeFunctionAccessor<InputModifierChain>(
                                   this, [i](const Gauge& g) { return graphOf(g).lineFilterChainAt(i); },
                                   [i](Gauge& g, const InputModifierChain& v) { graphOf(g).setLineFilterChainAt(i, v); }),
                               ChannelFilterPropertyPolicy(), line.filter);
        properties.addProperty(
            GaugeFunctionAccessor<double>(this, [i](const Gauge& g) { return graphOf(g).lineMinimumAt(i); },
                                          [i](Gauge& g, const double& v) { graphOf(g).setLineMinimumAt(i, v); }),
            kelm::UndoPropertyPolicy<kelm::RealPropertyPolicy>(), line.minimum);
        properties.addProperty(
            GaugeFunctionAccessor<double>(this, [i](const Gauge& g) { return graphOf(g).lineMaximumAt(i); },
                                          [i](Gauge& g, const double& v) { graphOf(g).setLineMaximumAt(i, v); }),
            kelm::UndoPropertyPolicy<kelm::RealPropertyPolicy>(), line.maximum);
        // Like the range, the colour goes through its own setter, because it is stored in the
        // child of the line and not in the gauge's own item.
        properties.addProperty(
            GaugeFunctionAccessor<GaugeColour>(this, [i](const Gauge& g) { return graphOf(g).lineColourAt(i); },
                                               [i](Gauge& g, const GaugeColour& v) { graphOf(g).setLineColourAt(i, v); }),
            kelm::UndoPropertyPolicy<kelm::ColourPropertyPolicy>(), line.colour);
    }
}
