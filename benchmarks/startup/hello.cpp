// The smallest Wine GUI start to compare with: one message box, nothing else.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  MessageBoxW(nullptr, L"hello", L"hello", MB_OK);
  return 0;
}
