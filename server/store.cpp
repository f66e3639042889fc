#include "server/store.h"

#include <initializer_list>
#include <variant>

#include <sqlite3.h>

#include "base/utility.h"

namespace tulm::server {
namespace {

// The write-ahead log keeps commits from waiting for the disk, which would hold up every relayed session, and lets
// the operator read the file while the server runs.
constexpr const char* SET_UP = R"(
    PRAGMA busy_timeout = 250;
    PRAGMA journal_mode = WAL;
    PRAGMA synchronous = NORMAL;
    CREATE TABLE IF NOT EXISTS pcs (
        id INTEGER PRIMARY KEY,
        key_hash BLOB NOT NULL,
        mac_addresses TEXT NOT NULL,
        network TEXT NOT NULL
    ) STRICT;
    CREATE TABLE IF NOT EXISTS help_requests (
        number INTEGER PRIMARY KEY AUTOINCREMENT,
        received TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
        pc INTEGER NOT NULL,
        name TEXT NOT NULL,
        contact TEXT NOT NULL,
        problem TEXT NOT NULL,
        remark TEXT NOT NULL
    ) STRICT;
)";

using Statement = std::unique_ptr<sqlite3_stmt, FreeWith<sqlite3_finalize>>;
using Value = std::variant<PcId, std::string_view, ByteView>;

Failure last_failure(sqlite3* database) {
    return fail("{}", sqlite3_errmsg(database));
}

int bind_value(sqlite3_stmt* statement, int place, const Value& value) {
    const Overloaded bind{
        [&](PcId id) { return sqlite3_bind_int64(statement, place, static_cast<int64_t>(id)); },
        [&](std::string_view text) {
            return sqlite3_bind_text64(statement, place, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        },
        [&](ByteView bytes) {
            return sqlite3_bind_blob64(statement, place, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
        },
    };
    return std::visit(bind, value);
}

/// Runs a statement with a value for each "?". Returns it standing on its first row, or null if it gave no row.
Result<Statement> run(sqlite3* database, const char* sql, std::initializer_list<Value> values) {
    sqlite3_stmt* prepared = nullptr;
    if (sqlite3_prepare_v2(database, sql, -1, &prepared, nullptr) != SQLITE_OK) return last_failure(database);
    Statement statement(prepared);
    for (int place = 1; const Value& value : values) {
        if (bind_value(prepared, place++, value) != SQLITE_OK) return last_failure(database);
    }
    switch (sqlite3_step(prepared)) {
        case SQLITE_ROW: return statement;
        case SQLITE_DONE: return nullptr;
        default: return last_failure(database);
    }
}

ByteView column(const Statement& row, int index) {
    const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(row.get(), index));
    return {bytes, static_cast<size_t>(sqlite3_column_bytes(row.get(), index))};
}

}  // namespace

void Store::Close::operator()(sqlite3* database) const {
    sqlite3_close(database);
}

Result<Store> Store::open(const std::string& path) {
    sqlite3* database = nullptr;
    const int opened = sqlite3_open(path.c_str(), &database);
    Store store(database);  // There is a handle to close even after a failure.
    if (opened != SQLITE_OK || sqlite3_exec(database, SET_UP, nullptr, nullptr, nullptr) != SQLITE_OK) {
        return last_failure(database);
    }
    return store;
}

Result<std::optional<PcRecord>> Store::find_pc(PcId id) {
    const auto row = TRY(run(database_.get(), "SELECT key_hash, mac_addresses, network FROM pcs WHERE id = ?", {id}));
    if (!row) return std::nullopt;
    const auto key_hash = to_array<sizeof(Digest)>(column(row, 0));
    if (!key_hash) return fail(ErrorKind::InvalidData, "the key hash of {} is damaged", id);
    return PcRecord{.key_hash = *key_hash,
                    .mac_addresses = std::string(as_text(column(row, 1))),
                    .network = Network(as_text(column(row, 2)))};
}

Result<> Store::save_pc(PcId id, const PcRecord& record) {
    TRY(run(database_.get(), "REPLACE INTO pcs (id, key_hash, mac_addresses, network) VALUES (?, ?, ?, ?)",
            {id, record.key_hash, record.mac_addresses, record.network}));
    return {};
}

Result<int64_t> Store::add_help_request(const HelpRequest& request) {
    TRY(run(database_.get(), "INSERT INTO help_requests (pc, name, contact, problem, remark) VALUES (?, ?, ?, ?, ?)",
            {request.id, request.name, request.contact, request.problem, request.remark}));
    return sqlite3_last_insert_rowid(database_.get());
}

}  // namespace tulm::server
