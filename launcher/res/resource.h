// Resource ids of qolauncher.
#pragma once

#ifndef IDC_STATIC
// The guard keeps any earlier definition of IDC_STATIC; -1 marks controls that are never addressed
// by id.
#define IDC_STATIC (-1)
#endif

#define IDD_ABOUTBOX          100
#define IDS_ABOUTBOX          101
#define IDD_QOLAUNCHER_DIALOG 102
#define IDR_MAINFRAME         128
#define IDB_LOADING           130
#define IDB_UPDATING          133

#define IDC_LOADING_PICTURE   1001
#define IDC_UPDATING_PICTURE  1002
#define IDC_PROGRESS          1003
#define IDC_VERSION_LABEL     1006
#define IDC_STAGE_LABEL       1007

// Windows uses the low four bits of system-menu command ids, so this id keeps them zero.
#define IDM_ABOUTBOX          0x0010
