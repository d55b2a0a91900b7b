// EcuDefExtension: what EDX files add to one definition: the ECU's connectors with their pins
// and drawings, its timer, switch, A2D and PWM channels, system constants, the name patterns of
// options that configure pins, descriptions for definition objects, and functions that group
// objects under an enable rule. Reading fills it (kelmcom_edxreader.cpp); pins at run time and
// runtime functions use it.
#pragma once

#include "base/kelmcom_pinmatcher.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "xml/kelm_jsonparser.h"
#include "xml/kelm_parserdiagnostics.h"
#include "xml/kelm_parsersource.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kelmcom {

class ICalibration;
class Kyn;
class MetaObject;

namespace edx {

struct Point
{
    double x = 0.0;
    double y = 0.0;
};

struct Size
{
    double width = 0.0;
    double height = 0.0;
};

enum DiagramShape : std::int32_t { ShapeNone = 0, ShapeRect = 1, ShapeRoundRect = 2, ShapeCircle = 3 };
enum PinDirection : std::int32_t { DirInput = 0, DirOutput = 1, DirInputOutput = 2, DirUndetermined = 3 };
enum WirePattern : std::int32_t
{
    WireSolid = 0,
    WireDiagonal = 1,
    WireTransverse = 2,
    WireLongitudinal = 3,
    WireLine = 4,
};

struct OptionalInt
{
    std::int32_t value = 0;
    bool present = false;

    bool is(std::int32_t number) const noexcept { return present && value == number; }
};

using SourceLocation = kelm::parsers::Location;

struct Description
{
    kelm::String text;
    bool append = false;
};

} // namespace edx

class EcuDefExtension : public std::enable_shared_from_this<EcuDefExtension>
{
public:
    using Point = edx::Point;
    using Size = edx::Size;
    using OptionalInt = edx::OptionalInt;
    using SourceLocation = edx::SourceLocation;

    // A formula and where its text began in the EDX source.
    struct Expression
    {
        std::string text;
        SourceLocation location;
    };

    struct OptionGroup
    {
        std::vector<kelm::String> include;
        std::vector<kelm::String> exclude;
        // Built from the lists on first use; emptied at the end of every read.
        PinNameMatcher includeMatcher;
        PinNameMatcher excludeMatcher;
        bool built = false;
    };

    struct Connector;
    struct ConnectorSection;

    struct Wire
    {
        std::vector<std::uint32_t> colours;   // red in the low byte, alpha in the high byte
        std::vector<std::int32_t> widths;
        std::int32_t pattern = edx::WireSolid;
        std::string text;
    };

    struct UsedIf
    {
        std::string func;
        Expression expr;
        std::string option;
    };

    struct Pin
    {
        std::weak_ptr<ConnectorSection> parent;
        std::string id;
        std::string func;
        std::int32_t dir = edx::DirUndetermined;
        OptionalInt pwm;
        OptionalInt outPin;
        OptionalInt swt;
        OptionalInt swt2;
        OptionalInt a2d;
        OptionalInt timer;
        double pullup = 0.0;
        std::string pullupExpression;
        std::string mux;
        Point pos;
        Size size;
        std::int32_t shape = edx::ShapeNone;
        std::string comment;
        Wire wire;
        std::vector<UsedIf> usedIf;
        kelm::String shortLabel;
        kelm::String label;

        // Output when a PWM or output number above 0 is served; else input for an A2D number of
        // 0 or more or a switch number above 0; else undetermined. Only an undetermined
        // direction changes.
        void inferDirection();
    };

    struct DiagramItem
    {
        std::string id;
        std::int32_t shape = edx::ShapeRect;
        double radius = 0.0;
        double strokeWidth = 1.0;
        bool fill = false;
        Point pos;
        Size size;
        std::string comment;
    };

    struct ConnectorSection
    {
        std::weak_ptr<Connector> parent;
        std::string id;
        Point pos;
        Point pinOffset;
        Size size;
        std::string comment;
        std::vector<std::shared_ptr<Pin>> pins;
        std::vector<std::shared_ptr<DiagramItem>> diagram;
    };

    struct Connector
    {
        std::string id;
        std::string part;
        std::string comment;
        Point pos;
        Size size;
        std::vector<std::shared_ptr<ConnectorSection>> sections;
    };

    struct Timer
    {
        std::int32_t id = 0;
        std::int32_t tcAlias = 0;
        bool valid = true;
        std::string name;
        std::string comment;
        std::vector<std::string> channels;
    };

    struct Switch
    {
        std::int32_t id = 0;
        bool valid = true;
        std::string channel;
        std::string comment;
    };

    struct A2D
    {
        std::int32_t id = 0;
        std::string channel;
        std::string name;
        double pullup = 0.0;
        std::string pullupExpression;
        std::string comment;
    };

    struct PWM
    {
        std::int32_t id = 0;
        OptionalInt outPin;
        std::string comment;
    };

    struct SystemConstant
    {
        std::string id;
        std::string value;
    };

    struct Extend
    {
        // The definition's object kind; 22 virtual and 23 none match no object.
        static constexpr std::int32_t KindVirtual = 22;
        static constexpr std::int32_t KindNone = 23;

        std::int32_t kind = KindNone;
        kelm::String name;
        std::shared_ptr<edx::Description> description;
    };

    struct ExcludeLists
    {
        std::vector<std::string> options;
        std::vector<std::string> tables;
        std::vector<std::string> maps;
        std::vector<std::string> channels;
        std::vector<std::string> objects;
        std::vector<std::string> functions;
    };

    struct EnableIf
    {
        Expression expr;
        std::string option;
        ExcludeLists exclude;
    };

    struct Function
    {
        std::string id;
        std::string name;
        std::string comment;
        std::string help;
        EnableIf enableIf;
        std::vector<std::string> options;
        std::vector<std::string> tables;
        std::vector<std::string> maps;
        std::vector<std::string> channels;
        std::vector<std::string> objects;
        std::vector<std::string> inputs;
        std::vector<std::string> outputs;
        std::vector<std::string> locals;
        std::vector<std::string> functions;
    };

    struct FunctionTemplate
    {
        std::string id;
        std::regex pattern;
        bool compiled = false;
        Function function;
    };

    // Template instantiation stops after this many instances in one read.
    static constexpr std::size_t MaxTemplateInstances = 10000;
    // A template id with more wildcards is refused: its expression would backtrack too much.
    static constexpr std::size_t MaxTemplateWildcards = 8;
    // The outermost source and this many nested includes are read.
    static constexpr std::size_t MaxIncludeDepth = 256;
    // Objects read inside each other through conditional blocks and includes, in all.
    static constexpr int MaxContentNesting = 1024;
    // Included files opened in one read of an outermost source, and their bytes: files that
    // include the next one several times multiply without a cycle and within the depth, and
    // every source read stays in sources.
    static constexpr std::size_t MaxIncludes = 1000;
    static constexpr std::uintmax_t MaxIncludeBytes = 256U << 20;

    static std::shared_ptr<EcuDefExtension> create(Kyn* definition);
    explicit EcuDefExtension(Kyn* definition);
    EcuDefExtension(const EcuDefExtension&) = delete;
    EcuDefExtension& operator=(const EcuDefExtension&) = delete;
    ~EcuDefExtension();

    kelm::GuardedPtr<Kyn> definition;
    std::set<std::string> ecuFamilies;
    std::vector<std::shared_ptr<Connector>> connectors;
    Size defaultPinSize{1.0, 1.0};
    std::int32_t defaultPinShape = edx::ShapeCircle;
    std::vector<std::shared_ptr<Timer>> timers;
    std::vector<std::shared_ptr<Switch>> switches;
    std::vector<std::shared_ptr<A2D>> a2ds;
    std::vector<std::shared_ptr<PWM>> pwms;
    std::vector<std::shared_ptr<SystemConstant>> systemConstants;
    OptionGroup switchInputs;
    OptionGroup a2dOptions;
    OptionGroup pwmOptions;
    OptionGroup outPinOptions;
    OptionGroup timerOptions;
    std::vector<std::shared_ptr<Extend>> extends;
    std::vector<std::shared_ptr<Function>> functions;
    std::vector<std::shared_ptr<FunctionTemplate>> functionTemplates;
    std::vector<std::shared_ptr<Function>> allFunctions;
    PinNameCaptures templateCaptures;
    bool templateMatched = false;
    std::vector<std::shared_ptr<kelm::parsers::SourceFiles>> sources;
    kelm::parsers::ListReporter reporter;
    std::vector<kelm::String> files;
    std::vector<kelm::String> includeStack;

    // The folder of installed definitions, the one folder every source may include from; the
    // user's definitions folder when not set.
    void setDefinitionsFolder(const kelm::String& folder) { m_definitionsFolder = folder; }
    kelm::String definitionsFolder() const;

    // Reads one EDX text held in memory; true while no error has been reported so far. Throws
    // kelm::Exception for an unknown pin direction or wire pattern and a bad template id.
    bool readSource(std::string_view bytes, const kelm::String& name);
    // Reads an EDX file from disk: as the outermost source, its folder and subfolders may be
    // included from as well.
    bool readFile(const kelm::String& path);

    // Pins found by number: the first in connector, section and pin order.
    std::shared_ptr<Pin> findPinByA2D(std::int32_t number) const;
    std::shared_ptr<Pin> findPinBySwitch(std::int32_t number) const;
    std::shared_ptr<Pin> findPinByPwm(std::int32_t number) const;
    std::shared_ptr<Pin> findPinByOutPin(std::int32_t number) const;

    // Whether the option's names fall in the group (exclude first), else whether an object at
    // the same data location does. Throws for a bad pattern.
    bool matchesOptionGroup(const MetaObject& object, OptionGroup& group);
    bool isSwitchInputOption(const MetaObject& object) { return matchesOptionGroup(object, switchInputs); }
    bool isA2dOption(const MetaObject& object) { return matchesOptionGroup(object, a2dOptions); }
    bool isPwmOption(const MetaObject& object) { return matchesOptionGroup(object, pwmOptions); }
    bool isOutPinOption(const MetaObject& object) { return matchesOptionGroup(object, outPinOptions); }
    bool isTimerOption(const MetaObject& object) { return matchesOptionGroup(object, timerOptions); }

    // The current values of the definition's options as 32-bit integers, in list order, for
    // pin descriptions; kept while the calibration, its revision and content and the
    // definition's addresses stay. An option outside the calibration's regions (whose writes
    // do not count a revision) has no entry and is read each time.
    const std::vector<std::optional<std::int32_t>>& optionValues(ICalibration* calibration);

private:
    class Reader;
    friend class Reader;

    bool includeFile(const kelm::String& path);
    bool parseSource(kelm::parsers::SourceFiles& source);
    void finishRead();
    void instantiateTemplates();
    std::shared_ptr<Function> instantiateTemplate(const FunctionTemplate& functionTemplate, const std::string& name);
    void syncPullup(Pin& pin);
    // Whether the canonical path lies in a folder includes may come from.
    bool includeAllowed(const kelm::String& canonical) const;
    // Counts one more included file of the read when it stays within the limits.
    bool includeWithinLimits(std::uintmax_t size);

    kelm::String m_definitionsFolder;
    // Canonical folders the current outermost source may include from besides the definitions
    // folder.
    kelm::String m_sourceFolder;
    int m_contentNesting = 0;
    std::size_t m_includes = 0;
    std::uintmax_t m_includeBytes = 0;
    bool m_includeLimitReported = false;
    std::size_t m_instances = 0;
    std::size_t m_instanceBytes = 0;
    struct OptionValueCache
    {
        kelm::GuardedPtr<ICalibration> calibration;
        int revision = 0;
        std::string digest;
        std::pair<std::uint64_t, std::int32_t> stamp{};
        std::vector<std::optional<std::int32_t>> values;
        bool valid = false;
    } m_optionValues;
};

// "A2D A03, PWM P2": the pin's numbers, cached in the pin.
kelm::String pinLabel(EcuDefExtension::Pin& pin);
// "A03, P2".
kelm::String pinShortLabel(EcuDefExtension::Pin& pin);

} // namespace kelmcom
