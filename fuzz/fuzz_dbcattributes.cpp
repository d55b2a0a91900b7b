// A script of attribute operations on a small signal database, decoded from the input:
// definitions of every type with enumerator lists, stored values, frame formats, the bit-rate
// switch, cycle times and parsed value texts. A refused value leaves its list as it was; a
// frame format set is the one stored, with the standard enumerators completed when it was not
// among them yet.
#include "fuzz_support.h"

#include "sdb_database.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

using namespace sdb::dbc;

// A seed is a script for the loop in LLVMFuzzerTestOneInput, and its bytes mean something only
// through the order of draws there. Adding a case, resizing a name pool or drawing in another
// order gives these seeds another meaning without any error.
std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {
        // A "VFrameFormat" definition with two enumerators, then frame formats set and values stored.
        {0, 0, 0, 3, 2, 6, 2, 2, 1, 2, 0, 1, 3, 0, 2, 1, 1, 4, 15, 0, 0, 0, 0, 0, 0, 0},
        {2, 0, 3, 2, 1, 1, 3, 1, 0, 5, 0, 100, 0, 0, 0, 0, 0, 0, 0, 4, 0, 3, 'x', '1', '2'},
        {0, 1, 2, 3, 1, 9, 3, 2, 0, 3, 0, 1, 1, 0, 1, 0, 1, 0},
        fuzz::bytesOf("\x00\x00\x00\x03\x03\x00\x07\x02\x00\x01\x01\x00\x00\x02\x02\x00\x06x"),
    };
}

namespace {

// The pool is small so that scripts often define the same name twice, with different types or
// enumerators. The empty name is a case of its own.
constexpr const char* Names[] = {"VFrameFormat", "CANFD_BRS", "GenMsgCycleTime", "A", "B", ""};
// Serves for the enumerators of definitions, for stored texts and for frame format names alike, so
// that a stored text often matches an enumerator and sometimes just misses.
constexpr const char* Enumerators[] = {"StandardCAN",    "ExtendedCAN", "reserved", "StandardCAN_FD",
                                       "ExtendedCAN_FD", "",            "A",        "0",
                                       "1"};
// This array and the next are indexed with below(4), so their lengths and those calls have to
// change together.
constexpr ObjectType ObjectTypes[] = {ObjectType::Network, ObjectType::Signal, ObjectType::Message, ObjectType::Node};
constexpr AttributeType Types[] = {AttributeType::Int, AttributeType::Float, AttributeType::String, AttributeType::Enum};

// Draws one choice more than the pool has entries. With the six Names, 0 to 5 pick an entry and 6
// takes free text from the input.
std::string textOf(fuzz::Input& input, std::size_t poolSize, const char* const* pool)
{
    const std::size_t choice = input.below(poolSize + 1);
    return choice < poolSize ? std::string(pool[choice]) : input.text(12);
}

// The kind of value is drawn without a look at any definition, so values of the wrong type reach
// the store as often as fitting ones.
AttributeValue valueOf(fuzz::Input& input)
{
    switch (input.below(4)) {
    // The cast makes half of the byte values negative: 255 becomes -1.
    case 0: return AttributeValue::fromInt(static_cast<std::int8_t>(input.byte()));
    case 1: return AttributeValue::fromFloat(input.value<double>());
    case 2: return AttributeValue::fromString(textOf(input, std::size(Enumerators), Enumerators));
    // Text and number are drawn separately and need not belong to the same enumerator.
    default: return AttributeValue::fromEnum(textOf(input, std::size(Enumerators), Enumerators), input.byte());
    }
}

// Copies the entries, because the operation under test changes the list in place.
std::vector<AttributeEntry> snapshot(const AttributeValues& values)
{
    return {values.begin(), values.end()};
}

// Compares position by position, so the same entries in another order count as a change.
bool same(const std::vector<AttributeEntry>& before, const AttributeValues& after)
{
    if (before.size() != after.size())
        return false;
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (before[i].definition != after.at(i).definition || !(before[i].value == after.at(i).value))
            return false;
    }
    return true;
}

// Runs a storing operation: a refusal leaves the list as it was.
template <class Operation>
bool store(AttributeValues& values, Operation operation, const char* what)
{
    // The copy must be taken before the operation runs. Only the list passed in is compared;
    // definitions that the operation touched are not looked at here.
    const std::vector<AttributeEntry> before = snapshot(values);
    try {
        operation();
    } catch (const std::logic_error& error) {
        // Classes derived from std::logic_error, such as std::invalid_argument and
        // std::out_of_range, count as refusals too. Any other exception goes through and ends the
        // run.
        FUZZ_CHECK(same(before, values), std::string(what) + " refused (" + error.what() + ") but changed the list");
        return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    Database db;
    Network& network = db.addNetwork();
    // Three messages with one signal each: the loop relies on this when it picks a message with
    // below(3) and takes signalAt(0).
    for (int i = 0; i < 3; ++i)
        network.addMessage().addSignal();
    Node& node = network.findOrCreateNode("N");

    // The limit of 64 steps keeps a long input from running long, and a short one stops as soon as
    // its bytes are used up.
    for (int step = 0; step < 64 && !input.empty(); ++step) {
        Message& message = network.messageAt(input.below(3));
        // The message is drawn before the operation in each step, also for operations that do not
        // use it. Values 0 to 5 have a case, and 6 goes to the default.
        switch (input.below(7)) {
        case 0: {
            auto def = std::make_unique<AttributeDef>(ObjectTypes[input.below(4)], textOf(input, std::size(Names), Names),
                                                      Types[input.below(4)]);
            // Up to 19 enumerators, with repeats and empty texts possible, and given to
            // definitions of every type, not just Enum.
            for (std::size_t n = input.below(20); n > 0; --n)
                def->enumValues.push_back(textOf(input, std::size(Enumerators), Enumerators));
            // Ownership passes to the database here, so the enumerators have to be filled in
            // before.
            db.addAttributeDef(std::move(def));
            break;
        }
        case 1: {
            // Without a definition there is nothing to pick from, and the step ends.
            if (db.attributeDefCount() == 0)
                break;
            // The definition's object type is not matched to the target, so a definition for nodes
            // may be stored on a signal.
            const AttributeDef& def = db.attributeDefAt(input.below(db.attributeDefCount()));
            AttributeValues* targets[] = {&message.attributes(), &db.attributes(), &node.attributes(),
                                          &message.signalAt(0).attributes()};
            AttributeValues& values = *targets[input.below(4)];
            const AttributeValue value = valueOf(input);
            // Has to be read before the store, since afterwards an entry is there in either case.
            // The two cases follow different rules: a first value must end up in the definition's
            // type or be refused, while a later one replaces the entry unchanged. With an Int
            // definition, a String stored over an existing entry therefore stays a String.
            const bool existed = values.find(def) != nullptr;
            if (store(values, [&] { Database::attributeValue(values, def, value); }, "attributeValue")) {
                const AttributeEntry* entry = values.find(def);
                FUZZ_CHECK(entry != nullptr, "no entry after a stored value");
                if (existed)
                    FUZZ_CHECK(entry->value == value, "an existing entry is replaced as it is");
                else
                    FUZZ_CHECK(entry->value.type == def.type(), "a new entry has the definition's type");
            } else {
                FUZZ_CHECK(!existed, "an existing entry is replaced without any check");
            }
            break;
        }
        case 2: {
            const std::string name = textOf(input, std::size(Enumerators), Enumerators);
            // Both facts are taken before the call, because setFrameFormat may add the definition
            // or extend its list. With no definition beforehand, one must exist afterwards;
            // otherwise the same object must still be found.
            const AttributeDef* before = db.findAttributeDef(AttributeNames.frameFormat);
            const bool listed = before && before->hasEnumValue(name);
            // The break leaves the switch, not the loop, so the script goes on after a refusal.
            if (!store(message.attributes(), [&] { message.setFrameFormat(name); }, "setFrameFormat"))
                break;
            const AttributeDef* def = db.findAttributeDef(AttributeNames.frameFormat);
            FUZZ_CHECK(def && (!before || def == before), "the first definition of the name is used");
            const AttributeEntry* entry = message.attributes().find(*def);
            FUZZ_CHECK(entry && entry->value.text == name, name);
            FUZZ_CHECK(def->hasEnumValue(name), name);
            // A name not yet listed completes the list: every standard name is then in it
            // ("reserved" only holds places, and stays out when the positions were taken).
            if (!listed) {
                // If the list holds only "A" and "0" is set, "0" and the standard names must all
                // be in it afterwards. Setting "A" finds it listed, and nothing is asked about the
                // standard names.
                for (const char* standard : StandardFrameFormats) {
                    if (std::string_view(standard) != ReservedFrameFormat)
                        FUZZ_CHECK(def->hasEnumValue(standard), standard);
                }
            }
            break;
        }
        case 3: {
            const bool flag = input.flag();
            if (!store(message.attributes(), [&] { message.setCanFdBrs(flag); }, "setCanFdBrs"))
                break;
            const AttributeDef* def = db.findAttributeDef(AttributeNames.canFdBrs);
            // A script may have defined this name with another type or without enumerators. The
            // setter then has to refuse, because a success must leave an Enum definition with at
            // least one enumerator.
            FUZZ_CHECK(def && def->type() == AttributeType::Enum && !def->enumValues.empty(), "CANFD_BRS");
            FUZZ_CHECK(message.attributes().find(*def) != nullptr, "CANFD_BRS stored");
            break;
        }
        case 4: {
            // Drawn as 32 bits and widened, so negative values and the limits of that range occur,
            // but nothing beyond them.
            const std::int64_t cycleTime = input.value<std::int32_t>();
            // The answer is not used, as storing and refusing are both accepted; store itself
            // checks that a refusal changed nothing.
            store(message.attributes(), [&] { message.setCycleTime(cycleTime); }, "setCycleTime");
            break;
        }
        case 5: {
            if (db.attributeDefCount() == 0)
                break;
            const AttributeDef& def = db.attributeDefAt(input.below(db.attributeDefCount()));
            const std::string text = input.text(24);
            // Called outside store, so parseValue has to answer for any text and may not throw.
            const AttributeValue value = def.parseValue(text);
            switch (def.type()) {
            // Number definitions must answer with their own type even for text that is no number;
            // which number they give is not checked.
            case AttributeType::Float: FUZZ_CHECK(value.type == AttributeType::Float, text); break;
            case AttributeType::Int: FUZZ_CHECK(value.type == AttributeType::Int, text); break;
            case AttributeType::Enum:
                // An Enum answer must name a real position: with "StandardCAN" and "ExtendedCAN"
                // listed, number 1 has to carry "ExtendedCAN". The sign is tested before the cast,
                // which would turn a negative number into a huge index. Text that gives no
                // enumerator must come back unchanged as a String.
                if (value.type == AttributeType::Enum)
                    FUZZ_CHECK(value.number >= 0 && static_cast<std::size_t>(value.number) < def.enumValues.size() &&
                                   def.enumValues[static_cast<std::size_t>(value.number)] == value.text,
                               text);
                else
                    FUZZ_CHECK(value.type == AttributeType::String && value.text == text, text);
                break;
            case AttributeType::String: FUZZ_CHECK(value.type == AttributeType::String && value.text == text, text); break;
            }
            break;
        }
        // The results are dropped: these calls only have to return, whatever types the script has
        // stored under the names they look up.
        default:
            // The readings of the values stored so far.
            (void)message.isCanFd();
            (void)message.cycleTime();
            (void)frameFormat(db.attributes());
            break;
        }
    }
    return 0;
}
