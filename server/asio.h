// Asio, and the short names by which the server's sockets and coroutines use it.
#pragma once

#include <utility>  // Asio 1.81 uses it without including it.

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace tulm::server {

namespace asio = boost::asio;
using asio::ip::tcp;
using asio::ip::udp;
using ErrorCode = boost::system::error_code;

template <typename T = void>
using Task = asio::awaitable<T>;

/// Makes an operation awaitable, with its error code as the first element of the result instead of an exception.
inline constexpr asio::as_tuple_t<asio::use_awaitable_t<>> AWAIT;

}  // namespace tulm::server
