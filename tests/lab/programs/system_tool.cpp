// Stands in for those tools of Windows that Wine lacks, going by the name it was started under. Every call is
// recorded in C:\lab\<tool>.calls; beyond that each tool does the least that a test needs.
#include <algorithm>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <windows.h>
// These need windows.h first.
#include <iphlpapi.h>
#include <tlhelp32.h>
#include <wincrypt.h>

namespace {

using Arguments = std::vector<std::wstring>;

constexpr wchar_t FIELD_END = 0x1f;
constexpr wchar_t RECORD_END = 0x1e;
constexpr int FAILED = 1;
constexpr int NO_SUCH_PROCESS = 128;

bool write(HANDLE file, std::span<const std::byte> bytes) {
    DWORD written = 0;
    return WriteFile(file, bytes.data(), bytes.size(), &written, nullptr) && written == bytes.size();
}

void print(std::string_view text) {
    write(GetStdHandle(STD_OUTPUT_HANDLE), std::as_bytes(std::span(text)));
}

bool record(const std::wstring& tool, const Arguments& arguments) {
    std::wstring entry = std::wstring(GetCommandLineW()) + FIELD_END;
    for (const auto& argument : arguments) entry += argument + FIELD_END;
    entry += RECORD_END;

    const std::wstring path = L"C:\\lab\\" + tool + L".calls";
    HANDLE log = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (log == INVALID_HANDLE_VALUE) return false;
    const bool recorded = write(log, std::as_bytes(std::span(entry)));
    CloseHandle(log);
    return recorded;
}

std::wstring value_after(const Arguments& arguments, std::wstring_view option) {
    const auto found = std::ranges::find(arguments, option);
    return arguments.end() - found > 1 ? found[1] : L"";
}

/// Lists the PC's real adapters, after a virtual one such as many PCs have.
int getmac() {
    print("\"vEthernet\",\"Hyper-V Virtual Ethernet Adapter\",\"00-15-5D-00-00-01\",\"Media disconnected\"\r\n");
    IP_ADAPTER_INFO adapters[16];
    ULONG size = sizeof adapters;
    if (GetAdaptersInfo(adapters, &size) != NO_ERROR) return 1;
    for (const auto* adapter = adapters; adapter; adapter = adapter->Next) {
        print(fmt::format("\"Ethernet\",\"Lab Ethernet Controller\",\"{:02X}\",\"\\Device\\Tcpip_{}\"\r\n",
                          fmt::join(adapter->Address, adapter->Address + adapter->AddressLength, "-"),
                          adapter->AdapterName));
    }
    return 0;
}

/// Prints the script instead of running it.
int powershell(const Arguments& arguments) {
    const std::wstring encoded = value_after(arguments, L"-EncodedCommand");
    std::wstring script(encoded.size(), 0);
    DWORD size = script.size() * sizeof(wchar_t);
    auto* bytes = reinterpret_cast<BYTE*>(script.data());
    if (!CryptStringToBinaryW(encoded.c_str(), 0, CRYPT_STRING_BASE64, bytes, &size, nullptr, nullptr)) return 1;

    std::string text(2 * size, 0);
    text.resize(WideCharToMultiByte(CP_UTF8, 0, script.data(), size / 2, text.data(), text.size(), nullptr, nullptr));
    print(text + "\r\n");
    return 0;
}

std::vector<DWORD> children_of(DWORD parent) {
    std::vector<DWORD> children;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry{.dwSize = sizeof entry};
    for (bool more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ParentProcessID == parent) children.push_back(entry.th32ProcessID);
    }
    CloseHandle(snapshot);
    return children;
}

/// Returns taskkill's exit code. A child that has ended by itself meanwhile is no failure.
int end_process(DWORD id, bool with_children) {
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, id);
    if (!process) return NO_SUCH_PROCESS;
    const auto children = with_children ? children_of(id) : std::vector<DWORD>{};
    const bool ended = TerminateProcess(process, 1);
    CloseHandle(process);
    for (DWORD child : children) end_process(child, true);
    return ended ? 0 : FAILED;
}

int taskkill(const Arguments& arguments) {
    const DWORD id = std::wcstoul(value_after(arguments, L"/PID").c_str(), nullptr, 10);
    return end_process(id, std::ranges::count(arguments, L"/T") > 0);
}

}  // namespace

int wmain(int count, wchar_t** words) {
    std::wstring tool = std::filesystem::path(words[0]).stem();
    CharLowerW(tool.data());
    const Arguments arguments(words + 1, words + count);
    // A call that leaves no record fails, so that a test does not count too few calls.
    if (!record(tool, arguments)) return FAILED;

    if (tool == L"getmac") return getmac();
    if (tool == L"powershell") return powershell(arguments);
    if (tool == L"taskkill") return taskkill(arguments);
    return 0;
}
