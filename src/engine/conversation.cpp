/*
 * Keeps a port's per-message talk state for its worker: reply rules and a watch pattern compiled
 * from the engine's talk settings, a queue of automatic replies sorted by due time, a queue of
 * sends waiting for an answer, and one sequence checker per peer. BeforeSend stamps outgoing
 * records. Incoming data goes through Arrived for reply timing, then through Growing or Received
 * for the checksum, sequence, watch and reply-rule steps. The worker asks NextDue when to wake,
 * then calls TakeDueReply and ExpireWaits. Counters and reply times are written into the engine as
 * each event happens.
 */
#include "engine/conversation.h"

#include "engine/connection_board.h"
#include "engine/port_engine.h"
#include "engine/port_kind_table.h"
#include "engine/send_schedule.h"

#include <algorithm>
#include <cstring>

namespace tembrel {

// Whether replies are timed is fixed at construction: only a kind that both sends and receives
// records its sends in Sent. Refresh runs here, so rules and the watch pattern exist before the
// first message.
Conversation::Conversation(PortEngine& engine)
    : engine_(engine), timesReplies_(KindSends(engine.portKind) && KindRow(engine.portKind).receives)
{
    Refresh();
}

void Conversation::Refresh()
{
    // When the version equals the one last taken, the compiled rules, the watch pattern and the
    // sequence state are left as they are.
    const unsigned version = engine_.TalkVersion();
    if (version == seenVersion_)
        return;
    seenVersion_ = version;
    // The old settings are kept only to compare the sequence setting, so a change to anything else
    // keeps the per-peer sequence tracking.
    const TalkSettings previous = settings_;
    settings_ = engine_.Talk();
    rules_.clear();
    // A rule whose pattern does not parse is skipped, so rules_ may hold fewer entries than
    // replyRules. Their order is kept, which matters because Reply uses the first match.
    for (const ReplyRule& rule : settings_.replyRules) {
        const auto pattern = ParseBytePattern(rule.pattern);
        if (const auto* parsed = std::get_if<BytePattern>(&pattern)) {
            // The delay is clamped to 0..MaxReplyDelayMs. For example, a delay of -5 becomes 0, so
            // the reply is due at the arrival time.
            Rule compiled{*parsed, rule.place, {}, std::chrono::milliseconds(std::clamp(rule.delayMs, 0, MaxReplyDelayMs))};
            // The reply record is built once here and copied into each reply that gets queued.
            FillSendRecord(compiled.reply, SendRecordEnabled, rule.reply.format, rule.reply.text, rule.reply.fields);
            rules_.push_back(std::move(compiled));
        }
    }
    // An empty or unparsable watch pattern leaves watch_ empty, so Received counts no matches.
    watch_.reset();
    if (!settings_.watchPattern.empty()) {
        const auto watch = ParseBytePattern(settings_.watchPattern);
        if (const auto* parsed = std::get_if<BytePattern>(&watch))
            watch_ = *parsed;
    }
    // The checkers were built with the old width, so they are dropped and SequenceOf rebuilds each
    // one on that peer's next message.
    if (settings_.sequence != previous.sequence)
        sequences_.clear();
}

SequenceCheck& Conversation::SequenceOf(const sockaddr_in& peer)
{
    const auto known = std::find_if(sequences_.rbegin(), sequences_.rend(),
                                    [&](const PeerSequence& s) { return SameEndpoint(s.peer, peer); });
    if (known != sequences_.rend())
        return known->check;
    // This is called only from Received while settings_.sequence is set, which the dereference
    // below needs. At capacity the earliest-seen peer is evicted, and if it comes back it starts a
    // fresh check.
    if (sequences_.size() == MaxSequencePeers)
        sequences_.pop_front();
    sequences_.push_back({peer, SequenceCheck(settings_.sequence->width)});
    return sequences_.back().check;
}

void Conversation::BeforeSend(MessageRecord& record)
{
    // The checksum's width is reserved before the counter is placed, so a counter is stamped only
    // when the checksum would still fit after it.
    const std::size_t checksumWidth =
        record.fields.checksum ? static_cast<std::size_t>(ChecksumWidth(record.fields.checksum->algorithm)) : 0;
    if (const auto& counter = record.fields.counter) {
        // Example: offset 10 and width 4 give end 14. A 6-byte text is padded with 8 zero bytes to
        // length 14, then the counter fills bytes 10..13.
        const std::size_t end = counter->offset + std::size_t{counter->width};
        if (end + checksumWidth <= MaxPayload) {
            if (record.length < end) { // a counter beyond the text extends the message with zeros
                std::memset(record.payload.data() + record.length, 0, end - record.length);
                record.length = static_cast<std::uint16_t>(end);
            }
            // counter_ advances only when a counter is actually stamped. It is a 32-bit unsigned
            // value and wraps.
            PutNumber(counter_++, counter->width, counter->order, record.payload.data() + counter->offset);
        }
    }
    // The checksum covers every byte so far, the counter included. It is appended after them,
    // which grows the length by its width, and it is skipped when it would pass MaxPayload.
    if (const auto& checksum = record.fields.checksum; checksum && record.length + checksumWidth <= MaxPayload) {
        const std::uint32_t value = ChecksumOver(*checksum, {record.payload.data(), record.length});
        PutNumber(value, static_cast<int>(checksumWidth), checksum->order, record.payload.data() + record.length);
        record.length = static_cast<std::uint16_t>(record.length + checksumWidth);
    }
}

void Conversation::Sent(Clock::time_point left, const sockaddr_in& to)
{
    if (!timesReplies_)
        return;
    // When the queue is full, the oldest waiting send is given up and counted as not answered,
    // which keeps the queue bounded.
    if (sends_.size() == MaxWaitingSends) {
        sends_.pop_front();
        PortCounters::Add(engine_.Counters().noReply);
    }
    sends_.push_back({left, to});
}

void Conversation::Arrived(Clock::time_point at, const sockaddr_in& from)
{
    // One arrival answers every waiting send to that peer, and each one gets its own reply time
    // measured from when it left.
    std::erase_if(sends_, [&](const WaitingSend& send) {
        if (!SameEndpoint(send.to, from))
            return false;
        engine_.Replies().Add(at - send.left);
        PortCounters::Add(engine_.Counters().replies);
        return true;
    });
}

void Conversation::Received(MessageRecord& record, Clock::time_point at, bool replied)
{
    const std::span<const std::uint8_t> message(record.payload.data(), record.length);
    // A failed checksum only marks and counts the record; the sequence, watch and reply steps
    // still run.
    if (settings_.check && !ChecksumHolds(*settings_.check, message)) {
        record.marks |= MarkBadChecksum;
        PortCounters::Add(engine_.Counters().badChecksum);
    }
    if (settings_.sequence) {
        // When ReadCounter yields no number, the message is left out of sequence tracking.
        if (const auto number = ReadCounter(*settings_.sequence, message)) {
            PortCounters& counters = engine_.Counters();
            // Each peer is tracked on its own, so interleaved senders are not mistaken for loss or
            // reordering.
            const SequenceCheck::Change change = SequenceOf(record.sender).Observe(*number);
            if (change.lost != 0)
                PortCounters::Add(counters.seqLost, static_cast<std::uint64_t>(change.lost));
            if (change.duplicate)
                PortCounters::Add(counters.seqDup);
            if (change.reordered)
                PortCounters::Add(counters.seqReordered);
        }
    }
    if (watch_ && watch_->Matches(message, MatchPlace::Anywhere))
        engine_.watchMatches.fetch_add(1);
    // replied is true when Growing already queued a reply for this message, which prevents a
    // second reply.
    if (!replied)
        Reply(message, record.sender, at);
}

bool Conversation::Growing(std::span<const std::uint8_t> message, const sockaddr_in& from, Clock::time_point at)
{
    // This returns true whenever a rule matched, even when the reply was dropped for a full queue,
    // so the caller stops offering that message.
    return Reply(message, from, at);
}

bool Conversation::Reply(std::span<const std::uint8_t> message, const sockaddr_in& to, Clock::time_point at)
{
    const auto rule = std::find_if(rules_.begin(), rules_.end(),
                                   [&](const Rule& r) { return r.pattern.Matches(message, r.place); });
    if (rule == rules_.end())
        return false;
    // A full queue drops the reply but still reports the match.
    if (replies_.size() == MaxWaitingReplies) {
        PortCounters::Add(engine_.Counters().autoRepliesDropped);
        return true;
    }
    WaitingReply waiting{at + rule->delay, rule->reply};
    waiting.record.sender = to;
    // upper_bound puts the reply after any with the same due time. Equal-delay replies therefore
    // go out in the order they were queued, and the front is always the earliest.
    const auto place = std::upper_bound(replies_.begin(), replies_.end(), waiting.due,
                                        [](Clock::time_point due, const WaitingReply& r) { return due < r.due; });
    replies_.insert(place, waiting);
    return true;
}

std::optional<Conversation::Clock::time_point> Conversation::NextDue() const
{
    std::optional<Clock::time_point> due;
    if (!replies_.empty())
        due = replies_.front().due;
    if (!sends_.empty()) {
        // sends_ is appended in call order and every wait uses the same timeout, so its front is
        // taken as the first to expire.
        const auto expires = sends_.front().left + std::chrono::milliseconds(settings_.noReplyTimeoutMs);
        // Example: a reply due at 50 ms and the oldest send leaving at 0 ms with a 40 ms timeout
        // give 40 ms.
        due = due ? std::min(*due, expires) : expires;
    }
    return due;
}

bool Conversation::TakeDueReply(Clock::time_point now, MessageRecord& out)
{
    // Because replies_ is kept sorted, only the front can be due. Each call hands out at most one
    // reply, so the worker calls again until this returns false.
    if (replies_.empty() || replies_.front().due > now)
        return false;
    out = replies_.front().record;
    replies_.pop_front();
    PortCounters::Add(engine_.Counters().autoReplies);
    return true;
}

void Conversation::ExpireWaits(Clock::time_point now)
{
    const auto timeout = std::chrono::milliseconds(settings_.noReplyTimeoutMs);
    // Entries are popped from the front while they are expired, stopping at the first one still
    // within the timeout.
    while (!sends_.empty() && now - sends_.front().left >= timeout) {
        sends_.pop_front();
        PortCounters::Add(engine_.Counters().noReply);
    }
}

} // namespace tembrel
