// The value policy of a channel-valued property: the channel that feeds an input (of a gauge,
// a filter, an LED, a notification). Its text and variant form are the channel's name; a name
// is looked up exactly among the channels the policy's filter admits, and a name that none of
// them has means no channel. Its editor, a channel picker, is the channel editors' library's.
#pragma once

#include "channels/setup_channel.h"
#include "document/setup_channelfilterflags.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "data/kelm_variant.h"
#include "model/kelm_propertypolicy.h"

#include <optional>

class Setup;

struct InputChannelPolicy : kelm::PropertyPolicy
{
    // A null or expired pointer is no channel.
    using Value = kelm::GuardedPtr<Channel>;

    // Not owned; where channels are looked up. Without one every name gives no channel.
    Setup* setup = nullptr;
    // Which channels may be chosen (the setup's channel filter model of this word).
    ChannelFilterFlags filter = ChannelFilterFlag::NumericOutput;
    // A channel the picker leaves out of its list; the name look-up still finds it.
    kelm::GuardedPtr<Channel> hiddenChannel;

    // The live channel's name, else empty.
    kelm::String textOf(const Value& channel) const;
    // The admitted channel of exactly that name, as its part of the filter's kind; else none.
    std::optional<Value> parseText(const kelm::String& text) const;
    kelm::Variant variantOf(const Value& channel) const { return kelm::Variant(textOf(channel)); }
    std::optional<Value> parseVariant(const kelm::Variant& variant) const { return parseText(variant.toString()); }
};
