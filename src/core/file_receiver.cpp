#include "core/file_receiver.h"

#include <utility>

#include "base/text.h"
#include "core/secure.h"

namespace tulm {
namespace {

/// The mark of Windows' own downloads. Zone 3 is the internet: Windows asks before it runs such a file, and Office
/// opens it in protected view.
constexpr std::string_view ZONE_STREAM = "Zone.Identifier";
constexpr std::string_view INTERNET_ZONE = "[ZoneTransfer]\r\nZoneId=3\r\n";

/// Marked before any of it arrives, so that it can never be opened unmarked. A file system without streams, such as
/// FAT, cannot carry the mark; Windows' own downloads arrive unmarked there too. Both the mark and the removal go by
/// the file's handle, since its name may lead elsewhere by now.
Result<NewFile> create_marked_file(const Path& folder, const std::string& name, platform::Folder::Links links) {
    NewFile created = TRY(create_new_file(folder, name, links));
    const auto marked = created.file.write_stream(ZONE_STREAM, as_bytes(INTERNET_ZONE));
    if (!marked) {
        (void)created.file.remove_when_closed();
        return fail(marked.error().wrapped("could not mark it as downloaded"));
    }
    return created;
}

Result<NewFile> create_in_users_folder(const Path& folder, const std::string& name, platform::Account account) {
    // A user could link the shared folder to one of their own, and so read the files sent to another user. The file
    // is made in the folder that was found to be none, whatever its path leads to by then.
    const bool shared = account == platform::Account::SessionUser;
    return create_marked_file(folder, name, shared ? platform::Folder::Links::Refuse : platform::Folder::Links::Follow);
}

}  // namespace

FileReceiver::~FileReceiver() {
    while (!open_files_.empty()) give_up(open_files_.begin(), Error("connection closed"));
}

bool FileReceiver::handle_file_message(const SessionMessage& message) {
    if (const auto* opening = std::get_if<FileStart>(&message)) {
        start(*opening);
    } else if (const auto* chunk = std::get_if<FileData>(&message)) {
        append(*chunk);
    } else if (const auto* end = std::get_if<FileEnd>(&message)) {
        finish(*end);
    } else {
        return false;
    }
    return true;
}

void FileReceiver::start(const FileStart& message) {
    const auto [destination, name] = parse_wire_file_name(message.name);
    if (open_files_.size() >= MAX_OPEN_TRANSFERS) return report_failure(name, Error("too many files at once"));
    if (const auto replaced = open_files_.find(message.id); replaced != open_files_.end()) {
        give_up(replaced, Error("the sender started another file in its place"));
    }

    auto created = context(save_new_file(folder_ == Folder::SendersChoice ? destination : Destination::Default, name),
                           "could not save the file");
    if (!created) return report_failure(name, created.error());
    open_files_.emplace(message.id, IncomingFile{std::move(created->path), std::move(created->file), message.size});
}

Result<NewFile> FileReceiver::save_new_file(Destination destination, const std::string& name) const {
    // Asked before acting as the user, whose rights do not include asking for another token.
    const Path folder = destination_folder(destination, account_);
    Result<NewFile> created = fail("nothing was tried");
    TRY(platform::with_rights_of(account_, [&] { created = create_in_users_folder(folder, name, account_); }));
    return created;
}

void FileReceiver::append(const FileData& message) {
    const auto entry = open_files_.find(message.id);
    if (entry == open_files_.end()) return;

    IncomingFile& incoming = entry->second;
    const auto written = context(incoming.file.write_all(message.data), "could not save the file");
    if (!written) return give_up(entry, written.error());
    incoming.written += message.data.size();
    feed_->lock()->show_progress(display_file_name(incoming.path), incoming.written, incoming.size);
}

void FileReceiver::finish(const FileEnd& message) {
    const auto entry = open_files_.find(message.id);
    if (entry == open_files_.end()) return;

    const IncomingFile& incoming = entry->second;
    // More than announced is fine: the file grew while it was read.
    if (incoming.written < incoming.size) {
        return give_up(entry, Error(fmt::format("only {} of {} bytes arrived", incoming.written, incoming.size)));
    }
    Path path = incoming.path;
    open_files_.erase(entry);

    const auto feed = feed_->lock();
    feed->receiving.reset();
    feed->add_event(std::move(path));
}

void FileReceiver::give_up(OpenFiles::iterator entry, const Error& reason) {
    const Path path = std::move(entry->second.path);
    // Under its name, a part of the file would pass for all of it. Removing it also frees a disk that filled up; if
    // that fails too, the failure reported below still tells that the file is not whole. It goes by its handle, so
    // that no other file that a link has put under its name is removed.
    (void)entry->second.file.remove_when_closed();
    open_files_.erase(entry);  // which closes it, and so removes it
    report_failure(display_file_name(path), reason);
}

void FileReceiver::report_failure(std::string_view name, const Error& reason) {
    const auto feed = feed_->lock();
    feed->receiving.reset();
    feed->add_failure(fmt::format("{}: {}", first_chars(name, MAX_FILE_NAME_CHARS), reason));
}

}  // namespace tulm
