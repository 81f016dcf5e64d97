// Worker threads: created suspended or running, optionally auto-deleting, joinable.
#pragma once

#include <windows.h>

using AFX_THREADPROC = UINT(__cdecl*)(LPVOID);

class CWinThread {
 public:
  CWinThread(AFX_THREADPROC proc, LPVOID param);
  // Closes the thread handle; the thread itself is not stopped.
  virtual ~CWinThread();
  CWinThread(const CWinThread&) = delete;
  CWinThread& operator=(const CWinThread&) = delete;

  HANDLE m_hThread = nullptr;
  // When set as the thread starts running, the object deletes itself when the
  // procedure returns. Clear it between a suspended creation and ResumeThread to
  // keep the object for Join.
  BOOL m_bAutoDelete = TRUE;

  BOOL CreateThread(DWORD flags = 0, UINT stackSize = 0);
  DWORD ResumeThread();
  BOOL SetThreadPriority(int priority);
  // Waits up to `ms` for the thread to end; TRUE when it has ended.
  BOOL Join(DWORD ms = INFINITE);

 private:
  static unsigned __stdcall ThreadStart(void* self);
  AFX_THREADPROC m_pfnThreadProc;
  LPVOID m_pThreadParams;
};

// Returns a new thread object (nullptr on failure, logged by the caller with
// GetLastError). `flags` may hold CREATE_SUSPENDED.
CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority = THREAD_PRIORITY_NORMAL, UINT stackSize = 0,
                           DWORD flags = 0);
