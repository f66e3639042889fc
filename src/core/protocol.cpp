#include "core/protocol.h"

#include <algorithm>
#include <type_traits>

#include "base/text.h"

namespace tulm {
namespace {

// Each message's layout is written down once, in `layout`, and walked by an encoder, a decoder and a printer.

constexpr size_t UNCUT = SIZE_MAX;

/// `HelloOk`'s flag. Unlike the others, it is set by the value 1 alone and may be missing.
template <typename Bool>
struct ExactFlag {
    Bool& value;
};
template <typename Bool>
ExactFlag(Bool&) -> ExactFlag<Bool>;

template <typename Text>
struct CutText {
    Text& value;
    size_t max_chars;
};
template <typename Text>
CutText(Text&, size_t) -> CutText<Text>;

template <typename Message, typename Type>
concept Is = std::same_as<std::remove_const_t<Message>, Type>;

struct MessageType {
    uint8_t code;
    std::string_view name;
};

/// In the order of `SessionMessage`'s alternatives.
constexpr std::array<MessageType, std::variant_size_v<SessionMessage>> MESSAGE_TYPES{{
    {1, "Hello"},      {2, "HelloOk"},        {3, "Declined"}, {11, "Tiles"},     {12, "Ack"},
    {20, "MouseMove"}, {21, "MouseButton"},   {22, "Wheel"},   {23, "Key"},       {30, "Clipboard"},
    {31, "FileStart"}, {32, "FileData"},      {33, "FileEnd"}, {34, "Chat"},      {35, "Control"},
    {36, "Monitors"},  {37, "SelectMonitor"}, {40, "Draw"},    {41, "RunScript"}, {42, "ScriptOutput"},
    {44, "Annot"},     {43, "ScriptInput"},   {38, "Quality"}, {39, "Video"},     {45, "Perms"},
    {46, "Voice"},     {47, "Wallpaper"},
}};

// clang-format off
void layout(Is<Hello> auto& m, auto& f) { f("from", CutText{m.from, MAX_NAME_CHARS}); }
void layout(Is<HelloOk> auto& m, auto& f) { f("extras", ExactFlag{m.extras}); f("identity", m.identity); }
void layout(Is<Declined> auto&, auto&) {}
void layout(Is<Tiles> auto& m, auto& f) { f("width", m.width); f("height", m.height); f("tiles", m.tiles); }
void layout(Is<Ack> auto&, auto&) {}
void layout(Is<MouseMove> auto& m, auto& f) { f("x", m.x); f("y", m.y); }
void layout(Is<MouseButton> auto& m, auto& f) { f("button", m.button); f("down", m.down); }
void layout(Is<Wheel> auto& m, auto& f) { f("delta", m.delta); }
void layout(Is<Key> auto& m, auto& f) { f("vk", m.vk); f("down", m.down); }
void layout(Is<Clipboard> auto& m, auto& f) { f("text", CutText{m.text, UNCUT}); }
void layout(Is<FileStart> auto& m, auto& f) { f("id", m.id); f("size", m.size); f("name", CutText{m.name, UNCUT}); }
void layout(Is<FileData> auto& m, auto& f) { f("id", m.id); f("data", m.data); }
void layout(Is<FileEnd> auto& m, auto& f) { f("id", m.id); }
void layout(Is<Chat> auto& m, auto& f) { f("text", CutText{m.text, MAX_CHAT_CHARS}); }
void layout(Is<Control> auto& m, auto& f) { f("cmd", m.cmd); }
void layout(Is<Monitors> auto& m, auto& f) { f("count", m.count); f("current", m.current); }
void layout(Is<SelectMonitor> auto& m, auto& f) { f("index", m.index); }
void layout(Is<Draw> auto& m, auto& f) { f("x", m.x); f("y", m.y); f("kind", m.kind); }
void layout(Is<RunScript> auto& m, auto& f) {
    f("id", m.id); f("shell", m.shell); f("text", CutText{m.text, MAX_SCRIPT_CHARS});
}
void layout(Is<ScriptOutput> auto& m, auto& f) {
    f("id", m.id); f("done", m.done); f("code", m.code); f("text", CutText{m.text, MAX_SCRIPT_CHARS});
}
void layout(Is<Annot> auto& m, auto& f) { f("data", m.data); }
void layout(Is<ScriptInput> auto& m, auto& f) {
    f("id", m.id); f("stop", m.stop); f("text", CutText{m.text, MAX_SCRIPT_CHARS});
}
void layout(Is<Quality> auto& m, auto& f) { f("level", m.level); }
void layout(Is<Video> auto& m, auto& f) { f("width", m.width); f("height", m.height); f("data", m.data); }
void layout(Is<Perms> auto& m, auto& f) { f("bits", m.bits.value); }
void layout(Is<Voice> auto& m, auto& f) { f("data", m.data); }
void layout(Is<Wallpaper> auto& m, auto& f) { f("jpeg", m.jpeg); }
// clang-format on

template <typename T>
concept Number = std::is_enum_v<T> || (std::integral<T> && !std::same_as<T, bool>);

constexpr size_t TILE_HEADER_SIZE = 12;

class Encoder {
public:
    explicit Encoder(Bytes& buffer) : buffer_(buffer), output_(buffer) {}

    void operator()(std::string_view, const auto& field) { put(field); }

private:
    template <Number T>
    void put(T number) {
        output_.bytes(std::bit_cast<ByteArray<sizeof(T)>>(number));
    }
    void put(bool flag) { output_.flag(flag); }
    void put(ExactFlag<const bool> flag) { output_.flag(flag.value); }
    void put(CutText<const std::string> text) { output_.text(text.value); }
    void put(const Bytes& bytes) { output_.bytes(bytes); }

    void put(const std::optional<IdentityProof>& identity) {
        if (identity) output_.bytes(identity->public_key).bytes(identity->signature);
    }

    void put(const std::vector<Tile>& tiles) {
        output_.u32(static_cast<uint32_t>(tiles.size()));
        size_t size = buffer_.size();
        for (const Tile& tile : tiles) size += TILE_HEADER_SIZE + tile.jpeg.size();
        buffer_.reserve(size + Cipher::TAG_SIZE);
        for (const Tile& tile : tiles) {
            output_.u16(tile.x).u16(tile.y).u16(tile.w).u16(tile.h);
            output_.u32(static_cast<uint32_t>(tile.jpeg.size())).bytes(tile.jpeg);
        }
    }

    Bytes& buffer_;
    ByteWriter output_;
};

class Decoder {
public:
    explicit Decoder(ByteView payload) : input_(payload) {}

    void operator()(std::string_view, auto&& field) { take(field); }
    [[nodiscard]] bool too_short() const { return input_.overrun(); }

private:
    template <Number T>
    void take(T& number) {
        number = std::bit_cast<T>(input_.array<sizeof(T)>());
    }
    void take(bool& flag) { flag = input_.flag(); }
    void take(ExactFlag<bool> flag) { flag.value = input_.remaining() > 0 && input_.u8() == 1; }
    void take(Bytes& bytes) { bytes = to_bytes(input_.rest()); }

    void take(CutText<std::string> text) {
        const std::string_view whole = as_text(input_.rest());
        text.value = decode_utf8_lossy(as_bytes(text.max_chars == UNCUT ? whole : first_chars(whole, text.max_chars)));
    }

    void take(std::optional<IdentityProof>& identity) {
        if (input_.remaining() < sizeof(PublicKey) + sizeof(Signature)) return;
        identity = IdentityProof{input_.array<sizeof(PublicKey)>(), input_.array<sizeof(Signature)>()};
    }

    void take(std::vector<Tile>& tiles) {
        constexpr uint32_t MAX_RESERVED_TILES = 4096;  // The count is only the peer's word.
        const uint32_t count = input_.u32();
        tiles.reserve(std::min(count, MAX_RESERVED_TILES));
        while (tiles.size() < count && !input_.overrun()) {
            tiles.push_back(
                {input_.u16(), input_.u16(), input_.u16(), input_.u16(), to_bytes(input_.bytes(input_.u32()))});
        }
    }

    ByteReader input_;
};

class Printer {
public:
    explicit Printer(size_t max_items) : max_items_(max_items) {}

    void operator()(std::string_view name, const auto& field) {
        fields_.push_back(fmt::format("{}: {}", name, text(field)));
    }

    [[nodiscard]] std::string named(std::string_view name) const {
        return fields_.empty() ? std::string(name) : fmt::format("{} {{ {} }}", name, join(fields_, ", "));
    }

private:
    template <Number T>
    static std::string text(T number) {
        if constexpr (std::is_enum_v<T>)
            return std::to_string(std::to_underlying(number));
        else
            return std::to_string(number);
    }
    static std::string text(bool flag) { return flag ? "true" : "false"; }
    static std::string text(ExactFlag<const bool> flag) { return text(flag.value); }

    [[nodiscard]] std::string text(CutText<const std::string> quoted) const {
        const std::string_view shown = first_chars(quoted.value, max_items_);
        return fmt::format("{:?}{}", shown, shown.size() < quoted.value.size() ? "…" : "");
    }

    [[nodiscard]] std::string text(const std::optional<IdentityProof>& identity) const {
        return identity ? fmt::format("Some(({}, {}))", text(identity->public_key), text(identity->signature)) : "None";
    }

    [[nodiscard]] std::string text(const Tile& tile) const {
        return fmt::format("Tile {{ x: {}, y: {}, w: {}, h: {}, jpeg: {} }}", tile.x, tile.y, tile.w, tile.h,
                           text(tile.jpeg));
    }

    [[nodiscard]] std::string text(const std::ranges::range auto& list) const {
        std::string items;
        size_t count = 0;
        for (const auto& item : list) {
            if (count++ == max_items_) {
                items.append(", …");
                break;
            }
            items.append(items.empty() ? "" : ", ").append(text(item));
        }
        return fmt::format("[{}]", items);
    }

    size_t max_items_;
    std::vector<std::string> fields_;
};

/// The alternative with this index, with every field at its default.
template <size_t Index = 0>
SessionMessage blank_message(size_t index) {
    if constexpr (Index + 1 < std::variant_size_v<SessionMessage>) {
        if (index != Index) return blank_message<Index + 1>(index);
    }
    return SessionMessage(std::in_place_index<Index>);
}

void walk(auto& message, auto& walker) {
    std::visit([&](auto& alternative) { layout(alternative, walker); }, message);
}

}  // namespace

void encode_message(Bytes& buffer, const SessionMessage& message) {
    ByteWriter output(buffer);
    output.u8(MESSAGE_TYPES[message.index()].code).u32(0);
    const size_t payload_start = buffer.size();
    Encoder encoder(buffer);
    walk(message, encoder);
    output.patch_u32(payload_start - sizeof(uint32_t), static_cast<uint32_t>(buffer.size() - payload_start));
}

Result<SessionMessage> decode_message(ByteReader& input) {
    const uint8_t code = input.u8();
    const uint32_t size = input.u32();
    if (size > MAX_WIRE_LEN) return fail(ErrorKind::InvalidData, "message too large");
    const ByteView payload = input.bytes(size);
    if (input.overrun()) return fail(ErrorKind::UnexpectedEof, "failed to fill whole buffer");

    const auto* const type = std::ranges::find(MESSAGE_TYPES, code, &MessageType::code);
    if (type == MESSAGE_TYPES.end()) return fail(ErrorKind::InvalidData, "unknown message type");

    SessionMessage message = blank_message(static_cast<size_t>(type - MESSAGE_TYPES.begin()));
    Decoder decoder(payload);
    walk(message, decoder);
    if (decoder.too_short()) return fail(ErrorKind::InvalidData, "message too short");
    return message;
}

std::string debug_text(const SessionMessage& message) {
    return short_debug_text(message, UNCUT);
}

std::string short_debug_text(const SessionMessage& message, size_t max_items) {
    Printer printer(max_items);
    walk(message, printer);
    return printer.named(MESSAGE_TYPES[message.index()].name);
}

}  // namespace tulm
