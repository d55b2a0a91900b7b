// MetaObject: the root of every definition object. Its virtual operations are the questions a
// definition, a calibration or a window may ask of any object; the defaults are those of an
// object that holds no value (a parameter table without a selected parameter answers so).
#pragma once

#include "base/kelmcom_dataref.h"
#include "model/kelmcom_rationalfunction.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_visitor.h"
#include "data/kelm_numbervalue.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace kelmcom {

class Category;
class EcuLogBuffer;
class EcuObject;
class EcuString;
class FunctionTable;
class ICalibration;
class Kyn;
class LogMap;
class LogMapBase;
class LogMapTarget;
class Map;
class Option;
class ParameterTable;
class Profile;
class Table;
class UserScalar;

// One element of an object: a position per axis; empty is the scalar element.
using ElementIndex = std::vector<int>;

// Object kinds, as stored and as the name look-up selects them.
enum ObjectKind : int
{
    KindRegister = 0,
    KindLogBuffer = 1,
    KindOption = 7,
    KindParameter = 8,
    KindTable = 9,
    KindMap = 10,
    KindEcuText = 11,
    KindUserScalar = 13,
    KindEnumeration = 14,
    KindParameterTable = 15,
    KindProfile = 16,
    KindLogMap = 17,
    KindCategory = 18,
    KindLogMapTarget = 19,
    KindOther = 23,
};

// The state argument of a write that keeps every state byte as it is.
constexpr std::uint8_t KeepState = 31;

class MetaObject : public kelm::GuardedObject
{
public:
    MetaObject() = default;
    MetaObject(const MetaObject&) = default;
    MetaObject& operator=(const MetaObject&) = delete;
    ~MetaObject() override = default;

    virtual void accept(kelm::Visitor& visitor);
    virtual std::unique_ptr<MetaObject> clone() const = 0;

    virtual Category* asCategory() { return nullptr; }
    virtual EcuLogBuffer* asEcuLogBuffer() { return nullptr; }
    virtual EcuObject* asEcuObject() { return nullptr; }
    virtual EcuString* asEcuString() { return nullptr; }
    virtual LogMap* asLogMap() { return nullptr; }
    virtual LogMapTarget* asLogMapTarget() { return nullptr; }
    virtual Map* asMap() { return nullptr; }
    virtual Option* asOption() { return nullptr; }
    virtual ParameterTable* asParameterTable() { return nullptr; }
    virtual Profile* asProfile() { return nullptr; }
    virtual Table* asTable() { return nullptr; }
    virtual UserScalar* asUserScalar() { return nullptr; }
    virtual LogMapBase* asLogMapBase() { return nullptr; }

    // Any kind of text is the name unless a class says otherwise.
    virtual kelm::String text(int kind) const;
    virtual int childCount() const { return 0; }
    virtual int elementCount(ICalibration* calibration) const;
    virtual bool isWritable() const { return false; }
    virtual MetaObject* childAt(int index) const;

    // Empty for an object without a value.
    virtual kelm::NumberValue readRaw(ICalibration* calibration, const ElementIndex& element,
                                      std::uint8_t* state = nullptr) const;
    virtual bool writeRaw(ICalibration* calibration, const kelm::NumberValue& value, const ElementIndex& element,
                          std::uint8_t state = KeepState);
    // NumberValue's own step by steps units of the value's type.
    virtual kelm::NumberValue stepValue(const kelm::NumberValue& value, int steps) const;
    virtual kelm::NumberValue rawToPhysical(const kelm::NumberValue& raw) const { return raw; }
    virtual kelm::NumberValue physicalToRaw(const kelm::NumberValue& physical) const { return physical; }
    virtual kelm::String valueToText(const kelm::NumberValue& value) const;
    virtual kelm::NumberValue textToValue(const kelm::String& text, bool* ok) const;
    // 0 and 1 as signed 32-bit.
    virtual std::pair<kelm::NumberValue, kelm::NumberValue> rawRange() const;
    virtual std::pair<double, double> physicalRange() const { return {0.0, 1.0}; }
    virtual int dependencyCount() const { return 0; }
    // Null for a negative index; past the end std::out_of_range "<class>::getDependency".
    virtual MetaObject* getDependency(int index) const;
    virtual DataRef dataRef(ICalibration* calibration) const;
    virtual kelm::String units() const;
    virtual int rawType() const { return kelm::NumberValue::None; }
    // textToValue, then writeRaw; false when the text is no value.
    virtual bool writeText(ICalibration* calibration, const kelm::String& text, const ElementIndex& element,
                           std::uint8_t state = KeepState);
    // readRaw, then rawToPhysical.
    virtual kelm::NumberValue readPhysical(ICalibration* calibration, const ElementIndex& element) const;
    // readRaw, then valueToText.
    virtual kelm::String readText(ICalibration* calibration, const ElementIndex& element) const;
    virtual int decimalPlaces() const { return 0; }
    virtual Kyn* document() const { return nullptr; }
    virtual kelm::String formatText() const;
    virtual bool isParameterLinked() const { return false; }
    virtual bool rangeByConversion() const { return true; }
    virtual bool isFloatingPoint() const { return false; }
    virtual bool isInvertedLookup() const { return false; }
    virtual const FunctionTable* functionTable() const { return nullptr; }
    virtual RationalFunction conversion() const { return {}; }
    virtual kelm::String displayName(ICalibration* calibration) const;
    virtual kelm::String name() const;
    virtual bool isHidden() const { return false; }
    virtual void setEnabled(bool /*enabled*/) {}
    virtual int kind() const { return KindOther; }
    virtual void refreshLayout(ICalibration* /*calibration*/) {}
    virtual void resetCache() {}

protected:
    [[noreturn]] static void throwDependencyRange(const char* className);
};

} // namespace kelmcom
