// Resource ids of the splash dialog test program.
#pragma once

#define IDD_SPLASH_ABOUT 100
#define IDS_SPLASH_ABOUT 101
#define IDD_SPLASH_TEST 102
#define IDI_SPLASH_ICON 128
#define IDB_SPLASH_PICTURE 130
#define IDC_SPLASH_PROGRESS 1003
#define IDC_SPLASH_VERSION 1006
#define IDC_SPLASH_OTHER 1008
#define IDM_SPLASH_ABOUT 0x0010

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
