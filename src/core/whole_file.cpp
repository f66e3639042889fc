#include "core/whole_file.h"

#include "base/crypto.h"
#include "platform/files.h"

namespace tulm {
namespace {

using platform::File;
using platform::IfTaken;

Result<> write_to_disk(const Path& path, ByteView content) {
    auto file = TRY(File::open(path, File::Mode::CreateNew));
    TRY(file.write_all(content));
    return file.sync();
}

Result<> write_beside_and_rename(const Path& path, ByteView content, IfTaken if_taken) {
    // A name of its own for each write, since several processes share the data folder.
    const Path draft = Path(path).concat(fmt::format(".{:08x}.tmp", random_number<uint32_t>()));
    auto result = write_to_disk(draft, content);
    if (result) result = platform::rename_file(draft, path, if_taken);
    if (!result) (void)platform::remove_file(draft);  // What the caller needs to hear is why the write failed.
    return result;
}

}  // namespace

Result<Bytes> read_file(const Path& path) {
    constexpr size_t CHUNK_SIZE = 64 * 1024;
    auto file = TRY(File::open(path, File::Mode::Read));
    Bytes content;
    Bytes chunk(CHUNK_SIZE);
    for (;;) {
        const size_t size = TRY(file.read_some(chunk));
        if (size == 0) return content;
        ByteWriter(content).bytes(ByteView(chunk).first(size));
    }
}

Result<Bytes> read_file_or_empty(const Path& path) {
    auto content = read_file(path);
    if (failed_with(content, ErrorKind::NotFound)) return Bytes{};
    return content;
}

Result<> write_file(const Path& path, ByteView content) {
    return write_beside_and_rename(path, content, IfTaken::Replace);
}

Result<> store_file(const Path& path, ByteView content) {
    TRY(platform::create_folders(path.parent_path()));
    return write_file(path, content);
}

Result<Bytes> read_or_create_file(const Path& path, const std::function<bool(ByteView)>& usable,
                                  const std::function<Result<Bytes>()>& create) {
    auto stored = read_file(path);
    const bool missing = failed_with(stored, ErrorKind::NotFound);
    if (!missing && (!stored || usable(*stored))) return stored;

    auto content = TRY(create());
    TRY(platform::create_folders(path.parent_path()));
    const auto written = write_beside_and_rename(path, content, missing ? IfTaken::Fail : IfTaken::Replace);
    if (failed_with(written, ErrorKind::AlreadyExists)) return read_file(path);
    TRY(written);
    return content;
}

}  // namespace tulm
