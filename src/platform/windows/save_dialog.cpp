#include <windows.h>
#include <shobjidl.h>

#include <exception>
#include <system_error>
#include <thread>

#include "host/platform/windows.hpp"

namespace host::platform::windows_impl {
namespace {

template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() {
    if (p_) p_->Release();
  }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  T** put() { return &p_; }
  T* operator->() const { return p_; }

 private:
  T* p_ = nullptr;
};

void check(HRESULT hr) {
  if (FAILED(hr)) throw SystemError(hresult_text(hr));
}

struct WideRequest {
  std::wstring title, suggested_name, filter_label, filter_pattern;
};

SaveDialogAnswer show(const WideRequest& request) {
  ComPtr<IFileSaveDialog> dialog;
  check(CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileSaveDialog,
                         reinterpret_cast<void**>(dialog.put())));
  check(dialog->SetTitle(request.title.c_str()));
  check(dialog->SetFileName(request.suggested_name.c_str()));
  const COMDLG_FILTERSPEC filter{request.filter_label.c_str(), request.filter_pattern.c_str()};
  check(dialog->SetFileTypes(1, &filter));
  check(dialog->SetFileTypeIndex(1));

  // No owner window: every window of the program stays usable meanwhile.
  HRESULT hr = dialog->Show(nullptr);
  if (hr == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return {SaveDialogAnswer::Kind::cancelled, {}};
  check(hr);

  ComPtr<IShellItem> item;
  check(dialog->GetResult(item.put()));
  PWSTR path = nullptr;
  // A location outside the file system (a library, a device) has no path.
  if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) || !path) {
    CoTaskMemFree(path);
    return {SaveDialogAnswer::Kind::not_a_path, {}};
  }
  std::filesystem::path chosen(path);
  CoTaskMemFree(path);
  return {SaveDialogAnswer::Kind::chosen, std::move(chosen)};
}

// One single-threaded apartment for the life of the dialog thread.
class Apartment {
 public:
  Apartment() { check(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)); }
  ~Apartment() { CoUninitialize(); }
  Apartment(const Apartment&) = delete;
  Apartment& operator=(const Apartment&) = delete;
};

}  // namespace

SaveDialogAnswer ComSaveDialog::ask(const SaveDialogRequest& request) {
  const WideRequest wide{utf8_to_utf16(request.title), utf8_to_utf16(request.suggested_name),
                         utf8_to_utf16(request.filter_label), utf8_to_utf16("*." + request.filter_extension)};
  // The dialog runs its own message loop in an apartment of its own; the
  // worker thread that asked (in whatever COM state it is) only waits.
  SaveDialogAnswer answer;
  std::exception_ptr failure;
  std::thread dialog_thread;
  try {
    dialog_thread = std::thread([&] {
      try {
        Apartment apartment;
        answer = show(wide);
      } catch (...) {
        failure = std::current_exception();
      }
    });
  } catch (const std::system_error& e) {
    throw SystemError(e.what());
  }
  dialog_thread.join();
  if (failure) std::rethrow_exception(failure);
  return answer;
}

}  // namespace host::platform::windows_impl
