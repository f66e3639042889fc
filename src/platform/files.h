// Files and folders. A missing file is `ErrorKind::NotFound`, and a name that is taken `ErrorKind::AlreadyExists`.
#pragma once

#include <memory>
#include <string_view>

#include "base/bytes.h"
#include "base/error.h"
#include "base/path.h"

namespace tulm::platform {

/// An open file. Unbuffered; closed when it is destroyed.
class File {
public:
    enum class Mode {
        Read,
        /// For writing: empties a file that exists.
        Create,
        /// For writing: fails if the name is taken.
        CreateNew,
    };

    [[nodiscard]] static Result<File> open(const Path& path, Mode mode);

    File(File&&) noexcept;
    File& operator=(File&&) noexcept;
    ~File();

    /// How many bytes were read; 0 at the end.
    [[nodiscard]] Result<size_t> read_some(ByteSpan buffer);
    [[nodiscard]] Result<> write_all(ByteView bytes);
    [[nodiscard]] Result<> seek(uint64_t offset);
    [[nodiscard]] Result<uint64_t> size() const;
    /// Waits until what was written is on the disk.
    [[nodiscard]] Result<> sync();

    /// Writes a named stream that this very file carries beside its content, replacing one of that name, whatever
    /// the file's name leads to by now. False where the file system keeps no such streams, as FAT keeps none.
    [[nodiscard]] Result<bool> write_stream(std::string_view stream, ByteView content) const;
    /// For a file that `Folder::create_new_file` made: removes this very file when it is closed, whatever its name
    /// leads to by now.
    Result<> remove_when_closed() const;

private:
    friend class Folder;
    struct State;
    explicit File(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

/// A folder held by its handle, so that a file made in it lands in that folder, whatever its path, or a folder on
/// the way there, comes to lead to once it is open.
class Folder {
public:
    enum class Links {
        Follow,
        /// Fails with `ErrorKind::PermissionDenied` if the path names a link or junction, as `is_plain_folder` tells.
        Refuse,
    };

    [[nodiscard]] static Result<Folder> open(const Path& path, Links links);

    Folder(Folder&&) noexcept;
    Folder& operator=(Folder&&) noexcept;
    ~Folder();

    /// A name without folders. Fails with `ErrorKind::AlreadyExists` if it is taken, also by a link, which is never
    /// followed.
    [[nodiscard]] Result<File> create_new_file(const Path& name) const;

private:
    struct State;
    explicit Folder(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

enum class IfTaken { Replace, Fail };

/// In one step: others see the old file or the new one.
[[nodiscard]] Result<> rename_file(const Path& from, const Path& to, IfTaken if_taken);
Result<> remove_file(const Path& path);
/// With all missing parents; a folder that exists is success.
Result<> create_folders(const Path& path);
/// With all that is in it. A link is removed, never followed.
Result<> remove_folder(const Path& path);
[[nodiscard]] bool path_exists(const Path& path);
/// A folder, and not a link or junction to one.
[[nodiscard]] bool is_plain_folder(const Path& path);

struct FileInfo {
    bool is_folder = false;
    uint64_t size = 0;
    /// Changes when the file is written; good only for comparing.
    uint64_t modified = 0;
};
[[nodiscard]] Result<FileInfo> file_info(const Path& path);

}  // namespace tulm::platform
