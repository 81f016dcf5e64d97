/*
 * Builds the about box from its dialog resource template.
 */
#include "updater/src/about_dlg.h"

#include "updater/src/resource.h"

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX) {}
