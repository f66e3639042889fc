// Saving the files that the peer sends. Each ends in the feed, either as received in full or as a failure, and a failed
// one leaves nothing on the disk. A saved file is marked as downloaded from the internet, as Windows' own downloads
// are, and belongs to the person at this PC, also when the agent, which runs as the system account, saves it.
#pragma once

#include <map>
#include <string_view>

#include "base/error.h"
#include "base/path.h"
#include "core/feed.h"
#include "core/file_names.h"
#include "core/new_file.h"
#include "core/protocol.h"
#include "core/user_folders.h"
#include "platform/files.h"

namespace tulm {

/// Belongs to the thread that reads the session.
class FileReceiver {
public:
    /// A host lets the sender choose the folder; a viewer does not.
    enum class Folder { SendersChoice, AlwaysDefault };

    /// Files are saved with the rights of `account`, into its folders.
    FileReceiver(SharedFeed feed, Folder folder, platform::Account account = interactive_account())
        : feed_(std::move(feed)), folder_(folder), account_(account) {}
    FileReceiver(const FileReceiver&) = delete;
    FileReceiver& operator=(const FileReceiver&) = delete;
    /// Reports the files that are still open as failed, and removes what arrived of them.
    ~FileReceiver();

    /// False for any message but `FileStart`, `FileData` and `FileEnd`.
    bool handle_file_message(const SessionMessage& message);

private:
    struct IncomingFile {
        Path path;
        platform::File file;
        uint64_t size = 0;
        uint64_t written = 0;
    };
    using OpenFiles = std::map<uint32_t, IncomingFile>;

    void start(const FileStart& message);
    [[nodiscard]] Result<NewFile> save_new_file(Destination destination, const std::string& name) const;
    void append(const FileData& message);
    void finish(const FileEnd& message);
    void give_up(OpenFiles::iterator entry, const Error& reason);
    void report_failure(std::string_view name, const Error& reason);

    SharedFeed feed_;
    Folder folder_;
    platform::Account account_;
    OpenFiles open_files_;
};

}  // namespace tulm
