// Resource ids of Patchrun.exe (also read by windres).
#pragma once

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_QOUPDATER_DIALOG 102
#define IDR_MAINFRAME 128
#define IDB_PROGRESS_PICTURE 130

#define IDC_PICTURE 1001
#define IDC_PROGRESS 1003
#define IDC_VERSION_LABEL 1006

// System menu command of the about box; the low four bits stay clear for the system.
#define IDM_ABOUTBOX 0x0010

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
