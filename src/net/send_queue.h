// The outgoing bytes of a QUIC stream. They stay where they are until the peer acknowledges them, because the transport
// keeps pointers to them for sending them again.
#pragma once

#include <deque>

#include "base/bytes.h"

namespace tulm {

class SendQueue {
public:
    void push(ByteView bytes) {
        if (bytes.empty()) return;
        pieces_.push_back(to_bytes(bytes));
        unsent_size_ += bytes.size();
    }

    /// The first unsent bytes, as far as they lie together.
    [[nodiscard]] ByteView next_unsent() const {
        if (unsent_size_ == 0) return {};
        return ByteView(pieces_[sent_pieces_]).subspan(sent_of_next_);
    }

    /// At most the size of `next_unsent`.
    void mark_sent(size_t size) {
        if (size == 0) return;
        unsent_size_ -= size;
        sent_of_next_ += size;
        if (sent_of_next_ < pieces_[sent_pieces_].size()) return;
        ++sent_pieces_;
        sent_of_next_ = 0;
    }

    /// Acknowledgements come in the order of the bytes.
    void mark_acknowledged(size_t size) {
        acknowledged_of_first_ += size;
        while (!pieces_.empty() && acknowledged_of_first_ >= pieces_.front().size()) {
            acknowledged_of_first_ -= pieces_.front().size();
            pieces_.pop_front();
            --sent_pieces_;
        }
    }

    [[nodiscard]] size_t unsent_size() const { return unsent_size_; }
    [[nodiscard]] bool all_acknowledged() const { return pieces_.empty(); }

private:
    std::deque<Bytes> pieces_;
    size_t acknowledged_of_first_ = 0;
    size_t sent_pieces_ = 0;
    size_t sent_of_next_ = 0;
    size_t unsent_size_ = 0;
};

}  // namespace tulm
