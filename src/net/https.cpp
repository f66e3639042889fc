#include "net/https.h"

#include <utility>
#include <variant>

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/vector_body.hpp>
#include <boost/beast/http/write.hpp>

#include "base/build_settings.h"
#include "base/text.h"
#include "net/web_stream.h"

namespace tulm {
namespace {

namespace http = boost::beast::http;

constexpr int MAX_REDIRECTS = 10;
constexpr unsigned HTTP_1_1 = 11;
constexpr size_t READ_SIZE = 64 * 1024;
constexpr uint32_t HEADER_LIMIT = 64 * 1024;

/// The body, or where to ask instead.
using Answer = std::variant<Bytes, WebUrl>;

Task<Result<>> send_get(WebStream& stream, const WebUrl& url) {
    http::request<http::empty_body> request(http::verb::get, url.target, HTTP_1_1);
    request.set(http::field::host, url.authority);
    request.set(http::field::user_agent, fmt::format("OSKATULM/{}", build::VERSION));
    request.keep_alive(false);
    IoError error;
    co_await http::async_write(stream, request, noting(error));
    co_return to_result(error);
}

Failure read_failure(const IoError& error, size_t body_limit) {
    if (error == http::error::body_limit) return fail("the answer is larger than {} bytes", body_limit);
    if (error == http::error::partial_message || WebStream::is_end_of_stream(error)) {
        return fail(ErrorKind::UnexpectedEof, "the answer was cut off");
    }
    return fail(error);
}

Task<Result<Answer>> read_answer(WebStream& stream, const WebUrl& url, size_t body_limit) {
    boost::beast::flat_buffer buffer;
    buffer.reserve(READ_SIZE);
    http::response_parser<http::vector_body<uint8_t>> parser;
    parser.header_limit(HEADER_LIMIT);
    parser.body_limit(body_limit);
    auto& response = parser.get();

    IoError error;
    co_await http::async_read_header(stream, buffer, parser, noting(error));
    // The size of a body matters only if it is the one that was asked for.
    if (error && error != http::error::body_limit) co_return read_failure(error, body_limit);
    const std::string location(response[http::field::location]);
    if (http::to_status_class(response.result_int()) == http::status_class::redirection && !location.empty()) {
        co_return follow_location(url, location);
    }
    if (response.result() != http::status::ok) co_return fail("http status: {}", response.result_int());

    if (!error) co_await http::async_read(stream, buffer, parser, noting(error));
    if (error) co_return read_failure(error, body_limit);
    co_return std::move(response.body());
}

Task<Result<Answer>> ask(WebUrl url, size_t body_limit, Instant deadline, const TlsTrust& trust) {
    const Strand strand = co_await asio::this_coro::executor;
    WebStream stream(strand);
    const Watchdog watchdog(strand, deadline, [&stream] { stream.close(); });
    Result<> sent = co_await stream.connect(url.server, deadline);
    if (sent) sent = co_await stream.start_tls(url.server.host, trust);
    if (sent) sent = co_await send_get(stream, url);
    if (!sent) co_return fail(sent.error());
    co_return co_await read_answer(stream, url, body_limit);
}

}  // namespace

Result<Bytes> https_get(std::string_view url, size_t body_limit, Duration timeout, const TlsTrust& trust) {
    const Instant deadline = Clock::now() + timeout;
    WebUrl next = TRY(parse_url(url));
    for (int redirects = 0; redirects <= MAX_REDIRECTS; ++redirects) {
        if (next.scheme != "https") {
            return fail("{} is not an HTTPS address",
                        quoted_excerpt(fmt::format("{}://{}", next.scheme, next.authority)));
        }
        Result<Answer> answer = block_on(ask(next, body_limit, deadline, trust));
        if (!answer && Clock::now() >= deadline) return fail(ErrorKind::TimedOut, "the request timed out");
        if (!answer) return fail(answer.error());
        if (Bytes* const body = std::get_if<Bytes>(&*answer)) return std::move(*body);
        next = std::get<WebUrl>(*answer);
    }
    return fail("too many redirects");
}

}  // namespace tulm
