// Text edits that hold a typed number: signed and unsigned integers shown in a base, a
// double with rounding, clamping and a choice of formats, and an unsigned edit with a "hex"
// switch. Each refuses impossible typing through its validator, turns the committed text
// into its value and reports it; each can be driven by a spin button or knob through
// Buddyable.
//
// The buddy operations and the typed getters carry their own names: value() of TextEdit
// already answers the text.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "core/kelm_signal.h"
#include "gui/app/kelm_gui_wx_panel.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "gui/edits/kelm_gui_wx_validator.h"
#include "xml/kelm_settingsproperty.h"

#include <cfloat>
#include <cstdint>
#include <functional>
#include <memory>

namespace kelm::gui::wx {

class CheckBox;

struct BuddyRange
{
    double minimum = 0;
    double maximum = 0;
    double step = 0;
};

// What a spin button or knob drives.
class Buddyable
{
public:
    virtual ~Buddyable() = default;
    virtual double buddyValue() const = 0;
    // Sets, shows and announces the value.
    virtual void setBuddyValue(double value) = 0;
    virtual BuddyRange buddyRange() const = 0;

    // Set by in-place editor factories; nothing here calls it.
    std::function<void()> editorHook;

protected:
    Buddyable() = default;
    Buddyable(const Buddyable&) = default;
    Buddyable& operator=(const Buddyable&) = default;
};

// The unsigned value of a double, values from 2^63 up included.
std::uint64_t doubleToUInt64(double value);

class IntEdit : public TextEdit, public Buddyable
{
public:
    IntEdit(wxWindow* parent, std::int64_t value, int base = 10, long style = 0);

    Signal<std::int64_t> valueChanged;

    using TextEdit::setValue;
    void setValue(std::int64_t value);
    // The text in the base; 0 when it is no number.
    std::int64_t number() const;
    int base() const noexcept { return m_base; }

    double buddyValue() const override { return static_cast<double>(number()); }
    void setBuddyValue(double value) override;
    BuddyRange buddyRange() const override { return {-2147483648.0, 2147483647.0, 1}; }

private:
    void onCommit(const String& text);

    int m_base;
};

class UIntEdit : public TextEdit, public Buddyable
{
public:
    UIntEdit(wxWindow* parent, std::uint64_t value, int base = 10, long style = 0);
    // Typing below minimum is Intermediate and reverts on commit.
    UIntEdit(wxWindow* parent, std::uint64_t value, std::uint64_t minimum, std::uint64_t maximum,
             unsigned minimumDigits, int base = 10, long style = 0);

    Signal<std::uint64_t> valueChanged;

    using TextEdit::setValue;
    void setValue(std::uint64_t value);
    std::uint64_t number() const;
    int base() const noexcept { return m_base; }
    // The base the text is read and written in; the validator is the caller's.
    void setBase(int base) noexcept { m_base = base; }
    void allowEmpty(bool allow);

    double buddyValue() const override { return static_cast<double>(number()); }
    void setBuddyValue(double value) override;
    BuddyRange buddyRange() const override { return {0, 4294967295.0, 1}; }

private:
    void onCommit(const String& text);

    int m_base;
    bool m_allowEmpty = false;
};

class DoubleEdit : public TextEdit, public Buddyable
{
public:
    DoubleEdit(wxWindow* parent, double value, long style = 0);

    Signal<double> valueChanged;

    // Rounds and clamps, then shows the formatted value.
    void setValue(double value);
    // The text set by code also sets the value.
    void setValue(const String& text) override;
    double number() const noexcept { return m_value; }

    void setMinimum(double minimum);
    void setMaximum(double maximum);
    double minimum() const noexcept { return m_minimum; }
    double maximum() const noexcept { return m_maximum; }
    void setAllowEmpty(bool allow);
    void setDecimals(int decimals);
    void setMaxDecimals(int maxDecimals);
    void setRoundDigits(int digits);
    int decimals() const noexcept { return m_decimals; }
    int maxDecimals() const noexcept { return m_maxDecimals; }
    int roundDigits() const noexcept { return m_roundDigits; }
    // Shapes the shown text of a number in place of the decimal rules; empty: those rules.
    void setFormatter(std::function<String(double)> formatter);

    // Half away from zero at roundDigits (when >= 0), as the value's decimal digits stand
    // (roundToDecimals), then clamp; a typed text rounds as typed. NaN stays.
    double roundAndClamp(double value) const;
    double clamp(double value) const;
    void reclamp();
    // Always with "." as the decimal point.
    String formatValue() const;
    // Empty with allow-empty is NaN; otherwise a double text. True when the value was set.
    bool parseText(const String& text);
    void updateText();

    // The edit's text as a String variant; a non-empty stored value is set as text.
    std::shared_ptr<SettingsProperty> valueSetting(const String& key);

    double buddyValue() const override { return m_value; }
    void setBuddyValue(double value) override;
    BuddyRange buddyRange() const override;

private:
    void onCommit(const String& text);

    double m_value = 0;
    int m_decimals = -1;
    int m_roundDigits = -1;
    int m_maxDecimals = -1;
    bool m_allowEmpty = false;
    double m_minimum = -DBL_MAX;
    double m_maximum = DBL_MAX;
    std::function<String(double)> m_formatter;
    RCPtr<DoubleValidator> m_validator;
};

class UIntEditWithHexOption : public Panel, public Buddyable
{
public:
    UIntEditWithHexOption(wxWindow* parent, std::uint64_t value, long style = Panel::DefaultStyle);

    Signal<std::uint64_t> valueChanged;

    // Keeps the number and shows it in the new base; no value signal.
    void setHex(bool hex);
    bool isHex() const;
    // Minimum digits while hexadecimal is shown.
    void setHexDigits(unsigned digits) noexcept { m_hexDigits = digits; }
    std::uint64_t number() const;
    void setValue(std::uint64_t value);
    void showMultipleValues();

    UIntEdit* edit() const noexcept { return m_edit; }
    CheckBox* hexBox() const noexcept { return m_hexBox; }

    double buddyValue() const override { return static_cast<double>(number()); }
    void setBuddyValue(double value) override;
    BuddyRange buddyRange() const override { return {0, 4294967295.0, 1}; }

private:
    void onCommit(const String& text);

    UIntEdit* m_edit = nullptr;
    CheckBox* m_hexBox = nullptr;
    RCPtr<UIntValidator> m_validator;
    unsigned m_hexDigits = 0;
};

} // namespace kelm::gui::wx
