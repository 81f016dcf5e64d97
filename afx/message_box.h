// The application's message box.
#pragma once

#include <windows.h>

#include <string>

// Caption: the program's file name without extension. Without an icon flag, OK and
// OK/Cancel boxes get the exclamation icon, Yes/No(/Cancel) boxes the question icon.
// The owner is the application's main window when called on its thread.
int AfxMessageBox(const wchar_t* text, UINT type = MB_OK);

// The caption AfxMessageBox uses.
std::wstring AfxGetAppName();
// The icon AfxMessageBox adds to `type`.
UINT AfxMessageBoxStyle(UINT type);
