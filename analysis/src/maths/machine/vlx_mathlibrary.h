// A named group of maths definitions: the maths channels of a log file or loader and the
// function records that travel with them.
#pragma once

#include "base/kelm_string.h"
#include "data/kelm_uuid.h"
#include "logdata/vlx_logdatachannelinfo.h"
#include "maths/language/vlx_mathfunction.h"

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace vlx {

// A value, copied only through assign and assignCloned: its UUID names the object, not its
// contents, and no copy takes it. Not locked: owners copy libraries under their own lock.
class MathLibrary
{
public:
    using Channels = std::vector<std::shared_ptr<LogChannelInfo>>;

    // Draws a new UUID; throws kelm::Exception "Could not create UUID" when the system has no
    // random bytes.
    MathLibrary();
    MathLibrary(const MathLibrary&) = delete;
    MathLibrary& operator=(const MathLibrary&) = delete;
    virtual ~MathLibrary() = default;

    const kelm::String& name() const noexcept { return m_name; }
    void setName(kelm::String name) { m_name = std::move(name); }
    const kelm::Uuid& uuid() const noexcept { return m_uuid; }

    // In the order they were added.
    const Channels& channels() const noexcept { return m_channels; }
    std::size_t channelCount() const noexcept { return m_channels.size(); }
    // index below channelCount().
    std::shared_ptr<LogChannelInfo> channelAt(std::size_t index) const { return m_channels[index]; }
    // Whether an entry is that very object; an equal copy is not.
    bool contains(const std::shared_ptr<LogChannelInfo>& channel) const;
    // Appends the channel unless the library holds that object already (or it is null), and
    // says whether it did.
    bool addChannel(std::shared_ptr<LogChannelInfo> channel);
    // Removes every entry of that object; the others keep their order.
    void removeChannel(const std::shared_ptr<LogChannelInfo>& channel);
    void clearChannels() noexcept { m_channels.clear(); }

    // Nothing adds to them here; they travel with the copies.
    const std::vector<MathFunction>& functions() const noexcept { return m_functions; }

    // The other's name, channel objects (now shared by both) and functions; the UUID stays.
    void assign(const MathLibrary& other);
    // The other's name and functions, and a clone of each of its channels appended to this
    // library's, so the two share no channel object; meant for a new library. The UUID stays.
    void assignCloned(const MathLibrary& other);
    // Appends a clone of each channel, in order.
    void appendClonedChannelsTo(Channels& list) const;

private:
    kelm::String m_name;
    Channels m_channels;
    std::vector<MathFunction> m_functions;
    kelm::Uuid m_uuid;
};

} // namespace vlx
