/*
 * Converts numbers between raw and physical form along a chain of scalars, and stores such scalars
 * in archives of several record versions. A conversion first collects the scalar and its parents,
 * then fills their caches from the top parent down, since units pass from parent to child. Raw to
 * physical applies the gains or tables going up the chain and the unit conversions coming back
 * down; physical to raw undoes those steps in reverse. The caches hold gains, offsets and unit
 * factors worked out from options, and edits reach them through the document's revision counter.
 */
#include "model/kelmcom_userscalar.h"

#include "archive/kelmcom_kynarchive.h"
#include "model/kelmcom_calibrationinterface.h"
#include "model/kelmcom_enumeration.h"
#include "model/kelmcom_kyn.h"

#include "base/kelm_logging.h"
#include "base/kelm_stringarg.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <stdexcept>
#include <string>

namespace kelmcom {

namespace {

// Version indices.
constexpr int V316 = 17;
// These indices run one above the minor version: 3.23 is 24 and 3.33 is 34. Compare
// archive.version() with the constants, not with the number in a version's name.
constexpr int V323 = 24;
constexpr int V327 = 28;
constexpr int V329 = 30;
constexpr int V330 = 31;
constexpr int V333 = 34;

kelm::NumberValue int32(std::int64_t value)
{
    return kelm::NumberValue::fromInt64(value, kelm::NumberValue::Int32);
}

kelm::NumberValue float64(double value)
{
    return kelm::NumberValue::fromDouble(value);
}

// The width counts wide characters, with no room added for a terminator, so callers that need one
// pass one less. With width 5, "km/h" comes back unchanged and "l/100km" becomes "l/100".
kelm::String cut(const kelm::String& text, std::size_t width)
{
    const std::wstring wide = text.toStdWString();
    return wide.size() > width ? kelm::String(wide.substr(0, width)) : text;
}

// NumberValue division that never divides an integer by zero: integers divide as signed
// 64-bit values, and a zero divisor leaves the dividend.
kelm::NumberValue divide(const kelm::NumberValue& a, const kelm::NumberValue& b)
{
    // If either operand is floating the division is done as it stands, zero divisor included; the
    // guard below covers integers only.
    if (kelm::NumberValue::isFloatingType(a.type()) || kelm::NumberValue::isFloatingType(b.type()))
        return a / b;
    kelm::NumberValue wideA = a;
    kelm::NumberValue wideB = b;
    wideA.convertTo(kelm::NumberValue::Int64);
    wideB.convertTo(kelm::NumberValue::Int64);
    // The dividend is returned in its own type, not widened: 7 divided by 0 gives back 7.
    if (wideB.payload() == 0)
        return a;
    return wideA / wideB;
}

// Older records hold gain and offset as 32-bit floats. Writing narrows a copy, so the scalar in
// memory keeps its full value. Reading gives a double whatever the type was before, so an integer
// gain of 1 written this way comes back as 1.0.
void transferFloat32(KynArchive& archive, kelm::NumberValue& value)
{
    kelm::NumberValue narrow = value;
    if (!archive.isReading())
        narrow.convertTo(kelm::NumberValue::Float);
    auto bits = static_cast<std::uint32_t>(narrow.payload());
    archive.transfer32(bits);
    if (archive.isReading())
        value = float64(std::bit_cast<float>(bits));
}

void transferDouble(KynArchive& archive, kelm::NumberValue& value)
{
    value.transfer(archive, kelm::NumberValue::Stored::AsDouble);
}

void transferTyped(KynArchive& archive, kelm::NumberValue& value)
{
    value.transfer(archive, kelm::NumberValue::Stored::Typed);
}

// The classic "C" locale, whatever the process's locale is.
locale_t classicLocale()
{
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", nullptr);
    return classic;
}

// The C parsing functions below take bytes, so the low 8 bits of each wide character are kept and
// no locale takes part.
std::string narrowText(const kelm::String& text)
{
    std::string out;
    const wchar_t* wide = text.wc_str();
    for (std::size_t i = 0; i < text.length(); ++i)
        out.push_back(static_cast<char>(static_cast<unsigned char>(wide[i] & 0xFF)));
    return out;
}

// Parsing stops at the first character that does not fit a number, and the decimal sign is a point
// even if the process runs in a locale with a comma: "12.5 rpm" gives 12.5, "1,5" gives 1 and
// "abc" gives 0.
double leadingDouble(const std::string& text)
{
    return strtod_l(text.c_str(), nullptr, classicLocale());
}

// Reads decimal digits up to the first other character, so "12.7" gives 12. The value is parsed
// wide and then clamped rather than wrapped: "3000000000" gives 2147483647.
std::int32_t leadingInt32(const std::string& text)
{
    errno = 0;
    const long long value = strtoll_l(text.c_str(), nullptr, 10, classicLocale());
    return static_cast<std::int32_t>(
        std::clamp<long long>(value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// A descriptor counts as set when either part is filled. Dynamic units and the override are
// ignored as long as both parts are empty.
bool hasUnitOrQuantity(const UnitDescriptor& units)
{
    return !units.unit.isEmpty() || !units.quantity.isEmpty();
}

kelm::units::UnitID unitId(const UnitDescriptor& units)
{
    return kelm::units::UnitID(units.unit, units.quantity);
}

} // namespace

RecursiveUserScalarException::RecursiveUserScalarException()
    : kelm::NonFatalException(kelm::translate(L"Cannot set a circular user scalar reference"))
{
}

// The starting values amount to an identity conversion, gain 1 and offset 0. A new scalar is also
// disabled, so values pass through it unchanged until it is enabled.
UserScalar::UserScalar()
    : m_gain(int32(1)), m_offset(int32(0)), m_gainScale(int32(1)), m_gainAdd(int32(0)), m_offsetScale(int32(1)),
      m_offsetAdd(int32(0)), m_gainInputDefault(int32(1)), m_offsetInputDefault(int32(0))
{
}

// Unlike assign, this copies the members as they stand, including dynamic units, the units
// override and the cached values.
UserScalar::UserScalar(const UserScalar& other) = default;
UserScalar::~UserScalar() = default;

// A visitor that does not handle this type gets the object as a KynItem instead.
void UserScalar::accept(kelm::Visitor& visitor)
{
    if (!kelm::visitAs<UserScalar>(visitor, *this))
        KynItem::accept(visitor);
}

std::unique_ptr<MetaObject> UserScalar::clone() const
{
    auto copy = std::make_unique<UserScalar>();
    copy->assign(*this);
    return copy;
}

kelm::String UserScalar::text(int kind) const
{
    if (kind == 0)
        return displayName(nullptr);
    if (kind == 4)
        return name();
    return KynItem::text(kind);
}

// A negative index gives null, while one above 4 goes to throwDependencyRange. The parent is the
// one found with the active calibration, because none can be passed in here.
MetaObject* UserScalar::getDependency(int index) const
{
    if (index < 0)
        return nullptr;
    if (index > 4)
        throwDependencyRange("UserScalar");
    if (index == 0)
        return KynItem::getDependency(0);
    if (index == 1)
        return parent(nullptr);
    const Kyn* owner = document();
    if (!owner)
        return nullptr;
    const std::int32_t option = index == 2 ? m_gainOption : index == 3 ? m_offsetOption : m_parentSelector;
    return owner->options.at(option);
}

// Cached gains and offsets are tied to the document's revision, so advancing it is how an edit
// here also reaches scalars that depend on this one. Without a document there is no counter and
// nothing happens.
void UserScalar::changed()
{
    if (Kyn* owner = document())
        ++owner->revision;
}

void UserScalar::setEnabled(bool enabled)
{
    m_enabled = enabled;
    changed();
}

void UserScalar::resetCache()
{
    m_cache = Cache();
}

// The selector comes first: its option's raw value is turned into text, and that text is looked up
// as the name of a user scalar. If there is no selector, calibration, option, enumeration or
// match, the fixed parent index is used. A null calibration stands for the document's active one.
UserScalar* UserScalar::parent(ICalibration* calibration) const
{
    const Kyn* owner = document();
    if (!owner)
        return nullptr;
    if (m_parentSelector >= 0) {
        ICalibration* in = calibration ? calibration : owner->activeCalibration();
        const Kyn* definition = in ? in->definition() : nullptr;
        const KynItem* option = definition ? definition->options.at(m_parentSelector) : nullptr;
        const auto* typed = option ? dynamic_cast<const ComType*>(option) : nullptr;
        if (const Enumeration* names = typed ? typed->enumeration() : nullptr) {
            const kelm::NumberValue value = option->readRaw(in, {});
            // The last selector value and the position it led to are remembered to spare the
            // search by name. Type and payload must both match, since the same payload in another
            // type can be another number. A failed search stores -1, so the next call searches
            // again.
            if (m_selectedParent >= 0 && value.type() == m_selectorValue.type() &&
                value.payload() == m_selectorValue.payload())
                if (UserScalar* cached = owner->userScalarAt(m_selectedParent))
                    return cached;
            KynItem* found = owner->findItem(KindUserScalar, names->textOf(value));
            m_selectorValue = value;
            m_selectedParent = found ? found->position() : -1;
            if (found)
                return found->asUserScalar();
        }
    }
    return owner->userScalarAt(m_parent);
}

// Walks up from the new parent before accepting it. Meeting this scalar, even as its own direct
// parent, is a circle. The step limit ends walks caught in a circle further up that does not
// contain this scalar. With the limit of 255, a chain of 255 parents is accepted and a 256th is
// refused. Without a document, or with a negative index, nothing is walked and the index is simply
// stored.
void UserScalar::setParent(std::int32_t index)
{
    const std::int32_t previous = m_parent;
    m_parent = index;
    if (index >= 0) {
        const Kyn* owner = document();
        const UserScalar* at = owner ? owner->userScalarAt(index) : nullptr;
        for (int steps = 0; at; ++steps) {
            if (at == this || steps >= MaxChainLinks) {
                // The old index must be back before the throw, so that a caller who catches the
                // exception finds the scalar as it was.
                m_parent = previous;
                throw RecursiveUserScalarException();
            }
            at = at->parent(nullptr);
        }
    }
    changed();
}

// The remembered parent came from the previous option's value, so it is dropped along with the
// index.
void UserScalar::setParentSelector(std::int32_t option)
{
    m_parentSelector = option;
    m_selectedParent = -1;
    m_selectorValue = {};
}

// The first entry is this scalar and the last its topmost parent; callers rely on that order and
// on the list never being empty.
std::vector<const UserScalar*> UserScalar::chain(ICalibration* calibration) const
{
    std::vector<const UserScalar*> links{this};
    for (;;) {
        const UserScalar* last = links.back();
        const UserScalar* next = last->parent(calibration);
        if (!next)
            break;
        // A circle can still arise after setParent has checked, because a selector may name
        // another parent for another calibration and serialize stores indices as read. The walk
        // then ends with the links gathered so far, and conversions go on with those. The size
        // test allows this scalar plus 255 parents, the same limit as in setParent.
        if (std::find(links.begin(), links.end(), next) != links.end() ||
            static_cast<int>(links.size()) > MaxChainLinks) {
            if (auto logger = kelm::logging::Logger::instance())
                logger->log(kelm::logging::Level::Error, "UserScalar: circular parent chain at '",
                            last->displayName(calibration), "'");
            break;
        }
        links.push_back(next);
    }
    return links;
}

// Three outcomes: an option that cannot be found gives the neutral number passed as missing, a
// document without any calibration to read from gives the configured default, and otherwise the
// option's physical value is read.
kelm::NumberValue UserScalar::optionInput(std::int32_t option, const kelm::NumberValue& fallback, double missing,
                                          ICalibration* calibration) const
{
    const Kyn* owner = document();
    const KynItem* item = owner ? owner->options.at(option) : nullptr;
    if (!item)
        return float64(missing);
    ICalibration* in = calibration ? calibration : owner->activeCalibration();
    if (!in)
        return fallback;
    return item->readPhysical(in, {});
}

// Dynamic units are reported only if the cache holds a conversion that changes values; otherwise
// numbers are still in the source units and keep that label. The cache must therefore be refreshed
// before this is called, as prepare does.
UnitDescriptor UserScalar::resultUnits(const UnitDescriptor* parentUnits) const
{
    if (hasUnitOrQuantity(m_dynamicUnits) && !m_cache.unitsIdentity)
        return m_dynamicUnits;
    if (hasUnitOrQuantity(m_unitsOverride))
        return m_unitsOverride;
    if (parentUnits)
        return *parentUnits;
    return m_baseUnits;
}

void UserScalar::refreshCache(ICalibration* calibration, const UnitDescriptor* parentUnits) const
{
    if (m_busy)
        return;
    // Has to come before the test below: a type of None marks a cache that must be filled, and
    // checkCache is what finds out whether the old content still holds.
    const_cast<UserScalar*>(this)->checkCache(calibration);
    if (m_cache.gain.type() != kelm::NumberValue::None && m_cache.offset.type() != kelm::NumberValue::None)
        return;
    // Reading an option can lead back into this scalar. While the flag is set, toPhysical and
    // toRaw hand values through and a nested refresh returns at once. The destructor clears the
    // flag, also when reading an option throws.
    struct Busy
    {
        explicit Busy(bool& flag) : flag(flag) { flag = true; }
        ~Busy() { flag = false; }
        bool& flag;
    } busy(m_busy);
    // Without an option the fixed value is used as it is. Otherwise the result is input * scale +
    // add, or scale / input + add. With scale 10, add 3 and input 5 that gives 53 or 5. A zero
    // input in the dividing form leaves the scale, so the result is 10 + 3 = 13.
    auto derived = [&](std::int32_t option, const kelm::NumberValue& fixed, const kelm::NumberValue& fallback,
                       double missing, bool multiplies, const kelm::NumberValue& scale, const kelm::NumberValue& add) {
        if (option < 0)
            return fixed;
        const kelm::NumberValue input = optionInput(option, fallback, missing, calibration);
        const kelm::NumberValue t = multiplies ? input * scale : input.payload() != 0 ? divide(scale, input) : scale;
        return t + add;
    };
    // Built in a local and stored at the end, so a throw on the way does not leave a half-filled
    // cache that passes for a current one.
    Cache cache;
    cache.gain = derived(m_gainOption, m_gain, m_gainInputDefault, 1.0, m_gainMultiplies, m_gainScale, m_gainAdd);
    cache.offset =
        derived(m_offsetOption, m_offset, m_offsetInputDefault, 0.0, m_offsetMultiplies, m_offsetScale, m_offsetAdd);
    // A zero gain could not be undone by toRaw, so it becomes 1. Replacing None here and for the
    // offset also matters because None means "not filled": the cache would otherwise be worked out
    // again on every call.
    if (cache.gain.payload() == 0 || cache.gain.type() == kelm::NumberValue::None)
        cache.gain = int32(1);
    if (cache.offset.type() == kelm::NumberValue::None)
        cache.offset = int32(0);

    const Kyn* owner = document();
    if (hasUnitOrQuantity(m_dynamicUnits) && owner && owner->unitSystem) {
        // Values reach this point in the override's units if one is set, else in the parent's,
        // else in the base units; resultUnits follows the same order.
        UnitDescriptor source = hasUnitOrQuantity(m_unitsOverride) ? m_unitsOverride
                                : parentUnits                     ? *parentUnits
                                                                  : m_baseUnits;
        const kelm::units::UnitSystem& units = *owner->unitSystem;
        kelm::units::ConversionPair pair;
        bool found = units.convert(unitId(source), unitId(m_dynamicUnits), pair);
        // A second attempt for a source the unit system cannot convert as given: resolve may
        // complete the id, and the conversion is then tried with the completed one.
        if (!found && hasUnitOrQuantity(source)) {
            kelm::units::UnitID completed = unitId(source);
            if (units.resolve(completed))
                found = units.convert(completed, unitId(m_dynamicUnits), pair);
        }
        // A pair of factor 1 and offset 0 is left as identity, so conversions skip the step and do
        // not multiply by a floating value for nothing.
        if (found && (pair.m != 1.0 || pair.c != 0.0)) {
            cache.unitsFactor = float64(pair.m);
            cache.unitsOffset = float64(pair.c);
            cache.unitsIdentity = false;
        }
    }
    m_cache = cache;
}

// Runs from the topmost parent down to the scalar itself, because a link may need the units of the
// one above it. Entry i of the result belongs to links[i], so the front entry is the scalar that
// started the chain.
std::vector<UnitDescriptor> UserScalar::prepare(const std::vector<const UserScalar*>& links, ICalibration* calibration)
{
    std::vector<UnitDescriptor> units(links.size());
    for (std::size_t i = links.size(); i-- > 0;) {
        const UnitDescriptor* above = i + 1 < links.size() ? &units[i + 1] : nullptr;
        links[i]->refreshCache(calibration, above);
        units[i] = links[i]->resultUnits(above);
    }
    return units;
}

// A busy link counts as current because it cannot be refreshed now: refreshCache would return
// without doing anything.
bool UserScalar::cacheCurrent(ICalibration* calibration) const
{
    if (m_busy)
        return true;
    const_cast<UserScalar*>(this)->checkCache(calibration);
    return m_cache.gain.type() != kelm::NumberValue::None && m_cache.offset.type() != kelm::NumberValue::None;
}

// One outdated link is enough to prepare the whole chain, since units flow down it; refreshCache
// then skips the links that still hold.
void UserScalar::prepareConversion(const std::vector<const UserScalar*>& links, ICalibration* calibration)
{
    for (const UserScalar* link : links) {
        if (!link->cacheCurrent(calibration)) {
            prepare(links, calibration);
            return;
        }
    }
}

// Example: this scalar has gain 2 and offset 1, its parent gain 10 and offset 0. A raw 3 becomes 3
// * 2 + 1 = 7 and then 70. If this scalar also converts units with factor 1.8 and offset 32, the
// result is 70 * 1.8 + 32 = 158.
kelm::NumberValue UserScalar::toPhysical(const kelm::NumberValue& value, ICalibration* calibration) const
{
    if (!m_enabled || m_busy)
        return value;
    const std::vector<const UserScalar*> links = chain(calibration);
    prepareConversion(links, calibration);
    // A disabled parent passes on what it gets, its own parents unused.
    std::size_t used = 0;
    kelm::NumberValue v = value;
    // The count reached here also bounds the units loop, so a disabled or busy link contributes
    // neither its gain nor its units, and nor does anything above it. A link with a function table
    // ignores its gain and offset.
    for (; used < links.size() && links[used]->m_enabled && !links[used]->m_busy; ++used) {
        const UserScalar& link = *links[used];
        v = link.functionTable() ? link.m_table->evaluate(v) : v * link.m_cache.gain + link.m_cache.offset;
    }
    // Units are applied from the highest used link down, ending with this scalar's own, because a
    // link's source units may be its parent's result.
    while (used-- > 0) {
        const Cache& cache = links[used]->m_cache;
        if (!cache.unitsIdentity)
            v = v * cache.unitsFactor + cache.unitsOffset;
    }
    return v;
}

// Undoes toPhysical from its last step to its first: units from this scalar upward, then tables or
// gains from the highest used link down. With the numbers given there, 158 goes back to 70, then
// 70 / 10 = 7, then (7 - 1) / 2 = 3.
kelm::NumberValue UserScalar::toRaw(const kelm::NumberValue& value, ICalibration* calibration) const
{
    if (!m_enabled || m_busy)
        return value;
    const std::vector<const UserScalar*> links = chain(calibration);
    prepareConversion(links, calibration);
    std::size_t used = 0;
    kelm::NumberValue v = value;
    for (; used < links.size() && links[used]->m_enabled && !links[used]->m_busy; ++used) {
        const Cache& cache = links[used]->m_cache;
        if (cache.unitsIdentity)
            continue;
        // A factor of 0 has no inverse, so only the offset is taken off and the division below is
        // never reached with it.
        if (cache.unitsFactor.toDouble() == 0.0)
            v = v - cache.unitsOffset;
        else
            v = v * float64(1.0 / cache.unitsFactor.toDouble()) +
                float64(-cache.unitsOffset.toDouble() / cache.unitsFactor.toDouble());
    }
    while (used-- > 0) {
        const UserScalar& link = *links[used];
        v = link.functionTable() ? link.m_table->evaluateInverse(v) : divide(v - link.m_cache.offset, link.m_cache.gain);
    }
    return v;
}

// The sign of the product decides, so two negative gains cancel: -2 and -3 give 6, which counts as
// increasing.
bool UserScalar::isIncreasing(ICalibration* calibration) const
{
    const std::vector<const UserScalar*> links = chain(calibration);
    prepare(links, calibration);
    double overall = 1.0;
    for (const UserScalar* link : links) {
        overall *= link->m_cache.gain.toDouble();
        if (!link->m_cache.unitsIdentity)
            overall *= link->m_cache.unitsFactor.toDouble();
    }
    return overall >= 0.0;
}

UnitDescriptor UserScalar::units(ICalibration* calibration) const
{
    return prepare(chain(calibration), calibration).front();
}

// The topmost parent decides, not this scalar, unless it has no parent.
bool UserScalar::isFloatingPoint(ICalibration* calibration) const
{
    return chain(calibration).back()->m_floatingInput;
}

// Builds one formula for the whole chain, written as (gain * x + offset) / (0 * x + 1). Going down
// from the top, a link's gain goes inside the form built so far and its unit conversion outside,
// which matches the order of steps in toPhysical. A parent of gain 10 over a child with gain 2 and
// offset 1 gives 20x + 10.
RationalFunction UserScalar::conversion(ICalibration* calibration) const
{
    const std::vector<const UserScalar*> links = chain(calibration);
    prepare(links, calibration);
    const kelm::NumberValue zero = int32(0);
    const kelm::NumberValue one = int32(1);
    RationalFunction form;
    for (std::size_t i = links.size(); i-- > 0;) {
        const Cache& cache = links[i]->m_cache;
        form = i + 1 < links.size() ? RationalFunction::compose(form, RationalFunction(cache.gain, cache.offset, zero, one))
                                    : RationalFunction(cache.gain, cache.offset, zero, one);
        if (!cache.unitsIdentity)
            form = RationalFunction::compose(RationalFunction(cache.unitsFactor, cache.unitsOffset, zero, one), form);
    }
    return form;
}

// The search starts at the topmost parent and ends at the first format with 0 or more decimals, so
// a parent's format wins over this scalar's own.
int UserScalar::formatDecimals(ICalibration* calibration) const
{
    const std::vector<const UserScalar*> links = chain(calibration);
    int decimals = -1;
    for (std::size_t i = links.size(); i-- > 0 && decimals < 0;)
        decimals = links[i]->m_format ? links[i]->m_format->decimals() : -1;
    return decimals;
}

void UserScalar::formatValue(kelm::String& text, const kelm::NumberValue& value) const
{
    text = m_format ? m_format->toText(value) : kelm::String(L"-");
}

// With a parent, the text is read as a double whatever this scalar's own input type, since a
// fraction may still be meaningful after scaling. Without one, a disabled scalar returns the
// number as read, and the input type decides between a double and a clamped 32-bit integer: "12.7"
// is 12 for integer input.
kelm::NumberValue UserScalar::textToValue(const kelm::String& text, bool* /*ok*/) const
{
    const std::string narrow = narrowText(text);
    if (parent(nullptr))
        return toRaw(float64(leadingDouble(narrow)), nullptr);
    if (!m_enabled)
        return float64(leadingDouble(narrow));
    if (m_floatingInput)
        return toRaw(float64(leadingDouble(narrow)), nullptr);
    return toRaw(int32(leadingInt32(narrow)), nullptr);
}

void UserScalar::setBaseUnits(const UnitDescriptor& units)
{
    m_baseUnits = units;
    changed();
}

void UserScalar::setFloatingInput(bool floating)
{
    m_floatingInput = floating;
    changed();
}

void UserScalar::setGain(const kelm::NumberValue& value)
{
    m_gain = value;
    changed();
}

void UserScalar::setOffset(const kelm::NumberValue& value)
{
    m_offset = value;
    changed();
}

void UserScalar::setGainScale(const kelm::NumberValue& value)
{
    m_gainScale = value;
    changed();
}

void UserScalar::setGainAdd(const kelm::NumberValue& value)
{
    m_gainAdd = value;
    changed();
}

void UserScalar::setGainMultiplies(bool multiplies)
{
    m_gainMultiplies = multiplies;
    changed();
}

void UserScalar::setOffsetScale(const kelm::NumberValue& value)
{
    m_offsetScale = value;
    changed();
}

void UserScalar::setOffsetAdd(const kelm::NumberValue& value)
{
    m_offsetAdd = value;
    changed();
}

void UserScalar::setOffsetMultiplies(bool multiplies)
{
    m_offsetMultiplies = multiplies;
    changed();
}

void UserScalar::setDynamicUnits(const UnitDescriptor& units)
{
    m_dynamicUnits = units;
    changed();
}

void UserScalar::setUnitsOverride(const UnitDescriptor& units)
{
    m_unitsOverride = units;
    changed();
}

// The flag is derived from the pointer, so after this call the two agree.
void UserScalar::setFunctionTable(kelm::RCPtr<FunctionTable> table)
{
    m_table = table;
    m_hasFunctionTable = static_cast<bool>(m_table);
    changed();
}

void UserScalar::setFormatText(const kelm::String& text)
{
    m_formatText = text;
    if (text.isEmpty())
        m_format.reset();
    else
        m_format.emplace(text);
}

// The cached gain and offset came from options under their old numbers, so the cache is dropped
// with the renumbering.
void UserScalar::optionIndexChanged(const std::vector<int>& newIndex)
{
    KynItem::optionIndexChanged(newIndex);
    renumberIndex(m_gainOption, newIndex);
    renumberIndex(m_offsetOption, newIndex);
    renumberIndex(m_parentSelector, newIndex);
    resetCache();
}

// The parent remembered for the selector is a position in the same list, so it would point at a
// different scalar after renumbering and has to be looked up again by name.
void UserScalar::userScalarIndexChanged(const std::vector<int>& newIndex)
{
    renumberIndex(m_parent, newIndex);
    m_selectedParent = -1;
    m_selectorValue = {};
    resetCache();
}

void UserScalar::assign(const UserScalar& other)
{
    setName(other.name());
    setIdentifier(other.identifier());
    setLongIdentifier(other.longIdentifier());
    setDisplayIdentifier(other.displayIdentifier());
    m_baseUnits = other.m_baseUnits;
    m_gain = other.m_gain;
    m_offset = other.m_offset;
    m_enabled = other.m_enabled;
    m_floatingInput = other.m_floatingInput;
    // The flag is taken over only together with a table. The table itself is shared with the other
    // scalar, not duplicated.
    m_hasFunctionTable = other.m_hasFunctionTable && other.m_table;
    m_table = m_hasFunctionTable ? other.m_table : kelm::RCPtr<FunctionTable>();
    m_gainOption = other.m_gainOption;
    m_offsetOption = other.m_offsetOption;
    m_parentSelector = other.m_parentSelector;
    const bool gainFromOption = other.hasGainOption();
    const bool offsetFromOption = other.hasOffsetOption();
    // Scale and add play a part only when an option supplies the input; without one they are left
    // as empty values.
    m_gainScale = gainFromOption ? other.m_gainScale : kelm::NumberValue();
    m_gainAdd = gainFromOption ? other.m_gainAdd : kelm::NumberValue();
    m_offsetScale = offsetFromOption ? other.m_offsetScale : kelm::NumberValue();
    m_offsetAdd = offsetFromOption ? other.m_offsetAdd : kelm::NumberValue();
    m_gainMultiplies = other.m_gainMultiplies;
    m_offsetMultiplies = other.m_offsetMultiplies;
    m_rangeByConversion = other.m_rangeByConversion;
    m_hidden = other.m_hidden;
    setFormatText(other.m_formatText);
    // The document has to be set before setParent, which needs its list of scalars to check for a
    // circle. An existing document is kept.
    if (!document() && other.document())
        setDocument(other.document());
    m_selectedParent = -1;
    m_selectorValue = {};
    resetCache();
    // Last because it can throw: by then the other settings are copied and the caches reset, and
    // this scalar's previous parent index stays in place.
    setParent(other.m_parent);
}

void UserScalar::setLegacy(const kelm::String& name, const kelm::String& units, double gain, double offset,
                           bool floatingInput, bool hasFunctionTable)
{
    setName(cut(name, NameWidth - 1));
    m_baseUnits = UnitDescriptor{};
    m_baseUnits.unit = cut(units, UnitsWidth);
    m_gain = float64(gain);
    m_offset = float64(offset);
    m_enabled = true;
    m_floatingInput = floatingInput;
    // The flag may be set here while the table is still null. Until readLegacyFunctionTable
    // supplies one, functionTable() gives null and conversions use gain and offset.
    m_hasFunctionTable = hasFunctionTable;
    m_table = kelm::RCPtr<FunctionTable>();
    m_gainOption = -1;
    m_offsetOption = -1;
    m_parentSelector = -1;
    m_gainScale = int32(1);
    m_gainAdd = int32(0);
    m_offsetScale = int32(1);
    m_offsetAdd = int32(0);
    m_gainMultiplies = false;
    m_offsetMultiplies = false;
    setFormatText(kelm::String());
    m_parent = -1;
    m_rangeByConversion = true;
    m_gainInputDefault = int32(1);
    m_offsetInputDefault = int32(0);
    resetCache();
}

// Called only when writing. The checks before the return each have their own version limit; those
// after it share 3.33.
void UserScalar::warnUnsupported(KynArchive& archive, int version) const
{
    if (m_parentSelector >= 0 && version < V327)
        archive.warning(kelm::translate(L"Dynamic user scalar units cannot be stored in Kyn file versions < 3.27"));
    if (!m_formatText.isEmpty() && version < V329)
        archive.warning(
            kelm::translate(L"%0: Format strings cannot be stored for User Scalars in Kyn file versions < 3.29").arg(name()));
    if (version >= V333)
        return;
    if (m_hidden)
        archive.warning(kelm::translate(L"User Scalar Hidden flag not supported in Kyn file versions < 3.33"));
    if (!properties().empty())
        archive.warning(kelm::translate(L"User Scalar Attributes not supported in Kyn file versions < 3.33"));
    if (!identifier().isEmpty())
        archive.warning(kelm::translate(L"User Scalar: 'Identifier' field not supported in KYN versions prior to 3.33"));
    if (!longIdentifier().isEmpty())
        archive.warning(
            kelm::translate(L"User Scalar: 'LongIdentifier' field not supported in KYN versions prior to 3.33"));
    if (!displayIdentifier().isEmpty())
        archive.warning(
            kelm::translate(L"User Scalar: 'DisplayIdentifier' field not supported in KYN versions prior to 3.33"));
}

void UserScalar::serialize(KynArchive& archive)
{
    const bool reading = archive.isReading();
    const int version = archive.version();
    if (!reading)
        warnUnsupported(archive, version);
    kelm::String itemName = name();
    kelm::String format = m_formatText;
    auto readTable = [&] {
        if (!m_hasFunctionTable)
            return;
        if (reading) {
            // Reads into a new table because the present one may be shared with a scalar copied by
            // assign, which would otherwise change too.
            kelm::RCPtr<FunctionTable> read(new FunctionTable);
            read->transferKyn(archive);
            m_table = read;
        } else {
            m_table->transferKyn(archive);
        }
    };
    // A flag without a table would announce a record that never follows.
    bool held = m_hasFunctionTable && m_table;

    if (version < V330) {
        const std::uint32_t start = archive.position();
        if (version < V323)
            transferCutOemText(archive, itemName, NameWidth);
        else
            archive.transferString(itemName);
        m_baseUnits.serialize(archive);
        transferFloat32(archive, m_gain);
        transferFloat32(archive, m_offset);
        archive.transfer8(m_enabled);
        archive.transfer8(m_floatingInput);
        archive.transfer8(held);
        // Must be set before readTable, which goes by the flag. When writing, it also clears a
        // flag that had no table, so the pointer used there is not null.
        m_hasFunctionTable = held;
        transferDouble(archive, m_gainScale);
        transferDouble(archive, m_gainAdd);
        archive.transfer8(m_gainMultiplies);
        archive.transfer32(m_gainOption);
        transferDouble(archive, m_offsetScale);
        transferDouble(archive, m_offsetAdd);
        archive.transfer8(m_offsetMultiplies);
        archive.transfer32(m_offsetOption);
        archive.transfer32(m_parent);
        // Fills up to 207 bytes counted from the record's start; a record of 150 bytes so far gets
        // 57 more. It has to come before the table, which is not part of that size.
        if (version < V316)
            archive.transferPadding(LegacyRecordSize - (archive.position() - start));
        if (version >= V327)
            archive.transfer32(m_parentSelector);
        if (version >= V329)
            archive.transferString(format);
        readTable();
    } else {
        archive.transferString(itemName);
        m_baseUnits.serialize(archive);
        transferTyped(archive, m_gain);
        transferTyped(archive, m_offset);
        archive.transfer8(m_enabled);
        archive.transfer8(m_floatingInput);
        transferTyped(archive, m_gainScale);
        transferTyped(archive, m_gainAdd);
        archive.transfer8(m_gainMultiplies);
        archive.transfer32(m_gainOption);
        transferTyped(archive, m_offsetScale);
        transferTyped(archive, m_offsetAdd);
        archive.transfer8(m_offsetMultiplies);
        archive.transfer32(m_offsetOption);
        archive.transfer32(m_parent);
        archive.transfer8(held);
        m_hasFunctionTable = held;
        readTable();
        archive.transfer32(m_parentSelector);
        archive.transferString(format);
        if (version >= V333) {
            archive.transfer8(m_hidden);
            serializeExtendedFields(archive);
        }
    }
    if (reading) {
        setName(itemName);
        setFormatText(format);
        // Members were read directly, so anything remembered from the previous content is dropped.
        // The parent index has not been checked for a circle at this point; chain() stops on one
        // when the scalar is used.
        m_selectedParent = -1;
        m_selectorValue = {};
        resetCache();
    }
}

void UserScalar::readLegacyFunctionTable(KynArchive& archive)
{
    kelm::RCPtr<FunctionTable> read(new FunctionTable);
    read->transferKyn(archive);
    m_table = read;
    m_hasFunctionTable = true;
    resetCache();
}

// The fixed part adds up to V306RecordSize: 20 for the name, 6 for the units, 4 each for gain and
// offset and 1 for each of three flags, 37 bytes. Locals are used because the transfer calls take
// references they may write to, and this method is const. Gain and offset are the fixed ones;
// options, parent and format have no place in this record.
void UserScalar::writeV306(KynArchive& archive) const
{
    kelm::String itemName = cut(name(), NameWidth - 1);
    kelm::String units = cut(m_baseUnits.unit, UnitsWidth);
    archive.transferFixedOemText(itemName, NameWidth);
    archive.transferFixedOemText(units, UnitsWidth + 1);
    kelm::NumberValue gain = m_gain;
    kelm::NumberValue offset = m_offset;
    transferFloat32(archive, gain);
    transferFloat32(archive, offset);
    bool enabled = m_enabled;
    bool floating = m_floatingInput;
    bool held = m_hasFunctionTable && m_table;
    archive.transfer8(enabled);
    archive.transfer8(floating);
    archive.transfer8(held);
    if (held)
        m_table->transferKyn(archive);
}

} // namespace kelmcom
