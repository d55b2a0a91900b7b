/*
 * Changes and copies the lists of a library. Channels are compared by pointer throughout. The two
 * copy routes differ in ownership: assign shares the other's channel objects, while assignCloned
 * makes new ones through appendClonedChannelsTo.
 */
#include "maths/machine/vlx_mathlibrary.h"

#include <algorithm>
#include <utility>

namespace vlx {

MathLibrary::MathLibrary() : m_uuid(kelm::Uuid::Create)
{
}

bool MathLibrary::contains(const std::shared_ptr<LogChannelInfo>& channel) const
{
    return std::find(m_channels.begin(), m_channels.end(), channel) != m_channels.end();
}

bool MathLibrary::addChannel(std::shared_ptr<LogChannelInfo> channel)
{
    if (!channel || contains(channel))
        return false;
    m_channels.push_back(std::move(channel));
    return true;
}

void MathLibrary::removeChannel(const std::shared_ptr<LogChannelInfo>& channel)
{
    std::erase(m_channels, channel);
}

void MathLibrary::assign(const MathLibrary& other)
{
    m_name = other.m_name;
    if (&other == this)
        return;
    m_channels = other.m_channels;
    m_functions = other.m_functions;
}

void MathLibrary::assignCloned(const MathLibrary& other)
{
    m_name = other.m_name;
    // Cloned into a list of their own first: other may be this library.
    Channels clones;
    other.appendClonedChannelsTo(clones);
    // The clones are added after the channels already here: 2 of its own and 3 in other give 5,
    // and a library with 3 that is given itself ends with 6.
    m_channels.insert(m_channels.end(), clones.begin(), clones.end());
    if (&other != this)
        m_functions = other.m_functions;
}

void MathLibrary::appendClonedChannelsTo(Channels& list) const
{
    list.reserve(list.size() + m_channels.size());
    for (const std::shared_ptr<LogChannelInfo>& channel : m_channels)
        list.push_back(LogChannelInfo::clone(*channel));
}

} // namespace vlx
