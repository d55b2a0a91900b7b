/*
 * Builds the property descriptors that gauges share, one PropInfo for each help id, together with
 * the categories they are filed under. An accessor looks up its help entry, passes it to
 * makePropInfo with a category and a flags value, and keeps the result in a function-local static,
 * so the work is done at the first call and later calls return the same object. Categories are
 * cached in the same way, apart from one that comes from the filter descriptors. The constant
 * table at the end pairs each id with its accessor, so a caller can walk the ids without building
 * a descriptor. The id, flags and category key stand both in an accessor and in its table row, so
 * a change to one needs the same change to the other.
 */
#include "gauges/setup_gaugedescriptors.h"

#include "channels/setup_channelfilterdescriptors.h"

#include "base/kelm_stringarg.h"
#include "xml/kelm_helpid.h"

#include <array>
#include <utility>

namespace {

// Takes the label first and the key second, the reverse of the order in which PropertyCategoryInfo
// is filled below. Both are wide strings, so swapping them at a call still compiles, but the
// lower-case key would then be translated and shown as the label.
PropertyCategoryInfo makeCategory(const wchar_t* label, const wchar_t* key)
{
    // Only the label goes through translate; the key is stored as written, so it is the same in
    // every language and can be compared with the category column of kShared. For the Design
    // category the result holds the key "design" and whatever translate gives for "Design".
    return PropertyCategoryInfo{kelm::String(key), kelm::translate(label)};
}

} // namespace

// Makes a new PropInfo at each call and does no caching of its own. That there is one object per
// id comes from the static in each accessor, so calling this directly with the same entry gives a
// second, separate object. The name, label and description are all taken from the help entry,
// which means the texts are changed there and not here.
std::shared_ptr<PropInfo> makePropInfo(PropertyCategoryInfo category, const kelm::HelpIdData& entry, std::uint32_t flags)
{
    // The object is shared and not const, because callers receive a pointer to the very PropInfo
    // that the accessor keeps.
    auto info = std::make_shared<PropInfo>();
    // The name is the whole id, prefix included: the entry for the left edge gives "gauge/left",
    // not "left". The id is narrow text, hence the conversion from UTF-8, while the title and tip
    // are assigned as they are.
    info->name = kelm::String::fromUtf8(entry.id);
    info->label = entry.title;
    info->description = entry.tip;
    // The flags are only stored here. In this file they are 0 or 2, and a value passed by an
    // accessor has to match the third column of its row in kShared.
    info->flags = flags;
    // The parameter is this function's own copy, so moving from it leaves the caller's cached
    // category intact. Taking the category by reference and moving from it would empty the static
    // that the other descriptors still read.
    info->category = std::move(category);
    return info;
}

// Gives just the title of a help entry, for callers that need the text without a descriptor. It
// does a registry lookup at each call and caches nothing.
kelm::String helpEntryTitle(const char* id)
{
    // The lookup gives a pointer that is null when there is no entry for the id, so it must be
    // tested before the title is read.
    const kelm::HelpIdData* entry = kelm::HelpIdRegistry::instance().find(id);
    // An unknown id gives an empty string rather than an error. A caller therefore can't tell a
    // missing entry from one whose title is empty.
    return entry != nullptr ? entry->title : kelm::String();
}

// Returns a reference to a single cached object that lives until the program ends, so callers may
// keep the reference. The other category accessors that hold a static work the same way. Design
// holds 16 of the 111 rows in kShared.
const PropertyCategoryInfo& designCategory()
{
    // A local static is set up when control first reaches it, and the language makes that step
    // happen once even if several threads arrive together. The translated label is fixed at that
    // moment: a later change of language doesn't alter it. If the setup throws, the static stays
    // unset and the next call tries again.
    static const PropertyCategoryInfo category = makeCategory(L"Design", L"design");
    return category;
}

// Holds the four position and size rows: left, top, height and width.
const PropertyCategoryInfo& layoutCategory()
{
    static const PropertyCategoryInfo category = makeCategory(L"Layout", L"layout");
    return category;
}

// The largest group in kShared, with 39 rows from the background colour to the font anti-aliasing
// switch.
const PropertyCategoryInfo& appearanceCategory()
{
    static const PropertyCategoryInfo category = makeCategory(L"Appearance", L"appearance");
    return category;
}

// Holds 12 rows of kShared, covering number formats, scale ends and the X and Y ranges.
const PropertyCategoryInfo& dataCategory()
{
    static const PropertyCategoryInfo category = makeCategory(L"Data", L"data");
    return category;
}

// A label of two words has its key in lower case with an underscore, as in "colour_mode" here. The
// rows of kShared spell the key out again, so renaming it means editing the eight rows that use it
// as well.
const PropertyCategoryInfo& colourModeCategory()
{
    static const PropertyCategoryInfo category = makeCategory(L"Colour Mode", L"colour_mode");
    return category;
}

// The three rows filed here are titled just Size, Shape and Thickness in kShared, so they read
// properly only under this heading.
const PropertyCategoryInfo& cursorCategory()
{
    static const PropertyCategoryInfo category = makeCategory(L"Cursor", L"cursor");
    return category;
}

// Holds the switch, end and colour of the lower limit. Its flash setting is filed under Flash
// instead, so the lower limit's settings are spread over two categories.
const PropertyCategoryInfo& lowerLimitCategory()
{
    static const PropertyCategoryInfo category = makeCategory(L"Lower Limit", L"lower_limit");
    return category;
}

// Mirrors the lower limit category, with the upper limit's flash setting likewise filed under
// Flash.
const PropertyCategoryInfo& upperLimitCategory()
{
    static const PropertyCategoryInfo category = makeCategory(L"Upper Limit", L"upper_limit");
    return category;
}

// Collects the flash settings of both limits and of the whole gauge, five rows in all. The alarm
// flash is not among them: it belongs to Colour Mode.
const PropertyCategoryInfo& flashCategory()
{
    static const PropertyCategoryInfo category = makeCategory(L"Flash", L"flash");
    return category;
}

// Holds the switch, direction and two end colours of a gradient fill.
const PropertyCategoryInfo& gradientCategory()
{
    static const PropertyCategoryInfo category = makeCategory(L"Gradient", L"gradient");
    return category;
}

// Has no static of its own but passes on the category of the channel filter descriptors. Filter
// rows and the gauge's bit count thus share one category, and its label and key are changed with
// the filter descriptors, not here. The rows of kShared expect the key to be "parameters".
const PropertyCategoryInfo& parametersCategory()
{
    return filterParametersCategory();
}

// The first of thirteen categories, from here down to Buttons, whose keys appear in no row of
// kShared. Changing one of these keys therefore needs no edit to the table.
const PropertyCategoryInfo& arcCategory()
{
    static const PropertyCategoryInfo category = makeCategory(L"Arc", L"arc");
    return category;
}

const PropertyCategoryInfo& needleCategory()
{
    static const PropertyCategoryInfo category = makeCategory(L"Needle", L"needle");
    return category;
}

const PropertyCategoryInfo& boldFontCategory()
{
    static const PropertyCategoryInfo category = makeCategory(L"Bold Font", L"bold_font");
    return category;
}

const PropertyCategoryInfo& normalFontCategory()
{
    static const PropertyCategoryInfo category = makeCategory(L"Normal Font", L"normal_font");
    return category;
}

// The preview values of a gauge's inputs are not filed here but under Design, and the colour
// preview is under Colour Mode, so the word "preview" in an id doesn't lead to this category.
const PropertyCategoryInfo& previewCategory()
{
    static const PropertyCategoryInfo category = makeCategory(L"Preview", L"preview");
    return category;
}

const PropertyCategoryInfo& onChangeTriggersCategory()
{
    static const PropertyCategoryInfo category = makeCategory(L"On Change Triggers", L"on_change_triggers");
    return category;
}

// The gauge's alarm colour, flash and limit descriptors don't use this category; they pass the
// Colour Mode one.
const PropertyCategoryInfo& alarmTriggersCategory()
{
    static const PropertyCategoryInfo category = makeCategory(L"Alarm Triggers", L"alarm_triggers");
    return category;
}

const PropertyCategoryInfo& splashScreenCategory()
{
    static const PropertyCategoryInfo category = makeCategory(L"Splash Screen", L"splash_screen");
    return category;
}

const PropertyCategoryInfo& tagsCategory()
{
    static const PropertyCategoryInfo category = makeCategory(L"Tags", L"tags");
    return category;
}

const PropertyCategoryInfo& screenCategory()
{
    static const PropertyCategoryInfo category = makeCategory(L"Screen", L"screen");
    return category;
}

const PropertyCategoryInfo& defaultsCategory()
{
    static const PropertyCategoryInfo category = makeCategory(L"Defaults", L"defaults");
    return category;
}

const PropertyCategoryInfo& eventsCategory()
{
    static const PropertyCategoryInfo category = makeCategory(L"Events", L"events");
    return category;
}

const PropertyCategoryInfo& buttonsCategory()
{
    static const PropertyCategoryInfo category = makeCategory(L"Buttons", L"buttons");
    return category;
}

// The first of the descriptor accessors, which all follow one pattern: the static holds one
// reference to the PropInfo, and the caller gets another by value. Callers can keep theirs as long
// as they like. They all share one object, so writing to a field through any of the pointers
// changes what every other user of this id sees.
std::shared_ptr<PropInfo> gaugeGaugeTypeDescriptor()
{
    // The help entry is looked up only in this initialiser, so the descriptor holds the title and
    // tip as they were at the first call. Help texts must be ready before then, since a later
    // change to the entry doesn't cause a rebuild. The category is copied in, which leaves the
    // cached one unchanged.
    static const std::shared_ptr<PropInfo> info = makePropInfo(designCategory(), kelm::findHelpEntry("gauge/gaugeType"), 0);
    return info;
}

// The stored name of this descriptor is "gauge/name". It is a different id from the display name
// that follows, and the two have separate objects.
std::shared_ptr<PropInfo> gaugeNameDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(designCategory(), kelm::findHelpEntry("gauge/name"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeDisplayNameDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(designCategory(), kelm::findHelpEntry("gauge/displayName"), 0);
    return info;
}

// Covers a gauge's single input. The X and Y inputs further down have ids of their own, so a
// change to this descriptor doesn't reach them.
std::shared_ptr<PropInfo> gaugeInputDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(designCategory(), kelm::findHelpEntry("gauge/input"), 0);
    return info;
}

// One of seven descriptors with flags 2: the three input filters, the three input preview values
// and the colour preview. The remaining accessors in this file pass 0.
std::shared_ptr<PropInfo> gaugeInputFilterDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(designCategory(), kelm::findHelpEntry("gauge/inputFilter"), 2);
    return info;
}

// The table titles this row "Input Value", without the word "preview" that is in the id. Search by
// id, not by title, to find where it is defined.
std::shared_ptr<PropInfo> gaugeInputPreviewValueDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(designCategory(), kelm::findHelpEntry("gauge/inputPreviewValue"), 2);
    return info;
}

// The input that drives visibility and the default visibility are two descriptors. The second is
// titled simply "Visible" in kShared.
std::shared_ptr<PropInfo> gaugeVisibilityInputDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(designCategory(), kelm::findHelpEntry("gauge/visibilityInput"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeVisibilityDefaultDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(designCategory(), kelm::findHelpEntry("gauge/visibilityDefault"), 0);
    return info;
}

// The slash in this row's title, "Graphic/Input", is part of the shown text, while the one in
// "gauge/graphicInput" belongs to the id. Only the id is used for the lookup.
std::shared_ptr<PropInfo> gaugeGraphicInputDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(designCategory(), kelm::findHelpEntry("gauge/graphicInput"), 0);
    return info;
}

// The X and Y versions of the input, input filter and preview value are six separate descriptors.
// A change meant for both axes has to be made twice, in the accessors and again in the table.
std::shared_ptr<PropInfo> gaugeInputXDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(designCategory(), kelm::findHelpEntry("gauge/inputX"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeInputYDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(designCategory(), kelm::findHelpEntry("gauge/inputY"), 0);
    return info;
}

// Passes flags 2 like the filter of a single input. As an example, the object gets the name
// "gauge/inputFilterX", flags 2 and the Design category, and its row in kShared repeats all three.
std::shared_ptr<PropInfo> gaugeInputFilterXDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(designCategory(), kelm::findHelpEntry("gauge/inputFilterX"), 2);
    return info;
}

std::shared_ptr<PropInfo> gaugeInputFilterYDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(designCategory(), kelm::findHelpEntry("gauge/inputFilterY"), 2);
    return info;
}

// The preview value has an id for each axis, so a gauge with two inputs can show a separate value
// for X and for Y. Both keep the flags 2 of the single preview value.
std::shared_ptr<PropInfo> gaugeInputPreviewValueXDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(designCategory(), kelm::findHelpEntry("gauge/inputPreviewValueX"), 2);
    return info;
}

std::shared_ptr<PropInfo> gaugeInputPreviewValueYDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(designCategory(), kelm::findHelpEntry("gauge/inputPreviewValueY"), 2);
    return info;
}

// The last of the Design group. From the next accessor on the category changes to Layout, as it
// does in the table, where the rows stand in the same order as the gauge accessors.
std::shared_ptr<PropInfo> gaugeCaptionDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(designCategory(), kelm::findHelpEntry("gauge/caption"), 0);
    return info;
}

// A descriptor describes the left edge as a property but holds no position: makePropInfo fills in
// only the name, texts, flags and category. One object can therefore serve any number of gauges.
std::shared_ptr<PropInfo> gaugeLeftDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(layoutCategory(), kelm::findHelpEntry("gauge/left"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeTopDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(layoutCategory(), kelm::findHelpEntry("gauge/top"), 0);
    return info;
}

// Height comes before width, both here and in kShared. Code that goes by position in the layout
// group has to expect left, top, height, width.
std::shared_ptr<PropInfo> gaugeHeightDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(layoutCategory(), kelm::findHelpEntry("gauge/height"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeWidthDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(layoutCategory(), kelm::findHelpEntry("gauge/width"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeBackgroundColourDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(appearanceCategory(), kelm::findHelpEntry("gauge/backgroundColour"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeBackgroundImageDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(appearanceCategory(), kelm::findHelpEntry("gauge/backgroundImage"), 0);
    return info;
}

// This id and "gauge/transparent" are both titled "Transparent" in kShared and are both filed
// under Appearance. Only the id tells the colour from the switch, so neither title nor category
// can serve as a key.
std::shared_ptr<PropInfo> gaugeTransparentColourDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(appearanceCategory(), kelm::findHelpEntry("gauge/transparentColour"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeTransparentDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(appearanceCategory(), kelm::findHelpEntry("gauge/transparent"), 0);
    return info;
}

// The fill, line, on, off, text and border colours have titles without the word "colour", such as
// "Fill" for this one, whereas the label colour is titled in full as "Label Colour".
std::shared_ptr<PropInfo> gaugeFillColourDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(appearanceCategory(), kelm::findHelpEntry("gauge/fillColour"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeLineColourDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(appearanceCategory(), kelm::findHelpEntry("gauge/lineColour"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeOnColourDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(appearanceCategory(), kelm::findHelpEntry("gauge/onColour"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeOffColourDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(appearanceCategory(), kelm::findHelpEntry("gauge/offColour"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeLabelColourDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(appearanceCategory(), kelm::findHelpEntry("gauge/labelColour"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeLabelFontDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(appearanceCategory(), kelm::findHelpEntry("gauge/labelFont"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeTextColourDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(appearanceCategory(), kelm::findHelpEntry("gauge/textColour"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeBorderColourDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(appearanceCategory(), kelm::findHelpEntry("gauge/borderColour"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeFontDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(appearanceCategory(), kelm::findHelpEntry("gauge/font"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeTextDirectionDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(appearanceCategory(), kelm::findHelpEntry("gauge/textDirection"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeTextJustifyDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(appearanceCategory(), kelm::findHelpEntry("gauge/textJustify"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeSingleLineModeDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(appearanceCategory(), kelm::findHelpEntry("gauge/singleLineMode"), 0);
    return info;
}

// The id is spelt "Center" while the title in kShared reads "Centre". The id is a lookup key, so
// its spelling has to stay the same in the help entry, this accessor and the table row.
std::shared_ptr<PropInfo> gaugeFillBarFromCenterHorizontalDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(appearanceCategory(), kelm::findHelpEntry("gauge/fillBarFromCenterHorizontal"), 0);
    return info;
}

// Has the same title as the horizontal version, "Fill From Centre". A list showing both would need
// the id to tell them apart.
std::shared_ptr<PropInfo> gaugeFillBarFromCenterVerticalDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(appearanceCategory(), kelm::findHelpEntry("gauge/fillBarFromCenterVertical"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeBarTachoRectangularDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(appearanceCategory(), kelm::findHelpEntry("gauge/barTachoRectangular"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeSmoothEdgesDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(appearanceCategory(), kelm::findHelpEntry("gauge/smoothEdges"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeSeparatorsBetweenBarsDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(appearanceCategory(), kelm::findHelpEntry("gauge/separatorsBetweenBars"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeSmoothPositionDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(appearanceCategory(), kelm::findHelpEntry("gauge/smoothPosition"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeSquareModeDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(appearanceCategory(), kelm::findHelpEntry("gauge/squareMode"), 0);
    return info;
}

// Separate from the colour map under Colour Mode, which has the id "gauge/colourDriveColourMap".
// Both rows are titled "Colour Map", and only their category and id differ.
std::shared_ptr<PropInfo> gaugeColourMapDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(appearanceCategory(), kelm::findHelpEntry("gauge/colourMap"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeCornerRadiusDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(appearanceCategory(), kelm::findHelpEntry("gauge/cornerRadius"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeArrowAspectRatioDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(appearanceCategory(), kelm::findHelpEntry("gauge/arrowAspectRatio"), 0);
    return info;
}

// The unit is carried by the texts alone, as in the title "Shape Width %". makePropInfo sets no
// range or unit, so limits on the value have to be applied by the code that uses the property.
std::shared_ptr<PropInfo> gaugeShapeWidthPercentDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(appearanceCategory(), kelm::findHelpEntry("gauge/shapeWidthPercent"), 0);
    return info;
}

// The unit is again in the title, "Angle [degrees]", and in the id. A change of unit would have to
// reach the help entry as well as the code that reads the value.
std::shared_ptr<PropInfo> gaugeAngleDegreesDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(appearanceCategory(), kelm::findHelpEntry("gauge/angleDegrees"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeAnimationFileDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(appearanceCategory(), kelm::findHelpEntry("gauge/animationFile"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeCameraDisplayModeDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(appearanceCategory(), kelm::findHelpEntry("gauge/cameraDisplayMode"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeCameraMirrorDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(appearanceCategory(), kelm::findHelpEntry("gauge/cameraMirror"), 0);
    return info;
}

// The four crop edges are independent descriptors, in the order left, right, top, bottom. That
// differs from the layout group, which starts with left and top.
std::shared_ptr<PropInfo> gaugeCameraCropLeftDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(appearanceCategory(), kelm::findHelpEntry("gauge/cameraCropLeft"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeCameraCropRightDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(appearanceCategory(), kelm::findHelpEntry("gauge/cameraCropRight"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeCameraCropTopDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(appearanceCategory(), kelm::findHelpEntry("gauge/cameraCropTop"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeCameraCropBottomDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(appearanceCategory(), kelm::findHelpEntry("gauge/cameraCropBottom"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeFlipXDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(appearanceCategory(), kelm::findHelpEntry("gauge/flipX"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeFlipYDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(appearanceCategory(), kelm::findHelpEntry("gauge/flipY"), 0);
    return info;
}

// Covers "Enable AA" in general, while the next accessor covers "Enable Font AA". They are
// separate switches with separate objects, so neither stands in for the other.
std::shared_ptr<PropInfo> gaugeEnableAADescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(appearanceCategory(), kelm::findHelpEntry("gauge/enableAA"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeEnableFontAADescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(appearanceCategory(), kelm::findHelpEntry("gauge/enableFontAA"), 0);
    return info;
}

// The first of the Data group. A format string is filed here with the numeric settings rather than
// with the fonts and colours under Appearance.
std::shared_ptr<PropInfo> gaugeFormatStringDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(dataCategory(), kelm::findHelpEntry("gauge/formatString"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeLabelFrequencyDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(dataCategory(), kelm::findHelpEntry("gauge/labelFrequency"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeLabelDivisorDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(dataCategory(), kelm::findHelpEntry("gauge/labelDivisor"), 0);
    return info;
}

// Start and end are the scale values used where there is one axis. The X and Y ranges below have
// four descriptors of their own.
std::shared_ptr<PropInfo> gaugeStartValueDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(dataCategory(), kelm::findHelpEntry("gauge/startValue"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeEndValueDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(dataCategory(), kelm::findHelpEntry("gauge/endValue"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeSegmentSizeDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(dataCategory(), kelm::findHelpEntry("gauge/segmentSize"), 0);
    return info;
}

// The range descriptors are grouped by bound and not by axis: minimum X, minimum Y, maximum X,
// maximum Y. Taking the first two as the ends of the X axis would pair two minimums.
std::shared_ptr<PropInfo> gaugeMinimumValueXDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(dataCategory(), kelm::findHelpEntry("gauge/minimumValueX"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeMinimumValueYDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(dataCategory(), kelm::findHelpEntry("gauge/minimumValueY"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeMaximumValueXDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(dataCategory(), kelm::findHelpEntry("gauge/maximumValueX"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeMaximumValueYDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(dataCategory(), kelm::findHelpEntry("gauge/maximumValueY"), 0);
    return info;
}

// Titled just "Line Count" in the table, although the id names the text history.
std::shared_ptr<PropInfo> gaugeTextHistoryLineCountDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(dataCategory(), kelm::findHelpEntry("gauge/textHistoryLineCount"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeSpecialFormatDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(dataCategory(), kelm::findHelpEntry("gauge/specialFormat"), 0);
    return info;
}

// The only descriptor outside Design that has flags 2. Its row in kShared must keep that 2, which
// is easy to miss among neighbours that have 0.
std::shared_ptr<PropInfo> gaugeColourPreviewDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(colourModeCategory(), kelm::findHelpEntry("gauge/colourPreview"), 2);
    return info;
}

std::shared_ptr<PropInfo> gaugeColourModeDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(colourModeCategory(), kelm::findHelpEntry("gauge/colourMode"), 0);
    return info;
}

// This id and "gauge/colourDriveInput" share the title "Colour Input" and the same category, so
// they can be told apart only by id.
std::shared_ptr<PropInfo> gaugeColourModeInputDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(colourModeCategory(), kelm::findHelpEntry("gauge/colourModeInput"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeColourDriveInputDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(colourModeCategory(), kelm::findHelpEntry("gauge/colourDriveInput"), 0);
    return info;
}

// The colour map for the colour-drive input. It is kept apart from "gauge/colourMap", so a
// property bound to one of them doesn't pick up a change to the other.
std::shared_ptr<PropInfo> gaugeColourDriveColourMapDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(colourModeCategory(), kelm::findHelpEntry("gauge/colourDriveColourMap"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeAlarmColourDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(colourModeCategory(), kelm::findHelpEntry("gauge/alarmColour"), 0);
    return info;
}

// Filed under Colour Mode with the alarm's colour and limit, not under Flash, where the flash
// settings of the two limits are.
std::shared_ptr<PropInfo> gaugeAlarmFlashDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(colourModeCategory(), kelm::findHelpEntry("gauge/alarmFlash"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeAlarmLimitDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(colourModeCategory(), kelm::findHelpEntry("gauge/alarmLimit"), 0);
    return info;
}

// The id says "cursorPixelSize" and the title only "Size", so the unit can't be seen from the
// title.
std::shared_ptr<PropInfo> gaugeCursorPixelSizeDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(cursorCategory(), kelm::findHelpEntry("gauge/cursorPixelSize"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeCursorShapeDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(cursorCategory(), kelm::findHelpEntry("gauge/cursorShape"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeCursorThicknessDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(cursorCategory(), kelm::findHelpEntry("gauge/cursorThickness"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeLowerLimitEnabledDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(lowerLimitCategory(), kelm::findHelpEntry("gauge/lowerLimitEnabled"), 0);
    return info;
}

// The lower limit is described by where it ends and the upper limit by where it starts. The ids
// are therefore not mirror images: there is no start for the lower limit or end for the upper one.
std::shared_ptr<PropInfo> gaugeLowerLimitEndDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(lowerLimitCategory(), kelm::findHelpEntry("gauge/lowerLimitEnd"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeLowerLimitColourDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(lowerLimitCategory(), kelm::findHelpEntry("gauge/lowerLimitColour"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeUpperLimitEnabledDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(upperLimitCategory(), kelm::findHelpEntry("gauge/upperLimitEnabled"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeUpperLimitStartDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(upperLimitCategory(), kelm::findHelpEntry("gauge/upperLimitStart"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeUpperLimitColourDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(upperLimitCategory(), kelm::findHelpEntry("gauge/upperLimitColour"), 0);
    return info;
}

// Takes the Flash category in spite of its "lowerLimit" name, and its row in kShared says "flash"
// to match. Grouping by the start of the id would put it in the wrong place.
std::shared_ptr<PropInfo> gaugeLowerLimitFlashDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(flashCategory(), kelm::findHelpEntry("gauge/lowerLimitFlash"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeUpperLimitFlashDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(flashCategory(), kelm::findHelpEntry("gauge/upperLimitFlash"), 0);
    return info;
}

// The flash-all switch and its start value are separate from the flash switches of the two limits
// above.
std::shared_ptr<PropInfo> gaugeFlashAllEnabledDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(flashCategory(), kelm::findHelpEntry("gauge/flashAllEnabled"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeFlashAllStartDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(flashCategory(), kelm::findHelpEntry("gauge/flashAllStart"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeFlashRateDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(flashCategory(), kelm::findHelpEntry("gauge/flashRate"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeGradientFillEnableDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(gradientCategory(), kelm::findHelpEntry("gauge/gradientFillEnable"), 0);
    return info;
}

// Shares the title "Direction" with the text direction, which is filed under Appearance.
std::shared_ptr<PropInfo> gaugeGradientDirectionDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(gradientCategory(), kelm::findHelpEntry("gauge/gradientDirection"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeGradientStartColourDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(gradientCategory(), kelm::findHelpEntry("gauge/gradientStartColour"), 0);
    return info;
}

std::shared_ptr<PropInfo> gaugeGradientEndColourDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(gradientCategory(), kelm::findHelpEntry("gauge/gradientEndColour"), 0);
    return info;
}

// The only "gauge/" id in the Parameters category. It takes the category through
// parametersCategory, so it ends up with the same key and label as the filter descriptors.
std::shared_ptr<PropInfo> gaugeBitCountDescriptor()
{
    static const std::shared_ptr<PropInfo> info = makePropInfo(parametersCategory(), kelm::findHelpEntry("gauge/bitCount"), 0);
    return info;
}

namespace {

// One row per shared descriptor: id, title, flags, category key and the accessor to call. The
// entries are constants, with accessors held as function addresses, so the table needs no set-up
// at run time and building it creates no PropInfo. The size must follow the rows: a row too many
// doesn't compile, but one too few leaves an empty entry at the end. Rows of a category stand
// together, and the 13 filter rows come just before the bit count, making 97 + 13 + 1 = 111.
// Titles repeat, so look up by id.
constexpr std::array<SharedDescriptorEntry, 111> kShared{{
    {"gauge/gaugeType", "Gauge Type", 0, "design", &gaugeGaugeTypeDescriptor},
    {"gauge/name", "Name", 0, "design", &gaugeNameDescriptor},
    {"gauge/displayName", "Display Name", 0, "design", &gaugeDisplayNameDescriptor},
    {"gauge/input", "Input", 0, "design", &gaugeInputDescriptor},
    {"gauge/inputFilter", "Input Filter", 2, "design", &gaugeInputFilterDescriptor},
    {"gauge/inputPreviewValue", "Input Value", 2, "design", &gaugeInputPreviewValueDescriptor},
    {"gauge/visibilityInput", "Visibility Input", 0, "design", &gaugeVisibilityInputDescriptor},
    {"gauge/visibilityDefault", "Visible", 0, "design", &gaugeVisibilityDefaultDescriptor},
    {"gauge/graphicInput", "Graphic/Input", 0, "design", &gaugeGraphicInputDescriptor},
    {"gauge/inputX", "Input X", 0, "design", &gaugeInputXDescriptor},
    {"gauge/inputY", "Input Y", 0, "design", &gaugeInputYDescriptor},
    {"gauge/inputFilterX", "Input Filter X", 2, "design", &gaugeInputFilterXDescriptor},
    {"gauge/inputFilterY", "Input Filter Y", 2, "design", &gaugeInputFilterYDescriptor},
    {"gauge/inputPreviewValueX", "Input Value X", 2, "design", &gaugeInputPreviewValueXDescriptor},
    {"gauge/inputPreviewValueY", "Input Value Y", 2, "design", &gaugeInputPreviewValueYDescriptor},
    {"gauge/caption", "Caption", 0, "design", &gaugeCaptionDescriptor},
    {"gauge/left", "Left", 0, "layout", &gaugeLeftDescriptor},
    {"gauge/top", "Top", 0, "layout", &gaugeTopDescriptor},
    {"gauge/height", "Height", 0, "layout", &gaugeHeightDescriptor},
    {"gauge/width", "Width", 0, "layout", &gaugeWidthDescriptor},
    {"gauge/backgroundColour", "Background", 0, "appearance", &gaugeBackgroundColourDescriptor},
    {"gauge/backgroundImage", "Background Image", 0, "appearance", &gaugeBackgroundImageDescriptor},
    {"gauge/transparentColour", "Transparent", 0, "appearance", &gaugeTransparentColourDescriptor},
    {"gauge/transparent", "Transparent", 0, "appearance", &gaugeTransparentDescriptor},
    {"gauge/fillColour", "Fill", 0, "appearance", &gaugeFillColourDescriptor},
    {"gauge/lineColour", "Line", 0, "appearance", &gaugeLineColourDescriptor},
    {"gauge/onColour", "On", 0, "appearance", &gaugeOnColourDescriptor},
    {"gauge/offColour", "Off", 0, "appearance", &gaugeOffColourDescriptor},
    {"gauge/labelColour", "Label Colour", 0, "appearance", &gaugeLabelColourDescriptor},
    {"gauge/labelFont", "Label Font", 0, "appearance", &gaugeLabelFontDescriptor},
    {"gauge/textColour", "Text", 0, "appearance", &gaugeTextColourDescriptor},
    {"gauge/borderColour", "Border", 0, "appearance", &gaugeBorderColourDescriptor},
    {"gauge/font", "Font", 0, "appearance", &gaugeFontDescriptor},
    {"gauge/textDirection", "Direction", 0, "appearance", &gaugeTextDirectionDescriptor},
    {"gauge/textJustify", "Justify", 0, "appearance", &gaugeTextJustifyDescriptor},
    {"gauge/singleLineMode", "Single Line Mode", 0, "appearance", &gaugeSingleLineModeDescriptor},
    {"gauge/fillBarFromCenterHorizontal", "Fill From Centre", 0, "appearance", &gaugeFillBarFromCenterHorizontalDescriptor},
    {"gauge/fillBarFromCenterVertical", "Fill From Centre", 0, "appearance", &gaugeFillBarFromCenterVerticalDescriptor},
    {"gauge/barTachoRectangular", "Rectangular Tacho", 0, "appearance", &gaugeBarTachoRectangularDescriptor},
    {"gauge/smoothEdges", "Smooth Edges", 0, "appearance", &gaugeSmoothEdgesDescriptor},
    {"gauge/separatorsBetweenBars", "Separators Between Bars", 0, "appearance", &gaugeSeparatorsBetweenBarsDescriptor},
    {"gauge/smoothPosition", "Smooth Position", 0, "appearance", &gaugeSmoothPositionDescriptor},
    {"gauge/squareMode", "Square Mode", 0, "appearance", &gaugeSquareModeDescriptor},
    {"gauge/colourMap", "Colour Map", 0, "appearance", &gaugeColourMapDescriptor},
    {"gauge/cornerRadius", "Corner Radius", 0, "appearance", &gaugeCornerRadiusDescriptor},
    {"gauge/arrowAspectRatio", "Arrow Aspect Ratio", 0, "appearance", &gaugeArrowAspectRatioDescriptor},
    {"gauge/shapeWidthPercent", "Shape Width %", 0, "appearance", &gaugeShapeWidthPercentDescriptor},
    {"gauge/angleDegrees", "Angle [degrees]", 0, "appearance", &gaugeAngleDegreesDescriptor},
    {"gauge/animationFile", "Animation File", 0, "appearance", &gaugeAnimationFileDescriptor},
    {"gauge/cameraDisplayMode", "Display Mode", 0, "appearance", &gaugeCameraDisplayModeDescriptor},
    {"gauge/cameraMirror", "Mirror Image from Camera", 0, "appearance", &gaugeCameraMirrorDescriptor},
    {"gauge/cameraCropLeft", "Crop Left", 0, "appearance", &gaugeCameraCropLeftDescriptor},
    {"gauge/cameraCropRight", "Crop Right", 0, "appearance", &gaugeCameraCropRightDescriptor},
    {"gauge/cameraCropTop", "Crop Top", 0, "appearance", &gaugeCameraCropTopDescriptor},
    {"gauge/cameraCropBottom", "Crop Bottom", 0, "appearance", &gaugeCameraCropBottomDescriptor},
    {"gauge/flipX", "Flip X", 0, "appearance", &gaugeFlipXDescriptor},
    {"gauge/flipY", "Flip Y", 0, "appearance", &gaugeFlipYDescriptor},
    {"gauge/enableAA", "Enable AA", 0, "appearance", &gaugeEnableAADescriptor},
    {"gauge/enableFontAA", "Enable Font AA", 0, "appearance", &gaugeEnableFontAADescriptor},
    {"gauge/formatString", "Format", 0, "data", &gaugeFormatStringDescriptor},
    {"gauge/labelFrequency", "Label Frequency", 0, "data", &gaugeLabelFrequencyDescriptor},
    {"gauge/labelDivisor", "Label Divisor", 0, "data", &gaugeLabelDivisorDescriptor},
    {"gauge/startValue", "Start", 0, "data", &gaugeStartValueDescriptor},
    {"gauge/endValue", "End", 0, "data", &gaugeEndValueDescriptor},
    {"gauge/segmentSize", "Segment Size", 0, "data", &gaugeSegmentSizeDescriptor},
    {"gauge/minimumValueX", "Minimum X", 0, "data", &gaugeMinimumValueXDescriptor},
    {"gauge/minimumValueY", "Minimum Y", 0, "data", &gaugeMinimumValueYDescriptor},
    {"gauge/maximumValueX", "Maximum X", 0, "data", &gaugeMaximumValueXDescriptor},
    {"gauge/maximumValueY", "Maximum Y", 0, "data", &gaugeMaximumValueYDescriptor},
    {"gauge/textHistoryLineCount", "Line Count", 0, "data", &gaugeTextHistoryLineCountDescriptor},
    {"gauge/specialFormat", "Special Format", 0, "data", &gaugeSpecialFormatDescriptor},
    {"gauge/colourPreview", "Colour Preview", 2, "colour_mode", &gaugeColourPreviewDescriptor},
    {"gauge/colourMode", "Mode", 0, "colour_mode", &gaugeColourModeDescriptor},
    {"gauge/colourModeInput", "Colour Input", 0, "colour_mode", &gaugeColourModeInputDescriptor},
    {"gauge/colourDriveInput", "Colour Input", 0, "colour_mode", &gaugeColourDriveInputDescriptor},
    {"gauge/colourDriveColourMap", "Colour Map", 0, "colour_mode", &gaugeColourDriveColourMapDescriptor},
    {"gauge/alarmColour", "Alarm Colour", 0, "colour_mode", &gaugeAlarmColourDescriptor},
    {"gauge/alarmFlash", "Alarm Flash", 0, "colour_mode", &gaugeAlarmFlashDescriptor},
    {"gauge/alarmLimit", "Alarm Limit", 0, "colour_mode", &gaugeAlarmLimitDescriptor},
    {"gauge/cursorPixelSize", "Size", 0, "cursor", &gaugeCursorPixelSizeDescriptor},
    {"gauge/cursorShape", "Shape", 0, "cursor", &gaugeCursorShapeDescriptor},
    {"gauge/cursorThickness", "Thickness", 0, "cursor", &gaugeCursorThicknessDescriptor},
    {"gauge/lowerLimitEnabled", "Lower Limit Enabled", 0, "lower_limit", &gaugeLowerLimitEnabledDescriptor},
    {"gauge/lowerLimitEnd", "Lower Limit End", 0, "lower_limit", &gaugeLowerLimitEndDescriptor},
    {"gauge/lowerLimitColour", "Lower Limit Colour", 0, "lower_limit", &gaugeLowerLimitColourDescriptor},
    {"gauge/upperLimitEnabled", "Upper Limit Enabled", 0, "upper_limit", &gaugeUpperLimitEnabledDescriptor},
    {"gauge/upperLimitStart", "Upper Limit Start", 0, "upper_limit", &gaugeUpperLimitStartDescriptor},
    {"gauge/upperLimitColour", "Upper Limit Colour", 0, "upper_limit", &gaugeUpperLimitColourDescriptor},
    {"gauge/lowerLimitFlash", "Lower Limit Flash", 0, "flash", &gaugeLowerLimitFlashDescriptor},
    {"gauge/upperLimitFlash", "Upper Limit Flash", 0, "flash", &gaugeUpperLimitFlashDescriptor},
    {"gauge/flashAllEnabled", "Flash All Enabled", 0, "flash", &gaugeFlashAllEnabledDescriptor},
    {"gauge/flashAllStart", "Flash All Start", 0, "flash", &gaugeFlashAllStartDescriptor},
    {"gauge/flashRate", "Flash Rate", 0, "flash", &gaugeFlashRateDescriptor},
    {"gauge/gradientFillEnable", "Enable Gradient", 0, "gradient", &gaugeGradientFillEnableDescriptor},
    {"gauge/gradientDirection", "Direction", 0, "gradient", &gaugeGradientDirectionDescriptor},
    {"gauge/gradientStartColour", "Start Colour", 0, "gradient", &gaugeGradientStartColourDescriptor},
    {"gauge/gradientEndColour", "End Colour", 0, "gradient", &gaugeGradientEndColourDescriptor},
    {"filter/valueLimitMin", "Minimum", 0, "parameters", &filterValueLimitMinDescriptor},
    {"filter/valueLimitMax", "Maximum", 0, "parameters", &filterValueLimitMaxDescriptor},
    {"filter/rateLimitRate", "Max Rate [/s]", 0, "parameters", &filterRateLimitRateDescriptor},
    {"filter/timeUpdatePeriodMs", "Update Period [ms]", 0, "parameters", &filterTimeUpdatePeriodMsDescriptor},
    {"filter/timeRollingPeriodMs", "Rolling Period [ms]", 0, "parameters", &filterTimeRollingPeriodMsDescriptor},
    {"filter/filterTimeoutValue", "Fallback Value", 0, "parameters", &filterFilterTimeoutValueDescriptor},
    {"filter/filterTimeoutMillisec", "Timeout Value", 0, "parameters", &filterFilterTimeoutMillisecDescriptor},
    {"filter/filterResetSource", "Reset Source", 0, "parameters", &filterFilterResetSourceDescriptor},
    {"filter/filterResetTrigger", "Reset Trigger", 0, "parameters", &filterFilterResetTriggerDescriptor},
    {"filter/filterComparisonValue", "Comparison Value", 0, "parameters", &filterFilterComparisonValueDescriptor},
    {"filter/filterComparator", "Comparator", 0, "parameters", &filterFilterComparatorDescriptor},
    {"filter/filterErrorText", "Error Text", 0, "parameters", &filterFilterErrorTextDescriptor},
    {"filter/filterErrorSource", "Error Input", 0, "parameters", &filterFilterErrorSourceDescriptor},
    {"gauge/bitCount", "Bit Count", 0, "parameters", &gaugeBitCountDescriptor},
}};

} // namespace

// Gives read-only access to the table without copying it. The span stays valid for the whole run,
// and walking it is cheap because a descriptor is made only when a row's accessor is called.
std::span<const SharedDescriptorEntry> sharedDescriptors()
{
    // The array converts to a span that takes its length from the array type, so the count follows
    // the declared 111 and need not be repeated here.
    return kShared;
}
