#include "viewer/held_messages.h"

#include <utility>

namespace tulm {
namespace {

/// How soon the user's answer lets through what waited, also when the host sends nothing more.
constexpr Duration HELD_RECHECK = 100ms;

}  // namespace

bool is_kept(const SessionMessage& message) {
    return std::holds_alternative<FileStart>(message) || std::holds_alternative<FileData>(message) ||
           std::holds_alternative<FileEnd>(message) || std::holds_alternative<Chat>(message) ||
           std::holds_alternative<Wallpaper>(message);
}

size_t held_size(const SessionMessage& message) {
    size_t payload = 0;
    if (const auto* chunk = std::get_if<FileData>(&message)) payload = chunk->data.size();
    if (const auto* opening = std::get_if<FileStart>(&message)) payload = opening->name.size();
    if (const auto* line = std::get_if<Chat>(&message)) payload = line->text.size();
    if (const auto* wallpaper = std::get_if<Wallpaper>(&message)) payload = wallpaper->jpeg.size();
    return sizeof(SessionMessage) + payload;
}

bool HeldMessages::has_room_for(const SessionMessage& message) const {
    return !is_kept(message) || held_bytes_ + held_size(message) <= HELD_BYTES_LIMIT;
}

void HeldMessages::make_room(const SessionMessage& message) const {
    if (has_room_for(message)) return;
    trust_.wait([](PeerTrust trust) { return trust != PeerTrust::Undecided; });
}

bool HeldMessages::hold(const SessionMessage& message) {
    if (!is_kept(message)) return false;
    const PeerTrust trust = trust_.load();
    if (trust == PeerTrust::Refused) return true;
    if (trust == PeerTrust::Trusted && held_.empty()) return false;
    held_bytes_ += held_size(message);
    held_.push_back(message);
    return true;
}

Messages HeldMessages::take_answered() {
    const PeerTrust trust = trust_.load();
    if (held_.empty() || trust == PeerTrust::Undecided) return {};
    held_bytes_ = 0;
    Messages answered = std::exchange(held_, {});
    if (trust == PeerTrust::Refused) return {};
    return answered;
}

Instant HeldMessages::next_look() const {
    return held_.empty() ? NEVER : Clock::now() + HELD_RECHECK;
}

}  // namespace tulm
