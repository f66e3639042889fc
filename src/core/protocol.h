// Everything that travels over a session, and its bytes: a type code, a 32-bit payload length and the payload.
// An enumeration read from the wire holds whatever byte the peer sent, named here or not.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/bytes.h"
#include "base/crypto.h"
#include "base/error.h"
#include "core/permissions.h"
#include "media/tile.h"

namespace tulm {

/// The largest payload, and the largest record, that a receiver accepts.
inline constexpr size_t MAX_WIRE_LEN = 64 * 1024 * 1024;

/// A receiver cuts longer texts to this many characters.
inline constexpr size_t MAX_NAME_CHARS = 64;
inline constexpr size_t MAX_CHAT_CHARS = 2000;
inline constexpr size_t MAX_SCRIPT_CHARS = 20000;

/// The monitor index that means all monitors in one picture.
inline constexpr uint8_t ALL_SCREENS = 255;

enum class ControlCmd : uint8_t {
    // From the viewer.
    TaskManager = 1,
    LockPc = 2,
    BlankOn = 3,
    BlankOff = 4,
    Restart = 5,
    WindowsKey = 6,
    InputLockOn = 7,
    InputLockOff = 8,
    VideoOn = 9,
    RequestKeyFrame = 10,
    QueryFeatures = 11,
    QueryPermissions = 16,
    RequestWallpaper = 20,
    // The host's answers to the two queries.
    AcceptsStrokes = 12,
    RunsCommands = 13,
    TakesCommandInput = 14,
    ShowsAnnotations = 15,
    TakesCalls = 17,
    // From either side.
    CallStart = 18,
    CallStop = 19,
};

enum class Button : uint8_t { Left = 0, Right = 1, Middle = 2 };
/// A host takes every value but `PowerShell` for CMD.
enum class Shell : uint8_t { Cmd = 0, PowerShell = 1 };
enum class QualityLevel : uint8_t { Fast = 0, Balanced = 1, Best = 2 };

/// A position as fractions of the shared picture, from 0 to `MAX`.
struct RemotePoint {
    static constexpr uint16_t MAX = 65535;

    uint16_t x = 0;
    uint16_t y = 0;

    bool operator==(const RemotePoint&) const = default;
};

struct IdentityProof {
    PublicKey public_key{};
    Signature signature{};

    bool operator==(const IdentityProof&) const = default;
};

// clang-format off
struct Hello { std::string from; };
struct HelloOk { bool extras = false; std::optional<IdentityProof> identity; };
struct Declined {};
struct Tiles { uint32_t width = 0; uint32_t height = 0; std::vector<Tile> tiles; };
struct Ack {};
struct MouseMove { uint16_t x = 0; uint16_t y = 0; };
struct MouseButton { Button button{}; bool down = false; };
struct Wheel { int16_t delta = 0; };
struct Key { uint16_t vk = 0; bool down = false; };
struct Clipboard { std::string text; };
struct FileStart { uint32_t id = 0; uint64_t size = 0; std::string name; };
struct FileData { uint32_t id = 0; Bytes data; };
struct FileEnd { uint32_t id = 0; };
struct Chat { std::string text; };
struct Control { ControlCmd cmd{}; };
struct Monitors { uint8_t count = 0; uint8_t current = 0; };
struct SelectMonitor { uint8_t index = 0; };
struct Draw { uint16_t x = 0; uint16_t y = 0; uint8_t kind = 0; };
struct RunScript { uint32_t id = 0; Shell shell{}; std::string text; };
struct ScriptOutput { uint32_t id = 0; bool done = false; int32_t code = 0; std::string text; };
struct Annot { Bytes data; };
struct ScriptInput { uint32_t id = 0; bool stop = false; std::string text; };
struct Quality { QualityLevel level{}; };
struct Video { uint32_t width = 0; uint32_t height = 0; Bytes data; };
struct Perms { PermissionBits bits; };
struct Voice { Bytes data; };
struct Wallpaper { Bytes jpeg; };
// clang-format on

using SessionMessage =
    std::variant<Hello, HelloOk, Declined, Tiles, Ack, MouseMove, MouseButton, Wheel, Key, Clipboard, FileStart,
                 FileData, FileEnd, Chat, Control, Monitors, SelectMonitor, Draw, RunScript, ScriptOutput, Annot,
                 ScriptInput, Quality, Video, Perms, Voice, Wallpaper>;

/// Appends the message's frame. Nothing is cut or checked.
void encode_message(Bytes& buffer, const SessionMessage& message);
/// Consumes one frame. Texts come out as valid UTF-8.
[[nodiscard]] Result<SessionMessage> decode_message(ByteReader& input);

/// `Key { vk: 65, down: true }`
[[nodiscard]] std::string debug_text(const SessionMessage& message);
/// The same, but texts, byte sequences and lists show only their first `max_items` characters or items and "…", so
/// that a large message from a peer is never printed whole on the way to an error.
[[nodiscard]] std::string short_debug_text(const SessionMessage& message, size_t max_items);

}  // namespace tulm
