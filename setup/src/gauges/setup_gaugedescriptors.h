// The shared descriptors of gauge properties and their category records. Each is made on first
// use from the help entry of its id (title and tip copied then, so the help texts load before
// the first descriptor is used) and shared by every property built from it; flag 2 marks the
// previews and input filters the property archive leaves out.
#pragma once

#include "channels/setup_channelfilterdescriptors.h"

#include "model/kelm_propertydescription.h"

#include "base/kelm_string.h"

#include <cstdint>
#include <memory>
#include <span>

namespace kelm {
// A forward declaration is enough because makePropInfo takes the entry by reference. Code that
// reads or builds an entry must include the full definition itself.
struct HelpIdData;
}

using PropInfo = kelm::PropertyDescription;
using PropertyCategoryInfo = kelm::PropertyDescription::Category;

// A descriptor of the entry's id with copies of its title and tip (empty for an id the help
// texts do not know) and of the category.
std::shared_ptr<PropInfo> makePropInfo(PropertyCategoryInfo category, const kelm::HelpIdData& entry, std::uint32_t flags);

// The title of a help entry: the class names of the gauge kinds.
kelm::String helpEntryTitle(const char* id);

// The category records; the label passes translate once, when the record is made.
const PropertyCategoryInfo& designCategory();
// Each accessor hands out a reference to one shared record, so callers hold no copy unless they
// make one. makePropInfo takes the category by value, so a descriptor carries its own copy, label
// included, and a later change to the record would not reach descriptors already made.
const PropertyCategoryInfo& layoutCategory();
const PropertyCategoryInfo& appearanceCategory();
const PropertyCategoryInfo& dataCategory();
const PropertyCategoryInfo& colourModeCategory();
const PropertyCategoryInfo& cursorCategory();
const PropertyCategoryInfo& lowerLimitCategory();
const PropertyCategoryInfo& upperLimitCategory();
const PropertyCategoryInfo& flashCategory();
const PropertyCategoryInfo& gradientCategory();
const PropertyCategoryInfo& parametersCategory();
const PropertyCategoryInfo& arcCategory();
const PropertyCategoryInfo& needleCategory();
const PropertyCategoryInfo& boldFontCategory();
const PropertyCategoryInfo& normalFontCategory();
const PropertyCategoryInfo& previewCategory();
const PropertyCategoryInfo& onChangeTriggersCategory();
const PropertyCategoryInfo& alarmTriggersCategory();
const PropertyCategoryInfo& splashScreenCategory();
const PropertyCategoryInfo& tagsCategory();
const PropertyCategoryInfo& screenCategory();
const PropertyCategoryInfo& defaultsCategory();
const PropertyCategoryInfo& eventsCategory();
const PropertyCategoryInfo& buttonsCategory();

// The shared descriptors.
std::shared_ptr<PropInfo> gaugeGaugeTypeDescriptor();
// The pointer is returned by value, so a caller becomes a part owner, and the object behind it is
// not const: a write through one pointer shows in every property built from that descriptor. Code
// that needs a differing title or flag for one gauge should make a separate descriptor with
// makePropInfo.
std::shared_ptr<PropInfo> gaugeNameDescriptor();
// The moment of the first call matters. Title and tip are copied once, and later calls give the
// same object, so a descriptor asked for before the help texts have loaded would keep empty texts
// for the rest of the run. Do not call these accessors from the initializer of a global.
std::shared_ptr<PropInfo> gaugeDisplayNameDescriptor();
std::shared_ptr<PropInfo> gaugeInputDescriptor();
std::shared_ptr<PropInfo> gaugeInputFilterDescriptor();
std::shared_ptr<PropInfo> gaugeInputPreviewValueDescriptor();
std::shared_ptr<PropInfo> gaugeVisibilityInputDescriptor();
std::shared_ptr<PropInfo> gaugeVisibilityDefaultDescriptor();
std::shared_ptr<PropInfo> gaugeGraphicInputDescriptor();
// Each axis has a descriptor of its own because a descriptor carries a single id and a single
// title. If the X and Y values of one gauge shared a descriptor, nothing in it would tell the two
// properties apart.
std::shared_ptr<PropInfo> gaugeInputXDescriptor();
std::shared_ptr<PropInfo> gaugeInputYDescriptor();
std::shared_ptr<PropInfo> gaugeInputFilterXDescriptor();
std::shared_ptr<PropInfo> gaugeInputFilterYDescriptor();
std::shared_ptr<PropInfo> gaugeInputPreviewValueXDescriptor();
std::shared_ptr<PropInfo> gaugeInputPreviewValueYDescriptor();
std::shared_ptr<PropInfo> gaugeCaptionDescriptor();
std::shared_ptr<PropInfo> gaugeLeftDescriptor();
std::shared_ptr<PropInfo> gaugeTopDescriptor();
std::shared_ptr<PropInfo> gaugeHeightDescriptor();
std::shared_ptr<PropInfo> gaugeWidthDescriptor();
std::shared_ptr<PropInfo> gaugeBackgroundColourDescriptor();
std::shared_ptr<PropInfo> gaugeBackgroundImageDescriptor();
std::shared_ptr<PropInfo> gaugeTransparentColourDescriptor();
std::shared_ptr<PropInfo> gaugeTransparentDescriptor();
std::shared_ptr<PropInfo> gaugeFillColourDescriptor();
std::shared_ptr<PropInfo> gaugeLineColourDescriptor();
std::shared_ptr<PropInfo> gaugeOnColourDescriptor();
std::shared_ptr<PropInfo> gaugeOffColourDescriptor();
std::shared_ptr<PropInfo> gaugeLabelColourDescriptor();
std::shared_ptr<PropInfo> gaugeLabelFontDescriptor();
std::shared_ptr<PropInfo> gaugeTextColourDescriptor();
std::shared_ptr<PropInfo> gaugeBorderColourDescriptor();
std::shared_ptr<PropInfo> gaugeFontDescriptor();
std::shared_ptr<PropInfo> gaugeTextDirectionDescriptor();
std::shared_ptr<PropInfo> gaugeTextJustifyDescriptor();
std::shared_ptr<PropInfo> gaugeSingleLineModeDescriptor();
std::shared_ptr<PropInfo> gaugeFillBarFromCenterHorizontalDescriptor();
std::shared_ptr<PropInfo> gaugeFillBarFromCenterVerticalDescriptor();
std::shared_ptr<PropInfo> gaugeBarTachoRectangularDescriptor();
std::shared_ptr<PropInfo> gaugeSmoothEdgesDescriptor();
std::shared_ptr<PropInfo> gaugeSeparatorsBetweenBarsDescriptor();
std::shared_ptr<PropInfo> gaugeSmoothPositionDescriptor();
std::shared_ptr<PropInfo> gaugeSquareModeDescriptor();
std::shared_ptr<PropInfo> gaugeColourMapDescriptor();
std::shared_ptr<PropInfo> gaugeCornerRadiusDescriptor();
std::shared_ptr<PropInfo> gaugeArrowAspectRatioDescriptor();
std::shared_ptr<PropInfo> gaugeShapeWidthPercentDescriptor();
std::shared_ptr<PropInfo> gaugeAngleDegreesDescriptor();
std::shared_ptr<PropInfo> gaugeAnimationFileDescriptor();
std::shared_ptr<PropInfo> gaugeCameraDisplayModeDescriptor();
std::shared_ptr<PropInfo> gaugeCameraMirrorDescriptor();
std::shared_ptr<PropInfo> gaugeCameraCropLeftDescriptor();
std::shared_ptr<PropInfo> gaugeCameraCropRightDescriptor();
std::shared_ptr<PropInfo> gaugeCameraCropTopDescriptor();
std::shared_ptr<PropInfo> gaugeCameraCropBottomDescriptor();
std::shared_ptr<PropInfo> gaugeFlipXDescriptor();
std::shared_ptr<PropInfo> gaugeFlipYDescriptor();
std::shared_ptr<PropInfo> gaugeEnableAADescriptor();
std::shared_ptr<PropInfo> gaugeEnableFontAADescriptor();
std::shared_ptr<PropInfo> gaugeFormatStringDescriptor();
std::shared_ptr<PropInfo> gaugeLabelFrequencyDescriptor();
std::shared_ptr<PropInfo> gaugeLabelDivisorDescriptor();
std::shared_ptr<PropInfo> gaugeStartValueDescriptor();
std::shared_ptr<PropInfo> gaugeEndValueDescriptor();
std::shared_ptr<PropInfo> gaugeSegmentSizeDescriptor();
// The limits of the two axes follow the same pattern as the inputs, one descriptor for each axis
// and end. The plain start and end value descriptors above are separate objects, so a property
// built from one of those does not match these by id.
std::shared_ptr<PropInfo> gaugeMinimumValueXDescriptor();
std::shared_ptr<PropInfo> gaugeMinimumValueYDescriptor();
std::shared_ptr<PropInfo> gaugeMaximumValueXDescriptor();
std::shared_ptr<PropInfo> gaugeMaximumValueYDescriptor();
std::shared_ptr<PropInfo> gaugeTextHistoryLineCountDescriptor();
std::shared_ptr<PropInfo> gaugeSpecialFormatDescriptor();
std::shared_ptr<PropInfo> gaugeColourPreviewDescriptor();
std::shared_ptr<PropInfo> gaugeColourModeDescriptor();
std::shared_ptr<PropInfo> gaugeColourModeInputDescriptor();
std::shared_ptr<PropInfo> gaugeColourDriveInputDescriptor();
std::shared_ptr<PropInfo> gaugeColourDriveColourMapDescriptor();
std::shared_ptr<PropInfo> gaugeAlarmColourDescriptor();
std::shared_ptr<PropInfo> gaugeAlarmFlashDescriptor();
std::shared_ptr<PropInfo> gaugeAlarmLimitDescriptor();
std::shared_ptr<PropInfo> gaugeCursorPixelSizeDescriptor();
std::shared_ptr<PropInfo> gaugeCursorShapeDescriptor();
std::shared_ptr<PropInfo> gaugeCursorThicknessDescriptor();
std::shared_ptr<PropInfo> gaugeLowerLimitEnabledDescriptor();
// The lower limit has an end where the upper limit has a start, so the two sets of accessors are
// not mirror images. Code that derives one name from the other by swapping Lower and Upper finds
// no partner for this one.
std::shared_ptr<PropInfo> gaugeLowerLimitEndDescriptor();
std::shared_ptr<PropInfo> gaugeLowerLimitColourDescriptor();
std::shared_ptr<PropInfo> gaugeUpperLimitEnabledDescriptor();
std::shared_ptr<PropInfo> gaugeUpperLimitStartDescriptor();
std::shared_ptr<PropInfo> gaugeUpperLimitColourDescriptor();
std::shared_ptr<PropInfo> gaugeLowerLimitFlashDescriptor();
std::shared_ptr<PropInfo> gaugeUpperLimitFlashDescriptor();
std::shared_ptr<PropInfo> gaugeFlashAllEnabledDescriptor();
std::shared_ptr<PropInfo> gaugeFlashAllStartDescriptor();
std::shared_ptr<PropInfo> gaugeFlashRateDescriptor();
std::shared_ptr<PropInfo> gaugeGradientFillEnableDescriptor();
std::shared_ptr<PropInfo> gaugeGradientDirectionDescriptor();
std::shared_ptr<PropInfo> gaugeGradientStartColourDescriptor();
std::shared_ptr<PropInfo> gaugeGradientEndColourDescriptor();
std::shared_ptr<PropInfo> gaugeBitCountDescriptor();

// Every shared descriptor: id, label of its help item, flags, category key and accessor.
struct SharedDescriptorEntry
{
    // The entry keeps bare pointers and frees nothing, so the texts must live as long as the table
    // does. Compare ids by content, not by address, since equal texts may lie at different places.
    const char* id;
    const char* label;
    std::uint32_t flags;
    // The category is given as a text key and not as a record, so reading the table neither makes
    // a category nor fixes the translation of its label.
    const char* categoryKey;
    // A function pointer, not a descriptor: walking the table to look at ids or flags makes
    // nothing and is possible before the help texts are loaded. Calling the accessor makes the
    // descriptor if this is its first use, so the loading order applies from that call on.
    std::shared_ptr<PropInfo> (*accessor)();
};
// The span only views the table and owns none of it; its elements are const, so callers can read
// but not change them. The compiler does not check that the table is complete, so an accessor
// added above needs an entry here too, or code that walks the table will miss it.
std::span<const SharedDescriptorEntry> sharedDescriptors();
