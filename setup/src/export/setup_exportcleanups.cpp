#include "export/setup_exportcleanups.h"

#include "export/setup_exportcontent.h"
#include "export/setup_exportitems.h"
#include "fonts/setup_fontmanager.h"
#include "gauges/setup_formattext.h"
#include "gauges/setup_roundtachodial.h"
#include "graphics/setup_graphic.h"
#include "graphics/setup_rgb565.h"
#include "model/setup_obsidiasetup.h"

#include "storage_ids.h"
#include "storage_items.h"
#include "storage_valueinterface.h"

#include "base/kelm_stringarg.h"
#include "cache/kelm_pngfile.h"
#include "codec/kelm_digest.h"
#include "data/kelm_uuid.h"
#include "units/kelm_units.h"

#include <obsidia5/obsidia5_records.h>
#include <obsidia5/obsidia5_walks.h>

#include <wx/bitmap.h>
#include <wx/image.h>

#include <algorithm>
#include <bitset>
#include <cmath>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Display {

using namespace exportitems;

namespace {

constexpr std::uint16_t SensorRole = 65;
constexpr std::size_t LastInputRole = 64;

enum Comparator : std::uint8_t
{
    Equal = 3,
    NotEqual = 4,
    AtMost = 5,
    AtLeast = 6,
};

enum Logic : std::uint8_t
{
    None = 0,
    And = 1,
    Or = 2,
};

struct Condition
{
    OB5_Item item;
    double constant;
    std::uint8_t comparator;
    std::uint8_t logic;
    double tolerance;

    bool banded() const { return tolerance != 0 && (comparator == Equal || comparator == NotEqual); }
};

std::vector<Condition> conditionsOf(OB5_Item holder)
{
    std::vector<Condition> conditions;
    for (const OB5_Item group : children(holder, TID_GROUP)) {
        double tolerance = doubleOr(group, VID_TOLERANCE, 0);
        if (std::isnan(tolerance))
            tolerance = 0;
        conditions.push_back({group, doubleOr(group, VID_DOUBLE, 0), u8Or(group, VID_COMPARATOR, 0),
                              u8Or(group, VID_LOGIC, 0), tolerance});
    }
    return conditions;
}

void setCondition(OB5_Item group, double constant, std::uint8_t comparator, std::uint8_t logic)
{
    OB5_setValue(group, VID_DOUBLE, &constant, sizeof constant);
    OB5_setValue(group, VID_COMPARATOR, &comparator, sizeof comparator);
    OB5_setValue(group, VID_LOGIC, &logic, sizeof logic);
}

OB5_Item appendChild(OB5_Item parent, std::uint16_t tid)
{
    if (OB5_appendItems(parent, tid, 1) != OB5_OK)
        return nullptr;
    return OB5_getItem(parent, tid, OB5_getItemCount(parent, tid) - 1);
}

// Deletes the item's reference records of the role.
void dropReference(OB5_Item item, std::uint16_t role)
{
    for (const OB5_Item record : children(item, TID_REFERENCE)) {
        if (u16Or(record, VID_RID, 0) == role)
            OB5_deleteItem(record);
    }
}

// Points the role at the target, keyed as before (by name when it had no key).
void repoint(OB5_Item item, std::uint16_t role, OB5_Item to)
{
    std::uint16_t key = OB5_getReferenceVid(item, role);
    if (key == 0)
        key = VID_NAME;
    dropReference(item, role);
    OB5_createReference(item, role, key, to);
}

} // namespace

OB5_Item createHelperChannel(ExportContext& context, OB5_Item input, std::uint8_t comparator, double constant,
                             double tolerance)
{
    const OB5_Item output = appendChild(context.setupItem, TID_OUTPUT);
    const OB5_Item sensor = appendChild(context.setupItem, TID_ALARM);
    if (output == nullptr || sensor == nullptr)
        return output;
    const std::string name = kelm::Uuid(kelm::Uuid::Create).toNarrowString();
    OB5_setUtf8(output, VID_NAME, name.c_str());
    OB5_setUtf8(sensor, VID_NAME, name.c_str());
    OB5_createReference(output, SensorRole, VID_NAME, sensor);
    if (input != nullptr) {
        OB5_createReference(output, 1, VID_NAME, input);
        OB5_createReference(output, 2, VID_NAME, input);
    }
    const OB5_Item low = appendChild(sensor, TID_GROUP);
    const OB5_Item high = appendChild(sensor, TID_GROUP);
    if (comparator == Equal) {
        setCondition(low, constant - tolerance, AtLeast, And);
        setCondition(high, constant + tolerance, AtMost, None);
    } else {
        setCondition(low, constant - tolerance, AtMost, Or);
        setCondition(high, constant + tolerance, AtLeast, None);
    }
    return output;
}

void rewriteLogicTolerances(ExportContext& context)
{
    // Only a condition with a tolerance is rewritten, and a sensor's conditions may be stored
    // anywhere a reference can name: with no tolerance byte set in the whole store, no output
    // has one, and one walk answers that. The same walk asks what the chains' merge asks.
    OB5_NonZeroQuestion questions[] = {{TID_GROUP, VID_TOLERANCE, nullptr}, {TID_OUTPUT, VID_AUTO, nullptr}};
    if (OB5_findNonZeroEach(context.root, questions, 2) == OB5_OK && questions[1].found == nullptr)
        context.noAutoOutputs = true;
    if (questions[0].found == nullptr)
        return;
    // A disabled output is removed by the clean-ups; its helpers would stay behind. The
    // disabled ones are found in one call, in store order, as the outputs are walked; the walk
    // appends helpers only, after the outputs it takes.
    const std::vector<OB5_Item> disabled =
        childrenWhere<std::uint8_t>(context.setupItem, TID_OUTPUT, VID_ENABLED, [](std::uint8_t on) { return on == 0; });
    auto nextDisabled = disabled.begin();
    for (const OB5_Item output : children(context.setupItem, TID_OUTPUT)) {
        if (nextDisabled != disabled.end() && *nextDisabled == output) {
            ++nextDisabled;
            continue;
        }
        const OB5_Item sensor = targetOfTid(output, SensorRole, TID_ALARM);
        if (sensor == nullptr)
            continue;
        const OB5_Item holder = OB5_getItemCount(sensor, TID_GROUP) > 0 ? sensor : output;
        const std::vector<Condition> conditions = conditionsOf(holder);
        const bool applies = std::any_of(conditions.begin(), conditions.end(), [](const Condition& c) { return c.banded(); });
        if (!applies)
            continue;
        bool inline_ = std::none_of(conditions.begin(), conditions.end(),
                                    [](const Condition& c) { return c.banded() && c.comparator == NotEqual; });
        // Each inline band appends a condition whose input takes the next role; the roles of
        // inputs end at 64, where the sensor's begins.
        const auto bands = std::count_if(conditions.begin(), conditions.end(),
                                         [](const Condition& c) { return c.banded() && c.comparator == Equal; });
        if (conditions.size() + static_cast<std::size_t>(bands) > LastInputRole)
            inline_ = false;
        if (inline_ && conditions.size() > 1) {
            const std::uint8_t first = conditions.front().logic;
            inline_ = (first == None || first == And) &&
                      std::all_of(conditions.begin(), conditions.end() - 1,
                                  [first](const Condition& c) { return c.logic == first; });
        }
        if (inline_) {
            std::size_t position = conditions.size();
            for (std::size_t i = 0; i < conditions.size(); ++i) {
                const Condition& c = conditions[i];
                if (c.tolerance == 0)
                    continue;
                OB5_deleteValue(c.item, VID_TOLERANCE);
                if (c.comparator != Equal)
                    continue;
                setCondition(c.item, c.constant - c.tolerance, AtLeast, And);
                const OB5_Item added = appendChild(holder, TID_GROUP);
                if (added == nullptr)
                    continue;
                setCondition(added, c.constant + c.tolerance, AtMost, And);
                const auto inputRole = static_cast<std::uint16_t>(i + 1);
                const auto addedRole = static_cast<std::uint16_t>(position + 1);
                if (const OB5_Item input = target(output, inputRole)) {
                    std::uint16_t key = OB5_getReferenceVid(output, inputRole);
                    OB5_createReference(output, addedRole, key != 0 ? key : VID_NAME, input);
                }
                ++position;
            }
            // The chain ended at the old last condition; it now goes on into the upper bounds.
            if (position > conditions.size()) {
                const std::uint8_t and_ = And;
                OB5_setValue(conditions.back().item, VID_LOGIC, &and_, sizeof and_);
            }
            const std::vector<OB5_Item> groups = children(holder, TID_GROUP);
            if (!groups.empty()) {
                const std::uint8_t none = None;
                OB5_setValue(groups.back(), VID_LOGIC, &none, sizeof none);
            }
        } else {
            for (std::size_t i = 0; i < conditions.size(); ++i) {
                const Condition& c = conditions[i];
                // A condition past the input roles has no input of its own to replace.
                if (!c.banded() || i + 1 > LastInputRole)
                    continue;
                const auto role = static_cast<std::uint16_t>(i + 1);
                const OB5_Item helper = createHelperChannel(context, target(output, role), c.comparator, c.constant,
                                                            c.tolerance);
                if (helper != nullptr)
                    repoint(output, role, helper);
                setCondition(c.item, 0, NotEqual, c.logic);
                OB5_deleteValue(c.item, VID_TOLERANCE);
            }
        }
        context.inform(kelm::translate(L"Setup export: Refactored logic channel to use tolerance: ") +
                       Obsidia5::getUtf8String(output, VID_NAME));
    }
}

namespace {

constexpr std::uint16_t HiddenGauge = 10;
constexpr std::uint16_t WarningGauge = 41;
constexpr std::uint16_t LedGauge = 45;
constexpr std::uint16_t ChannelRole = 66;

struct RewrittenBand
{
    std::uint16_t role;
    std::uint8_t comparator;
    double constant;
    double tolerance;
    std::uint16_t helperRole;
};

void rewriteGaugeConditions(ExportContext& context, OB5_Item allScreens, OB5_Item gauge)
{
    const std::vector<OB5_Item> groups = children(gauge, TID_GROUP);
    std::vector<std::uint16_t> roles;
    std::map<std::uint16_t, int> uses;
    std::uint16_t highest = 0;
    for (const OB5_Item group : groups) {
        const std::uint16_t role = u16Or(group, VID_REF_INDEX, 0);
        roles.push_back(role);
        // Every condition counts: a role that another condition still reads must keep its
        // input, so a rewritten one moves to a new role.
        ++uses[role];
        highest = std::max(highest, role);
    }
    std::vector<RewrittenBand> rewritten;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const OB5_Item group = groups[i];
        const std::uint16_t role = roles[i];
        const std::uint8_t comparator = u8Or(group, VID_COMPARATOR, 0);
        const double constant = doubleOr(group, VID_DOUBLE, 0);
        const double tolerance = doubleOr(group, VID_TOLERANCE, 0);
        if (!(tolerance != 0 && !std::isnan(tolerance) && (comparator == Equal || comparator == NotEqual)))
            continue;
        // Only the input roles hold a condition's input; another role is no input to replace.
        if (role == 0 || role > LastInputRole)
            continue;
        std::uint16_t helperRole = 0;
        for (const RewrittenBand& band : rewritten) {
            if (band.role == role && band.comparator == comparator && band.constant == constant &&
                band.tolerance == tolerance)
                helperRole = band.helperRole;
        }
        if (helperRole == 0) {
            // A shared role needs a new one, and the input roles end at 64.
            if (uses[role] >= 2 && highest >= LastInputRole)
                continue;
            const OB5_Item helper = createHelperChannel(context, target(gauge, role), comparator, constant, tolerance);
            if (helper == nullptr)
                continue;
            if (allScreens != nullptr) {
                const OB5_Item hidden = appendChild(allScreens, TID_GAUGE);
                if (hidden != nullptr) {
                    const std::uint16_t type = HiddenGauge;
                    OB5_setValue(hidden, VID_GAUGE, &type, sizeof type);
                    OB5_setUtf8(hidden, VID_NAME, "PXG");
                    OB5_createReference(hidden, ChannelRole, VID_NAME, helper);
                }
            }
            if (uses[role] < 2) {
                helperRole = role;
            } else {
                helperRole = ++highest;
            }
            repoint(gauge, helperRole, helper);
            rewritten.push_back({role, comparator, constant, tolerance, helperRole});
        }
        if (helperRole != role) {
            --uses[role];
            ++uses[helperRole];
        }
        const std::uint16_t newRole = helperRole;
        OB5_setValue(group, VID_REF_INDEX, &newRole, sizeof newRole);
        const double zero = 0;
        const std::uint8_t notEqual = NotEqual;
        OB5_setValue(group, VID_DOUBLE, &zero, sizeof zero);
        OB5_setValue(group, VID_COMPARATOR, &notEqual, sizeof notEqual);
        OB5_deleteValue(group, VID_TOLERANCE);
        roles[i] = newRole;
    }
    if (rewritten.empty())
        return;
    // Roles no condition names any more are filled from the top, so the roles stay dense.
    for (;;) {
        std::uint16_t top = 0;
        for (const auto& [role, count] : uses) {
            if (count > 0)
                top = std::max(top, role);
        }
        std::uint16_t gap = 0;
        for (const auto& [role, count] : uses) {
            if (count == 0 && role != 0 && role < top) {
                gap = role;
                break;
            }
        }
        if (gap == 0)
            break;
        if (const OB5_Item moved = target(gauge, top))
            repoint(gauge, gap, moved);
        else
            dropReference(gauge, gap);
        dropReference(gauge, top);
        for (std::size_t i = 0; i < groups.size(); ++i) {
            if (roles[i] == top) {
                roles[i] = gap;
                OB5_setValue(groups[i], VID_REF_INDEX, &gap, sizeof gap);
            }
        }
        uses[gap] = uses[top];
        uses.erase(top);
    }
}

} // namespace

void rewriteGaugeConditionTolerances(ExportContext& context)
{
    OB5_Item allScreens = nullptr;
    for (const OB5_Item page : pages(context.setupItem)) {
        if (pageNumber(page) == 0) {
            allScreens = page;
            break;
        }
    }
    if (allScreens == nullptr)
        return;
    std::vector<OB5_Item> warnings;
    for (const OB5_Item gauge : children(allScreens, TID_GAUGE)) {
        if (u16Or(gauge, VID_GAUGE, 0) == WarningGauge && enabled(gauge))
            warnings.push_back(gauge);
    }
    if (warnings.empty())
        return;
    for (const OB5_Item gauge : warnings)
        rewriteGaugeConditions(context, allScreens, gauge);
    for (const OB5_Item page : pages(context.setupItem)) {
        // The screen clean-up deletes disabled gauges and the gauges of disabled screens:
        // helpers made for them would stay behind.
        if (!enabled(page))
            continue;
        for (const OB5_Item gauge : children(page, TID_GAUGE)) {
            if (u16Or(gauge, VID_GAUGE, 0) == LedGauge && enabled(gauge))
                rewriteGaugeConditions(context, allScreens, gauge);
        }
    }
}

namespace {

constexpr std::uint16_t ValueGauge = 6;
constexpr std::uint16_t TextGauge = 7;
constexpr std::uint16_t RoundTacho = 11;
constexpr std::uint16_t BitmapNeedle = 28;
constexpr std::uint16_t BitmapRole = 69;
// What a needle without stored angles or centre shows in the designer.
constexpr std::uint16_t NeedleStartAngle = 20;
constexpr std::uint16_t NeedleEndAngle = 340;
constexpr std::int16_t NeedleCentre = 20;

template <class T>
void put(OB5_Item item, std::uint16_t vid, T value)
{
    OB5_setValue(item, vid, &value, sizeof value);
}

std::int16_t i16Or(OB5_Item item, std::uint16_t vid, std::int16_t fallback)
{
    std::int16_t value = 0;
    return Obsidia5::getValueExact(item, vid, &value, sizeof value) ? value : fallback;
}

// Whole degrees of a finite angle within one turn: the needle's sweep runs from start to end
// clockwise across 0, so the angles mean the same and fit the stored two bytes.
std::uint16_t wholeDegrees(double degrees)
{
    const double whole = std::trunc(degrees);
    if (whole >= 0 && whole <= 360)
        return static_cast<std::uint16_t>(whole);
    double turned = std::fmod(whole, 360.0);
    if (turned < 0)
        turned += 360.0;
    return static_cast<std::uint16_t>(turned);
}

// A new bitmap item under the setup item holding the picture as PNG; null when the picture
// cannot be encoded or stored.
OB5_Item storeBitmap(ExportContext& context, const wxBitmap& bitmap)
{
    const std::vector<std::uint8_t> png = encodePng(bitmap.ConvertToImage());
    if (png.empty())
        return nullptr;
    const OB5_Item item = appendChild(context.setupItem, TID_BITMAP);
    if (item == nullptr)
        return nullptr;
    StorageItemValues values(item);
    const std::string name = kelm::Uuid(kelm::Uuid::Create).toNarrowString() + ".png";
    if (!values.setString(VID_FILE_NAME, kelm::String::fromUtf8(name)) ||
        !values.setData(static_cast<std::uint32_t>(png.size()), png.data())) {
        OB5_deleteItem(item);
        return nullptr;
    }
    put(item, VID_SIZEX, static_cast<std::uint16_t>(bitmap.GetWidth()));
    put(item, VID_SIZEY, static_cast<std::uint16_t>(bitmap.GetHeight()));
    return item;
}

void pointAtBitmap(OB5_Item gauge, OB5_Item bitmap)
{
    dropReference(gauge, BitmapRole);
    OB5_createReference(gauge, BitmapRole, VID_FILE_NAME, bitmap);
}

// The fonts of the dial labels, over the working copy's embedded fonts; made on first use.
class DialFonts
{
public:
    explicit DialFonts(ExportContext& context) : m_context(context) {}

    FontManagerWx& get()
    {
        if (!m_fonts) {
            m_resources = std::make_unique<ObsidiaSetup>(m_context.session);
            m_fonts = std::make_unique<FontManagerWx>(m_resources.get(), FontManagerWx::Mode::Screen);
        }
        return *m_fonts;
    }

private:
    ExportContext& m_context;
    std::unique_ptr<ObsidiaSetup> m_resources;
    std::unique_ptr<FontManagerWx> m_fonts;
};

void convertRoundTacho(ExportContext& context, DialFonts& fonts, OB5_Item gauge, double angle)
{
    const RoundTachoDial tacho(gauge);
    // The designer keeps gauges within the screen: a larger dial comes from a damaged file and
    // would be drawn at up to the picture limit, gigabytes of pixels the display cannot show.
    const DisplayDefinition& screen = context.definition;
    if (static_cast<std::uint32_t>(tacho.width()) > screen.width ||
        static_cast<std::uint32_t>(tacho.height()) > screen.height)
        return;
    const wxBitmap dial = tacho.renderRotated(fonts.get());
    if (!dial.IsOk())
        return;
    const OB5_Item bitmap = storeBitmap(context, dial);
    if (bitmap == nullptr)
        return;
    pointAtBitmap(gauge, bitmap);

    const int width = dial.GetWidth();
    const int height = dial.GetHeight();
    const std::uint32_t fill = u32Or(gauge, VID_FILL_RGB, 0);
    put(gauge, VID_GAUGE, BitmapNeedle);
    put(gauge, VID_ANGLE_DEGREES, 0.0);
    for (const std::uint16_t vid : {VID_TEXT_RGB, VID_GRTCL_LABEL_FREQ, VID_DIVISOR, VID_BK_RGB, VID_FILL_RGB,
                                    VID_GRATICULE_SIZE, VID_SMOOTH})
        OB5_deleteValue(gauge, vid);
    put(gauge, VID_LINE_RGB, fill);
    put(gauge, VID_SIZEX, static_cast<std::uint16_t>(width));
    put(gauge, VID_SIZEY, static_cast<std::uint16_t>(height));
    put(gauge, VID_RT_X_CENTRE, static_cast<std::int16_t>(width / 2));
    put(gauge, VID_RT_Y_CENTRE, static_cast<std::int16_t>(height / 2));
    put(gauge, VID_RT_START_ANGLE, wholeDegrees(angle + 315));
    put(gauge, VID_RT_END_ANGLE, wholeDegrees(angle + 225));
    put(gauge, VID_DRAW_CENTRE, std::uint8_t{0});
    put(gauge, VID_NEEDLE_WIDTH, static_cast<std::uint16_t>(width / 30));
    put(gauge, VID_RT_CENTRE_OFFSET, std::int16_t{0});
    put(gauge, VID_SIZE, static_cast<std::int16_t>(std::min(width, height) / 2));
    context.inform(kelm::translate(L"Converted rotated Round Tacho gauge to Needle gauge: ") +
                   Obsidia5::getUtf8String(gauge, VID_NAME));
}

// The needle's bitmap turned by the angle about the needle's centre; the null bitmap when it
// does not decode or cannot be turned.
wxBitmap rotatedNeedleBitmap(OB5_Item gauge, OB5_Item bitmap, double angle)
{
    const std::vector<OB5_Item> streams = children(bitmap, TID_GRAPHIC_STREAM);
    const std::vector<std::uint8_t> bytes = dataOf(streams.empty() ? bitmap : streams.front());
    const wxSize rawSize(u16Or(bitmap, VID_SIZEX, 0), u16Or(bitmap, VID_SIZEY, 0));
    const wxImage image = decodeGraphicData(bytes, rawSize);
    if (!image.IsOk())
        return wxNullBitmap;
    const wxPoint2DDouble centre(i16Or(gauge, VID_RT_X_CENTRE, NeedleCentre), i16Or(gauge, VID_RT_Y_CENTRE, NeedleCentre));
    return rotateBitmap(wxBitmap(image, image.HasAlpha() ? 32 : 24), angle, centre);
}

void preRotateNeedle(ExportContext& context, OB5_Item gauge, double angle)
{
    // The angles move only once the turned bitmap is stored: a needle whose bitmap cannot be
    // turned stays as the designer shows it.
    if (!std::isfinite(angle))
        return;
    if (const OB5_Item old = target(gauge, BitmapRole)) {
        const wxBitmap rotated = rotatedNeedleBitmap(gauge, old, angle);
        const OB5_Item bitmap = rotated.IsOk() ? storeBitmap(context, rotated) : nullptr;
        if (bitmap == nullptr)
            return;
        pointAtBitmap(gauge, bitmap);
        if (OB5_findAllReferences(old, nullptr, 0, 0) <= 0)
            OB5_deleteItem(old);
    }
    const double whole = std::trunc(angle);
    put(gauge, VID_ANGLE_DEGREES, 0.0);
    put(gauge, VID_RT_START_ANGLE, wholeDegrees(u16Or(gauge, VID_RT_START_ANGLE, NeedleStartAngle) + whole));
    put(gauge, VID_RT_END_ANGLE, wholeDegrees(u16Or(gauge, VID_RT_END_ANGLE, NeedleEndAngle) + whole));
    context.inform(kelm::translate(L"Pre-rotated Needle gauge: ") + Obsidia5::getUtf8String(gauge, VID_NAME));
}

// A channel that only passes its role-1 input on.
bool passesThrough(OB5_Item output)
{
    if (Obsidia5::getTid(output) != TID_OUTPUT)
        return false;
    if (!has(output, VID_RZ_MOD_TYPE)) {
        const OB5_Item sensor = target(output, SensorRole);
        if (sensor != nullptr && Obsidia5::getTid(sensor) == TID_COLOUR_GRADIENT)
            return true;
    }
    const std::uint8_t modifier = u8Or(output, VID_RZ_MOD_TYPE, 0);
    return modifier == 2 || (flag(output, VID_AUTO) && modifier != 0);
}

// The gauge's channel, past the pass-through channels; each once, so a loop ends the walk.
OB5_Item shownChannel(OB5_Item gauge)
{
    OB5_Item channel = target(gauge, ChannelRole);
    std::unordered_set<OB5_Item> seen;
    while (channel != nullptr && passesThrough(channel) && seen.insert(channel).second) {
        const OB5_Item input = target(channel, 1);
        if (input == nullptr)
            break;
        channel = input;
    }
    return channel;
}

} // namespace

void convertRotatedGauges(ExportContext& context)
{
    // Bitmaps are read and written as PNG and other formats.
    kelm::EnsureImageHandlers();
    DialFonts fonts(context);
    for (const OB5_Item page : pages(context.setupItem)) {
        // The screen clean-up deletes what a disabled screen or gauge holds: a picture made
        // for it would be left over in the binary.
        if (pageNumber(page) == 0 || !enabled(page))
            continue;
        for (const OB5_Item gauge :
             childrenWhere<double>(page, TID_GAUGE, VID_ANGLE_DEGREES, [](double angle) { return angle != 0; })) {
            const double angle = doubleOr(gauge, VID_ANGLE_DEGREES, 0);
            if (!enabled(gauge))
                continue;
            const std::uint16_t type = u16Or(gauge, VID_GAUGE, 0);
            // A tacho whose angle is not finite is drawn unturned, as the designer shows it.
            if (type == RoundTacho && std::isfinite(angle))
                convertRoundTacho(context, fonts, gauge, angle);
            else if (type == BitmapNeedle)
                preRotateNeedle(context, gauge, angle);
        }
    }
}

void convertNameAndUnitGauges(ExportContext& context)
{
    for (const OB5_Item page : pages(context.setupItem)) {
        if (pageNumber(page) == 0)
            continue;
        for (const OB5_Item gauge : childrenWhere<std::uint16_t>(page, TID_GAUGE, VID_GAUGE,
                                                                 [](std::uint16_t type) { return type == ValueGauge; })) {
            StorageItemValues values(gauge);
            const kelm::String text = values.getString(VID_FORMAT);
            if (!text.startsWith(kelm::String(L"@")))
                continue;
            const OB5_Item channel = shownChannel(gauge);
            if (channel == nullptr)
                continue;
            FormatText format(nullptr);
            format.setText(text);
            // The unit tables are built on first use: most setups have no such gauge.
            values.setString(VID_VARSTR, format.placeholderText(channel, kelm::units::builtinUnits()));
            put(gauge, VID_GAUGE, TextGauge);
            dropReference(gauge, 1);
        }
    }
}

void removeDisabledChannels(ExportContext& context)
{
    for (const OB5_Item output : childrenWhere<std::uint8_t>(context.setupItem, TID_OUTPUT, VID_ENABLED,
                                                             [](std::uint8_t on) { return on == 0; })) {
        context.inform(kelm::translate(L"Setup export: Removed disabled output: ") +
                       Obsidia5::getUtf8String(output, VID_NAME));
        OB5_deleteItem(output);
    }
}

namespace {

// One byte, as the designer stores it.
std::uint8_t modifierTypeOf(OB5_Item output)
{
    return u8Or(output, VID_RZ_MOD_TYPE, 0);
}

bool isAutoModifier(OB5_Item output)
{
    return output != nullptr && !OB5_isItemDetached(output) && Obsidia5::getTid(output) == TID_OUTPUT &&
           flag(output, VID_AUTO) && modifierTypeOf(output) != 0;
}

// The modifier chain from the output down role 1, each item once (a cycle ends it), and the
// channel that ends it (null when the chain runs out or loops).
std::vector<OB5_Item> chainOf(OB5_Item output, OB5_Item& end)
{
    std::vector<OB5_Item> chain;
    std::unordered_set<OB5_Item> seen;
    end = nullptr;
    for (OB5_Item item = output; item != nullptr;) {
        if (!isAutoModifier(item)) {
            end = OB5_isItemDetached(item) ? nullptr : item;
            break;
        }
        if (!seen.insert(item).second)
            break;
        chain.push_back(item);
        item = target(item, 1);
    }
    return chain;
}

// An item's identity is not its content: copies differ only there.
void dropIdentity(OB5_Item copy)
{
    OB5_deleteValue(copy, VID_NAME);
    OB5_deleteValue(copy, VID_UUID_STR);
}

// Whether a reference from outside the doomed items still reaches the item.
bool stillReferenced(OB5_Item item, const std::unordered_set<OB5_Item>& doomed)
{
    const std::int32_t count = OB5_findAllReferences(item, nullptr, 0, 0);
    if (count <= 0)
        return false;
    std::vector<OB5_Item> records(static_cast<std::size_t>(count));
    const std::int32_t found = OB5_findAllReferences(item, records.data(), count, 0);
    for (std::int32_t i = 0; i < found; ++i) {
        if (!doomed.contains(Obsidia5::getParent(records[static_cast<std::size_t>(i)])))
            return true;
    }
    return false;
}

} // namespace

std::vector<std::uint8_t> AutoChannelMerger::chainKey(OB5_Item channel)
{
    OB5_Item end = nullptr;
    const std::vector<OB5_Item> chain = chainOf(channel, end);
    Obsidia5::Session image;
    const OB5_Item root = OB5_getRoot(image.handle());
    for (const OB5_Item item : chain) {
        // The item's values only: its references name the next item and its sensor, which
        // the chain's order and the sensor's own copy stand for.
        const OB5_Item values = appendChild(root, TID_OUTPUT);
        if (values == nullptr)
            return {};
        OB5_copyValues(item, values);
        dropIdentity(values);
        const OB5_Item sensor = target(item, SensorRole);
        if (sensor != nullptr && !OB5_isItemDetached(sensor)) {
            if (const OB5_Item copy = OB5_copyItem(sensor, values))
                dropIdentity(copy);
        }
    }
    if (end != nullptr) {
        const std::string name = Obsidia5::getUtf8(end, VID_NAME);
        const std::string uuid = Obsidia5::getUtf8(end, VID_UUID_STR);
        OB5_setUtf8(root, VID_NAME, name.c_str());
        OB5_setUtf8(root, VID_UUID_STR, uuid.c_str());
    }
    std::vector<std::uint8_t> bytes(OB5_saveSize(image.handle(), nullptr));
    OB5_Location location{};
    location.kind = OB5_LOCATION_MEMORY;
    location.size = bytes.size();
    location.pointer = bytes.data();
    if (bytes.empty() || OB5_save(image.handle(), &location, nullptr, 0) != OB5_OK)
        return {};
    kelm::Sha1 digest;
    digest.update(bytes.data(), bytes.size());
    const kelm::Sha1::Digest sum = digest.final();
    std::vector<std::uint8_t> key(sum.begin(), sum.end());
    key.insert(key.end(), bytes.begin(), bytes.end());
    return key;
}

const std::vector<std::uint8_t>& AutoChannelMerger::cachedKey(OB5_Item channel)
{
    auto found = m_keys.find(channel);
    if (found == m_keys.end())
        found = m_keys.emplace(channel, chainKey(channel)).first;
    return found->second;
}

void AutoChannelMerger::collectChain(OB5_Item channel)
{
    OB5_Item end = nullptr;
    for (const OB5_Item item : chainOf(channel, end)) {
        if (m_listed.insert(item).second)
            m_deleteList.push_back(item);
    }
}

void AutoChannelMerger::visitReference(OB5_Item owner, OB5_Item reference)
{
    // An owner that goes with a merged chain keeps what it reads.
    if (m_listed.contains(owner) || OB5_isItemDetached(reference))
        return;
    if (u16Or(reference, VID_REF, 0) != TID_OUTPUT)
        return;
    const std::uint16_t role = u16Or(reference, VID_RID, 0);
    const OB5_Item channel = target(owner, role);
    // A chain already collected is still merged for this owner: every reader of a copy moves.
    if (!isAutoModifier(channel))
        return;
    const std::vector<std::uint8_t>& key = cachedKey(channel);
    if (key.empty())
        return;
    const auto [first, entered] = m_firstCopies.emplace(key, channel);
    if (entered || first->second == channel)
        return;
    OB5_Item end = nullptr;
    const std::vector<OB5_Item> chain = chainOf(channel, end);
    // The owner's own chain must not be the one that goes.
    if (std::find(chain.begin(), chain.end(), owner) != chain.end())
        return;
    repoint(owner, role, first->second);
    // The keys made so far still hold: the owner now reads a chain with the same key, so
    // every chain through the owner keeps its key (only which items it holds changed).
    collectChain(channel);
}

void AutoChannelMerger::deleteCollected()
{
    // A listed item that something else still reads stays, and an item that stays is a reader
    // of its own: a collected chain may run into a kept one (a lower copy merged first), so
    // the items that stay are settled before anything goes.
    for (bool kept = true; kept;) {
        kept = false;
        for (const OB5_Item item : m_deleteList) {
            if (m_listed.contains(item) && !OB5_isItemDetached(item) && stillReferenced(item, m_listed)) {
                m_listed.erase(item);
                kept = true;
            }
        }
    }
    for (const OB5_Item item : m_deleteList) {
        if (m_listed.contains(item) && !OB5_isItemDetached(item))
            OB5_deleteItem(item);
    }
}

void mergeEqualModifierChains(ExportContext& context)
{
    // Only an auto modifier heads a chain, and a reference may name an output anywhere in the
    // store: with no output flagged auto at all, no owner reads a chain.
    if (context.noAutoOutputs || OB5_findNonZero(context.root, TID_OUTPUT, VID_AUTO) == nullptr)
        return;
    std::vector<OB5_Item> owners = children(context.setupItem, TID_OUTPUT);
    for (const OB5_Item page : pages(context.setupItem)) {
        for (const OB5_Item gauge : children(page, TID_GAUGE))
            owners.push_back(gauge);
    }
    AutoChannelMerger merger;
    for (const OB5_Item owner : owners) {
        for (const OB5_Item record : children(owner, TID_REFERENCE))
            merger.visitReference(owner, record);
    }
    merger.deleteCollected();
}

void removeInvalidItems(ExportContext& context)
{
    // A deletion can leave another maths output without its input: repeat until a pass
    // deletes nothing. Each pass deletes at least one item, so the passes end.
    for (bool removed = true; removed;) {
        removed = false;
        for (const OB5_Item output : children(context.setupItem, TID_OUTPUT)) {
            const OB5_Item sensor = targetOfTid(output, SensorRole, TID_MATHS);
            if (sensor == nullptr)
                continue;
            bool invalid = false;
            for (const std::uint16_t role : referenceRoles(sensor))
                invalid = invalid || (role >= 1 && role <= 64 && target(sensor, role) == nullptr);
            if (!invalid)
                continue;
            context.warn(kelm::translate(L"Setup export: Removed invalid output: ") +
                         Obsidia5::getUtf8String(output, VID_NAME));
            OB5_deleteItem(output);
            removed = true;
        }
    }
}

void fixupSensors(ExportContext& context)
{
    // Few outputs hold a library: the others are not asked for theirs.
    const std::vector<OB5_Item> outputs = children(context.setupItem, TID_OUTPUT);
    std::vector<std::int32_t> libraryCounts;
    Obsidia5::getChildCounts(context.setupItem, TID_OUTPUT, TID_SENSOR_LIBRARY, libraryCounts);
    for (std::size_t index = 0; index < outputs.size(); ++index) {
        const OB5_Item output = outputs[index];
        if (index < libraryCounts.size() && libraryCounts[index] == 0)
            continue;
        for (const OB5_Item library : children(output, TID_SENSOR_LIBRARY)) {
            const std::uint16_t kind = u16Or(library, VID_REF, 0);
            const OB5_Item sensor = kind != 0 ? Obsidia5::firstChild(library, kind) : nullptr;
            if (sensor == nullptr || OB5_isItemDetached(sensor))
                continue;
            std::string uuid;
            if (Obsidia5::getUtf8(sensor, VID_UUID_STR, uuid) && !uuid.empty() &&
                OB5_findShallowUtf8(context.setupItem, kind, VID_UUID_STR, uuid.c_str()) != nullptr)
                continue;
            OB5_copyItem(sensor, context.setupItem);
        }
    }
}

namespace {

constexpr std::uint16_t FontPage = 0x7FFF;

kelm::String referenceName(OB5_Item record)
{
    kelm::String name;
    if (Obsidia5::getUtf8String(record, VID_NAME, name) && !name.empty())
        return name;
    return Obsidia5::getUtf8String(record, VID_UUID_STR);
}

kelm::String number(std::int64_t value)
{
    return kelm::String::fromUtf8(std::to_string(value));
}

void dropDanglingReferences(ExportContext& context, OB5_Item page, OB5_Item gauge, std::size_t position,
                            std::vector<RoleRecord>& records)
{
    // A role resolves through its first record. Once one resolves, later records of the role
    // read as live too; one that dangles is deleted, and the next record of its role becomes
    // the first: each record is resolved by itself, without looking the role up again.
    std::bitset<67> liveRoles;
    roleRecords(gauge, records);
    for (const auto [record, role] : records) {
        if (!(role == 66 || (role >= 1 && role <= 64)))
            continue;
        if (liveRoles.test(role))
            continue;
        // What a record names is an item of the session's tree: a found one is live.
        if (OB5_resolveRecord(record) != nullptr) {
            liveRoles.set(role);
            continue;
        }
        context.warn(kelm::translate(L"Setup export: Removed invalid output reference: ") + referenceName(record));
        context.warn(kelm::translate(L"Referenced on page %0, gauge %1: \"%2\"")
                         .arg(number(page != nullptr ? pageNumber(page) : -1))
                         .arg(number(static_cast<std::int64_t>(position)))
                         .arg(Obsidia5::getUtf8String(gauge, VID_NAME)));
        OB5_deleteItem(record);
    }
}

} // namespace

void cleanUpScreens(ExportContext& context)
{
    std::vector<RoleRecord> records;
    for (const OB5_Item page : pages(context.setupItem)) {
        const std::uint16_t pageId = pageNumber(page);
        if (!enabled(page)) {
            context.inform(kelm::translate(L"Setup export: Disabling screen: %0").arg(number(pageId)));
            OB5_deleteItems(page, TID_GAUGE);
            OB5_deleteItems(page, TID_KEYPAD_EVENT);
        }
        const std::vector<OB5_Item> gauges = children(page, TID_GAUGE);
        for (std::size_t position = 0; position < gauges.size(); ++position) {
            const OB5_Item gauge = gauges[position];
            if (pageId == FontPage) {
                if (u8Or(gauge, VID_ITEM_IN_USE, 0) != 0)
                    continue;
                context.warn(kelm::translate(L"Setup export: Removed unused gauge: ") +
                             Obsidia5::getUtf8String(gauge, VID_NAME));
                OB5_deleteItem(gauge);
            } else {
                dropDanglingReferences(context, page, gauge, position, records);
            }
        }
        for (const OB5_Item gauge : childrenWhere<std::uint8_t>(page, TID_GAUGE, VID_ENABLED,
                                                                [](std::uint8_t on) { return on == 0; })) {
            context.inform(kelm::translate(L"Setup export: Removed disabled gauge: ") +
                           Obsidia5::getUtf8String(gauge, VID_NAME));
            OB5_deleteItem(gauge);
        }
    }
}

void retargetKeypadPageEvents(ExportContext& context)
{
    constexpr std::uint16_t KeypadDisplayType = 8;
    constexpr std::uint8_t PageEvent = 6;
    if (u16Or(context.setupItem, VID_DISPLAY_TYPE, 0) != KeypadDisplayType)
        return;
    std::vector<std::uint16_t> enabledPages;
    for (const OB5_Item page : pages(context.setupItem)) {
        if (enabled(page) && pageNumber(page) != 0)
            enabledPages.push_back(pageNumber(page));
    }
    std::sort(enabledPages.begin(), enabledPages.end());
    std::vector<std::uint16_t> screens;
    std::copy_if(enabledPages.begin(), enabledPages.end(), std::back_inserter(screens),
                 [](std::uint16_t page) { return page <= 4; });
    for (const OB5_Item page : pages(context.setupItem)) {
        for (const OB5_Item event : children(page, TID_KEYPAD_EVENT)) {
            if (u8Or(event, VID_EVENT_TYPE, 0) != PageEvent)
                continue;
            const std::uint16_t wanted = u16Or(event, VID_COUNT, 0);
            if (wanted == 0 || std::binary_search(enabledPages.begin(), enabledPages.end(), wanted))
                continue;
            if (screens.empty()) {
                // Nothing to point it at: the display shows what it does with a missing page.
                context.warn(kelm::translate(L"Setup export: No enabled screen 1 to 4 for the page event: ") +
                             Obsidia5::getUtf8String(event, VID_NAME));
                continue;
            }
            const auto next = std::lower_bound(screens.begin(), screens.end(), wanted);
            const std::uint16_t page = next != screens.end() ? *next : screens.front();
            OB5_setValue(event, VID_COUNT, &page, sizeof page);
        }
    }
}

} // namespace Display
