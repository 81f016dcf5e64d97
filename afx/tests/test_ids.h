// Resource ids of the afx test program.
#pragma once

#define IDD_TEST_DIALOG 200
#define IDC_TEST_LABEL 1001
#define IDC_TEST_PROGRESS 1003
#define IDB_TEST_TILE 300
