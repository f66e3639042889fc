/*
 * Follows files from a sender through a connection to the receiver, and checks what lands on disk,
 * what each side's feed reports and which account did the work. The receiving tests hand messages
 * straight to a FileReceiver. The sending tests build on the same fixture, let real sends write to
 * one end of a channel pair, and pump the other end into that receiver. Injected faults and hooks
 * fire on chosen file operations, which lets a test change the disk in the middle of a transfer.
 */
#include <gmock/gmock.h>

#include "core/file_receiver.h"
#include "core/file_sender.h"
#include "fakes/files.h"
#include "fakes/system.h"
#include "fakes/user_profile.h"
#include "support/connections.h"
#include "support/fresh_pc.h"

namespace tulm {
namespace {

using namespace test;
using namespace testing;
using fakes::FileFault;
using fakes::FileOperation;
using platform::KnownFolder;

constexpr std::string_view ZONE = "Zone.Identifier";

std::vector<std::string> lines_of(const SharedFeed& feed) {
    std::vector<std::string> lines;
    for (const ChatLine& line : feed->load().chat) lines.push_back(line.text);
    return lines;
}

class FileReceiving : public FreshPc {
protected:
    // The fake profiles live outside the fixture, so folders set by one test would otherwise carry
    // over into the next.
    FileReceiving() { fakes::user_profiles().store({}); }

    // Leaves the transfer open, since no FileEnd is sent. The true results only say that the
    // receiver took the messages as its own; they are true for files that fail to save as well.
    void begin_file(uint32_t id, const std::string& name, uint64_t size, std::string_view content) {
        EXPECT_TRUE(receiver->handle_file_message(FileStart{id, size, name}));
        EXPECT_TRUE(receiver->handle_file_message(FileData{id, to_bytes(as_bytes(content))}));
    }

    // A differing announced size stands for a file that grew or shrank on the sender's side. ID 1
    // can be used again on each call because FileEnd closes it, whether or not the file was saved.
    void receive(const std::string& name, std::string_view content, std::optional<uint64_t> announced = {}) {
        begin_file(1, name, announced.value_or(content.size()), content);
        EXPECT_TRUE(receiver->handle_file_message(FileEnd{1}));
        EXPECT_EQ(feed->lock()->receiving, std::nullopt);
    }

    [[nodiscard]] std::vector<Path> received() const { return feed->load().events; }

    const Path inbox = root / "user/Downloads/OSKA TULM";
    const SharedFeed feed = make_feed();
    // Declared after the feed because it is built from it. Being optional, it can be swapped for
    // another mode, or destroyed to act out a lost connection.
    std::optional<FileReceiver> receiver{std::in_place, feed, FileReceiver::Folder::SendersChoice};
};

TEST_F(FileReceiving, NeverOverwritesAndShowsProgressUnderTheSavedName) {
    receive("a.txt", "first");
    // More bytes than announced are no error: all 28 are accepted against a size of 5.
    receive("a.txt", "grown since it was announced", 5);
    begin_file(7, "a.txt", 4, "1");
    // With a.txt and a (1).txt taken, the open file is already shown as a (2).txt, and 1 byte of 4
    // gives 0.25.
    EXPECT_EQ(feed->lock()->receiving, (TransferProgress{"a (2).txt", 0.25}));
    EXPECT_THAT(received(), ElementsAre(inbox / "a.txt", inbox / "a (1).txt"));
    EXPECT_EQ(read_text(inbox / "a.txt"), "first");
    EXPECT_FALSE(receiver->handle_file_message(Chat{"hello"}));
}

TEST_F(FileReceiving, OnlyAHostFollowsTheSendersChoiceOfAFolderThatExists) {
    // Only the Documents folder exists on disk, so the file sent to the desktop falls back to the
    // inbox. After the switch to AlwaysDefault even the existing folder is ignored.
    fakes::user_profiles().lock()->own.folders = {{KnownFolder::Documents, root / "temp"},
                                                  {KnownFolder::Desktop, root / "gone"}};
    receive("documents/a", "");
    receive("desktop/b", "");
    receiver.emplace(feed, FileReceiver::Folder::AlwaysDefault);
    receive("documents/c", "");
    EXPECT_THAT(received(), ElementsAre(root / "temp/a", inbox / "b", inbox / "c"));
}

TEST_F(FileReceiving, EveryLostFileIsReportedAndNoneIsListedOrLeftBehind) {
    receive("short", "abc", 10);
    receive(std::string(100'000, 'x'), "abc");
    for (const auto& [operation, name] : {std::pair{FileOperation::Open, "locked"}, {FileOperation::Write, "full"}}) {
        const FileFault fault(operation, name);
        receive(name, "abc");
    }
    // A second start with an ID still in use ends the first file as lost, and destroying the
    // receiver ends the second one.
    begin_file(2, "replaced", 10, "abc");
    begin_file(2, "cut off", 10, "abc");
    receiver.reset();

    EXPECT_THAT(
        lines_of(feed),
        ElementsAre("✗ short: only 3 of 10 bytes arrived",
                    "✗ " + std::string(255, 'x') + ": could not save the file: the name is too long",
                    StartsWith("✗ locked: could not save the file: "), StartsWith("✗ full: could not save the file: "),
                    StartsWith("✗ replaced: "), "✗ cut off: connection closed"));
    EXPECT_THAT(received(), IsEmpty());
    EXPECT_EQ(feed->lock()->receiving, std::nullopt);
    // Failures do show up as chat lines, yet they must not raise the change count.
    EXPECT_EQ(feed->lock()->changes, 0);
    EXPECT_THAT(feed->lock()->failures, SizeIs(6));
    for (const char* name : {"short", "locked", "full", "replaced", "cut off"}) {
        EXPECT_EQ(read_text(inbox / name), "(missing)") << name;
    }
}

TEST_F(FileReceiving, EverySavedFileIsMarkedAsDownloadedFromTheInternet) {
    // The mark sits in a stream beside the content, so reading the file itself must not show it.
    const auto mark_of = [&](const std::string& name) { return read_text(fakes::stream_path(inbox / name, ZONE)); };
    receive("a.txt", "content");
    EXPECT_EQ(mark_of("a.txt"), "[ZoneTransfer]\r\nZoneId=3\r\n");
    EXPECT_EQ(read_text(inbox / "a.txt"), "content");
    receive("short", "abc", 10);
    EXPECT_EQ(mark_of("short"), "(missing)");
    {
        // A file that cannot be marked is removed rather than kept without its mark. The case
        // below differs: where the volume has no streams at all, the file is kept.
        const FileFault fault(FileOperation::WriteStream, "unmarked");
        receive("unmarked", "abc");
    }
    EXPECT_EQ(read_text(inbox / "unmarked"), "(missing)");
    {
        const fakes::WithoutFileStreams on_fat;
        receive("on fat", "abc");
    }
    EXPECT_EQ(read_text(inbox / "on fat"), "abc");
    EXPECT_EQ(mark_of("on fat"), "(missing)");

    EXPECT_THAT(received(), ElementsAre(inbox / "a.txt", inbox / "on fat"));
    EXPECT_THAT(lines_of(feed), ElementsAre("✗ short: only 3 of 10 bytes arrived",
                                            StartsWith("✗ unmarked: could not save the file: could not mark it as "
                                                       "downloaded: ")));
}

TEST_F(FileReceiving, TheSessionUsersFilesAreSavedWithTheirRightsAndNeverThroughALink) {
    const Path shared = root / "Public/Downloads/OSKA TULM";
    fakes::system().lock()->environment["PUBLIC"] = path_text(root / "Public");
    fakes::user_profiles().lock()->session_user = fakes::UserProfile{.folders = {{KnownFolder::Documents, root}}};
    receiver.emplace(feed, FileReceiver::Folder::SendersChoice, platform::Account::SessionUser);
    std::vector<platform::Account> acting;
    // A handle keeps the rights that it was opened with, so writing to it, or removing the file by it, needs none.
    const FileFault watch([&](FileOperation operation, const Path&) {
        if (operation != FileOperation::Read && operation != FileOperation::Write &&
            operation != FileOperation::Remove) {
            acting.push_back(fakes::acting_account());
        }
        return false;
    });

    receive("documents/a", "1");
    receive("b", "2", 3);
    EXPECT_THAT(received(), ElementsAre(root / "a"));
    EXPECT_EQ(read_text(root / "a"), "1");
    EXPECT_EQ(read_text(shared / "b"), "(missing)");
    EXPECT_THAT(acting, Each(platform::Account::SessionUser));
    // Two files, each opened and marked, make four. File b counts in full although it arrives
    // short, so marking does not wait for a complete file.
    EXPECT_THAT(acting, SizeIs(4)) << "each file created and marked";

    std::filesystem::remove_all(shared);
    std::filesystem::create_directory(root / "theirs");
    // The shared folder is now a link to somewhere else, and c must be refused rather than written
    // through it.
    std::filesystem::create_directory_symlink(root / "theirs", shared);
    receive("c", "3");
    // With no session user left, d has to fail; falling back to another account's folder would
    // save it with the wrong rights.
    fakes::user_profiles().lock()->session_user.reset();
    receive("documents/d", "4");
    EXPECT_TRUE(std::filesystem::is_empty(root / "theirs"));
    EXPECT_EQ(read_text(root / "d"), "(missing)");
    EXPECT_THAT(lines_of(feed),
                ElementsAre("✗ b: only 1 of 3 bytes arrived", "✗ c: could not save the file: the folder is a link",
                            "✗ d: could not save the file: nobody is signed in"));

    receiver.emplace(feed, FileReceiver::Folder::SendersChoice, platform::Account::Own);
    std::filesystem::create_directories(inbox.parent_path());
    std::filesystem::create_directory_symlink(root / "theirs", inbox);
    receive("e", "5");
    EXPECT_EQ(read_text(root / "theirs/e"), "5") << "a user's own link is theirs to make";
}

TEST_F(FileReceiving, AFolderThatGivesWayToALinkOnceCheckedStillGetsTheFileItsMarkAndItsRemoval) {
    const Path shared = root / "Public/Downloads/OSKA TULM";
    fakes::system().lock()->environment["PUBLIC"] = path_text(root / "Public");
    fakes::user_profiles().lock()->session_user = fakes::UserProfile{};
    receiver.emplace(feed, FileReceiver::Folder::SendersChoice, platform::Account::SessionUser);
    const Path theirs = root / "theirs";
    const Path moved = root / "moved";
    // Each round swaps the folder for a link at a different moment: as the file is opened, as it
    // is marked, and as it is removed. The receiver has already checked the folder by then, so it
    // must keep working on the folder it checked and not look its path up again.
    for (const FileOperation when : {FileOperation::Open, FileOperation::WriteStream, FileOperation::Remove}) {
        std::filesystem::create_directories(theirs);
        write_text(theirs / "planted", "theirs");
        const FileFault swap([&](FileOperation operation, const Path&) {
            // The link test makes the swap happen once; a later matching operation would otherwise
            // try to move the link itself.
            if (operation == when && !std::filesystem::is_symlink(shared)) {
                std::filesystem::rename(shared, moved);
                std::filesystem::create_directory_symlink(theirs, shared);
            }
            return false;
        });
        if (when == FileOperation::Remove) {
            // One byte of two makes the file short and so forces a removal. The link's target
            // holds a file of the same name, which a removal by path would delete instead.
            receive("planted", "1", 2);
            EXPECT_EQ(read_text(moved / "planted"), "(missing)");
        } else {
            receive("planted", "1");
            EXPECT_EQ(read_text(moved / "planted"), "1");
            EXPECT_EQ(read_text(fakes::stream_path(moved / "planted", ZONE)), "[ZoneTransfer]\r\nZoneId=3\r\n");
        }
        // A count of one also rules out a numbered copy beside the planted file.
        EXPECT_EQ(std::ranges::distance(std::filesystem::directory_iterator(theirs)), 1) << static_cast<int>(when);
        EXPECT_EQ(read_text(theirs / "planted"), "theirs");
        // The link is removed without touching its target, and the next round starts with a real
        // folder again.
        std::filesystem::remove_all(root / "Public");
        std::filesystem::remove_all(moved);
    }
}

TEST_F(FileReceiving, RefusesANinthOpenFile) {
    // All nine are started before any is ended, as an earlier FileEnd would free a place for the
    // ninth. The end of the refused file must pass without a second failure line.
    for (uint32_t id = 1; id <= 9; ++id) begin_file(id, std::to_string(id), 1, "x");
    for (uint32_t id = 1; id <= 9; ++id) receiver->handle_file_message(FileEnd{id});
    EXPECT_THAT(received(), SizeIs(8));
    EXPECT_THAT(lines_of(feed), ElementsAre("✗ 9: too many files at once"));
    EXPECT_EQ(read_text(inbox / "9"), "(missing)");
}

class FileSending : public FileReceiving {
protected:
    [[nodiscard]] FileSendJob job_for(const std::string& name, std::string_view content) const {
        write_text(root / name, content);
        return {root / name, sender, senders_feed};
    }

    void deliver_until_ends(size_t count) {
        // Passes on everything it reads and stops after the given number of FileEnd messages.
        // Asking for more ends than were sent would wait until the read gives up.
        while (count > 0) {
            const SessionMessage message = must(channels.host.reader.read_message(patiently()));
            receiver->handle_file_message(message);
            if (std::holds_alternative<FileEnd>(message)) --count;
        }
    }

    // Must be declared before sender, which takes the writer out of it while the fixture is being
    // built.
    ChannelPair channels;
    const SharedSender sender = share_sender(std::move(channels.viewer.writer));
    const SharedFeed senders_feed = make_feed();
};

TEST_F(FileSending, ManyFilesAtOnceTakeTurnsAndAllArrive) {
    // Together they are more than the connection buffers, so all senders are under way before any can finish.
    std::vector<std::string> contents{""};
    std::vector<FileSendJob> jobs{job_for("0", "")};
    while (jobs.size() < 20) {
        // The first file is empty, the next is exactly eight chunks, and each later one is a byte
        // longer, so both a whole number of chunks and a short last chunk are covered.
        std::string& content = contents.emplace_back(8 * FILE_CHUNK_SIZE + jobs.size() - 1, ' ');
        fill_random({reinterpret_cast<uint8_t*>(content.data()), content.size()});
        jobs.push_back(job_for(std::to_string(jobs.size()), content));
    }
    for (const FileSendJob& job : jobs) start_file_send(job);
    deliver_until_ends(jobs.size());

    // Comparing inside EXPECT_TRUE keeps large random contents out of the output when a file
    // differs.
    for (size_t i = 0; i < contents.size(); ++i) EXPECT_TRUE(read_text(inbox / std::to_string(i)) == contents[i]) << i;
    EXPECT_THAT(lines_of(feed), IsEmpty());
    // A sender may give its slot back a little after its last message has arrived, hence the wait.
    EXPECT_TRUE(eventually([&] { return sender->transfer_slots.load() == MAX_OPEN_TRANSFERS; }));
    EXPECT_EQ(senders_feed->lock()->receiving, std::nullopt);
}

TEST_F(FileSending, SlotsAreLimitedAndEachIsGivenBackOnce) {
    // With the present moment as its deadline, take() comes back empty once the slots run out
    // instead of waiting for one.
    std::vector<TransferSlot> slots;
    while (auto slot = TransferSlot::take(sender, Clock::now())) slots.push_back(std::move(*slot));
    EXPECT_THAT(slots, SizeIs(MAX_OPEN_TRANSFERS));
    // Erasing the first element moves every later slot down one place. Had a moved-from slot also
    // been given back, the count would be above 1.
    slots.erase(slots.begin());
    EXPECT_EQ(sender->transfer_slots.load(), 1);
    slots.clear();
    EXPECT_EQ(sender->transfer_slots.load(), MAX_OPEN_TRANSFERS);
}

TEST_F(FileSending, AFileThatCannotBeReadToItsEndFailsOnBothSides) {
    const FileSendJob unreadable = job_for("unreadable", "abc");
    const FileSendJob shrinking = job_for("shrinking", "abc");
    // One hook causes both failures: reading the first file fails outright, while the second is
    // cut to 1 byte after its size of 3 was announced.
    const FileFault fault([&](FileOperation operation, const Path& path) {
        if (operation == FileOperation::Read && path == shrinking.path) std::filesystem::resize_file(path, 1);
        return operation == FileOperation::Read && path == unreadable.path;
    });
    EXPECT_FALSE(send_file_thread(unreadable));
    EXPECT_FALSE(send_file_thread(shrinking));
    // Two ends arrive although both sends failed; it is the FileEnd that lets the receiver report
    // a short file.
    deliver_until_ends(2);

    EXPECT_THAT(lines_of(senders_feed), ElementsAre(StartsWith("✗ "), "✗ the file ended after 1 of 3 bytes"));
    EXPECT_THAT(lines_of(feed),
                ElementsAre("✗ unreadable: only 0 of 3 bytes arrived", "✗ shrinking: only 1 of 3 bytes arrived"));
}

TEST_F(FileSending, AMissingFileSendsNothing) {
    EXPECT_TRUE(failed_with(send_file_thread({root / "gone", sender, senders_feed}), ErrorKind::NotFound));
    EXPECT_THAT(lines_of(senders_feed), ElementsAre(StartsWith("✗ ")));

    FileSendJob next = job_for("next", "");
    next.destination = Destination::Desktop;
    must(send_file_thread(next));
    // The first message on the connection belongs to this second job, which proves that the
    // missing file sent nothing.
    EXPECT_EQ(next_message<FileStart>(channels.host.reader).name, "desktop/next");
}

TEST_F(FileSending, AnEndThatCannotBeSentIsAFailure) {
    const FileSendJob job = job_for("empty", "");
    // The connection closes at the first read, when the start has already gone out. An empty file
    // has no data to send, so the end is the message that fails.
    const FileFault hang_up([&](FileOperation operation, const Path&) {
        if (operation == FileOperation::Read) channels.streams.viewer.shutdown();
        return false;
    });
    EXPECT_EQ(error_text(send_file_thread(job)), "connection closed");
    EXPECT_THAT(lines_of(senders_feed), ElementsAre("✗ connection closed"));
}

}  // namespace
}  // namespace tulm
