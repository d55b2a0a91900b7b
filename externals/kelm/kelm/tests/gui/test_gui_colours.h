// Shared helpers of the colour tests: fixed theme colours (installed for the whole run, so no
// test asks the desktop theme, which needs a display) and observers that record what they
// are told.
#pragma once

#include "gui/theme/kelm_gui_wx_coloursource.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace kelm {

inline void PrintTo(const ColourRgba<unsigned char>& c, std::ostream* out)
{
    *out << "(" << int(c.red) << ", " << int(c.green) << ", " << int(c.blue) << ", " << int(c.alpha) << ")";
}

} // namespace kelm

namespace testgui {

using kelm::gui::wx::IColourObserver;
using kelm::gui::wx::IColourSource;
using kelm::gui::wx::Rgba;

// The entries of observer in source's list (a SmartColourBase).
inline std::size_t subscriptions(const IColourSource* source, const IColourObserver* observer)
{
    const auto* base = dynamic_cast<const kelm::gui::wx::SmartColourBase*>(source);
    return base != nullptr ? base->subscriptionCount(observer) : 0;
}

// The fixed theme colour of index: distinct for every index, opaque.
Rgba themeColour(int index);

// Clears every system colour override before and after each test.
class SystemColourTest : public ::testing::Test
{
protected:
    void SetUp() override { clearOverrides(); }
    void TearDown() override { clearOverrides(); }

    // Overrides index with colour and tells its followers, as a theme change does.
    static void changeSystemColour(int index, const Rgba& colour);

private:
    static void clearOverrides();
};

// Appends label to a shared log for each change it is told of; remembers replacements.
class Watcher : public IColourObserver
{
public:
    Watcher(std::string label, std::vector<std::string>& log) : m_label(std::move(label)), m_log(log) {}

    void colourChanged(IColourSource* source) override
    {
        m_log.push_back(m_label);
        changed.push_back(source);
        if (onChange)
            onChange(source);
    }
    void sourceReplaced(IColourSource* old, IColourSource* replacement) override
    {
        replaced.push_back({old, replacement});
    }

    struct Replacement
    {
        IColourSource* old;
        IColourSource* replacement;
    };
    std::vector<IColourSource*> changed;
    std::vector<Replacement> replaced;
    std::function<void(IColourSource*)> onChange;

private:
    std::string m_label;
    std::vector<std::string>& m_log;
};

} // namespace testgui
