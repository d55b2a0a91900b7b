// Spin boxes: a number edit and two arrow buttons on one panel drawn as one edit field. The
// arrows, the Up and Down keys and typing change one value that the box keeps, clamps and
// reports; the value rules are plain functions.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_signal.h"
#include "data/kelm_variant.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/edits/kelm_gui_wx_numberedit.h"
#include "gui/app/kelm_gui_wx_panel.h"
#include "gui/edits/kelm_gui_wx_textedit.h"

#include <memory>

class wxToolTip;

namespace kelm::gui::wx {

// maximum above it, else at least minimum (with minimum > maximum the maximum wins for
// large values).
int spinClamp(int value, int minimum, int maximum);
// The same; NaN stays NaN.
double spinClampDouble(double value, double minimum, double maximum);
// Decade steps: 0 becomes 1; else 10 to the power (the truncated decade of the magnitude
// plus direction), keeping the sign (a negative value moves toward zero going up).
double logarithmicStep(double value, int direction);

// The two arrow buttons.
class SpinButton : public Panel
{
public:
    explicit SpinButton(wxWindow* parent, long style = Panel::DefaultStyle);

    Signal<int> spun;   // +1 up, -1 down

    // -1 counts as 0; the arrows take the keyboard focus only in mode 0.
    void setFocusOverride(int mode) override;
    void setFocusMode(int mode) { setFocusOverride(mode); }

    Button* upButton() const noexcept { return m_up; }
    Button* downButton() const noexcept { return m_down; }

private:
    void onUp() { spun.emit(1); }
    void onDown() { spun.emit(-1); }

    Button* m_up = nullptr;
    Button* m_down = nullptr;
};

// The panel of every spin box: the edit's colours, the themed frame, focus within, the
// arrows and the tool tip passed to the edit.
class SpinBoxBase : public Panel
{
public:
    SpinButton* spinButton() const noexcept { return m_button; }
    TextEdit* textEdit() const noexcept { return m_textEdit; }

    // The Up and Down keys step; any other key goes on.
    void onChar(wxKeyEvent& event);

protected:
    explicit SpinBoxBase(wxWindow* parent, long style);
    // Adds edit and button, binds the keys and the arrows.
    void place(TextEdit* edit);
    virtual void step(int direction) = 0;

    void DoSetToolTip(wxToolTip* tip) override;

private:
    TextEdit* m_textEdit = nullptr;
    SpinButton* m_button = nullptr;
};

class SpinBox : public SpinBoxBase, public Buddyable
{
public:
    SpinBox(wxWindow* parent, int minimum, int maximum, int value, long style = wxBORDER_THEME);

    Signal<int> valueChanged;
    Signal<int> entered;
    Signal<int> spun;

    void setValue(int value);
    int value() const noexcept { return m_value; }
    int minimum() const noexcept { return m_minimum; }
    int maximum() const noexcept { return m_maximum; }
    // The text set into the edit, then committed; false when it is no number.
    bool setText(const String& text);
    void selectAll();
    IntEdit* edit() const noexcept { return m_edit; }

    void step(int direction) override;
    bool commitText();

    double buddyValue() const override { return m_value; }
    void setBuddyValue(double value) override;
    BuddyRange buddyRange() const override { return {double(m_minimum), double(m_maximum), 1}; }

private:
    void applyText(const String& text);
    void onEnter(const String& text);

    IntEdit* m_edit = nullptr;
    int m_value;
    int m_minimum;
    int m_maximum;
};

class SpinBoxDouble : public SpinBoxBase, public Buddyable
{
public:
    SpinBoxDouble(wxWindow* parent, double minimum, double maximum, double value, double increment);

    Signal<double> valueChanged;
    Signal<double> entered;
    Signal<int> spun;

    bool logarithmic = false;

    void setValue(double value);
    double value() const noexcept { return m_value; }
    DoubleEdit* edit() const noexcept { return m_edit; }

    void step(int direction) override;
    bool commitText();

    double buddyValue() const override { return m_value; }
    void setBuddyValue(double value) override;
    BuddyRange buddyRange() const override { return {m_minimum, m_maximum, 0.1}; }

private:
    void applyText(const String& text);
    void onEnter(const String& text);

    DoubleEdit* m_edit = nullptr;
    double m_value;
    double m_minimum;
    double m_maximum;
    double m_increment;
};

// The value and its text of a SpinBoxGeneric.
class SpinBoxDelegate
{
public:
    virtual ~SpinBoxDelegate() = default;
    virtual String text() = 0;
    // True when the text was accepted.
    virtual bool setText(const String& text) = 0;
    // True when the value changed.
    virtual bool step(int direction) = 0;
    virtual Variant value() = 0;
    virtual bool setValue(const Variant& value) = 0;
};

class SpinBoxGeneric : public SpinBoxBase
{
public:
    SpinBoxGeneric(wxWindow* parent, std::unique_ptr<SpinBoxDelegate> delegate, long style = wxBORDER_THEME);
    ~SpinBoxGeneric() override;

    Signal<Variant> valueChanged;
    Signal<Variant> entered;

    void setValue(const Variant& value);
    Variant value() const { return m_delegate->value(); }
    bool setText(const String& text);
    SpinBoxDelegate& delegate() const noexcept { return *m_delegate; }

    void step(int direction) override;
    bool commitText();

private:
    void showDelegateText();
    void applyText(const String& text);
    void onEnter(const String& text);

    std::unique_ptr<SpinBoxDelegate> m_delegate;
    TextEdit* m_edit = nullptr;
};

} // namespace kelm::gui::wx
