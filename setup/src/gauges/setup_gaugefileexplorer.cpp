/*
 * Keeps two text styles and a set of plain values in members that mirror the stored item, and
 * edits, draws and offers them as properties. load() fills the members from the page's defaults
 * first and from the stored values second; add() goes the other way and writes the members to a
 * new item. The style setters change member and item within one undo scope, and styleItem()
 * supplies the child item that they, load() and add() work on. draw() uses the members, so they
 * must be up to date before it runs.
 */
#include "gauges/setup_gaugefileexplorer.h"

#include "channels/setup_inputchannelpolicy.h"
#include "fonts/setup_fonts.h"
#include "fonts/setup_gaugefontvalues.h"
#include "gauges/setup_gaugedescriptors.h"
#include "gauges/setup_gaugerenderer.h"
#include "gauges/setup_gaugevalueproperties.h"
#include "model/setup_setupmodel.h"

#include "model/kelm_setupundoscope.h"
#include "model/kelm_valuepolicies.h"
#include "xml/kelm_helpid.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace {

// The cast is unchecked. It holds because defineProperties() binds its accessors to this, which is
// a FileExplorerGauge.
FileExplorerGauge& explorerOf(Gauge& g)
{
    return static_cast<FileExplorerGauge&>(g);
}

const FileExplorerGauge& explorerOf(const Gauge& g)
{
    return static_cast<const FileExplorerGauge&>(g);
}

std::shared_ptr<PropInfo> explorerDescriptor(const PropertyCategoryInfo& category, const char* id)
{
    return makePropInfo(category, kelm::findHelpEntry(id), 0);
}


// Ties a button's reference slot to the help entry of its property row. defineProperties() adds
// the rows in the order of the table.
struct ButtonRow
{
    std::uint16_t input;
    const char* id;
};

constexpr ButtonRow Buttons[] = {
    {FileExplorerGauge::UpInput, "gauge/FileExplorerGauge/buttonUp"},
    {FileExplorerGauge::DownInput, "gauge/FileExplorerGauge/buttonDown"},
    {FileExplorerGauge::OkInput, "gauge/FileExplorerGauge/buttonOk"},
    {FileExplorerGauge::ContextInput, "gauge/FileExplorerGauge/buttonContext"},
    {FileExplorerGauge::SeekInput, "gauge/FileExplorerGauge/videoSeekOffset"},
};

std::shared_ptr<PropInfo> buttonDescriptor(std::size_t row)
{
    // Built at the first call and shared by all explorers. The entries follow Buttons by position
    // and row is not range-checked, so a sixth button needs a sixth entry here.
    static const std::shared_ptr<PropInfo> infos[] = {
        explorerDescriptor(buttonsCategory(), Buttons[0].id), explorerDescriptor(buttonsCategory(), Buttons[1].id),
        explorerDescriptor(buttonsCategory(), Buttons[2].id), explorerDescriptor(buttonsCategory(), Buttons[3].id),
        explorerDescriptor(buttonsCategory(), Buttons[4].id),
    };
    return infos[row];
}

// The descriptor of one named row, made once.
std::shared_ptr<PropInfo> rowDescriptor(const PropertyCategoryInfo& (*category)(), const char* id)
{
    // The id alone is the key, so a row keeps the category of its first call. The category comes
    // as a function and is fetched only when a descriptor has to be made.
    static std::map<std::string, std::shared_ptr<PropInfo>> made;
    std::shared_ptr<PropInfo>& info = made[id];
    if (!info)
        info = explorerDescriptor(category(), id);
    return info;
}

// The style of a child item: its font values.
kelm::GaugeFont storedFont(const kelm::RCPtr<SetupItem>& item)
{
    // An item that is no SetupItemImpl, a null one included, gives a default-made font instead of
    // a failure.
    auto* const impl = dynamic_cast<SetupItemImpl*>(item.get());
    return impl != nullptr ? fromItem(SetupItemAdaptor(kelm::RCPtr<SetupItemImpl>(impl))) : kelm::GaugeFont();
}

} // namespace

// The members start from their in-class initialisers, such as a repeat interval of 500, until
// load() or add() brings in the page's defaults.
FileExplorerGauge::FileExplorerGauge(GaugeModel* model, const ItemPtr& item) : Gauge(model, item, TypeCode) {}

FileExplorerGauge::~FileExplorerGauge() = default;

kelm::String FileExplorerGauge::classId() const
{
    return kelm::String(L"gaugeClass/FileExplorerGauge");
}

kelm::String FileExplorerGauge::icon(const kelm::String& suffix) const
{
    return kelm::String(L"gauge-file-explorer") + suffix + kelm::String(L".png");
}

kelm::String FileExplorerGauge::svgIcon() const
{
    return kelm::String(L"gauge-file-explorer.svg");
}

// An explorer made at this size gets a font size of 48, a fifth of the height, from
// initDefaults().
GaugeSize FileExplorerGauge::defaultSize() const
{
    return {320, 240};
}

kelm::String FileExplorerGauge::description() const
{
    return {};
}

FileExplorerGauge::ItemPtr FileExplorerGauge::styleItem(int index)
{
    if (!item() || index < 0)
        return {};
    if (item()->childCount(TID_GROUP) <= index) {
        // Both styles are made even when only the first is asked for: index 0 on an item without
        // children gives wanted = 2. With one child present, index 1 adds just the second.
        const int wanted = std::max(2, index + 1);
        writeAtConstruction([wanted](SetupItem& target) {
            // A refused insertion has to end the loop, since the count would then never reach
            // wanted.
            while (target.childCount(TID_GROUP) < wanted) {
                if (!target.insertChild(TID_GROUP, -1))
                    break;
            }
        });
    }
    return item()->childAt(TID_GROUP, index);
}

// The input number is itself the reference slot: 3 sets the reference that buttonInput(3) reads.
void FileExplorerGauge::setButtonInput(std::uint16_t input, const kelm::GuardedPtr<Channel>& channel)
{
    setReferenceAt(input, channel);
}

void FileExplorerGauge::setStyleFont(int index, kelm::GaugeFont& member, const kelm::GaugeFont& font)
{
    // An invalid font leaves the style as it is, and an unchanged one opens no undo scope.
    if (!font.isValid() || font == member)
        return;
    // Opened before styleItem(), so that a style child made on demand belongs to the same step as
    // the font.
    const kelm::SetupUndoScope scope = propertyUndoScope();
    const ItemPtr style = styleItem(index);
    if (!style)
        return;
    Gauge::setFont(member, font, style);
}

// There is no comparison with the member, unlike for fonts. The item therefore gets the colour
// even where the member already holds it, as with the white that updateFromPage() gives the
// selected text.
void FileExplorerGauge::setStyleColour(int index, GaugeColour& member, GaugeColour colour)
{
    const kelm::SetupUndoScope scope = propertyUndoScope();
    const ItemPtr style = styleItem(index);
    member = colour;
    if (style)
        style->insertValueT(VID_TEXT_RGB, packColour(colour));
}

// Sets the colours and both styles in memory only and stores nothing. It overwrites what was
// loaded, so stored values have to be read after it.
void FileExplorerGauge::updateFromPage()
{
    Gauge::updateFromPage();
    const GaugePageDefaults& defaults = pageDefaults();
    const auto take = [](auto& setting, GaugeColour value) {
        setting.defaultValue = value;
        setting.value = setting.adjusted(value);
    };
    m_normalText = m_normalTextDefault = defaults.text;
    m_selectedText = m_selectedTextDefault = GaugeColour{0xFF, 0xFF, 0xFF, 0xFF};
    m_normalFont = defaults.font;
    m_selectedFont = defaults.font;
    take(unsupportedTextColour, GaugeColour{0x69, 0x69, 0x69, 0xFF});
    take(selectedFill, GaugeColour{0x1E, 0x90, 0xFF, 0xFF});
    take(backgroundColour, GaugeColour{0, 0, 0, 0xFF});
    take(lineColour, defaults.line);
}

// Without a style item, font and colour stay as updateFromPage() left them.
void FileExplorerGauge::loadStyle(int index, kelm::GaugeFont& font, GaugeColour& colour, GaugeColour fallback)
{
    const ItemPtr style = styleItem(index);
    if (!style)
        return;
    // A style without font values keeps the page's font: an empty face could not be drawn.
    if (style->hasValue(VID_FONT))
        font = storedFont(style);
    // A missing colour becomes the fallback. The alpha is then set to opaque in either case, so a
    // stored alpha does not reach the drawing.
    const std::optional<std::uint32_t> packed = style->storedValueTP<std::uint32_t>(VID_TEXT_RGB);
    colour = packed ? unpackColour(*packed) : fallback;
    colour.alpha = 0xFF;
}

// The order counts: updateFromPage() after the reads would replace the stored colours and styles.
// Since loadStyle() goes through styleItem(), loading an item without style children also makes
// them.
void FileExplorerGauge::load()
{
    loadBase();
    updateFromPage();
    loadValue(caption);
    loadValue(repeatInterval);
    loadValue(seekInterval);
    loadValue(backgroundColour);
    loadValue(selectedFill);
    loadValue(lineColour);
    loadValue(lineSpacing);
    loadValue(unsupportedTextColour);
    loadStyle(NormalStyle, m_normalFont, m_normalText, m_normalTextDefault);
    loadStyle(SelectedStyle, m_selectedFont, m_selectedText, m_selectedTextDefault);
}

void FileExplorerGauge::add(const GaugeRect& rectangle)
{
    addBase();
    updateFromPage();
    setPosition(rectangle.position);
    applyPosition();
    applySize();
    const kelm::SetupUndoScope scope = propertyUndoScope();
    if (item())
        item()->setString(VID_VARSTR, caption.value);
    storeValue(repeatInterval, repeatInterval.value);
    storeValue(seekInterval, seekInterval.value);
    storeValue(backgroundColour, backgroundColour.value);
    storeValue(selectedFill, selectedFill.value);
    storeValue(lineColour, lineColour.value);
    storeValue(lineSpacing, lineSpacing.value);
    storeValue(unsupportedTextColour, unsupportedTextColour.value);
    // The table refers to the font members and copies the colours; it lives only for this call, so
    // the references stay valid.
    const struct
    {
        int index;
        const kelm::GaugeFont& font;
        GaugeColour colour;
    } styles[] = {{NormalStyle, m_normalFont, m_normalText}, {SelectedStyle, m_selectedFont, m_selectedText}};
    for (const auto& style : styles) {
        const ItemPtr target = styleItem(style.index);
        if (!target)
            continue;
        // A font without a face is not stored, so loadStyle() keeps the page's font as long as the
        // style has no VID_FONT.
        if (style.font.isValid())
            toItem(style.font, *target);
        target->insertValueT(VID_TEXT_RGB, packColour(style.colour));
    }
}

void FileExplorerGauge::initDefaults(const GaugeRect& rectangle)
{
    // Through the setters, so that a new explorer reloads as it was made.
    const kelm::SetupUndoScope scope = propertyUndoScope();
    setRectangle(rectangle);
    setNormalTextColour(GaugeColour{0x66, 0x80, 0xFF, 0xFF});
    kelm::GaugeFont font = pageDefaults().font;
    // A fifth of the height, cut to a whole number: 240 gives 48, and 99 gives 19 from 19.8.
    font.size = static_cast<std::uint16_t>(std::trunc(0.2 * rectangle.size.height));
    setNormalFont(font);
    // Taken from the member, so the selected style follows what setNormalFont() really accepted.
    setSelectedFont(m_normalFont);
    m_selectedTextDefault = m_normalText;
    setSelectedTextColour(GaugeColour{0xFF, 0xFF, 0xFF, 0xFF});
    notifyChanged();
}

void FileExplorerGauge::draw(GaugeRenderer& renderer)
{
    const GaugeSize s = size();
    const int d = lineSpacing.value;
    const int x = TextInset;
    // A font without a face has no text height and draws no text.
    const auto useFont = [&renderer](const kelm::GaugeFont& font, GaugeColour colour) {
        // With a height of 0 the rows close up, and only the spacing remains of a text that cannot
        // be drawn.
        if (!font.isValid())
            return 0;
        renderer.setFont(font, colour);
        return renderer.textHeight();
    };
    const auto text = [&renderer](const kelm::GaugeFont& font, const kelm::String& value, int tx, int ty) {
        if (font.isValid())
            renderer.drawText(value, wxPoint(tx, ty));
    };
    const int t = useFont(m_normalFont, m_normalText);
    renderer.setLineColour(lineColour.value, 1.0);
    renderer.setFillColour(backgroundColour.value);
    renderer.drawFramedRectangle(wxRect(0, 0, s.width, s.height));
    // e is the top of the first row. With a text height of 16 and a spacing of 2 it is 16 + 6 + 2
    // = 24; the caption starts at 3 and the line below it lies at 22.
    const int e = t + 3 * d + 2;
    renderer.drawLine(wxPoint(s.width, e - d), wxPoint(0, e - d));
    text(m_normalFont, caption.value, x, d + 1);

    // Translated at the first draw and then kept, so a later change of language does not reach
    // these texts.
    static const kelm::String normalText = kelm::translate(L"Normal Items");
    static const kelm::String selectedText = kelm::translate(L"Selected Items");
    static const kelm::String unsupportedText = kelm::translate(L"Unsupported Items");

    const int tn = useFont(m_normalFont, m_normalText);
    text(m_normalFont, normalText, x, e);
    // With the same numbers the second row starts at 24 + 16 + 2 = 42 and, if the selected font is
    // also 16 high, the third at 60.
    const int y2 = e + tn + d;

    const int ts = useFont(m_selectedFont, m_selectedText);
    renderer.setFillColour(selectedFill.value);
    // The bar leaves one column free at each side for the frame. It has to be drawn before its
    // text, which it would otherwise cover.
    renderer.drawRectangle(wxRect(1, y2, s.width - 2, ts + d));
    text(m_selectedFont, selectedText, x, y2);

    useFont(m_normalFont, unsupportedTextColour.value);
    text(m_normalFont, unsupportedText, x, y2 + ts + d);
}

void FileExplorerGauge::defineProperties(kelm::Properties& properties)
{
    Gauge::defineProperties(properties);
    defineVisibilityProperties(properties);
    using C = kelm::GuardedPtr<Channel>;
    InputChannelPolicy channels;
    channels.setup = &setup();
    for (std::size_t row = 0; row < std::size(Buttons); ++row) {
        // A copy for each pass: the lambdas are called after the loop has ended and must not refer
        // to its variables.
        const std::uint16_t input = Buttons[row].input;
        properties.addProperty(
            GaugeFunctionAccessor<C>(this, [input](const Gauge& g) { return explorerOf(g).buttonInput(input); },
                                     [input](Gauge& g, const C& v) { explorerOf(g).setButtonInput(input, v); }),
            kelm::UndoPropertyPolicy<InputChannelPolicy>(channels), buttonDescriptor(row));
    }
    kelm::BoundedIntPolicy<std::uint16_t> u16;
    // The bounds are the full range of std::uint16_t, the type of both intervals, so an accepted
    // number fits without being cut.
    u16.minimum = 0;
    u16.maximum = 65535;
    addVidProperty(properties, repeatInterval, u16, rowDescriptor(&buttonsCategory, "gauge/FileExplorerGauge/buttonRepeatDelay"));
    addVidProperty(properties, seekInterval, u16, rowDescriptor(&buttonsCategory, "gauge/FileExplorerGauge/videoSeekInterval"));
    addVidPropertyString(properties, caption, rowDescriptor(&appearanceCategory, "gauge/FileExplorerGauge/caption"));
    kelm::BoundedIntPolicy<std::uint8_t> u8;
    u8.minimum = 0;
    u8.maximum = 255;
    addVidProperty(properties, lineSpacing, u8, rowDescriptor(&appearanceCategory, "gauge/FileExplorerGauge/lineSpacing"));
    addVidPropertyColour(properties, backgroundColour, gaugeBackgroundColourDescriptor());
    addVidPropertyColour(properties, lineColour, gaugeLineColourDescriptor());
    addVidPropertyColour(properties, selectedFill, rowDescriptor(&appearanceCategory, "gauge/FileExplorerGauge/selectedFill"));
    using F = kelm::GaugeFont;
    using Col = GaugeColour;
    // Fonts and text colours need accessors of their own, because they are stored in the style
    // children and go through the style setters.
    properties.addProperty(GaugeFunctionAccessor<F>(this, [](const Gauge& g) { return explorerOf(g).normalFont(); },
                                                    [](Gauge& g, const F& v) { explorerOf(g).setNormalFont(v); }),
                           kelm::UndoPropertyPolicy<GaugeFontPropertyPolicy>(gaugeFontPolicy(setup())),
                           rowDescriptor(&appearanceCategory, "gauge/FileExplorerGauge/normalFont"));
    properties.addProperty(
        GaugeFunctionAccessor<Col>(this, [](const Gauge& g) { return explorerOf(g).normalTextColour(); },
                                   [](Gauge& g, const Col& v) { explorerOf(g).setNormalTextColour(v); }),
        kelm::UndoPropertyPolicy<kelm::ColourPropertyPolicy>(),
        rowDescriptor(&appearanceCategory, "gauge/FileExplorerGauge/normalTextColour"));
    properties.addProperty(GaugeFunctionAccessor<F>(this, [](const Gauge& g) { return explorerOf(g).selectedFont(); },
                                                    [](Gauge& g, const F& v) { explorerOf(g).setSelectedFont(v); }),
                           kelm::UndoPropertyPolicy<GaugeFontPropertyPolicy>(gaugeFontPolicy(setup())),
                           rowDescriptor(&appearanceCategory, "gauge/FileExplorerGauge/selectedFont"));
    properties.addProperty(
        GaugeFunctionAccessor<Col>(this, [](const Gauge& g) { return explorerOf(g).selectedTextColour(); },
                                   [](Gauge& g, const Col& v) { explorerOf(g).setSelectedTextColour(v); }),
        kelm::UndoPropertyPolicy<kelm::ColourPropertyPolicy>(),
        rowDescriptor(&appearanceCategory, "gauge/FileExplorerGauge/selectedTextColour"));
    addVidPropertyColour(properties, unsupportedTextColour,
                         rowDescriptor(&appearanceCategory, "gauge/FileExplorerGauge/unsupportedTextColour"));
}
