// A number that keeps its storage type (width, signedness, floating or packed code) through
// comparisons, arithmetic, interpolation and text.
#pragma once

#include "base/kelm_string.h"

#include <cstddef>
#include <cstdint>

namespace kelm {

class Archive;
class NumberValue;

// The binary definition archive as typed numbers need it; the archive implements it.
class NumberArchive
{
public:
    virtual ~NumberArchive() = default;
    virtual bool isLoading() const = 0;
    virtual void transfer16(std::uint16_t& value) = 0;
    virtual void transfer32(std::uint32_t& value) = 0;
    virtual void transfer64(std::uint64_t& value) = 0;
    virtual void read(void* data, std::size_t size) = 0;
    virtual void write(const void* data, std::size_t size) = 0;
    virtual void warning(const String& text) = 0;
};

class NumberValue
{
public:
    enum class Stored { AsDouble, AsInt32, Typed, Bitmask };

    // Low four bits: size in bytes; 0x80 signed integer; 0x40 floating; 0x20 packed code.
    enum Type : int
    {
        None = 0,
        UInt8 = 1,
        UInt16 = 2,
        UInt24 = 3,
        UInt32 = 4,
        UInt64 = 8,
        Int8 = 129,
        Int16 = 130,
        Int24 = 131,
        Int32 = 132,
        Int64 = 136,
        Bool = 17,
        Float = 68,
        Double = 72,
        Code16 = 34,
        Code24 = 35,
        Code32 = 36,
    };

    // Turns a value into the packed form of a code kind (34-36). Until the ECU-definition
    // library installs one, a code kind keeps the low bytes of its size.
    using CodeConversion = std::uint64_t (*)(const NumberValue& value, int codeType);
    static void setCodeConversion(CodeConversion conversion);

    NumberValue() = default;
    NumberValue(std::uint64_t payload, int type) : m_payload(payload), m_type(type) {}

    static NumberValue fromInt64(std::int64_t value, int type = Int64);
    static NumberValue fromDouble(double value);
    static NumberValue fromFloat(float value);
    static NumberValue nan();

    std::uint64_t payload() const { return m_payload; }
    int type() const { return m_type; }

    static int byteSize(int type) { return type & 0x0F; }
    static int signedType(int size) { return size | 0x80; }
    static bool isSignedType(int type) { return (type & 0x80) != 0; }
    static bool isFloatingType(int type) { return type == Float || type == Double; }
    static bool isCodeType(int type) { return type == Code16 || type == Code24 || type == Code32; }

    static NumberValue minValue(int type);
    static NumberValue maxValue(int type);
    static int typeFromIndex(int index, bool* alternate = nullptr);
    static int indexOfType(int type);

    bool isInvalid() const;
    double toDouble() const;

    void convertTo(int target);
    bool shrink();
    void makeSigned();

    bool operator==(const NumberValue& other) const;
    bool operator<(const NumberValue& other) const;
    bool operator>(const NumberValue& other) const { return other < *this; }
    bool operator<=(const NumberValue& other) const { return *this == other || *this < other; }
    bool operator>=(const NumberValue& other) const { return *this == other || other < *this; }

    // Integer kinds wrap; integer division by zero raises InternalException.
    NumberValue operator+(const NumberValue& other) const;
    NumberValue operator-(const NumberValue& other) const;
    NumberValue operator*(const NumberValue& other) const;
    NumberValue operator/(const NumberValue& other) const;
    NumberValue operator<<(unsigned count) const;
    NumberValue operator>>(unsigned count) const;
    NumberValue abs() const;

    void step(int n);
    NumberValue interpolate(const NumberValue& other, double x) const;
    static double fraction(const NumberValue& value, const NumberValue& first, const NumberValue& second);

    void toText(String& out, int base) const;
    void toDisplayText(String& out, char format, int precision) const;
    static NumberValue parseTyped(const String& text);
    static NumberValue parseAs(const String& text, int type, bool* ok = nullptr);

    void transfer(NumberArchive& archive, Stored form);

    // Two attributes of the current element: the type code under typeName, then the value
    // under valueName (float or double for the floating kinds, signed 64-bit for signed
    // integers, unsigned 64-bit otherwise). Loading without typeName gives a signed 64-bit
    // value; loading without valueName leaves the value as it was.
    void serializeNumber(Archive& archive, const wchar_t* valueName, const wchar_t* typeName);
    // For files written before the type attribute existed, which held only signed 64-bit
    // values, or only doubles: the type to assume when typeName is absent.
    void serializeNumberInt64Default(Archive& archive, const wchar_t* valueName, const wchar_t* typeName);
    void serializeNumberDoubleDefault(Archive& archive, const wchar_t* valueName, const wchar_t* typeName);

private:
    enum class Untyped { Probe, Int64, Double };
    void serializeAttributes(Archive& archive, const wchar_t* valueName, const wchar_t* typeName, Untyped untyped);

    enum class Op { Add, Sub, Mul, Div };
    NumberValue arithmetic(const NumberValue& other, Op op) const;
    float floatValue() const;

    std::uint64_t m_payload = 0;
    int m_type = None;
};

// "@2i:" style prefixes: false when the text is no prefix or names an impossible size;
// true with type 0 for an unknown kind letter.
bool parseTypePrefix(const wchar_t* text, std::size_t length, int& type, std::size_t& prefixLength);

} // namespace kelm
