// A typed property's value through the XML document archive: whatever way the archive hands
// the value over (its bytes or its text), loading gives the value, the stores and the refusal
// that the property's own text reading gives for the attribute's text, and saving gives the
// file that writing the property's text gives.
#include "base/kelm_exception.h"
#include "core/kelm_guardedobject.h"
#include "data/kelm_archive.h"
#include "model/kelm_property2.h"
#include "model/kelm_propertydescription.h"
#include "model/kelm_valuepolicies.h"
#include "xml/kelm_archivexmldoc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using kelm::String;

namespace {

// The object behind the tested properties. It counts stores as well as keeping the value, because
// loading "3" over an initial 3 looks the same by value whether or not anything was stored.
template <class V>
struct Holder : kelm::GuardedObject
{
    V get() const { return value; }
    void set(const V& newValue)
    {
        value = newValue;
        ++stores;
    }
    V value{};
    int stores = 0;
};

// NaN never equals itself, so two NaN results count as the same here; otherwise a text such as
// "nan" could fail although both ways of loading agree.
template <class V>
bool sameValue(const V& a, const V& b)
{
    if constexpr (std::is_floating_point_v<V>)
        return (std::isnan(a) && std::isnan(b)) || a == b;
    else
        return a == b;
}

// Used for failure messages only. An unsigned char prints as a number, not a character, and a
// double prints with six decimals, so two different tiny values can both appear as 0.000000.
template <class V>
std::string shown(const V& value)
{
    if constexpr (std::is_same_v<V, String>)
        return value.toUtf8();
    else if constexpr (std::is_same_v<V, kelm::ColourRgba<unsigned char>>)
        return std::to_string(value.red) + "," + std::to_string(value.green) + "," + std::to_string(value.blue) +
               "," + std::to_string(value.alpha);
    else if constexpr (std::is_enum_v<V>)
        return std::to_string(static_cast<int>(value));
    else
        return std::to_string(value);
}

// What one read left behind.
template <class V>
struct Outcome
{
    V value{};
    int stores = 0;
    // Stays empty when nothing was thrown, so comparing two outcomes also compares whether each
    // was refused.
    std::string error;
};

// The property reaches the holder through the pointer given here, so the holder has to outlive it;
// the callers declare the holder first for that reason.
template <class V, class Policy>
kelm::RCPtr<kelm::Property> propertyOf(Holder<V>& holder, const Policy& policy)
{
    return kelm::makePropertyMfn(&holder, &Holder<V>::get, &Holder<V>::set,
                                 kelm::makePropertyDescription(L"n", L"N", L""), policy);
}

// The element "p" with the attribute as written in the file (its escapes kept), or without
// it.
std::string elementWith(const std::optional<std::string>& attribute)
{
    // The attribute is pasted in without escaping, so a caller has to pass text that is already
    // valid inside double quotes. That lets "&#55;" reach the parser as a character reference.
    return attribute ? "<p value=\"" + *attribute + "\"/>" : std::string("<p/>");
}

// The element read into a property of the policy over a holder of the initial value, by the
// step given: what the holder ends with, how often it was stored to, and the error raised.
template <class V, class Policy, class Step>
Outcome<V> loadedBy(const Policy& policy, const V& initial, const std::optional<std::string>& attribute, Step step)
{
    // The document is given pointers into this string, so it is a named variable declared before
    // the document and is destroyed after it.
    const std::string text = elementWith(attribute);
    kelm::ArchiveXmlDoc document(kelm::Archive::Load);
    document.parse(text.data(), text.data() + text.size());
    kelm::ArchiveElementScope scope(document, true);
    EXPECT_TRUE(document.beginElement(L"p"));
    Holder<V> holder;
    // Written directly rather than through set(), so the store count starts at zero and covers
    // only what the step does.
    holder.value = initial;
    const kelm::RCPtr<kelm::Property> property = propertyOf(holder, policy);
    Outcome<V> outcome;
    // A refusal is turned into text so that two routes can be compared by message. The holder is
    // read after the handler, which shows what a refused load left behind; exceptions of other
    // types pass through to the test.
    try {
        step(document, *property);
    } catch (const kelm::Exception& e) {
        outcome.error = e.message().toUtf8();
    }
    outcome.value = holder.value;
    outcome.stores = holder.stores;
    return outcome;
}

// The route under test: the property loads itself, and the property and the archive settle between
// them how the value is handed over.
template <class V, class Policy>
Outcome<V> loadedThroughArchive(const Policy& policy, const V& initial, const std::optional<std::string>& attribute)
{
    return loadedBy(policy, initial, attribute,
                    [](kelm::ArchiveXmlDoc& document, kelm::Property& property) { property.serialize(document); });
}

// The attribute's text, as the archive reads it, given to the property's text reading.
template <class V, class Policy>
Outcome<V> loadedThroughText(const Policy& policy, const V& initial, const std::optional<std::string>& attribute)
{
    // The reference route. The attribute is read as plain text and setValueText() is called in
    // every case, also for an element without the attribute, when it gets whatever the archive
    // left in valueText.
    return loadedBy(policy, initial, attribute, [](kelm::ArchiveXmlDoc& document, kelm::Property& property) {
        String valueText;
        document.serializeAttribute(L"value", valueText);
        property.setValueText(valueText);
    });
}

// Expected results are not spelled out: the text route supplies them. Each attribute runs through
// both routes with a fresh document and holder, so no input affects the next. A case therefore
// checks that the two agree, not that a given text is accepted.
template <class V, class Policy>
void expectLoadsAsText(const Policy& policy, const V& initial, const std::vector<std::optional<std::string>>& attributes)
{
    for (const std::optional<std::string>& attribute : attributes) {
        const Outcome<V> got = loadedThroughArchive(policy, initial, attribute);
        const Outcome<V> want = loadedThroughText(policy, initial, attribute);
        const std::string label = attribute ? "value=\"" + *attribute + "\"" : std::string("no attribute");
        EXPECT_TRUE(sameValue(got.value, want.value)) << label << ": " << shown(got.value) << " != " << shown(want.value);
        EXPECT_EQ(got.stores, want.stores) << label;
        EXPECT_EQ(got.error, want.error) << label;
    }
}

std::string savedFile(kelm::Property& property)
{
    // The inner block makes the element scope end before toUtf8() is called, so the file is taken
    // from a finished document.
    kelm::ArchiveXmlDoc document(kelm::Archive::Save);
    {
        kelm::ArchiveElementScope scope(document, true);
        document.beginElement(L"p");
        property.serialize(document);
    }
    std::string file;
    document.toUtf8(file);
    return file;
}

// Takes the text by value because serializeAttribute() serves loading too and wants a String it
// may write to. Going through the archive gives the expected file the same escaping as the real
// one, so "a&b" can be compared without spelling out its escaped form.
std::string fileWithText(String text)
{
    kelm::ArchiveXmlDoc document(kelm::Archive::Save);
    {
        kelm::ArchiveElementScope scope(document, true);
        document.beginElement(L"p");
        document.serializeAttribute(L"value", text);
    }
    std::string file;
    document.toUtf8(file);
    return file;
}

// Saving writes what the policy's text of the value gives (its stored text where it has one).
template <class V, class Policy>
void expectSavesAsText(const Policy& policy, const std::vector<V>& values)
{
    // For bool the vector hands out temporaries, not references to elements; binding to a const
    // reference keeps each one alive for its pass.
    for (const V& value : values) {
        Holder<V> holder;
        holder.value = value;
        const kelm::RCPtr<kelm::Property> property = propertyOf(holder, policy);
        String text;
        // Decided at compile time for each policy, so a policy without storedTextOf() still
        // compiles and falls back to textOf().
        if constexpr (requires { policy.storedTextOf(value); })
            text = policy.storedTextOf(value);
        else
            text = policy.textOf(value);
        EXPECT_EQ(savedFile(*property), fileWithText(text)) << shown(value);
    }
}

// The texts every number reading meets: plain, at the type's edges and past them, in other
// bases, padded, signed, too long for the short reading, escaped in the file, non-ASCII,
// empty, and no number at all.
const std::vector<std::optional<std::string>> NumberTexts = {
    "0", "3", "50", "7", "-7", "007", "127", "128", "255", "256", "-128", "-129", "32767", "32768", "-32768", "-32769",
    "65535", "65536", "123456789", "-123456789", "1234567890", "4294967295", "4294967296", "0x1F", "0X1f",
    "$1F", "1Fh", "0b101", " 7", "7 ", "+7", "-", "", "abc", "7x", "1e3", "1.5", "&#55;", "&#x37;2",
    "\xD9\xA3", std::nullopt,
};

// One list serves all the policies, so the same text is in range for one and out of range for
// another: "256" fits a short but not an unsigned char. Once the references are resolved, "&#55;"
// reads as 7 and "&#x37;2" as 72.
TEST(PropertyXmlValue, NumbersLoadAsTheirTextReads)
{
    expectLoadsAsText<short>(kelm::SignedIntPolicy<short>{}, 3, NumberTexts);
    // In base 16 the same list means something else: "abc" is no decimal number but consists
    // entirely of hexadecimal digits.
    kelm::SignedIntPolicy<int> hex;
    hex.base = 16;
    expectLoadsAsText<int>(hex, 3, NumberTexts);
    expectLoadsAsText<unsigned short>(kelm::UnsignedIntPolicy<unsigned short>{}, 3, NumberTexts);
    expectLoadsAsText<unsigned int>(kelm::UnsignedIntPolicy<unsigned int>{}, 3, NumberTexts);
    // Limits tighter than the type separate the two range checks: "0" and "255" fit an unsigned
    // char but lie outside 1 to 100, while "256" does not even fit the type.
    kelm::BoundedIntPolicy<unsigned char> percent;
    percent.minimum = 1;
    percent.maximum = 100;
    expectLoadsAsText<unsigned char>(percent, 50, NumberTexts);
    // A range around zero does the same for signed texts: "-7" lies inside it, while "-128" fits a
    // short but lies below the minimum.
    kelm::BoundedIntPolicy<short> around;
    around.minimum = -10;
    around.maximum = 10;
    expectLoadsAsText<short>(around, 0, NumberTexts);
    expectLoadsAsText<bool>(kelm::BoolPropertyPolicy{}, false, NumberTexts);
    // Starting from true as well means a text that stores false changes the value, which it cannot
    // do when the holder is already false.
    expectLoadsAsText<bool>(kelm::BoolPropertyPolicy{}, true, {"1", "0", "true", "no", "2", "", std::nullopt});
}

TEST(PropertyXmlValue, RealsLoadAsTheirTextReads)
{
    // "&#49;.5" is 1.5 with its first digit written as a character reference, so the number is not
    // in the file as plain bytes.
    const std::vector<std::optional<std::string>> texts = {
        "0", "1.5", "-0.125", "3.14159", "1.", ".5", "-.5", "1e3", "-1E-3", "nan", "inf", "-inf", "",
        "abc", "1.5x", " 1.5", "1,5", "123456789012345678901234567", "&#49;.5", std::nullopt,
    };
    expectLoadsAsText<double>(kelm::RealPropertyPolicy{}, 2.0, texts);
    // The decimals setting concerns texts with more digits than it names, such as "3.14159" and
    // "-0.125"; allowEmpty concerns the empty attribute.
    kelm::RealPropertyPolicy cents;
    cents.decimals = 2;
    cents.allowEmpty = true;
    expectLoadsAsText<double>(cents, 2.0, texts);
}

TEST(PropertyXmlValue, ColoursChoicesAndTextsLoadAsTheirTextReads)
{
    using Colour = kelm::ColourRgba<unsigned char>;
    // "#010203" names the red, green and blue the holder starts with, so the store count shows
    // whether both routes treat an unchanged colour alike. The odd lengths around six and eight
    // digits test where a colour text is refused.
    expectLoadsAsText<Colour>(kelm::ColourPropertyPolicy{}, Colour{1, 2, 3, 255},
                              {"#112233", "#80112233", "#aabbcc", "#AaBbCc", "#010203", "#12345", "#1122334",
                               "#112233zz", "#11223344556677", "112233", "#", "", "#GG0000", "&#35;112233",
                               "10,20,30", std::nullopt});

    enum class Mode { Normal, Logic, Green };
    // Two entries share the label "Logic" but stand for different modes, so both routes have to
    // settle on the same one. The umlaut entry is loaded both as UTF-8 bytes and as a character
    // reference.
    kelm::EnumChoicePolicy<Mode> modes;
    modes.entries = {{String(L"Normal"), Mode::Normal}, {String(L"Logic"), Mode::Logic},
                     {String(L"Gr\u00FCn"), Mode::Green}, {String(L"Logic"), Mode::Green}};
    modes.defaultValue = Mode::Normal;
    expectLoadsAsText<Mode>(modes, Mode::Green,
                            {"Logic", "logic", "Normal", "Gr\xC3\xBCn", "Gr&#252;n", "Gr", "", " Logic", std::nullopt});

    const std::string longText(300, 'x');
    // The literal is split before its last letter because a hexadecimal escape takes in every hex
    // digit that follows, and "e" is one. The text "old" equals the initial value and so checks
    // the store count for an unchanged string.
    expectLoadsAsText<String>(kelm::StringPropertyPolicy{}, String(L"old"),
                              {"abc", "old", "", "a&amp;b", "&lt;tag&gt;", "Gr\xC3\xBC\xC3\x9F" "e", longText,
                               std::nullopt});
}

TEST(PropertyXmlValue, SavedFilesHoldThePolicysText)
{
    // The first and last values of the type are included; -32768 is the one whose magnitude does
    // not fit a short.
    expectSavesAsText<short>(kelm::SignedIntPolicy<short>{}, {0, 7, -7, 32767, -32768});
    kelm::SignedIntPolicy<short> hex;
    hex.base = 16;
    // 31 is 1F in base 16, so the text needs a letter digit, and -1 shows how a negative value is
    // written in that base.
    expectSavesAsText<short>(hex, {0, 31, -1});
    expectSavesAsText<unsigned int>(kelm::UnsignedIntPolicy<unsigned int>{}, {0U, 65536U, 4294967295U});
    expectSavesAsText<unsigned char>(kelm::BoundedIntPolicy<unsigned char>{}, {0, 9, 255});
    expectSavesAsText<bool>(kelm::BoolPropertyPolicy{}, {false, true});
    // Values that are hard to write as decimal text: one third has no finite decimal form,
    // negative zero differs from zero only in its sign, and infinity and NaN have no digits at
    // all.
    expectSavesAsText<double>(kelm::RealPropertyPolicy{},
                              {0.0, -0.0, 1.5, 1.0 / 3.0, -2.5e-300, 1e300, std::numeric_limits<double>::max(),
                               std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()});
    kelm::RealPropertyPolicy empty;
    empty.allowEmpty = true;
    expectSavesAsText<double>(empty, {std::numeric_limits<double>::quiet_NaN(), 4.25});

    using Colour = kelm::ColourRgba<unsigned char>;
    // Fully opaque colours stand beside alpha 0 and alpha 254, the latter one step short of
    // opaque.
    expectSavesAsText<Colour>(kelm::ColourPropertyPolicy{},
                              {Colour{0, 0, 0, 255}, Colour{0x12, 0xAB, 0xFF, 255}, Colour{1, 2, 3, 0}, Colour{1, 2, 3, 254}});

    enum class Mode { Normal, Logic, Green, Unnamed };
    kelm::EnumChoicePolicy<Mode> modes;
    modes.entries = {{String(L"Normal"), Mode::Normal}, {String(L"Lo<g>ic"), Mode::Logic},
                     {String(L"Gr\u00FCn"), Mode::Green}, {String(std::string(80, 'y')), Mode::Unnamed}};
    // The value 9 has no entry in the list, so this also covers a mode without a label; an enum
    // class has int as its underlying type, which makes the cast well defined.
    expectSavesAsText<Mode>(modes, {Mode::Normal, Mode::Logic, Mode::Green, Mode::Unnamed, static_cast<Mode>(9)});

    // Includes characters that have a special meaning in XML markup, and a tab, which a parser may
    // turn into a space if it is written unescaped in an attribute.
    expectSavesAsText<String>(kelm::StringPropertyPolicy{},
                              {String(), String(L"abc"), String(L"a&b\"c'<d>"), String(L"Gr\u00FC\u00DFe"),
                               String(std::string(64, 'z')), String(std::string(65, 'z')), String(L"tab\there")});
}

// A policy derived from one that reads or writes bytes, with texts of its own: its own text
// forms serve, not the bytes its base would take or give.
struct TenfoldPolicy : kelm::BoundedIntPolicy<short>
{
    TenfoldPolicy()
    {
        minimum = -1000;
        maximum = 1000;
    }
    // Widened before the multiplication, so the product cannot overflow a short; 4 gives "40".
    String textOf(short value) const { return String::number(static_cast<long long>(value) * 10); }
    std::optional<short> parseText(const String& text) const
    {
        // The reverse of textOf(): "70" gives 7. The division drops a remainder, so "75" would
        // give 7 as well.
        return static_cast<short>(kelm::StringToInt32(text) / 10);
    }
};

// The factor of ten makes the wrong path visible: the base's own forms would save 4 as "4" and
// load "70" as 70. As 70 lies within the policy's bounds, it would be stored rather than refused,
// and the value check would catch it.
TEST(PropertyXmlValue, ADerivedPolicysOwnTextFormsServe)
{
    Holder<short> holder;
    const kelm::RCPtr<kelm::Property> property = propertyOf(holder, TenfoldPolicy{});
    holder.value = 4;
    EXPECT_EQ(savedFile(*property), fileWithText(String(L"40")));
    EXPECT_EQ((loadedThroughArchive<short>(TenfoldPolicy{}, 0, std::string("70")).value), 7);
}

} // namespace
