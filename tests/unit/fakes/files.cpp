#include "fakes/files.h"

#include <atomic>
#include <cstdio>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/guarded.h"
#include "fakes/posix.h"
#include "platform/files.h"

namespace tulm::fakes {
namespace {

Guarded<FileFault::Rule> fault_rule;
std::atomic<bool> streams_kept = true;

Result<> allow(FileOperation operation, const Path& path) {
    const auto fails = fault_rule.lock();
    if (*fails && (*fails)(operation, path)) return errno_error(operation == FileOperation::Write ? ENOSPC : EIO);
    return {};
}

Result<> check(const std::error_code& error) {
    if (error) return errno_error(error.value());
    return {};
}

/// Windows removes them with the file.
void remove_streams(const Path& file) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), error)) {
        if (entry.path().filename().native().starts_with(file.filename().native() + ":")) unlink(entry.path().c_str());
    }
}

/// Windows removes them with the file.
void remove_streams_at(int folder, const std::string& name) {
    const int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* const entries = listing < 0 ? nullptr : fdopendir(listing);
    if (entries == nullptr) return;
    while (const dirent* entry = readdir(entries)) {
        if (std::string_view(entry->d_name).starts_with(name + ":")) unlinkat(folder, entry->d_name, 0);
    }
    closedir(entries);
}

}  // namespace

Path stream_path(const Path& file, std::string_view stream) {
    return Path(file.native() + ":" + std::string(stream));
}

WithoutFileStreams::WithoutFileStreams() {
    streams_kept = false;
}

WithoutFileStreams::~WithoutFileStreams() {
    streams_kept = true;
}

FileFault::FileFault(Rule fails) {
    fault_rule.store(std::move(fails));
}

FileFault::FileFault(FileOperation operation, const std::string& name)
    : FileFault([=](FileOperation tried, const Path& path) {
          return tried == operation && path.filename().native().starts_with(name);
      }) {}

FileFault::~FileFault() {
    fault_rule.store({});
}

}  // namespace tulm::fakes

namespace tulm::platform {

using namespace fakes;

struct File::State {
    Descriptor descriptor;
    /// For the faults only: the file is reached through `folder` and `name`, as it was when it was opened.
    Path path;
    Descriptor folder;
    std::string name;
};

struct Folder::State {
    Descriptor descriptor;
    Path path;
};

File::File(std::unique_ptr<State> state) : state_(std::move(state)) {}
File::File(File&&) noexcept = default;
File& File::operator=(File&&) noexcept = default;
File::~File() = default;

Result<File> File::open(const Path& path, Mode mode) {
    TRY(allow(FileOperation::Open, path));
    const int flags = mode == Mode::Read ? O_RDONLY : O_WRONLY | O_CREAT | (mode == Mode::Create ? O_TRUNC : O_EXCL);
    auto descriptor = TRY(own_descriptor(::open(path.c_str(), flags | O_CLOEXEC, 0600)));
    if (TRY(file_info(path)).is_folder) return errno_error(EACCES);
    const Path parent = path.has_parent_path() ? path.parent_path() : Path(".");
    auto folder = TRY(own_descriptor(::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)));
    return File(std::make_unique<State>(std::move(descriptor), path, std::move(folder), path.filename()));
}

Result<size_t> File::read_some(ByteSpan buffer) {
    TRY(allow(FileOperation::Read, state_->path));
    return state_->descriptor.read_some(buffer);
}

Result<> File::write_all(ByteView bytes) {
    TRY(allow(FileOperation::Write, state_->path));
    return state_->descriptor.write_all(bytes);
}

Result<> File::seek(uint64_t offset) {
    return check(lseek(state_->descriptor.get(), static_cast<off_t>(offset), SEEK_SET));
}

Result<uint64_t> File::size() const {
    struct stat status{};
    TRY(check(fstat(state_->descriptor.get(), &status)));
    return status.st_size;
}

Result<> File::sync() {
    return {};  // No test outlives a power cut.
}

Result<bool> File::write_stream(std::string_view stream, ByteView content) const {
    TRY(allow(FileOperation::WriteStream, state_->path));
    if (!streams_kept) return false;
    const std::string name = state_->name + ":" + std::string(stream);
    const auto descriptor = TRY(own_descriptor(
        openat(state_->folder.get(), name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600)));
    TRY(descriptor.write_all(content));
    return true;
}

Result<> File::remove_when_closed() const {
    TRY(allow(FileOperation::Remove, state_->path));
    // Linux removes an open file at once, which no test can tell from Windows removing it at its close.
    TRY(check(unlinkat(state_->folder.get(), state_->name.c_str(), 0)));
    remove_streams_at(state_->folder.get(), state_->name);
    return {};
}

Folder::Folder(std::unique_ptr<State> state) : state_(std::move(state)) {}
Folder::Folder(Folder&&) noexcept = default;
Folder& Folder::operator=(Folder&&) noexcept = default;
Folder::~Folder() = default;

Result<Folder> Folder::open(const Path& path, Links links) {
    const int not_following = links == Links::Refuse ? O_NOFOLLOW : 0;
    auto descriptor = TRY(own_descriptor(::open(path.c_str(), O_PATH | not_following | O_CLOEXEC)));
    struct stat status{};
    TRY(check(fstat(descriptor.get(), &status)));
    if (S_ISLNK(status.st_mode)) return fail(ErrorKind::PermissionDenied, "the folder is a link");
    if (!S_ISDIR(status.st_mode)) return errno_error(ENOTDIR);
    return Folder(std::make_unique<State>(std::move(descriptor), path));
}

Result<File> Folder::create_new_file(const Path& name) const {
    const std::string& text = name.native();
    if (text.empty() || text == "." || text == ".." || text.find_first_of("\\/:") != std::string::npos) {
        return errno_error(EINVAL);
    }
    const Path path = state_->path / name;
    TRY(allow(FileOperation::Open, path));
    auto descriptor = TRY(own_descriptor(
        openat(state_->descriptor.get(), text.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)));
    auto folder = TRY(own_descriptor(fcntl(state_->descriptor.get(), F_DUPFD_CLOEXEC, 0)));
    return File(std::make_unique<File::State>(std::move(descriptor), path, std::move(folder), text));
}

Result<> rename_file(const Path& from, const Path& to, IfTaken if_taken) {
    TRY(allow(FileOperation::RenameTo, to));
    const unsigned flags = if_taken == IfTaken::Fail ? RENAME_NOREPLACE : 0;
    return check(renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags));
}

Result<> remove_file(const Path& path) {
    TRY(allow(FileOperation::Remove, path));
    TRY(check(unlink(path.c_str())));
    remove_streams(path);
    return {};
}

Result<> create_folders(const Path& path) {
    std::error_code error;
    if (!path.empty()) std::filesystem::create_directories(path, error);
    return check(error);
}

Result<> remove_folder(const Path& path) {
    TRY(allow(FileOperation::Remove, path));
    std::error_code error;
    if (std::filesystem::remove_all(path, error) == 0) return errno_error(ENOENT);
    return check(error);
}

bool path_exists(const Path& path) {
    struct stat status{};
    return lstat(path.c_str(), &status) == 0;
}

bool is_plain_folder(const Path& path) {
    struct stat status{};
    return lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

Result<FileInfo> file_info(const Path& path) {
    struct stat status{};
    TRY(check(stat(path.c_str(), &status)));
    return FileInfo{
        .is_folder = S_ISDIR(status.st_mode),
        .size = static_cast<uint64_t>(status.st_size),
        .modified = static_cast<uint64_t>(status.st_mtim.tv_sec * std::nano::den + status.st_mtim.tv_nsec),
    };
}

}  // namespace tulm::platform
