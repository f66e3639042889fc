#include "platform/files.h"

#include <thread>

#include "platform/windows/win32.h"

#include <winternl.h>

namespace tulm::platform {

using namespace win;

namespace {

/// A reader or a virus scanner that has either file of a rename open holds it up, but only for a moment.
constexpr Duration RENAME_PATIENCE = 500ms;
constexpr Duration RENAME_RETRY_INTERVAL = 20ms;

Result<Path> real_path(const Handle& entry) {
    constexpr DWORD LONGEST_PATH = 32768;
    std::wstring path(LONGEST_PATH, L'\0');
    path.resize(GetFinalPathNameByHandleW(entry.get(), path.data(), LONGEST_PATH, FILE_NAME_NORMALIZED));
    if (path.empty()) return os_error();
    return path;
}

Result<std::vector<Path>> names_in(const Handle& folder) {
    std::vector<Path> names;
    alignas(FILE_ID_BOTH_DIR_INFO) ByteArray<4096> batch;
    while (GetFileInformationByHandleEx(folder.get(), FileIdBothDirectoryInfo, batch.data(), batch.size())) {
        for (size_t at = 0, step = 1; step != 0; at += step) {
            const auto& entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO&>(batch[at]);
            const std::wstring_view name(entry.FileName, entry.FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L"..") names.emplace_back(name);
            step = entry.NextEntryOffset;
        }
    }
    if (GetLastError() != ERROR_NO_MORE_FILES) return os_error();
    return names;
}

/// An administrator may be removing a user's folder, and the user turning it into a link meanwhile. So everything is
/// deleted through its handle, and only after that handle has been seen to lie in the folder that was opened before.
Result<> remove_tree(const Path& path, const std::optional<Path>& expected_parent) {
    const auto entry = TRY(open_without_following(path, DELETE | FILE_READ_ATTRIBUTES | FILE_LIST_DIRECTORY));
    const Path found = TRY(real_path(entry));
    if (expected_parent && found.parent_path() != *expected_parent) return os_error(ERROR_ACCESS_DENIED);
    if (TRY(is_real_folder(entry))) {
        const auto names = TRY(names_in(entry));
        for (const Path& name : names) TRY(remove_tree(path / name, found));
    }
    FILE_DISPOSITION_INFO disposition{TRUE};
    return check(SetFileInformationByHandle(entry.get(), FileDispositionInfo, &disposition, sizeof disposition));
}

/// Opens `name` relative to `parent`, a folder or a file, so that no path is looked up again. A name that begins with
/// ":" is a stream of the file `parent`.
Result<Handle> open_relative(const Handle& parent, std::wstring_view name, ACCESS_MASK rights, ULONG disposition,
                             ULONG options) {
    constexpr size_t LONGEST_NAME = UINT16_MAX / sizeof(wchar_t);  // a UNICODE_STRING counts its bytes in 16 bits
    if (name.size() > LONGEST_NAME) return os_error(ERROR_FILENAME_EXCED_RANGE);
    const auto bytes = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    UNICODE_STRING object_name{bytes, bytes, const_cast<wchar_t*>(name.data())};
    OBJECT_ATTRIBUTES attributes{};
    InitializeObjectAttributes(&attributes, &object_name, OBJ_CASE_INSENSITIVE, parent.get(), nullptr);
    IO_STATUS_BLOCK io{};
    HANDLE opened = nullptr;
    const NTSTATUS status =
        NtCreateFile(&opened, rights | SYNCHRONIZE, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, disposition,
                     options | FILE_NON_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    if (status < 0) return os_error(RtlNtStatusToDosError(status));
    return Handle(opened);
}

/// One part: a separator would reach into another folder, and a colon would name a stream.
bool is_plain_name(std::wstring_view name) {
    return !name.empty() && name != L"." && name != L".." && name.find_first_of(L"\\/:") == std::wstring_view::npos;
}

}  // namespace

struct File::State {
    Handle handle;
};

struct Folder::State {
    Handle handle;
};

File::File(std::unique_ptr<State> state) : state_(std::move(state)) {}
File::File(File&&) noexcept = default;
File& File::operator=(File&&) noexcept = default;
File::~File() = default;

Result<File> File::open(const Path& path, Mode mode) {
    const DWORD access = mode == Mode::Read ? GENERIC_READ : GENERIC_WRITE;
    const DWORD disposition = mode == Mode::Read ? OPEN_EXISTING : mode == Mode::Create ? CREATE_ALWAYS : CREATE_NEW;
    // A link that already has the name must count as taken, not be followed.
    const DWORD flags = mode == Mode::CreateNew ? FILE_FLAG_OPEN_REPARSE_POINT : FILE_ATTRIBUTE_NORMAL;
    auto handle = own_handle(CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, disposition, flags, nullptr));
    // Windows answers "access denied" when the name is a folder's.
    if (!handle && mode == Mode::CreateNew && path_exists(path)) return os_error(ERROR_FILE_EXISTS);
    return File(std::make_unique<State>(TRY(std::move(handle))));
}

Result<size_t> File::read_some(ByteSpan buffer) {
    return read_handle(state_->handle.get(), buffer);
}

Result<> File::write_all(ByteView bytes) {
    return write_handle(state_->handle.get(), bytes);
}

Result<> File::seek(uint64_t offset) {
    const LARGE_INTEGER position{.QuadPart = static_cast<LONGLONG>(offset)};
    return check(SetFilePointerEx(state_->handle.get(), position, nullptr, FILE_BEGIN));
}

Result<uint64_t> File::size() const {
    LARGE_INTEGER size;
    TRY(check(GetFileSizeEx(state_->handle.get(), &size)));
    return size.QuadPart;
}

Result<> File::sync() {
    return check(FlushFileBuffers(state_->handle.get()));
}

Result<bool> File::write_stream(std::string_view stream, ByteView content) const {
    DWORD features = 0;
    TRY(check(
        GetVolumeInformationByHandleW(state_->handle.get(), nullptr, 0, nullptr, nullptr, &features, nullptr, 0)));
    if ((features & FILE_NAMED_STREAMS) == 0) return false;
    const std::wstring name = L":" + widen(stream);
    const auto written = TRY(open_relative(state_->handle, name, GENERIC_WRITE, FILE_OVERWRITE_IF, 0));
    TRY(write_handle(written.get(), content));
    return true;
}

Result<> File::remove_when_closed() const {
    FILE_DISPOSITION_INFO disposition{TRUE};
    return check(
        SetFileInformationByHandle(state_->handle.get(), FileDispositionInfo, &disposition, sizeof disposition));
}

Folder::Folder(std::unique_ptr<State> state) : state_(std::move(state)) {}
Folder::Folder(Folder&&) noexcept = default;
Folder& Folder::operator=(Folder&&) noexcept = default;
Folder::~Folder() = default;

Result<Folder> Folder::open(const Path& path, Links links) {
    // Asked of the handle that files will be made in, so that nothing can be swapped in between.
    const DWORD not_following = links == Links::Refuse ? FILE_FLAG_OPEN_REPARSE_POINT : 0;
    auto handle = TRY(own_handle(CreateFileW(path.c_str(), FILE_TRAVERSE | FILE_READ_ATTRIBUTES,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | not_following, nullptr)));
    FILE_ATTRIBUTE_TAG_INFO info{};
    TRY(check(GetFileInformationByHandleEx(handle.get(), FileAttributeTagInfo, &info, sizeof info)));
    if ((info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return os_error(ERROR_DIRECTORY);
    // A folder that a cloud drive keeps on demand is a reparse point too, but it leads nowhere else.
    const bool leads_elsewhere =
        (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate(info.ReparseTag);
    if (leads_elsewhere) return fail(ErrorKind::PermissionDenied, "the folder is a link");
    return Folder(std::make_unique<State>(std::move(handle)));
}

Result<File> Folder::create_new_file(const Path& name) const {
    if (!is_plain_name(name.native())) return os_error(ERROR_INVALID_NAME);
    // A link that already has the name counts as taken, and is not followed.
    auto handle =
        TRY(open_relative(state_->handle, name.native(), GENERIC_WRITE | DELETE, FILE_CREATE, FILE_OPEN_REPARSE_POINT));
    return File(std::make_unique<File::State>(std::move(handle)));
}

Result<> rename_file(const Path& from, const Path& to, IfTaken if_taken) {
    const Instant deadline = Clock::now() + RENAME_PATIENCE;
    while (!MoveFileExW(from.c_str(), to.c_str(), if_taken == IfTaken::Replace ? MOVEFILE_REPLACE_EXISTING : 0)) {
        const DWORD error = GetLastError();
        const bool busy = error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED;
        if (!busy || Clock::now() >= deadline) return os_error(error);
        std::this_thread::sleep_for(RENAME_RETRY_INTERVAL);
    }
    return {};
}

Result<> remove_file(const Path& path) {
    return check(DeleteFileW(path.c_str()));
}

Result<> create_folders(const Path& path) {
    const auto is_folder = [&] { return file_info(path).value_or(FileInfo{}).is_folder; };
    if (path.empty() || is_folder()) return {};
    if (path.has_relative_path()) TRY(create_folders(path.parent_path()));
    const auto created = check(CreateDirectoryW(path.c_str(), nullptr));
    return is_folder() ? Result<>{} : created;
}

Result<> remove_folder(const Path& path) {
    return remove_tree(path, std::nullopt);
}

bool path_exists(const Path& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool is_plain_folder(const Path& path) {
    const auto entry = open_without_following(path, FILE_READ_ATTRIBUTES);
    FILE_ATTRIBUTE_TAG_INFO info{};
    if (!entry || !GetFileInformationByHandleEx(entry->get(), FileAttributeTagInfo, &info, sizeof info)) return false;
    // A folder that a cloud drive keeps on demand is a reparse point too, but it leads nowhere else.
    const bool leads_elsewhere =
        (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate(info.ReparseTag);
    return (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && !leads_elsewhere;
}

Result<FileInfo> file_info(const Path& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    TRY(check(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)));
    return FileInfo{
        .is_folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
        .size = join_halves(data.nFileSizeHigh, data.nFileSizeLow),
        .modified = join_halves(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime),
    };
}

}  // namespace tulm::platform
