#include "net/quic_connection.h"

#include <algorithm>

#include <openssl/err.h>

#include "base/crypto.h"

namespace tulm {
namespace {

/// The first bidirectional stream that a client opens.
constexpr int64_t STREAM_ID = 0;
constexpr int64_t NO_STREAM = -1;
constexpr size_t CONNECTION_ID_SIZE = 8;
/// Anything shorter, such as a punch, is no QUIC packet.
constexpr size_t MIN_PACKET_SIZE = 21;

constexpr Duration IDLE_TIMEOUT = 20s;
constexpr Duration KEEP_ALIVE_INTERVAL = 4s;
/// The first packets often die at a router that has not been punched yet, so they are repeated sooner than usual.
constexpr Duration INITIAL_ROUND_TRIP = 100ms;
/// Keeps 200 Mbit/s flowing over a round trip of 300 ms.
constexpr uint64_t RECEIVE_WINDOW = 16 * 1024 * 1024;

/// The longest that a timer oversleeps on Windows.
constexpr Duration TIMER_TICK = 16ms;
constexpr size_t MAX_BURST_SIZE = 256 * 1024;

constexpr uint64_t DONE_CODE = 0;
constexpr std::string_view DONE_REASON = "done";
constexpr int PROBE_TIMEOUTS_WHILE_CLOSING = 3;

ngtcp2_duration to_quic(Duration duration) {
    return static_cast<ngtcp2_duration>(std::chrono::nanoseconds(duration).count());
}

ngtcp2_tstamp to_quic(Instant instant) {
    return to_quic(instant.time_since_epoch());
}

Duration from_quic(ngtcp2_duration duration) {
    return std::chrono::nanoseconds(duration);
}

/// Points into `peer`. There is only one socket, so its own address need not be told apart from any other.
ngtcp2_path path_to(const Udp::endpoint& peer) {
    static const Udp::endpoint local(Udp::v4(), 0);
    const auto address = [](const Udp::endpoint& endpoint) {
        return ngtcp2_addr{const_cast<sockaddr*>(endpoint.data()), static_cast<ngtcp2_socklen>(endpoint.size())};
    };
    return {.local = address(local), .remote = address(peer)};
}

Udp::endpoint peer_on(const ngtcp2_path& path) {
    Udp::endpoint peer;
    std::memcpy(peer.data(), path.remote.addr, std::min<size_t>(path.remote.addrlen, peer.capacity()));
    return peer;
}

ngtcp2_cid random_connection_id(size_t size = CONNECTION_ID_SIZE) {
    ngtcp2_cid id{.datalen = size};
    fill_random({id.data, size});
    return id;
}

ngtcp2_settings connection_settings(Instant now) {
    ngtcp2_settings settings;
    ngtcp2_settings_default(&settings);
    settings.initial_ts = to_quic(now);
    settings.initial_rtt = to_quic(INITIAL_ROUND_TRIP);
    settings.no_pmtud = 1;
    return settings;
}

ngtcp2_transport_params direct_transport_settings() {
    ngtcp2_transport_params parameters;
    ngtcp2_transport_params_default(&parameters);
    parameters.max_idle_timeout = to_quic(IDLE_TIMEOUT);
    parameters.initial_max_data = RECEIVE_WINDOW;
    parameters.initial_max_stream_data_bidi_local = RECEIVE_WINDOW;
    parameters.initial_max_stream_data_bidi_remote = RECEIVE_WINDOW;
    return parameters;
}

QuicConnection& owner(void* user_data) {
    return *static_cast<QuicConnection*>(user_data);
}

/// The callbacks that need nothing of ours but random bytes.
ngtcp2_callbacks crypto_callbacks() {
    return {
        .client_initial = ngtcp2_crypto_client_initial_cb,
        .recv_client_initial = ngtcp2_crypto_recv_client_initial_cb,
        .recv_crypto_data = ngtcp2_crypto_recv_crypto_data_cb,
        .encrypt = ngtcp2_crypto_encrypt_cb,
        .decrypt = ngtcp2_crypto_decrypt_cb,
        .hp_mask = ngtcp2_crypto_hp_mask_cb,
        .recv_retry = ngtcp2_crypto_recv_retry_cb,
        .rand = [](uint8_t* bytes, size_t size, const ngtcp2_rand_ctx*) { fill_random({bytes, size}); },
        .update_key = ngtcp2_crypto_update_key_cb,
        .delete_crypto_aead_ctx = ngtcp2_crypto_delete_crypto_aead_ctx_cb,
        .delete_crypto_cipher_ctx = ngtcp2_crypto_delete_crypto_cipher_ctx_cb,
        .version_negotiation = ngtcp2_crypto_version_negotiation_cb,
        .get_new_connection_id2 =
            [](ngtcp2_conn*, ngtcp2_cid* id, ngtcp2_stateless_reset_token* token, size_t size, void*) {
                *id = random_connection_id(size);
                fill_random(token->data);
                return 0;
            },
        .get_path_challenge_data2 = ngtcp2_crypto_get_path_challenge_data2_cb,
    };
}

}  // namespace

ngtcp2_callbacks QuicConnection::callbacks() {
    ngtcp2_callbacks all = crypto_callbacks();
    all.handshake_completed = [](ngtcp2_conn* connection, void* self) {
        if (ngtcp2_conn_is_server(connection)) return 0;
        int64_t id = NO_STREAM;
        owner(self).stream_open_ = ngtcp2_conn_open_bidi_stream(connection, &id, nullptr) == 0;
        return owner(self).stream_open_ ? 0 : NGTCP2_ERR_CALLBACK_FAILURE;
    };
    all.stream_open = [](ngtcp2_conn*, int64_t, void* self) {
        owner(self).stream_open_ = true;
        return 0;
    };
    all.recv_stream_data = [](ngtcp2_conn*, uint32_t flags, int64_t, uint64_t, const uint8_t* bytes, size_t size,
                              void* self, void*) {
        ByteWriter(owner(self).received_).bytes({bytes, size});
        if ((flags & NGTCP2_STREAM_DATA_FLAG_FIN) != 0) owner(self).peer_finished_ = true;
        return 0;
    };
    all.stream_reset = [](ngtcp2_conn*, int64_t, uint64_t, uint64_t, void* self, void*) {
        owner(self).peer_finished_ = true;
        return 0;
    };
    all.acked_stream_data_offset = [](ngtcp2_conn*, int64_t, uint64_t, uint64_t size, void* self, void*) {
        owner(self).outgoing_.mark_acknowledged(size);
        return 0;
    };
    return all;
}

Result<std::unique_ptr<QuicConnection>> QuicConnection::connect(const Udp::endpoint& server, Instant now) {
    QuicTlsSession tls = TRY(quic_client_session());
    std::unique_ptr<QuicConnection> self(new QuicConnection(std::move(tls)));
    const ngtcp2_cid peer_id = random_connection_id();
    const ngtcp2_cid own_id = random_connection_id();
    const ngtcp2_path path = path_to(server);
    const ngtcp2_callbacks handlers = callbacks();
    const ngtcp2_settings settings = connection_settings(now);
    const ngtcp2_transport_params parameters = direct_transport_settings();

    ngtcp2_conn* made = nullptr;
    const int status = ngtcp2_conn_client_new(&made, &peer_id, &own_id, &path, NGTCP2_PROTO_VER_V1, &handlers,
                                              &settings, &parameters, nullptr, self.get());
    TRY(self->adopt(status, made));
    return self;
}

Result<std::unique_ptr<QuicConnection>> QuicConnection::accept(ByteView datagram, const Udp::endpoint& client,
                                                               Instant now) {
    ngtcp2_pkt_hd header;
    if (datagram.size() < MIN_PACKET_SIZE || ngtcp2_accept(&header, datagram.data(), datagram.size()) != 0 ||
        !ngtcp2_is_supported_version(header.version)) {
        return nullptr;
    }
    QuicTlsSession tls = TRY(quic_server_session());
    std::unique_ptr<QuicConnection> self(new QuicConnection(std::move(tls)));
    const ngtcp2_cid own_id = random_connection_id();
    const ngtcp2_path path = path_to(client);
    const ngtcp2_callbacks handlers = callbacks();
    const ngtcp2_settings settings = connection_settings(now);
    ngtcp2_transport_params parameters = direct_transport_settings();
    parameters.initial_max_streams_bidi = 1;
    parameters.original_dcid = header.dcid;
    parameters.original_dcid_present = 1;

    ngtcp2_conn* made = nullptr;
    const int status = ngtcp2_conn_server_new(&made, &header.scid, &own_id, &path, header.version, &handlers, &settings,
                                              &parameters, nullptr, self.get());
    TRY(self->adopt(status, made));

    // A greeting spans two packets. If the second comes first it is forgotten, and the client sends it again.
    const int read = self->read_packet(datagram, client, now);
    if (read == NGTCP2_ERR_RETRY || read == NGTCP2_ERR_DROP_CONN) return nullptr;
    if (read != 0) self->end_with_status(read, now);
    return self;
}

Result<> QuicConnection::adopt(int creation_status, ngtcp2_conn* connection) {
    if (creation_status != 0) return fail("could not start QUIC: {}", ngtcp2_strerror(creation_status));
    connection_.reset(connection);
    ngtcp2_crypto_ossl_ctx* crypto = nullptr;
    if (ngtcp2_crypto_ossl_ctx_new(&crypto, tls_.get()) != 0) return fail("could not start QUIC");
    crypto_.reset(crypto);

    reference_ = {.get_conn = [](ngtcp2_crypto_conn_ref* from) { return owner(from->user_data).connection_.get(); },
                  .user_data = this};
    SSL_set_app_data(tls_.get(), &reference_);
    ngtcp2_conn_set_tls_native_handle(connection, crypto);
    ngtcp2_conn_set_keep_alive_timeout(connection, to_quic(KEEP_ALIVE_INTERVAL));
    return {};
}

QuicConnection::~QuicConnection() {
    SSL_set_app_data(tls_.get(), nullptr);  // Or freeing the session would call back into this object.
}

void QuicConnection::receive(ByteView datagram, const Udp::endpoint& sender, Instant now) {
    if (end_ || datagram.size() < MIN_PACKET_SIZE) return;
    if (const int status = read_packet(datagram, sender, now); status != 0) end_with_status(status, now);
}

int QuicConnection::read_packet(ByteView datagram, const Udp::endpoint& sender, Instant now) {
    ERR_clear_error();  // OpenSSL would blame this connection for what another left behind on this thread.
    const ngtcp2_path path = path_to(sender);
    return ngtcp2_conn_read_pkt(connection_.get(), &path, nullptr, datagram.data(), datagram.size(), to_quic(now));
}

void QuicConnection::begin_burst(Instant now) {
    if (end_) return;
    if (now >= next_burst_time()) {
        const int status = ngtcp2_conn_handle_expiry(connection_.get(), to_quic(now));
        if (status != 0) end_with_status(status, now);
    }
    burst_left_ = burst_allowance(now);
}

/// The transport expects to be woken every millisecond. A burst that comes later makes up for it, or coarse timers
/// would hold every path down to a few megabits a second.
size_t QuicConnection::burst_allowance(Instant now) const {
    ngtcp2_conn_info info;
    ngtcp2_conn_get_conn_info(connection_.get(), &info);
    const Duration pause = std::min(now - last_stream_packet_, TIMER_TICK);
    const uint64_t earned = info.cwnd * to_quic(pause) / std::max<ngtcp2_duration>(info.smoothed_rtt, 1);
    return std::max(ngtcp2_conn_get_send_quantum(connection_.get()), std::min<size_t>(earned, MAX_BURST_SIZE));
}

std::optional<QuicConnection::Packet> QuicConnection::next_packet(Instant now) {
    if (end_ || burst_left_ == 0) return std::nullopt;
    ngtcp2_path_storage storage;
    ngtcp2_path_storage_zero(&storage);
    const bool stream_waits = stream_open_ && (outgoing_.unsent_size() > 0 || (finishing_ && !finish_sent_));
    ngtcp2_ssize size = write_packet(storage.path, stream_waits, now);
    if (size == NGTCP2_ERR_STREAM_DATA_BLOCKED) size = write_packet(storage.path, false, now);
    if (size < 0) end_with_status(static_cast<int>(size), now);
    if (size <= 0) return std::nullopt;

    const ByteView payload = ByteView(packet_).first(static_cast<size_t>(size));
    burst_left_ -= std::min(burst_left_, payload.size());
    return Packet{payload, peer_on(storage.path)};
}

ngtcp2_ssize QuicConnection::write_packet(ngtcp2_path& path, bool with_stream, Instant now) {
    const ByteView bytes = with_stream ? outgoing_.next_unsent() : ByteView();
    const bool last = with_stream && finishing_ && bytes.size() == outgoing_.unsent_size();
    ngtcp2_ssize taken = -1;
    const ngtcp2_ssize size =
        ngtcp2_conn_write_stream(connection_.get(), &path, nullptr, packet_.data(), packet_.size(), &taken,
                                 last ? NGTCP2_WRITE_STREAM_FLAG_FIN : NGTCP2_WRITE_STREAM_FLAG_NONE,
                                 with_stream ? STREAM_ID : NO_STREAM, bytes.data(), bytes.size(), to_quic(now));
    if (size > 0 && taken >= 0) {
        outgoing_.mark_sent(static_cast<size_t>(taken));
        finish_sent_ = last && outgoing_.unsent_size() == 0;
        last_stream_packet_ = now;
    }
    return size;
}

void QuicConnection::end_burst(Instant now) {
    if (!end_) ngtcp2_conn_update_pkt_tx_time(connection_.get(), to_quic(now));
}

Instant QuicConnection::next_burst_time() const {
    const ngtcp2_tstamp expiry = ngtcp2_conn_get_expiry(connection_.get());
    return expiry == UINT64_MAX ? NEVER : Instant(from_quic(expiry));
}

void QuicConnection::take_received(Bytes& bytes) {
    bytes.clear();
    bytes.swap(received_);
    if (end_) return;
    ngtcp2_conn_extend_max_stream_offset(connection_.get(), STREAM_ID, bytes.size());
    ngtcp2_conn_extend_max_offset(connection_.get(), bytes.size());
}

void QuicConnection::close(Instant now) {
    if (end_) return;
    end_ = Error("closed");
    ngtcp2_ccerr reason{};
    ngtcp2_ccerr_set_application_error(&reason, DONE_CODE, as_bytes(DONE_REASON).data(), DONE_REASON.size());
    write_farewell(reason, now);
}

void QuicConnection::end_with_status(int status, Instant now) {
    end_ = Error(fmt::format("the QUIC connection ended: {}", ngtcp2_strerror(status)));
    if (status == NGTCP2_ERR_DRAINING || status == NGTCP2_ERR_IDLE_CLOSE || status == NGTCP2_ERR_DROP_CONN) return;
    ngtcp2_ccerr reason{};
    if (status == NGTCP2_ERR_CRYPTO) {
        ngtcp2_ccerr_set_tls_alert(&reason, ngtcp2_conn_get_tls_alert(connection_.get()), nullptr, 0);
    } else {
        ngtcp2_ccerr_set_liberr(&reason, status, nullptr, 0);
    }
    write_farewell(reason, now);
}

void QuicConnection::write_farewell(const ngtcp2_ccerr& reason, Instant now) {
    ngtcp2_path_storage storage;
    ngtcp2_path_storage_zero(&storage);
    const ngtcp2_ssize size = ngtcp2_conn_write_connection_close(connection_.get(), &storage.path, nullptr,
                                                                 packet_.data(), packet_.size(), &reason, to_quic(now));
    if (size > 0) farewell_ = Packet{ByteView(packet_).first(static_cast<size_t>(size)), peer_on(storage.path)};
}

Duration QuicConnection::closing_period() const {
    return PROBE_TIMEOUTS_WHILE_CLOSING * from_quic(ngtcp2_conn_get_pto(connection_.get()));
}

}  // namespace tulm
