// One routine per persistent object both saves and loads it through a kelm::Archive: the
// same code reads when the archive is loading and writes when it is saving. Archive is the
// interface and also the binary/text archive over standard byte streams, which stores every
// value as raw little-endian bytes and ignores element and attribute calls.
#pragma once

#include "data/kelm_archiveexception.h"
#include "core/kelm_rcobject.h"
#include "core/kelm_signal.h"
#include "base/kelm_string.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <ios>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace kelm {

class ArchiveMemento;

// The fifteen scalar types of the archive operations.
template <class T>
concept ArchiveScalar =
    std::is_same_v<T, bool> || std::is_same_v<T, char> || std::is_same_v<T, signed char> ||
    std::is_same_v<T, unsigned char> || std::is_same_v<T, short> || std::is_same_v<T, unsigned short> ||
    std::is_same_v<T, int> || std::is_same_v<T, unsigned int> || std::is_same_v<T, long long> ||
    std::is_same_v<T, unsigned long long> || std::is_same_v<T, long> || std::is_same_v<T, unsigned long> ||
    std::is_same_v<T, float> || std::is_same_v<T, double> || std::is_same_v<T, long double>;

class Archive
{
public:
    enum Mode : int
    {
        Load = 1,
        Save = 2,
        Text = 4,
        // 8 is passed by the binary clipboard formats and kept in the mode word, unread.
        Typed = 0x10,
    };

    // Neither a string's byte count nor a string's unit count may exceed this (2^27).
    static constexpr std::uint32_t MaxStringCount = 134217728;
    // A container count read from input reserves no more than this many entries at once.
    static constexpr std::uint32_t MaxReserve = 65536;

    // The streams stay the caller's; the archive never closes or flushes them.
    Archive(std::istream& input, int mode);
    Archive(std::ostream& output, int mode);
    Archive& operator=(const Archive&) = delete;

    virtual ~Archive();

    virtual void readBytes(char* data, int count);
    virtual void writeBytes(const char* data, int count);

    virtual void read(String& text);
    virtual void write(const String& text);
    virtual void read(std::wstring& text);
    virtual void write(const std::wstring& text);
    virtual void readUtf8(std::string& utf8);
    virtual void writeUtf8(const std::string& utf8);
    virtual void writeComment(const String& text);

    // Windows "long" fields are int32_t here and take the int overloads; long and long long
    // are both 64-bit and travel as 8 bytes, long double as a double.
    virtual void write(bool value);
    virtual void write(char value);
    virtual void write(signed char value);
    virtual void write(unsigned char value);
    virtual void write(short value);
    virtual void write(unsigned short value);
    virtual void write(int value);
    virtual void write(unsigned int value);
    virtual void write(long long value);
    virtual void write(unsigned long long value);
    virtual void write(long value);
    virtual void write(unsigned long value);
    virtual void write(float value);
    virtual void write(double value);
    virtual void write(long double value);

    virtual void read(bool& value);
    virtual void read(char& value);
    virtual void read(signed char& value);
    virtual void read(unsigned char& value);
    virtual void read(short& value);
    virtual void read(unsigned short& value);
    virtual void read(int& value);
    virtual void read(unsigned int& value);
    virtual void read(long long& value);
    virtual void read(unsigned long long& value);
    virtual void read(long& value);
    virtual void read(unsigned long& value);
    virtual void read(float& value);
    virtual void read(double& value);
    virtual void read(long double& value);

    virtual bool hasStructure();
    virtual bool beginElement(const wchar_t* name);
    virtual void endElement();
    virtual bool hasElement(const wchar_t* name);
    virtual bool beginCData();
    virtual void endCData();
    virtual bool beginAttribute(const wchar_t* name);
    virtual bool inAttribute();
    virtual void endAttribute();
    virtual bool hasAttribute(const wchar_t* name);
    virtual void warning(const String& text);
    virtual RCPtr<ArchiveMemento> createMemento();
    virtual bool enterFirstChild();
    virtual bool enterNextChild();
    virtual String currentElementName();
    virtual void setOption(int option);

    int mode() const noexcept { return m_mode; }
    bool isLoading() const noexcept { return m_loading; }
    bool isBinary() const noexcept { return m_binary; }
    bool isTyped() const noexcept { return (m_mode & Typed) != 0; }
    int codePage() const noexcept { return m_codePage; }
    void setCodePage(int codePage) noexcept { m_codePage = codePage; }
    bool encodedStrings() const noexcept { return m_encodedStrings != 0; }
    bool wideStrings() const noexcept { return m_wideStrings; }
    void setWideStrings(bool wide) noexcept { m_wideStrings = wide; }
    int option() const noexcept { return m_option; }
    const String& fileName() const noexcept { return m_fileName; }
    const Signal<const String&>& warningSignal() const noexcept { return m_warningSignal; }

    // Transfer helpers: raw bytes in a binary archive, the typed read or write in a Typed
    // archive, otherwise the value's text through the String operations.
    template <ArchiveScalar T>
    void serialize(T& value)
    {
        if (m_binary) {
            if (m_loading)
                readRaw(value);
            else
                writeRaw(value);
        } else if (isTyped()) {
            if (m_loading)
                read(value);
            else
                write(value);
        } else if (m_loading) {
            loadText(value);
        } else {
            saveText(value);
        }
    }

    void serializeText(String& text);
    void serializeValue(std::string& utf8);

    // Whether the attribute was there; endAttribute always follows.
    template <class T>
    bool serializeAttribute(const wchar_t* name, T& value);

    // Whether the element was there; endElement always follows, and a missing element leaves
    // the value untouched.
    template <class T>
    bool serializeChild(const wchar_t* name, T& value);

    bool serializeCData(const wchar_t* name, String& text);

    // Whether a structured archive's container carries its "length" attribute: formats whose
    // layout has none leave it out. Reading never needs it.
    enum class ContainerLength
    {
        Written,
        Omitted,
    };

    // The container rule: in a structured archive a "length" attribute (only when not empty)
    // and one "item" element per entry; in a binary one a 32-bit count and the entries. A count
    // read from input never reserves more than MaxReserve entries: the entries are appended
    // as they arrive, so a false count ends at the stream's end.
    template <class T>
    void serializeSequence(std::vector<T>& items, ContainerLength length = ContainerLength::Written);
    template <class K, class V>
    void serializeMap(std::map<K, V>& items, ContainerLength length = ContainerLength::Written);

    // The one entry transfer a container uses: numbers by serialize, text by serializeText,
    // anything else by its own serialize(Archive&).
    template <class T>
    void serializeEntry(T& value)
    {
        if constexpr (ArchiveScalar<T>)
            serialize(value);
        else if constexpr (std::is_same_v<T, String>)
            serializeText(value);
        else
            value.serialize(*this);
    }

protected:
    // For subclasses that attach their own streams.
    Archive(int mode, int encodedStrings);
    // The state a memento takes from its source: mode, flags, code page, file name and
    // option; the stream pointers only when the source does not own its stream (a memento
    // never shares a file stream the source will close); a warning signal of its own that
    // holds the source's connections, so later connections to either stay with that one.
    Archive(const Archive& source);

    // The archive owns stream and deletes it with itself; input and output point into it.
    void attachOwnedStream(std::unique_ptr<std::ios> stream, std::istream* input, std::ostream* output);
    void setFileName(const String& fileName) { m_fileName = fileName; }

    std::istream* inputStream() const noexcept { return m_input; }
    std::ostream* outputStream() const noexcept { return m_output; }

    String& scratchText() noexcept { return m_scratch; }

private:
    template <class T>
    void writeRaw(T value);
    template <class T>
    void readRaw(T& value);

    template <class T>
    void writeScalar(T value);
    template <class T>
    void readScalar(T& value);

    // The text forms of values; double written by the helpers is the 14-decimal form.
    template <class T>
    void saveText(T value);
    template <class T>
    void loadText(T& value);

    // The counts and the wide flag of the string layouts are raw bytes in every mode: as text
    // they would be read through the string operation that is reading them.
    void readEncoded(String& text);
    void writeEncoded(const String& text);
    void readPlain(String& text);
    void writePlain(const String& text);
    std::uint32_t readStringCount();
    // Reads count bytes into out in pieces, so memory grows only with data that arrives.
    void readChunked(std::vector<std::uint8_t>& out, std::size_t count);

    int m_mode;
    bool m_loading;
    bool m_binary;
    int m_codePage = 28591;
    std::ostream* m_output = nullptr;
    std::istream* m_input = nullptr;
    String m_scratch;
    int m_encodedStrings;
    Signal<const String&> m_warningSignal;
    String m_fileName;
    std::unique_ptr<std::ios> m_ownedStream;
    std::vector<std::uint8_t> m_readBuffer;
    std::vector<std::uint8_t> m_writeBuffer;
    // Readers follow the flag stored with each string; Windows programs wrote UTF-16.
    bool m_wideStrings = true;
    int m_option = 1;
};

// A counted archive that can replay what it holds into another archive.
class ArchiveMemento : public Archive, public RCObject
{
public:
    virtual void replayInto(Archive& target) = 0;
    virtual RCPtr<ArchiveMemento> clone() = 0;
    virtual String toXmlString() = 0;

protected:
    ArchiveMemento(int mode, int encodedStrings) : Archive(mode, encodedStrings) {}
    explicit ArchiveMemento(const Archive& source) : Archive(source) {}
    ArchiveMemento(const ArchiveMemento& source) : Archive(source), RCObject() {}
};

// Ends the attribute when the scope ends, also when an exception passes.
class ArchiveAttributeScope
{
public:
    explicit ArchiveAttributeScope(Archive& archive) : m_archive(archive) {}
    ~ArchiveAttributeScope() { m_archive.endAttribute(); }
    ArchiveAttributeScope(const ArchiveAttributeScope&) = delete;
    ArchiveAttributeScope& operator=(const ArchiveAttributeScope&) = delete;

private:
    Archive& m_archive;
};

// Calls endElement once if still open when the scope ends.
class ArchiveElementScope
{
public:
    ArchiveElementScope(Archive& archive, bool open) : m_archive(archive), m_open(open) {}
    ~ArchiveElementScope() { leaveArchiveElementScope(); }
    ArchiveElementScope(const ArchiveElementScope&) = delete;
    ArchiveElementScope& operator=(const ArchiveElementScope&) = delete;

    void leaveArchiveElementScope()
    {
        if (!m_open)
            return;
        m_open = false;
        m_archive.endElement();
    }

    bool isOpen() const noexcept { return m_open; }

private:
    Archive& m_archive;
    bool m_open;
};

// Begins the named element and ends it when the scope ends, whether it was found or not and
// also when an exception passes: the structured archives count a missing element until its
// endElement, so a caller that left without it would find every later element missing. A
// beginElement that throws has begun nothing and is not ended. The name goes to ArchiveT's
// own beginElement (the XML document archive's UTF-8 form included).
class ArchiveElement
{
public:
    template <class ArchiveT, class NameT>
    ArchiveElement(ArchiveT& archive, NameT&& name)
        : m_found(archive.beginElement(std::forward<NameT>(name))), m_scope(archive, true)
    {
    }
    ArchiveElement(const ArchiveElement&) = delete;
    ArchiveElement& operator=(const ArchiveElement&) = delete;

    // Whether the element was there (always, when saving to a structured archive).
    bool found() const noexcept { return m_found; }

private:
    bool m_found;
    ArchiveElementScope m_scope;
};

// The name as each archive's beginElement takes it: the wide form for any archive, the UTF-8
// bytes for the XML document archive's own overload.
inline const wchar_t* elementNameArgument(const String& name) { return name.wc_str(); }
inline std::string_view elementNameArgument(const std::string& name) { return name; }

// Walks the child elements of one name, keeping every beginElement paired with endElement.
template <class ArchiveT, class NameT>
class BasicChildElementCursor
{
public:
    BasicChildElementCursor(NameT name, ArchiveT& archive) : m_name(std::move(name)), m_archive(archive) {}
    ~BasicChildElementCursor()
    {
        if (m_inside)
            m_archive.endElement();
    }
    BasicChildElementCursor(const BasicChildElementCursor&) = delete;
    BasicChildElementCursor& operator=(const BasicChildElementCursor&) = delete;

    bool nextChildElement()
    {
        if (m_inside) {
            m_inside = false;
            m_archive.endElement();
        }
        if (!m_archive.beginElement(elementNameArgument(m_name))) {
            m_archive.endElement();
            return false;
        }
        m_inside = true;
        ++m_count;
        return true;
    }

    int count() const noexcept { return m_count; }

private:
    NameT m_name;
    ArchiveT& m_archive;
    bool m_inside = false;
    int m_count = 0;
};

using ArchiveChildElementCursor = BasicChildElementCursor<Archive, String>;

inline std::unique_ptr<ArchiveChildElementCursor> openChildElementCursor(const String& name, Archive& archive)
{
    return std::make_unique<ArchiveChildElementCursor>(name, archive);
}

// One attribute, or one child element, read or written inside its scope, by the name in the
// form ArchiveT's beginAttribute or beginElement takes it (wide, or an archive's own form).
template <class ArchiveT, class NameT, class T>
bool serializeAttributeOf(ArchiveT& archive, NameT name, T& value)
{
    ArchiveAttributeScope scope(archive);
    if (!archive.beginAttribute(name))
        return false;
    archive.serializeEntry(value);
    return true;
}

template <class ArchiveT, class NameT, class T>
bool serializeChildOf(ArchiveT& archive, NameT name, T& value)
{
    ArchiveElementScope scope(archive, true);
    if (!archive.beginElement(name))
        return false;
    archive.serializeEntry(value);
    return true;
}

template <class T>
bool Archive::serializeAttribute(const wchar_t* name, T& value)
{
    return serializeAttributeOf(*this, name, value);
}

template <class T>
bool Archive::serializeChild(const wchar_t* name, T& value)
{
    return serializeChildOf(*this, name, value);
}

template <class T>
void Archive::serializeSequence(std::vector<T>& items, ContainerLength lengthAttribute)
{
    if (hasStructure()) {
        if (!m_loading) {
            if (!items.empty() && lengthAttribute == ContainerLength::Written) {
                auto length = static_cast<std::uint32_t>(items.size());
                serializeAttribute(L"length", length);
            }
            for (T& item : items)
                serializeChild(L"item", item);
            return;
        }
        std::uint32_t length = 0;
        const bool hasLength = serializeAttribute(L"length", length);
        items.clear();
        if (hasLength)
            items.reserve(std::min(length, MaxReserve));
        ArchiveChildElementCursor cursor(L"item", *this);
        while (cursor.nextChildElement()) {
            items.emplace_back();
            try {
                serializeEntry(items.back());
            } catch (...) {
                items.pop_back();
                throw;
            }
        }
        return;
    }
    if (!m_loading) {
        auto count = static_cast<std::uint32_t>(items.size());
        serialize(count);
        for (T& item : items)
            serializeEntry(item);
        return;
    }
    std::uint32_t count = 0;
    serialize(count);
    items.clear();
    items.reserve(std::min(count, MaxReserve));
    for (std::uint32_t i = 0; i < count; ++i) {
        items.emplace_back();
        serializeEntry(items.back());
    }
}

template <class K, class V>
void Archive::serializeMap(std::map<K, V>& items, ContainerLength lengthAttribute)
{
    struct Entry
    {
        K key{};
        V value{};
    };
    const auto transfer = [this](Entry& entry) {
        if (hasStructure()) {
            serializeChild(L"key", entry.key);
            serializeChild(L"value", entry.value);
        } else {
            serializeEntry(entry.key);
            serializeEntry(entry.value);
        }
    };
    if (hasStructure()) {
        if (!m_loading) {
            if (!items.empty() && lengthAttribute == ContainerLength::Written) {
                auto length = static_cast<std::uint32_t>(items.size());
                serializeAttribute(L"length", length);
            }
            for (const auto& [key, value] : items) {
                Entry entry{key, value};
                const bool entered = beginElement(L"item");
                ArchiveElementScope scope(*this, true);
                if (entered)
                    transfer(entry);
            }
            return;
        }
        std::uint32_t length = 0;
        serializeAttribute(L"length", length);
        items.clear();
        ArchiveChildElementCursor cursor(L"item", *this);
        while (cursor.nextChildElement()) {
            Entry entry;
            transfer(entry);
            items.insert_or_assign(std::move(entry.key), std::move(entry.value));
        }
        return;
    }
    if (!m_loading) {
        auto count = static_cast<std::uint32_t>(items.size());
        serialize(count);
        for (const auto& [key, value] : items) {
            Entry entry{key, value};
            transfer(entry);
        }
        return;
    }
    std::uint32_t count = 0;
    serialize(count);
    items.clear();
    for (std::uint32_t i = 0; i < count; ++i) {
        Entry entry;
        transfer(entry);
        items.insert_or_assign(std::move(entry.key), std::move(entry.value));
    }
}

} // namespace kelm
