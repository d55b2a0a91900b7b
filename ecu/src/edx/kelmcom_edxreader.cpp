// Reading EDX text into an extension: the relaxed JSON walked key by key, records merged by id,
// includes confined to the definition folders, conditional blocks chosen by the definition, and
// function templates instantiated for the names functions list.
#include "edx/kelmcom_edxextension.h"

#include "formula/kelmcom_formulavm.h"
#include "model/kelmcom_calibrationinterface.h"
#include "model/kelmcom_kyn.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "system/kelm_path.h"
#include "text/kelm_colourtext.h"
#include "xml/kelm_versionrange.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <unordered_set>

namespace kelmcom {

using kelm::parsers::JsonParser;
namespace sym = kelm::parsers::lang_jsonx;

namespace {

constexpr kelm::parsers::ErrorCode ReaderError = 1;
constexpr kelm::parsers::ErrorCode MissingId = 3005;
// Bytes of text that template instances may produce in one read, so that templates whose texts
// repeat their captures cannot exhaust memory.
constexpr std::size_t MaxInstanceBytes = 32U << 20;

// A problem without a place in the text.
void reportTo(kelm::parsers::ListReporter& reporter, kelm::parsers::ErrorCode code, std::string message)
{
    kelm::parsers::Token token;
    token.code = code;
    token.message = std::move(message);
    reporter.report(token);
}

std::string utf8Of(const kelm::String& text)
{
    return text.toUtf8();
}

// Truncates toward zero and keeps the low 32 bits: 3.9 gives 3 and 4294967297 gives 1. NaN gives
// 0. Converting a double outside the 64-bit range is undefined in C++, so values near that limit
// are handled apart: the large positive ones give the low bits of INT64_MAX, which are -1, and the
// large negative ones give 0.
std::int32_t toInt32(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 9.2e18)
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(INT64_MAX)));
    if (value <= -9.2e18)
        return 0;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(value))));
}

// Folds the ASCII letters only and does not depend on the locale. The sizes are compared first
// because std::equal reads as many characters from b as a has.
bool equalsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

std::filesystem::path toFsPath(const kelm::String& path)
{
    return std::filesystem::path(path.toUtf8());
}

// Whether path lies in folder (both canonical), the folder itself excluded.
bool isInside(const std::filesystem::path& path, const std::filesystem::path& folder)
{
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty())
            continue;   // a trailing separator
        // Whole path elements are compared, not characters, so "/defs2/a" does not count as inside
        // "/defs".
        if (p == path.end() || *p != *f)
            return false;
    }
    return p != path.end();
}

// Gives no folder for an empty name, a path that cannot be resolved or one that is not a
// directory. The error_code overloads keep such cases from throwing.
std::optional<std::filesystem::path> canonicalFolder(const kelm::String& folder)
{
    if (folder.empty())
        return std::nullopt;
    std::error_code error;
    auto canonical = std::filesystem::canonical(toFsPath(folder), error);
    if (error || !std::filesystem::is_directory(canonical, error))
        return std::nullopt;
    return canonical;
}

// The length of the shortest name a template id matches.
std::size_t shortestMatch(std::string_view id)
{
    // Example: "FN_$N$*" gives 4, three for "FN_", one for "$N" and none for "$*". A "$" at the
    // very end has nothing after it and counts as an ordinary character.
    std::size_t length = 0;
    for (std::size_t i = 0; i < id.size(); ++i) {
        if (id[i] == '$' && i + 1 < id.size()) {
            const char next = id[++i];
            if (next != '*')
                ++length;   // "$N", "$+", "$?" and "$$" take one character at least
            continue;
        }
        ++length;
    }
    return length;
}

// Unknown sizes count as nothing: the open that follows fails for them.
std::uintmax_t fileSize(const std::filesystem::path& file)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    return error ? 0 : size;
}

} // namespace

// The walk over one source: each operation starts with the parser before a value and leaves it
// after that value, or stopped after a problem.
class EcuDefExtension::Reader
{
public:
    Reader(EcuDefExtension& extension, JsonParser& parser) : x(extension), p(parser) {}

    // Anything but an object at the root is reported and leaves the extension's records as they
    // were. readContent() expects the opening brace to have been read already, which beginObject()
    // does here.
    void readRoot()
    {
        p.start();
        if (p.beginObject())
            readContent();
        else
            reportTo(x.reporter, ReaderError, "Expected object at root of file");
    }

private:
    EcuDefExtension& x;
    JsonParser& p;

    void report(const std::string& message) { reportTo(x.reporter, ReaderError, message); }

    // Skips what is left of a container just opened.
    void skipOpened()
    {
        if (p.current().kind == sym::BeginObject) {
            while (p.tryKey())
                p.skipValue();
            p.expectEndObject();
        } else if (p.current().kind == sym::BeginArray) {
            while (p.skipValue()) {
            }
            p.expectEndArray();
        }
    }

    // One value: true with a scalar current, false (skipped) for a container or a problem.
    bool scalar()
    {
        // Every reader of a simple value goes through here. A container in its place is skipped as
        // a whole, so the walk stays in step with the keys that follow and the caller just gets no
        // value.
        if (!p.expectValue())
            return false;
        if (JsonParser::isScalarSymbol(p.current().kind))
            return true;
        skipOpened();
        return false;
    }

    // Leaves out untouched when the value is not a scalar, so a field keeps its default or what an
    // earlier record with the same id gave it.
    void text(std::string& out)
    {
        if (scalar())
            out = std::string(p.currentText());
    }

    void wideText(kelm::String& out)
    {
        if (scalar())
            out = kelm::String::fromUtf8(std::string(p.currentText()));
    }

    // NaN stands for "no scalar here". integer() turns it into 0 through toInt32(), while the
    // fields that hold a double take the NaN as it is.
    double number()
    {
        return scalar() ? p.tokenAsDouble() : std::nan("");
    }

    std::int32_t integer() { return toInt32(number()); }

    // Three outcomes: a number is stored and marked present, null clears the field so that a later
    // record can take back a number set earlier, and a value that is not a scalar counts as 0 and
    // present.
    void optionalInt(OptionalInt& out)
    {
        if (!scalar()) {
            out = {};
            out.present = true;
            return;
        }
        if (p.current().kind == sym::Null) {
            out = {};
            return;
        }
        out.value = toInt32(p.tokenAsDouble());
        out.present = true;
    }

    bool boolean() { return scalar() && p.tokenAsBool(); }

    void expression(Expression& out)
    {
        if (scalar()) {
            out.text = std::string(p.currentText());
            out.location = p.currentLocation();
        }
    }

    // One value or an array of values, each handed to take.
    void eachValue(const std::function<void()>& take)
    {
        // The two forms let a source write "x" for ["x"]. The check after each element ends the
        // loop once the parser has stopped on a problem.
        if (p.beginArray()) {
            while (!p.endArray()) {
                take();
                if (!p.ok())
                    return;
            }
        } else {
            take();
        }
    }

    // Appends to the list and does not clear it. When a record with the same id is read again,
    // from this source or an included one, its names are added to those already there, duplicates
    // included.
    void textList(std::vector<std::string>& list)
    {
        eachValue([&] {
                if (scalar())
                list.emplace_back(p.currentText());
        });
    }

    void wideList(std::vector<kelm::String>& list)
    {
        eachValue([&] {
            if (scalar())
                list.push_back(kelm::String::fromUtf8(std::string(p.currentText())));
        });
    }

    // A number literal as an element of a Point or Size array.
    double arrayNumber()
    {
        // Stricter than number(): the parser must find a number literal here, and pair() stops
        // when it does not.
        if (!p.expectNumber())
            return 0.0;
        return p.tokenAsDouble();
    }

    // Reads two numbers from an object or an array, so {"w": 2, "h": 1} and [2, 1] give the same
    // size. In the object form a missing key leaves its number unchanged. An empty short name
    // means that the key has no short form; without that test an empty key in the source would
    // match it.
    void pair(double& first, double& second, std::string_view firstKey, std::string_view firstShort,
              std::string_view secondKey, std::string_view secondShort)
    {
        if (p.beginObject()) {
            while (p.tryKey()) {
                const std::string_view key = p.currentText();
                if (key == firstKey || (!firstShort.empty() && key == firstShort))
                    first = number();
                else if (key == secondKey || (!secondShort.empty() && key == secondShort))
                    second = number();
                else
                    p.skipValue();
            }
            p.expectEndObject();
        } else if (p.beginArray()) {
            first = arrayNumber();
            if (!p.ok())
                return;
            second = arrayNumber();
            // Elements after the second are skipped, so [2, 1, 9] reads as 2 and 1.
            while (p.ok() && !p.endArray()) {
                if (!p.skipValue()) {
                    p.rejectCurrent("Expected value");
                    return;
                }
            }
        } else {
            p.reportExpected(sym::ObjectOrArray);
        }
    }

    void point(Point& out) { pair(out.x, out.y, "x", {}, "y", {}); }
    void size(Size& out) { pair(out.width, out.height, "width", "w", "height", "h"); }

    void shape(std::int32_t& out)
    {
        // A word that is none of the three leaves the shape as it was and is not reported, unlike
        // an unknown pin direction or wire pattern, which throws.
        std::string word;
        text(word);
        if (equalsNoCase(word, "rect"))
            out = edx::ShapeRect;
        else if (equalsNoCase(word, "round_rect"))
            out = edx::ShapeRoundRect;
        else if (equalsNoCase(word, "circle"))
            out = edx::ShapeCircle;
    }

    // Each element must be an object; fill reads its keys.
    void objects(const std::function<void()>& fill)
    {
        // Takes one object or an array of them. The opening brace is read here and the closing one
        // after fill, so fill must consume the keys and their values and nothing more.
        const auto one = [&] {
            if (!p.expectBeginObject())
                return;
            fill();
            p.expectEndObject();
        };
        if (p.beginArray()) {
            while (!p.endArray()) {
                one();
                if (!p.ok())
                    return;
            }
        } else {
            one();
        }
    }

    // Merge by id: the record of the object's id, created when new, reads the whole object.
    template <class Record, class Id>
    void records(std::vector<std::shared_ptr<Record>>& list, Id Record::*idField,
                 const std::function<void(Record&, std::string_view)>& readKey,
                 const std::function<void(Record&)>& finish = {})
    {
        // Reads each object twice. The first pass looks only for the id, which may stand anywhere
        // in the object; the second starts again at the brace and hands every key to readKey, now
        // that the record to fill is known. An object without an id creates no record.
        const auto one = [&] {
            // Taken before the brace is read, so that the second pass can expect the brace again.
            const JsonParser::Bookmark start = p.saveBookmark();
            if (!p.expectBeginObject())
                return;
            bool found = false;
            Id id{};
            while (p.tryKey()) {
                if (p.currentText() == "id") {
                    if constexpr (std::is_same_v<Id, std::string>)
                        text(id);
                    else
                        id = integer();
                    found = true;
                    break;
                }
                p.skipValue();
            }
            // After a syntax problem the position is left where the parser stopped. Going back
            // would read the same faulty text a second time.
            if (!p.ok())
                return;
            // Restored before the check for a missing id, so that the error points at the start of
            // the object and not at its end.
            p.restoreBookmark(start);
            if (!found) {
                p.reportError("\"id\" key not found in object", MissingId);
                return;
            }
            // Ids are compared exactly, with case. A record found here keeps the fields that the
            // new object does not name, which lets one source refine a connector or pin that
            // another one defined.
            auto at = std::find_if(list.begin(), list.end(), [&](const auto& record) { return (*record).*idField == id; });
            Record* record = nullptr;
            if (at == list.end()) {
                list.push_back(std::make_shared<Record>());
                record = list.back().get();
                record->*idField = id;
            } else {
                record = at->get();
            }
            p.expectBeginObject();
            while (p.tryKey()) {
                // The key is copied because reading the value moves the parser on, while readKey
                // still compares the key.
                const std::string key(p.currentText());
                readKey(*record, key);
            }
            p.expectEndObject();
            // Runs after the whole object, when the keys have been seen in whatever order they
            // came.
            if (finish)
                finish(*record);
        };
        if (p.beginArray()) {
            while (!p.endArray()) {
                one();
                if (!p.ok())
                    return;
            }
        } else {
            one();
        }
    }

public:
    // Reads the keys of an object whose brace is already open, and its closing brace. It serves
    // the root of every source and the value of a chosen conditional block, so it can enter itself
    // through both. The count bounds that recursion over all sources of one read together.
    void readContent()
    {
        if (++x.m_contentNesting > MaxContentNesting) {
            report("EDX blocks nested too deeply (" + std::to_string(MaxContentNesting) + ")");
            // The block is still consumed to its end, so the source around it can be read on after
            // the report.
            while (p.tryKey())
                p.skipValue();
            p.expectEndObject();
            --x.m_contentNesting;
            return;
        }
        while (p.tryKey()) {
            const std::string key(p.currentText());
            rootKey(key);
        }
        p.expectEndObject();
        --x.m_contentNesting;
    }

private:
    // Handles one top-level key and its value. Keys act in the order of the text: an include is
    // read completely before the next key, so later keys in the including source can refine the
    // records it brought. Unknown keys are skipped.
    void rootKey(const std::string& key)
    {
        if (key == "includes") {
            std::vector<std::string> names;
            textList(names);
            // A list cut short by a syntax problem is not followed, not even for the names read
            // before it.
            if (p.ok())
                readIncludes(names);
        } else if (key == "conditional") {
            readConditional();
        } else if (key == "ecu_family") {
            std::vector<std::string> names;
            textList(names);
            // The set drops families that several sources name.
            x.ecuFamilies.insert(names.begin(), names.end());
        } else if (key == "default_pin") {
            if (!p.expectBeginObject())
                return;
            while (p.tryKey()) {
                const std::string_view name = p.currentText();
                if (name == "size")
                    size(x.defaultPinSize);
                else if (name == "shape")
                    shape(x.defaultPinShape);
                else
                    p.skipValue();
            }
            p.expectEndObject();
        } else if (key == "connectors") {
            // Each level of connectors, sections and pins merges by id within its parent only. Pin
            // "1" of one section is thus a different record from pin "1" of another.
            records<Connector, std::string>(x.connectors, &Connector::id, [this](Connector& c, std::string_view k) { connectorKey(c, k); });
        } else if (key == "timers") {
            records<Timer, std::int32_t>(x.timers, &Timer::id, [this](Timer& t, std::string_view k) { timerKey(t, k); });
        } else if (key == "switches") {
            records<Switch, std::int32_t>(x.switches, &Switch::id, [this](Switch& s, std::string_view k) {
                if (k == "id")
                    s.id = integer();
                else if (k == "valid")
                    s.valid = boolean();
                else if (k == "channel")
                    text(s.channel);
                else if (k == "comment")
                    text(s.comment);
                else
                    p.skipValue();
            });
        } else if (key == "a2ds") {
            records<A2D, std::int32_t>(x.a2ds, &A2D::id, [this](A2D& a, std::string_view k) {
                if (k == "id")
                    a.id = integer();
                else if (k == "channel")
                    text(a.channel);
                else if (k == "name")
                    text(a.name);
                else if (k == "pullup")
                    a.pullup = number();
                else if (k == "comment")
                    text(a.comment);
                else
                    p.skipValue();
            });
        } else if (key == "pwms") {
            records<PWM, std::int32_t>(x.pwms, &PWM::id, [this](PWM& w, std::string_view k) {
                if (k == "id")
                    w.id = integer();
                else if (k == "out_pin")
                    optionalInt(w.outPin);
                else if (k == "comment")
                    text(w.comment);
                else
                    p.skipValue();
            });
        } else if (key == "system_constants") {
            records<SystemConstant, std::string>(x.systemConstants, &SystemConstant::id,
                                                 [this](SystemConstant& c, std::string_view k) {
                                                     if (k == "id")
                                                         text(c.id);
                                                     else if (k == "value")
                                                         text(c.value);
                                                     else
                                                         p.skipValue();
                                                 });
        } else if (OptionGroup* group = optionGroup(key, false)) {
            wideList(group->include);
        } else if (OptionGroup* excluded = optionGroup(key, true)) {
            wideList(excluded->exclude);
        } else if (key == "extend") {
            // These entries have no id and are not merged: each object adds one more, even when it
            // names the same definition object as an earlier one.
            objects([this] {
                auto extend = std::make_shared<Extend>();
                x.extends.push_back(extend);
                while (p.tryKey())
                    extendKey(*extend, std::string(p.currentText()));
            });
        } else if (key == "functions") {
            records<Function, std::string>(x.functions, &Function::id, [this](Function& f, std::string_view k) { functionKey(f, k); });
        } else if (key == "function_templates") {
            records<FunctionTemplate, std::string>(x.functionTemplates, &FunctionTemplate::id,
                                                   [this](FunctionTemplate& t, std::string_view k) {
                                                       // The id goes to the template itself, and the id of
                                                       // its inner function is not set here. An instance
                                                       // takes its id from the name it was made for.
                                                       if (k == "id")
                                                           text(t.id);
                                                       else
                                                           functionKey(t.function, k);
                                                   });
        } else {
            p.skipValue();
        }
    }

    // Finds the group for a key, or null when the key names none. With exclude set, the key must
    // end in "_exclude" and have something before it: "a2d_options_exclude" is cut to
    // "a2d_options" and gives that group, whose exclude list the caller then fills.
    OptionGroup* optionGroup(const std::string& key, bool exclude)
    {
        static constexpr std::string_view suffix = "_exclude";
        std::string_view base = key;
        if (exclude) {
            if (base.size() <= suffix.size() || base.substr(base.size() - suffix.size()) != suffix)
                return nullptr;
            base.remove_suffix(suffix.size());
        }
        if (base == "switch_inputs")
            return &x.switchInputs;
        if (base == "a2d_options")
            return &x.a2dOptions;
        if (base == "pwm_options")
            return &x.pwmOptions;
        if (base == "out_pin_options")
            return &x.outPinOptions;
        if (base == "timer_options")
            return &x.timerOptions;
        return nullptr;
    }

    void connectorKey(Connector& c, std::string_view k)
    {
        if (k == "id")
            text(c.id);
        else if (k == "part")
            text(c.part);
        else if (k == "comment")
            text(c.comment);
        else if (k == "pos")
            point(c.pos);
        else if (k == "size")
            size(c.size);
        else if (k == "sections")
            records<ConnectorSection, std::string>(c.sections, &ConnectorSection::id,
                                                   [this](ConnectorSection& s, std::string_view key) { sectionKey(s, key); });
        else
            p.skipValue();
    }

    // Pins merge by id, and each one is completed by inferDirection() after its keys are read.
    // Drawing items are added in the order of the text.
    void sectionKey(ConnectorSection& s, std::string_view k)
    {
        if (k == "id")
            text(s.id);
        else if (k == "pos")
            point(s.pos);
        else if (k == "size")
            size(s.size);
        else if (k == "comment")
            text(s.comment);
        else if (k == "pin_offset")
            point(s.pinOffset);
        else if (k == "pins")
            records<Pin, std::string>(
                s.pins, &Pin::id, [this](Pin& pin, std::string_view key) { pinKey(pin, key); },
                [](Pin& pin) { pin.inferDirection(); });
        else if (k == "diagram")
            objects([this, &s] {
                // A drawing item's id is only stored, not used for merging, so reading the same id
                // again adds a second item.
                auto item = std::make_shared<DiagramItem>();
                s.diagram.push_back(item);
                while (p.tryKey())
                    diagramKey(*item, std::string(p.currentText()));
            });
        else
            p.skipValue();
    }

    void diagramKey(DiagramItem& d, const std::string& k)
    {
        if (k == "id")
            text(d.id);
        else if (k == "shape")
            shape(d.shape);
        else if (k == "radius")
            d.radius = number();
        else if (k == "stroke_width")
            d.strokeWidth = number();
        else if (k == "fill")
            d.fill = boolean();
        else if (k == "pos")
            point(d.pos);
        else if (k == "size")
            size(d.size);
        else if (k == "comment")
            text(d.comment);
        else
            p.skipValue();
    }

    void pinKey(Pin& pin, std::string_view k)
    {
        if (k == "id") {
            text(pin.id);
        } else if (k == "func") {
            text(pin.func);
        } else if (k == "dir") {
            std::string word;
            text(word);
            // Checked before the word is compared, so that a syntax problem stays a reported error
            // and does not turn into the exception for an unknown direction.
            if (!p.ok())
                return;
            if (equalsNoCase(word, "I"))
                pin.dir = edx::DirInput;
            else if (equalsNoCase(word, "O"))
                pin.dir = edx::DirOutput;
            else if (equalsNoCase(word, "IO"))
                pin.dir = edx::DirInputOutput;
            else
                throw kelm::Exception(kelm::translate(L"Unknown pin direction %0").argUtf8(word));
        } else if (k == "pwm") {
            optionalInt(pin.pwm);
        } else if (k == "out_pin") {
            optionalInt(pin.outPin);
        } else if (k == "swt") {
            optionalInt(pin.swt);
        } else if (k == "swt2") {
            optionalInt(pin.swt2);
        } else if (k == "a2d") {
            optionalInt(pin.a2d);
        } else if (k == "timer") {
            optionalInt(pin.timer);
        } else if (k == "pullup") {
            // A string is kept as the text of an expression and a number as the value itself. The
            // two land in different fields, and reading one does not clear the other.
            if (p.tryScalar(sym::StringLiteral))
                pin.pullupExpression = std::string(p.currentText());
            else if (p.tryNumber())
                pin.pullup = p.tokenAsDouble();
            else
                p.reportExpected(sym::StringLiteralOrNumber);
        } else if (k == "mux") {
            text(pin.mux);
        } else if (k == "pos") {
            point(pin.pos);
        } else if (k == "size") {
            size(pin.size);
        } else if (k == "shape") {
            shape(pin.shape);
        } else if (k == "comment") {
            text(pin.comment);
        } else if (k == "wire") {
            wire(pin.wire);
        } else if (k == "used_if") {
            objects([this, &pin] {
                // The entry is built apart and added once its keys are read. Entries add up when
                // the pin is read again from another object.
                UsedIf use;
                while (p.tryKey()) {
                    const std::string_view key = p.currentText();
                    if (key == "func")
                        text(use.func);
                    else if (key == "expr")
                        expression(use.expr);
                    else if (key == "option")
                        text(use.option);
                    else
                        p.skipValue();
                }
                pin.usedIf.push_back(std::move(use));
            });
        } else {
            p.skipValue();
        }
    }

    void wire(Wire& w)
    {
        if (!p.expectBeginObject())
            return;
        while (p.tryKey()) {
            const std::string k(p.currentText());
            if (k == "colour") {
                // A wire's colours and widths are replaced when they are read again, while text
                // lists elsewhere grow.
                w.colours.clear();
                eachValue([&] {
                    // Opaque black stands in for a value that is not a scalar or not a colour, so
                    // each element of the source still gives one entry and the positions hold.
                    std::uint32_t colour = 0xFF000000U;
                    if (scalar()) {
                        // Alpha starts at 255 for colours that state none. The bytes are packed
                        // from the low end: 0x12, 0x34, 0x56 and 255 become 0xFF563412.
                        std::uint8_t bytes[4] = {0, 0, 0, 255};
                        if (kelm::ParseHashColour(kelm::String::fromUtf8(std::string(p.currentText())), bytes))
                            colour = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
                    }
                    w.colours.push_back(colour);
                });
            } else if (k == "widths") {
                w.widths.clear();
                eachValue([&] { w.widths.push_back(integer()); });
            } else if (k == "pattern") {
                std::string word;
                text(word);
                if (!p.ok())
                    return;
                // Full words and their first letters are accepted in any case. "line" has no short
                // form, because "l" already means longitudinal.
                static const std::pair<std::string_view, std::int32_t> words[] = {
                    {"solid", edx::WireSolid},           {"s", edx::WireSolid},      {"diagonal", edx::WireDiagonal},
                    {"d", edx::WireDiagonal},            {"transverse", edx::WireTransverse},
                    {"t", edx::WireTransverse},          {"longitudinal", edx::WireLongitudinal},
                    {"l", edx::WireLongitudinal},        {"line", edx::WireLine},
                };
                const auto found = std::find_if(std::begin(words), std::end(words),
                                                [&](const auto& entry) { return equalsNoCase(word, entry.first); });
                if (found == std::end(words))
                    throw kelm::Exception(kelm::translate(L"Unknown wire pattern %0").argUtf8(word));
                w.pattern = found->second;
            } else if (k == "text") {
                text(w.text);
            } else {
                p.skipValue();
            }
        }
        p.expectEndObject();
    }

    void timerKey(Timer& t, std::string_view k)
    {
        if (k == "id")
            t.id = integer();
        else if (k == "tc_alias")
            t.tcAlias = integer();
        else if (k == "valid")
            t.valid = boolean();
        else if (k == "name")
            text(t.name);
        else if (k == "comment")
            text(t.comment);
        else if (k == "channels")
            textList(t.channels);
        else
            p.skipValue();
    }

    void extendKey(Extend& e, const std::string& k)
    {
        // The names a source may use for the kind of object, with the numbers stored in
        // Extend::kind. The comparison is exact, so "Option" is an unknown key and is skipped.
        static const std::pair<std::string_view, std::int32_t> kinds[] = {
            {"ecuregister", 0},   {"option", 7},        {"channel", 8},   {"table", 9},       {"map", 10},
            {"ecustring", 11},    {"userscalar", 13},   {"enum", 14},     {"channeltable", 15},
            {"logmap", 17},       {"category", 18},     {"logmaptarget", 19}, {"virtual", Extend::KindVirtual},
        };
        const auto kind = std::find_if(std::begin(kinds), std::end(kinds), [&](const auto& entry) { return entry.first == k; });
        // The kind is the key and the object's name its value: "option": "abc" sets kind 7 and the
        // name "abc" in one step. If an object has several such keys, the last one counts.
        if (kind != std::end(kinds)) {
            e.kind = kind->second;
            wideText(e.name);
        } else if (k == "name") {
            wideText(e.name);
        } else if (k == "description") {
            // Created once per entry, so a second description key changes the first one's text or
            // append flag in place.
            if (!e.description)
                e.description = std::make_shared<edx::Description>();
            if (p.beginObject()) {
                while (p.tryKey()) {
                    const std::string_view key = p.currentText();
                    if (key == "text")
                        wideText(e.description->text);
                    else if (key == "append")
                        e.description->append = boolean();
                    else
                        p.skipValue();
                }
                p.expectEndObject();
            } else {
                // The short form, a plain string, sets the text and leaves append as it was, which
                // is false for a new description.
                wideText(e.description->text);
            }
        } else {
            p.skipValue();
        }
    }

    // Shared by plain functions and the inner function of templates. For a template the texts are
    // stored unexpanded, and instantiateTemplate() fills in the captures later. The lists grow
    // when the same id is read again, while single texts are replaced.
    void functionKey(Function& f, std::string_view k)
    {
        if (k == "id")
            text(f.id);
        else if (k == "name")
            text(f.name);
        else if (k == "comment")
            text(f.comment);
        else if (k == "help")
            text(f.help);
        else if (k == "options")
            textList(f.options);
        else if (k == "channels")
            textList(f.channels);
        else if (k == "tables")
            textList(f.tables);
        else if (k == "maps")
            textList(f.maps);
        else if (k == "objects")
            textList(f.objects);
        else if (k == "inputs")
            textList(f.inputs);
        else if (k == "outputs")
            textList(f.outputs);
        else if (k == "locals")
            textList(f.locals);
        else if (k == "functions")
            textList(f.functions);
        else if (k == "enable_if")
            enableIf(f.enableIf);
        else
            p.skipValue();
    }

    // Fills the rule in place, so reading the function again can add an option or more excluded
    // names without losing the expression read before.
    void enableIf(EnableIf& e)
    {
        if (!p.expectBeginObject())
            return;
        while (p.tryKey()) {
            const std::string k(p.currentText());
            if (k == "expr") {
                expression(e.expr);
            } else if (k == "option") {
                text(e.option);
            } else if (k == "exclude") {
                if (!p.expectBeginObject())
                    return;
                while (p.tryKey()) {
                    const std::string key(p.currentText());
                    if (key == "options")
                        textList(e.exclude.options);
                    else if (key == "channels")
                        textList(e.exclude.channels);
                    else if (key == "tables")
                        textList(e.exclude.tables);
                    else if (key == "maps")
                        textList(e.exclude.maps);
                    else if (key == "objects")
                        textList(e.exclude.objects);
                    else if (key == "functions")
                        textList(e.exclude.functions);
                    else
                        p.skipValue();
                }
                p.expectEndObject();
            } else {
                p.skipValue();
            }
        }
        p.expectEndObject();
    }

    // Reads the named sources in order, each with a parser of its own, while the including one
    // waits at the end of its list. A name that cannot be used is reported and the next one is
    // tried.
    void readIncludes(const std::vector<std::string>& names)
    {
        for (const std::string& name : names) {
            if (x.includeStack.empty()) {
                report("EDX include without parent file");
                continue;
            }
            kelm::String path = kelm::String::fromUtf8(name);
            if (!kelm::IsAbsolutePath(path)) {
                // The top of the stack is the source that holds this include, so relative names
                // count from its folder and not from that of the outermost source. Text read from
                // memory can include by relative name only when it was given an absolute path as
                // its name.
                const kelm::String& parent = x.includeStack.back();
                if (!kelm::IsAbsolutePath(parent)) {
                    report("EDX include: parent file is not on disk");
                    continue;
                }
                path = kelm::JoinPath(kelm::ParentFolder(parent), path);
            }
            // Noted before the attempt, so the list also holds files that could not be opened or
            // were refused, and a file included twice appears twice.
            x.files.push_back(path);
            // The result is not needed here: problems go to the reporter that all sources of the
            // extension share, and the including source is read on.
            x.includeFile(path);
        }
    }

    // Accepts two forms: an array of blocks, which is one chain, and an array of such arrays,
    // which is several chains. Each chain applies at most one block, so several chains let
    // independent choices stand side by side.
    void readConditional()
    {
        if (!p.expectBeginArray())
            return;
        if (p.beginArray()) {
            readChain();
            while (p.ok() && !p.endArray()) {
                if (!p.expectBeginArray())
                    return;
                readChain();
            }
        } else {
            // The blocks stand directly in the outer array, so the chain's closing bracket is the
            // outer one and nothing is left to read.
            readChain();
        }
    }

    // The elements of a chain, its "[" read: the first block chosen is applied.
    void readChain()
    {
        bool chosen = false;
        while (!p.endArray()) {
            // Works like if, else if and else. After a block is chosen, the ones behind it are
            // skipped unread, so their criteria are not evaluated and cannot report errors.
            // Elements that are not objects are skipped too.
            if (!chosen && p.beginObject())
                chosen = readBlock();
            else if (!p.skipValue())
                p.expectValue();
        }
    }

    // Returns whether the block was chosen. The value is only marked on the first pass, because
    // the criteria may stand after it in the text and must all be known before any of its content
    // changes the extension.
    bool readBlock()
    {
        std::optional<std::string> criteria[5];   // version, version_raw, version_extension, epk, condition
        static constexpr std::string_view names[5] = {"version", "version_raw", "version_extension", "epk", "condition"};
        std::optional<JsonParser::Bookmark> value;
        while (p.tryKey()) {
            const std::string key(p.currentText());
            const auto named = std::find(std::begin(names), std::end(names), key);
            if (named != std::end(names)) {
                std::string textValue;
                text(textValue);
                // The index in names is also the index in criteria, so the order of the two arrays
                // must stay the same, and chosen() relies on it too.
                criteria[named - std::begin(names)] = std::move(textValue);
            } else if (key == "value") {
                value = p.saveBookmark();
                p.skipValue();
            } else {
                p.skipValue();
            }
        }
        p.expectEndObject();
        if (!p.ok() || !chosen(criteria))
            return false;
        const JsonParser::Bookmark after = p.saveBookmark();
        // A chosen block without a value is reported but still counts as chosen, so the chain ends
        // with it.
        if (!value) {
            p.reportExpected(sym::BeginObject);
            return true;
        }
        // Jumps back to the marked value and reads it as if its keys stood at the top level,
        // including further includes and conditional blocks.
        p.restoreBookmark(*value);
        if (p.expectBeginObject())
            readContent();
        // Returns to the place behind the block's closing brace, where readChain() expects to find
        // the next element or the end of the chain.
        p.restoreBookmark(after);
        return true;
    }

    // All criteria that are given must hold. A block with none is chosen whenever its turn comes,
    // so it can serve as the last, "else" block of a chain. Version criteria fail without a
    // definition, as there is nothing to compare with.
    bool chosen(const std::optional<std::string> (&criteria)[5])
    {
        Kyn* definition = x.definition.get();
        const auto versionHolds = [&](const std::string& range, const std::string& version) {
            // The reporter is handed over so that a malformed range can be reported along with the
            // other problems of the read.
            const kelm::VersionRangeExpr expression(range, &x.reporter);
            return expression.matches(version);
        };
        if (criteria[0] && (definition == nullptr || !versionHolds(*criteria[0], definition->versionText().toUtf8())))
            return false;
        if (criteria[1] && (definition == nullptr || !versionHolds(*criteria[1], definition->ecuVersion.toUtf8())))
            return false;
        if (criteria[2] && (definition == nullptr || !versionHolds(*criteria[2], definition->versionSuffix().toUtf8())))
            return false;
        if (criteria[3] && (definition == nullptr || !versionHolds(*criteria[3], definition->identity.text("EPK"))))
            return false;
        if (criteria[4]) {
            // The condition runs against a NullCalibration made for the definition, since no real
            // calibration takes part in reading. Any result other than 0 chooses the block.
            NullCalibration calibration(definition);
            FormulaA2LVM::Holder program;
            if (!FormulaA2LVM::compile(program, *criteria[4], &calibration, &x.reporter))
                return false;
            try {
                return FormulaA2LVM::run(*program) != 0.0;
            } catch (const kelm::Exception& failure) {
                // A condition that fails while running is reported and counts as not met, so the
                // chain goes on with its next block.
                report(failure.what());
                return false;
            }
        }
        return true;
    }
};

EcuDefExtension::EcuDefExtension(Kyn* owner) : definition(owner) {}

EcuDefExtension::~EcuDefExtension() = default;

std::shared_ptr<EcuDefExtension> EcuDefExtension::create(Kyn* owner)
{
    return std::make_shared<EcuDefExtension>(owner);
}

// The folder set by the caller comes first; the user's KELM/KYN folder is worked out only when
// none is set.
kelm::String EcuDefExtension::definitionsFolder() const
{
    if (!m_definitionsFolder.empty())
        return m_definitionsFolder;
    return kelm::JoinPath(kelm::JoinPath(kelm::KnownFolderPath(3), L"KELM"), L"KYN");
}

bool EcuDefExtension::readSource(std::string_view bytes, const kelm::String& name)
{
    // An exception may have left the count of a read before.
    if (includeStack.empty()) {
        m_contentNesting = 0;
        m_includes = 0;
        m_includeBytes = 0;
        m_includeLimitReported = false;
    }
    // The name goes on the stack before parsing, because relative includes, the depth limit and
    // the test for the outermost source all look at it. It is taken off on both ways out, so an
    // exception does not make the next read look like a nested one.
    includeStack.push_back(name);
    try {
        auto source = std::make_shared<kelm::parsers::SourceFiles>();
        source->add(std::vector<char>(bytes.begin(), bytes.end()), name.toUtf8());
        // Stored before parsing, since parseSource() only borrows the source and relies on this
        // list to keep it alive.
        sources.push_back(source);
        const bool ok = parseSource(*source);
        includeStack.pop_back();
        return ok;
    } catch (...) {
        includeStack.pop_back();
        throw;
    }
}

bool EcuDefExtension::readFile(const kelm::String& path)
{
    // With a read already under way the file is treated as an include, so the limits and allowed
    // folders of that read apply and its counts are not reset.
    if (!includeStack.empty())
        return includeFile(path);
    // The outermost source from disk: its folder may be included from.
    m_contentNesting = 0;
    m_includes = 0;
    m_includeBytes = 0;
    m_includeLimitReported = false;
    std::error_code error;
    const auto canonical = std::filesystem::canonical(toFsPath(path), error);
    // For "/proj/a/main.edx" this is "/proj/a", which opens that folder and those below it to
    // includes. When the path cannot be resolved it stays empty, and includeFile() reports the
    // failure.
    m_sourceFolder = error ? kelm::String() : kelm::String::fromUtf8(canonical.parent_path().string());
    bool ok = false;
    try {
        ok = includeFile(path);
    } catch (...) {
        // Cleared on every way out, so that a later source read from memory cannot include from
        // the folder of this file.
        m_sourceFolder.clear();
        throw;
    }
    m_sourceFolder.clear();
    return ok;
}

// Expects a canonical path, in which ".." and symbolic links are already resolved; otherwise a
// path could begin with an allowed folder and still lead out of it. The definitions folder is
// resolved on each call, and one that does not exist allows nothing.
bool EcuDefExtension::includeAllowed(const kelm::String& canonical) const
{
    const std::filesystem::path file = toFsPath(canonical);
    if (const auto folder = canonicalFolder(definitionsFolder()); folder && isInside(file, *folder))
        return true;
    return !m_sourceFolder.empty() && isInside(file, toFsPath(m_sourceFolder));
}

bool EcuDefExtension::includeWithinLimits(std::uintmax_t size)
{
    // The size is compared with what is left, which avoids overflow in the sum; the total cannot
    // exceed the limit, so the subtraction does not wrap. With 250 MiB counted, a file of 6 MiB
    // still fits and one of 7 MiB is refused. A refused file is not counted, so a smaller one may
    // fit later.
    if (m_includes >= MaxIncludes || size > MaxIncludeBytes - m_includeBytes)
        return false;
    ++m_includes;
    m_includeBytes += size;
    return true;
}

bool EcuDefExtension::includeFile(const kelm::String& path)
{
    // Noted before the push below, which would make the stack non-empty. The outermost file is the
    // caller's own choice, so neither the folder test nor the include limits apply to it.
    const bool outermost = includeStack.empty();
    includeStack.push_back(path);
    try {
        auto source = std::make_shared<kelm::parsers::SourceFiles>();
        sources.push_back(source);
        bool ok = false;
        std::error_code error;
        // The checks and the open below all use this resolved path and not the name as written.
        // The messages show the name as given, which is easier to find in the source.
        const auto canonical = std::filesystem::canonical(toFsPath(path), error);
        const kelm::String canonicalText = error ? kelm::String() : kelm::String::fromUtf8(canonical.string());
        if (error) {
            reportTo(reporter, kelm::parsers::errors::FileOpen, utf8Of(kelm::translate(L"Failed to open file %0").arg(path)));
        } else if (!outermost && !includeAllowed(canonicalText)) {
            reportTo(reporter, ReaderError, utf8Of(kelm::translate(L"EDX include outside the definition folders: %0").arg(path)));
        } else if (!outermost && !includeWithinLimits(fileSize(canonical))) {
            // One message per read is enough: after the limit is reached, each further include
            // could fail for the same reason.
            if (!m_includeLimitReported)
                reportTo(reporter, ReaderError, "EDX include limit reached (1000 files, 256 MiB)");
            m_includeLimitReported = true;
        } else if (const auto [file, code] = source->open(canonical.string()); file == nullptr) {
            reportTo(reporter, code, utf8Of(kelm::translate(L"Failed to open file %0").arg(path)));
        } else {
            ok = parseSource(*source);
        }
        includeStack.pop_back();
        return ok;
    } catch (...) {
        includeStack.pop_back();
        throw;
    }
}

// Parses one source that its caller has already put on includeStack and in sources. Nested sources
// come back here through readIncludes(), each with its own parser but with the same extension and
// reporter.
bool EcuDefExtension::parseSource(kelm::parsers::SourceFiles& source)
{
    if (includeStack.size() > MaxIncludeDepth) {
        reportTo(reporter, ReaderError, "EDX include recursion limit reached (255)");
        return false;
    }
    // The reader shares the set without owning it twice: sources keeps it alive.
    std::shared_ptr<kelm::parsers::SourceFiles> shared(std::shared_ptr<kelm::parsers::SourceFiles>{}, &source);
    kelm::parsers::SourceReader sourceReader(shared);
    JsonParser parser(sourceReader, &reporter);
    Reader(*this, parser).readRoot();
    // Only the outermost source finishes the read, since an included one may be followed by more
    // pins, channels or functions in the sources that include it. An exception on the way skips
    // this step.
    if (includeStack.size() == 1)
        finishRead();
    // The reporter gathers errors over all sources and reads, so an error in an earlier one makes
    // this false as well.
    return reporter.ok();
}

void EcuDefExtension::Pin::inferDirection()
{
    if (dir != edx::DirUndetermined)
        return;
    // Output is tested first, so a pin with PWM 2 and A2D 3 becomes an output. A2D number 0 counts
    // as a channel, while 0 for the others decides nothing. This runs each time a pin object is
    // read, and a direction once found stays when a later object adds other numbers.
    if ((pwm.present && pwm.value > 0) || (outPin.present && outPin.value > 0))
        dir = edx::DirOutput;
    else if ((a2d.present && a2d.value >= 0) || (swt.present && swt.value > 0) || (swt2.present && swt2.value > 0))
        dir = edx::DirInput;
}

// Completes the records once every source of the read is in: back links, pull-ups shared between
// pins and channels, functions made from templates, and the option groups. The links and pull-ups
// cover all pins, also those from earlier reads.
void EcuDefExtension::finishRead()
{
    for (const auto& connector : connectors) {
        for (const auto& section : connector->sections) {
            // The links up are weak pointers, because the parents own their children; strong ones
            // would form cycles that are not freed.
            section->parent = connector;
            for (const auto& pin : section->pins) {
                pin->parent = section;
                syncPullup(*pin);
            }
        }
    }
    instantiateTemplates();
    // The pattern lists may have grown in this read, so the matchers are dropped and
    // matchesOptionGroup() builds them again when it is next asked.
    for (OptionGroup* group : {&switchInputs, &a2dOptions, &pwmOptions, &outPinOptions, &timerOptions}) {
        group->includeMatcher.clear();
        group->excludeMatcher.clear();
        group->built = false;
    }
}

// Lets the pull-up be written at the pin or at its A2D channel. The pin's setting wins and is
// copied to the channel; without one, the pin takes the channel's. If a pin with A2D 3 states
// 4700, channel 3 gets 4700, and a later pin with A2D 3 and no setting receives it too. A number
// of 0 with no expression counts as not set.
void EcuDefExtension::syncPullup(Pin& pin)
{
    if (!pin.a2d.present)
        return;
    const auto found = std::find_if(a2ds.begin(), a2ds.end(), [&](const auto& a2d) { return a2d->id == pin.a2d.value; });
    if (found == a2ds.end())
        return;
    A2D& a2d = **found;
    if (pin.pullup != 0.0 || !pin.pullupExpression.empty()) {
        a2d.pullup = pin.pullup;
        a2d.pullupExpression = pin.pullupExpression;
    } else if (a2d.pullup != 0.0 || !a2d.pullupExpression.empty()) {
        pin.pullup = a2d.pullup;
        pin.pullupExpression = a2d.pullupExpression;
    }
}

// Makes a function for each listed name that no function has but a template id matches. New
// instances join the queue, so the names they list are served too, and the walk goes level by
// level from the functions that were read.
void EcuDefExtension::instantiateTemplates()
{
    BytePinNameMatcher matcher;
    std::map<BytePinNameMatcher::Handle, FunctionTemplate*> byHandle;
    for (const auto& functionTemplate : functionTemplates) {
        if (wildcardCount(functionTemplate->id) > MaxTemplateWildcards) {
            reportTo(reporter, ReaderError,
                     utf8Of(kelm::translate(L"EDX function template id has too many wildcards: %0").argUtf8(functionTemplate->id)));
            continue;
        }
        // Added first, so that a bad escape throws whatever the id's length.
        const auto handle = matcher.add(functionTemplate->id);
        // No name it could serve is short enough to be matched, and its expression would be
        // as long as the id.
        if (shortestMatch(functionTemplate->id) > MaxTemplateNameLength)
            continue;
        // The expression is kept with the template over later reads. Templates merge by id, so the
        // same record has the same pattern.
        if (!functionTemplate->compiled) {
            functionTemplate->pattern = patternToRegex(functionTemplate->id);
            functionTemplate->compiled = true;
        }
        byHandle[handle] = functionTemplate.get();
    }
    std::unordered_set<std::string> names;
    std::deque<std::shared_ptr<Function>> work;
    // All names that were read are known before the first template is tried, so a function written
    // out in a source takes precedence over a template that would match its name.
    for (const auto& function : functions) {
        names.insert(function->id);
        work.push_back(function);
        allFunctions.push_back(function);
    }
    if (byHandle.empty())
        return;
    // These counts start again with each read, so the limits apply to one read and not to the life
    // of the extension.
    m_instances = 0;
    m_instanceBytes = 0;
    while (!work.empty()) {
        const std::shared_ptr<Function> function = work.front();
        work.pop_front();
        for (const std::string& name : function->functions) {
            // Skipping known names also ends cycles: when A lists B and B lists A, each is made
            // once. Names above the length limit are passed over without a report.
            if (names.count(name) != 0 || name.size() > MaxTemplateNameLength)
                continue;
            const auto handle = matcher.match(name);
            if (handle == 0)
                continue;
            // Checked before each instance, so the last one may carry the text total past its
            // limit. The functions made up to this point stay in allFunctions.
            if (m_instances >= MaxTemplateInstances || m_instanceBytes > MaxInstanceBytes) {
                reportTo(reporter, ReaderError, "EDX function template instantiation limit reached (10000)");
                return;
            }
            const auto served = byHandle.find(handle);
            if (served == byHandle.end())
                continue;
            auto instance = instantiateTemplate(*served->second, name);
            if (!instance)
                continue;
            ++m_instances;
            // Entered at once, so the same name listed again, even later in this list, does not
            // make a second instance.
            names.insert(name);
            work.push_back(instance);
            allFunctions.push_back(instance);
        }
    }
}

std::shared_ptr<EcuDefExtension::Function> EcuDefExtension::instantiateTemplate(const FunctionTemplate& functionTemplate,
                                                                                const std::string& name)
{
    // The matcher has only picked the template; the regular expression now supplies the captures.
    // They are kept in a member that the next call overwrites, so every text must be expanded
    // before another instance is made.
    templateMatched = regexMatch(functionTemplate.pattern, name, templateCaptures);
    if (!templateMatched)
        return nullptr;
    const Function& from = functionTemplate.function;
    auto made = std::make_shared<Function>();
    // Every expanded text is counted, which lets instantiateTemplates() stop when templates
    // produce too much text.
    const auto expand = [&](const std::string& text) {
        std::string out = pinNameExpand(templateCaptures, text);
        m_instanceBytes += out.size();
        return out;
    };
    const auto expandList = [&](const std::vector<std::string>& list) {
        std::vector<std::string> out;
        out.reserve(list.size());
        for (const std::string& text : list)
            out.push_back(expand(text));
        return out;
    };
    // The instance's id is the requested name itself, so that the function which listed it can
    // find it under that name.
    made->id = name;
    made->name = expand(from.name);
    made->comment = expand(from.comment);
    made->help = expand(from.help);
    made->options = expandList(from.options);
    made->channels = expandList(from.channels);
    made->tables = expandList(from.tables);
    made->maps = expandList(from.maps);
    made->objects = expandList(from.objects);
    made->outputs = expandList(from.outputs);
    made->functions = expandList(from.functions);
    // The rule is copied first and its texts expanded after that. The expression keeps the
    // location from the template, so a problem in it points to the place in the source where it
    // was written.
    made->enableIf = from.enableIf;
    made->enableIf.expr.text = expand(from.enableIf.expr.text);
    made->enableIf.option = expand(from.enableIf.option);
    return made;
}

} // namespace kelmcom
