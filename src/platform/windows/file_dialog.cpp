#include "platform/file_dialog.h"

#include "platform/windows/com.h"

#include <shobjidl.h>

namespace tulm::platform {
namespace {

using namespace win;

Result<Path> path_of(IShellItemArray& items, DWORD index) {
    ComPtr<IShellItem> item;
    TRY(check_hresult(items.GetItemAt(index, item.GetAddressOf())));
    wchar_t* name = nullptr;
    TRY(check_hresult(item->GetDisplayName(SIGDN_FILESYSPATH, &name)));
    const std::unique_ptr<wchar_t, FreeWith<CoTaskMemFree>> owned_name(name);
    return Path(name);
}

Result<std::vector<Path>> run_dialog(std::string_view title) {
    const auto dialog = TRY(create_instance<IFileOpenDialog>(CLSID_FileOpenDialog));
    TRY(check_hresult(dialog->SetOptions(FOS_ALLOWMULTISELECT | FOS_FILEMUSTEXIST | FOS_PATHMUSTEXIST |
                                         FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR)));
    TRY(check_hresult(dialog->SetTitle(widen(title).c_str())));
    TRY(check_hresult(dialog->Show(GetActiveWindow())));

    ComPtr<IShellItemArray> items;
    TRY(check_hresult(dialog->GetResults(items.GetAddressOf())));
    DWORD count = 0;
    TRY(check_hresult(items->GetCount(&count)));
    std::vector<Path> paths;
    for (DWORD index = 0; index < count; ++index) paths.push_back(TRY(path_of(*items.Get(), index)));
    return paths;
}

}  // namespace

std::vector<Path> pick_files(std::string_view title) {
    const ComApartment apartment(COINIT_APARTMENTTHREADED);  // The shell's windows work in no other.
    return run_dialog(title).value_or(std::vector<Path>{});
}

}  // namespace tulm::platform
