// Hands every line of a work text to its parser: $PQZRCHN to the channel parser, other "$PQZR" sentences
// to the reply reader, "$GP" sentences of the seven known types to theirs; everything else is ignored.
#pragma once
#include <functional>
#include <string_view>
#include "receiver/nmea/ProprietaryReplies.h"
#include "receiver/nmea/ReceiverState.h"

namespace rx {

using ReplyHandler = std::function<void(const ProprietaryReply&)>;

// Parses one line; a reply that reads is passed to onReply.
void DispatchSentence(std::string_view line, TSentenceState& state, const ReplyHandler& onReply);
// Every line of the work text, in order.
void DispatchSentences(std::string_view work, TSentenceState& state, const ReplyHandler& onReply);

}  // namespace rx
