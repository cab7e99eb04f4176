// A tiny program for proving the test driver: a Yes/No prompt kept on top, then a window
// with an edit, buttons and a report list. Its answers and actions leave files beside it
// and rows in its list, so that a test can see what the driver did.
#include <windows.h>
#include <commctrl.h>

#include <string>

namespace {

// Runs in two stages on one thread. WinMain first shows the modal prompt and writes its answer to
// a file, and only then creates the main window. That window builds its controls while it is being
// created, and from then on WM_COMMAND turns button presses into list rows, a paste or a marker
// file. The window handles and the hook handle are shared through globals, so each must be set
// before the code that reads it runs. Closing the window ends the message loop, which yields the
// exit code.
enum ControlId { ID_EDIT = 100, ID_ADD, ID_PASTE, ID_DISABLED, ID_LIST, ID_MOUSE };

// The closing exit code differs from 0 so that a test sees that it is the program's own.
constexpr int EXIT_CODE_ON_CLOSE = 7;

HWND edit_box, list;

std::wstring folder_file(const wchar_t* name) {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path);
  return folder.substr(0, folder.find_last_of(L'\\') + 1) + name;
}

void write_text_file(const wchar_t* name, const std::string& text) {
  // CREATE_ALWAYS replaces a file from an earlier run; share mode 0 keeps others from opening it
  // until the handle is closed.
  HANDLE file = CreateFileW(folder_file(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
}

// For a child window the menu argument carries the control id, which comes back in the low word of
// WM_COMMAND's wparam.
HWND make(const wchar_t* cls, const wchar_t* text, DWORD style, int x, int y, int w, int h, HWND parent, int id) {
  return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

void add_row(const std::wstring& name, const std::wstring& size, int state_image) {
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_STATE;
  item.iItem = ListView_GetItemCount(list);
  item.pszText = const_cast<wchar_t*>(name.c_str());
  // State images count from 1, as 0 means none, so state_image 2 is stored as 3. Callers pass 0 to
  // 2, matching the three images in the list's state image list.
  item.state = INDEXTOSTATEIMAGEMASK(state_image + 1);
  item.stateMask = LVIS_STATEIMAGEMASK;
  const int row = ListView_InsertItem(list, &item);
  ListView_SetItemText(list, row, 1, const_cast<wchar_t*>(size.c_str()));
}

std::wstring edit_text() {
  // The extra character holds the terminator; the resize then drops it. For "abc" the buffer is 4
  // long and ends as 3.
  std::wstring text(GetWindowTextLengthW(edit_box) + 1, L'\0');
  text.resize(GetWindowTextW(edit_box, text.data(), static_cast<int>(text.size())));
  return text;
}

void create_controls(HWND window) {
  edit_box = make(L"Edit", L"", WS_BORDER | ES_AUTOHSCROLL, 10, 10, 200, 24, window, ID_EDIT);
  make(L"Button", L"添加", BS_PUSHBUTTON, 220, 10, 60, 24, window, ID_ADD);
  make(L"Button", L"粘贴", BS_PUSHBUTTON, 290, 10, 60, 24, window, ID_PASTE);
  EnableWindow(make(L"Button", L"禁用", BS_PUSHBUTTON, 360, 10, 60, 24, window, ID_DISABLED), FALSE);
  make(L"Button", L"鼠标", BS_PUSHBUTTON, 360, 40, 60, 24, window, ID_MOUSE);
  list = make(L"SysListView32", L"", LVS_REPORT | LVS_SINGLESEL | WS_BORDER, 10, 70, 400, 150, window, ID_LIST);
  ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  HIMAGELIST states = ImageList_Create(15, 15, ILC_COLOR32 | ILC_MASK, 3, 0);
  for (int i = 0; i < 3; ++i) ImageList_AddIcon(states, LoadIconW(nullptr, IDI_APPLICATION));
  ListView_SetImageList(list, states, LVSIL_STATE);
  const wchar_t* headers[] = {L"文件名", L"大小"};
  for (int i = 0; i < 2; ++i) {
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = 150;
    column.pszText = const_cast<wchar_t*>(headers[i]);
    ListView_InsertColumn(list, i, &column);
  }
  add_row(L"第一首.mp4", L"1.5MB", 0);
  add_row(L"第二首.mp4", L"20KB", 2);
}

void on_command(int id) {
  switch (id) {
    case ID_ADD:
      add_row(edit_text(), L"0B", 1);
      // The new row is the last one, and LVS_SINGLESEL moves the selection to it from any earlier
      // row.
      ListView_SetItemState(list, ListView_GetItemCount(list) - 1, LVIS_SELECTED, LVIS_SELECTED);
      break;
    case ID_PASTE:
      SendMessageW(edit_box, WM_PASTE, 0, 0);
      break;
    case ID_MOUSE:
      write_text_file(L"mouse.txt", "clicked");
      break;
    default:
      break;
  }
}

LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      create_controls(window);
      return 0;
    case WM_COMMAND:
      on_command(LOWORD(wparam));
      return 0;
    case WM_DESTROY:
      PostQuitMessage(EXIT_CODE_ON_CLOSE);
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

// Wine's message box does not act on MB_TOPMOST, so the box is put on top as its dialog
// initialises, as a program must do to keep its prompt on top there too.
HHOOK topmost_hook;

// This hook type runs after the window procedure has handled the message, so the dialog is already
// initialised when it is raised. The hook removes itself after the first such dialog.
LRESULT CALLBACK put_box_on_top(int code, WPARAM wparam, LPARAM lparam) {
  const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lparam);
  if (code == HC_ACTION && call->message == WM_INITDIALOG) {
    SetWindowPos(call->hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    UnhookWindowsHookEx(topmost_hook);
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&controls);
  // Must be installed before MessageBoxW, which blocks until answered.
  topmost_hook = SetWindowsHookExW(WH_CALLWNDPROCRET, put_box_on_top, nullptr, GetCurrentThreadId());
  const int answer = MessageBoxW(nullptr, L"第一行\r\n第二行：继续吗？", L"夹具：提示", MB_YESNO | MB_TOPMOST);
  write_text_file(L"answer.txt", answer == IDYES ? "yes" : "no");
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = window_proc;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  window_class.lpszClassName = L"FixtureWindow";
  RegisterClassW(&window_class);
  CreateWindowExW(0, L"FixtureWindow", L"夹具主窗口", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 100, 100,
                  440, 270, nullptr, nullptr, instance, nullptr);
  MSG message;
  // Stops on WM_QUIT (0) and on an error (-1).
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}
