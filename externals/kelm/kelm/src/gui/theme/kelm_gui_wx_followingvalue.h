// The follower half that SmartColour and SmartGradient share: a value that may follow a source
// of its kind, a default pair to return to, and the subscriptions that go with them. Invariant:
// subscribed once to each of the source and the default source that is set and is not this
// object itself (once in all when they are one).
#pragma once

namespace kelm::gui::wx {

// Derived is the follower class; Traits gives its Value, its Source interface, the SourceBase
// holding its observer list, the Observer interface it implements, read (a source's value)
// and refuseLoop (throws the follower's CircularReferenceError).
template <class Derived, class Traits>
class FollowingValue : public Traits::SourceBase, public Traits::Observer
{
public:
    using Value = typename Traits::Value;
    using Source = typename Traits::Source;

    FollowingValue& operator=(const FollowingValue&) = delete;

    const Value& value() const noexcept { return m_value; }
    Source* source() const noexcept { return m_source; }
    const Value& defaultValue() const noexcept { return m_defaultValue; }
    Source* defaultSource() const noexcept { return m_defaultSource; }

    // Follows s (null: keeps the value, follows nothing). Refuses, changing nothing, a source
    // that depends on this follower.
    void setSource(Source* s)
    {
        if (s == m_source)
            return;
        if (s != nullptr && s->dependsOn(this))
            Traits::refuseLoop();
        if (m_source != m_defaultSource)
            unsubscribe(m_source);
        m_source = s;
        if (s == nullptr)
            return;
        if (s != m_defaultSource)
            subscribe(s);
        updateValue(Traits::read(*s));
    }

    // Other's source and value; the default pair stays.
    void assign(const FollowingValue& other)
    {
        setSource(other.m_source);
        updateValue(other.m_value);
    }

    bool dependsOn(const Source* s) const override { return s == this || (m_source != nullptr && m_source->dependsOn(s)); }

    void sourceReplaced(Source* old, Source* replacement) override
    {
        if (old == m_source)
            setSource(replacement);
        if (old == m_defaultSource)
            static_cast<Derived*>(this)->setDefaultSource(replacement);
    }

protected:
    // A fixed value, with no source and no default source.
    explicit FollowingValue(const Value& value) : m_value(value), m_defaultValue(value) {}
    // Follows source, which is also the default.
    explicit FollowingValue(Source& source)
        : m_value(Traits::read(source))
        , m_source(&source)
        , m_defaultValue(m_value)
        , m_defaultSource(&source)
    {
        subscribe(m_source);
    }
    // The same source, value and default pair; subscribes on its own.
    FollowingValue(const FollowingValue& other)
        : Traits::SourceBase()
        , Traits::Observer()
        , m_value(other.m_value)
        , m_source(other.m_source)
        , m_defaultValue(other.m_defaultValue)
        , m_defaultSource(other.m_defaultSource)
    {
        subscribe(m_source);
        if (m_defaultSource != m_source)
            subscribe(m_defaultSource);
    }
    ~FollowingValue() override = default;

    // For the follower's destructor, while it is still whole: whoever follows it moves on to
    // its source; then it leaves its default source and its source.
    void handOverFollowers()
    {
        this->notifyReplaced(m_source);
        if (m_defaultSource != m_source)
            unsubscribe(m_defaultSource);
        unsubscribe(m_source);
    }

    // Stops following (the subscription to the default source stays) and takes v.
    void fixValue(const Value& v)
    {
        if (m_source != m_defaultSource)
            unsubscribe(m_source);
        m_source = nullptr;
        updateValue(v);
    }

    // Stores v and tells the observers, unless v equals the value.
    void updateValue(const Value& v)
    {
        if (v == m_value)
            return;
        m_value = v;
        this->notifyChanged();
    }

    // A change told by s: taken only from the source followed now.
    void followedChanged(Source* s)
    {
        if (s == m_source)
            updateValue(Traits::read(*s));
    }

    void subscribe(Source* s)
    {
        if (s != nullptr && s != this)
            s->addObserver(this);
    }
    void unsubscribe(Source* s)
    {
        if (s != nullptr && s != this)
            s->removeObserver(this);
    }

    Value m_value{};
    Source* m_source = nullptr;
    Value m_defaultValue{};
    Source* m_defaultSource = nullptr;
};

} // namespace kelm::gui::wx
