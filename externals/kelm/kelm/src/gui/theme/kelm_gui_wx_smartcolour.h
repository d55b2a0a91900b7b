// SmartColour: a colour that may follow a source and tells its own observers when its colour
// changes. Being a source itself, colours chain; a chain that would loop is refused.
#pragma once

#include "gui/theme/kelm_gui_wx_coloursource.h"
#include "gui/theme/kelm_gui_wx_followingvalue.h"

#include <wx/colour.h>

namespace kelm::gui::wx {

struct SmartColourFollowing
{
    using Value = Rgba;
    using Source = IColourSource;
    using SourceBase = SmartColourBase;
    using Observer = IColourObserver;

    static Rgba read(const IColourSource& source) { return source.colour(); }
    // Throws CircularReferenceError with the SmartColour message.
    [[noreturn]] static void refuseLoop();
};

class SmartColour : public FollowingValue<SmartColour, SmartColourFollowing>
{
    using Following = FollowingValue<SmartColour, SmartColourFollowing>;

public:
    // Opaque black following the invalid source (which is also its default).
    SmartColour();
    // A fixed colour, with no source and no default source.
    explicit SmartColour(const Rgba& colour);
    explicit SmartColour(const wxColour& colour);
    // Follows the system source of index (0 Scrollbar ... 30 MenuBar); an index outside the
    // table means the invalid source.
    explicit SmartColour(int systemIndex);
    // Follows source, which is also the default.
    explicit SmartColour(IColourSource& source);
    // As the reference form; null means the invalid source.
    explicit SmartColour(IColourSource* source);
    // A plain colour text ("#FF8000", "255, 128, 0") fixes the colour and its default; a source
    // name ("Named/Red", "ButtonFace") is followed with a black, sourceless default; anything
    // else leaves the colour following the invalid source.
    explicit SmartColour(const String& text);
    explicit SmartColour(const char* text);   // system ANSI code page
    // The same source, value and default pair; subscribes on its own.
    SmartColour(const SmartColour& other);
    // assign, unless other is this.
    SmartColour& operator=(const SmartColour& other);
    // Whoever follows this colour moves on to its source.
    ~SmartColour() override;

    // Follows s (null: keeps the value, follows nothing). Throws CircularReferenceError,
    // changing nothing, when s depends on this colour.
    using Following::setSource;
    // Other's source and value; the default pair stays.
    void assign(const SmartColour& other) { Following::assign(other); }
    // Stops following (the subscription to the default source stays) and takes v.
    void setFixedColour(const Rgba& v);
    // Back to the default source, or to the default value when the default is the invalid
    // source, none, or one that follows this colour; notifies even when the colour stays.
    void reset();
    // The current source and value become the default.
    void resync();
    void setDefaultSource(IColourSource* s);
    void copyDefaultFrom(const SmartColour& other);
    void setSourceAndDefault(IColourSource* s);

    // Reads a colour text: a plain colour (fixed), else a source name, the group optional
    // (Named/Red, red, System/ButtonFace). On failure the colour follows the invalid source,
    // opaque black, and the result is false; the default pair is not touched. Throws only
    // CircularReferenceError, when the named source follows this colour.
    bool parse(const String& text);

    using Following::defaultSource;
    using Following::defaultValue;
    using Following::source;
    using Following::value;

    // Following one source: equal whatever the values; following none: equal to another
    // following none with the same four bytes.
    friend bool operator==(const SmartColour& a, const SmartColour& b);

    Rgba colour() const override { return m_value; }
    // The source's, else the hash text of the value.
    String name() const override;
    String qualifiedName() const override;
    using Following::dependsOn;
    IColourSource* followedSource() const override { return m_source; }

    void colourChanged(IColourSource* source) override { followedChanged(source); }
    using Following::sourceReplaced;
};

// The process-wide source that stands for no source: opaque black, without a name.
IColourSource* invalidColourSource();

// out follows a new tint mixing amount of tint into base (0 gives base, 1 tint). The tint
// follows the two SmartColours themselves and lives as long as something follows it.
void makeTint(SmartColour& out, SmartColour& base, SmartColour& tint, float amount);
// A tint from Window towards Highlight, following the two system sources.
SmartColour highlightTint(float amount);

} // namespace kelm::gui::wx
