#include "platform/windows/command_line.h"

#include <map>

#include "platform/windows/win32.h"

namespace tulm::platform::win {
namespace {

/// The order, and the sameness, of variable names.
struct IgnoringCase {
    bool operator()(const std::wstring& a, const std::wstring& b) const {
        return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_LESS_THAN;
    }
};

}  // namespace

std::string quote_argument(std::string_view argument) {
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos)
        return std::string(argument);
    // Backslashes are special only before a quote, the closing one included: there they are doubled.
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (const char byte : argument) {
        if (byte == '"') quoted.append(backslashes + 1, '\\');
        backslashes = byte == '\\' ? backslashes + 1 : 0;
        quoted += byte;
    }
    return quoted.append(backslashes, '\\').append("\"");
}

std::wstring command_line(const Command& command) {
    std::string line = fmt::format("\"{}\"", path_text(command.program));
    for (const std::string& argument : command.arguments) line.append(" ").append(quote_argument(argument));
    if (!command.raw_tail.empty()) line.append(" ").append(command.raw_tail);
    return widen(line);
}

std::wstring environment_block(const Command& command) {
    std::map<std::wstring, std::wstring, IgnoringCase> variables;
    const std::unique_ptr<wchar_t, FreeWith<FreeEnvironmentStringsW>> own(GetEnvironmentStringsW());
    for (const wchar_t* next = own.get(); next && *next != L'\0';) {
        const std::wstring entry = next;
        next += entry.size() + 1;
        // From the second character on: the names that hold each drive's current folder begin with "=".
        if (const size_t at = entry.find(L'=', 1); at != std::wstring::npos) {
            variables[entry.substr(0, at)] = entry.substr(at + 1);
        }
    }
    for (const auto& [name, value] : command.environment) variables[widen(name)] = widen(value);

    std::wstring block;
    for (const auto& [name, value] : variables) block.append(name).append(L"=").append(value).push_back(L'\0');
    return block + L'\0';
}

}  // namespace tulm::platform::win
