#include "thread.h"

#include <process.h>

CWinThread::CWinThread(AFX_THREADPROC proc, LPVOID param) : m_pfnThreadProc(proc), m_pThreadParams(param) {}

CWinThread::~CWinThread() {
  if (m_hThread) ::CloseHandle(m_hThread);
}

BOOL CWinThread::CreateThread(DWORD flags, UINT stackSize) {
  if (m_hThread) return FALSE;
  // The thread starts suspended either way, so m_hThread is set before it runs.
  uintptr_t handle = _beginthreadex(nullptr, stackSize, &CWinThread::ThreadStart, this, CREATE_SUSPENDED, nullptr);
  if (handle == 0) return FALSE;
  m_hThread = reinterpret_cast<HANDLE>(handle);
  if (!(flags & CREATE_SUSPENDED)) ::ResumeThread(m_hThread);
  return TRUE;
}

DWORD CWinThread::ResumeThread() {
  return ::ResumeThread(m_hThread);
}

BOOL CWinThread::SetThreadPriority(int priority) {
  return ::SetThreadPriority(m_hThread, priority);
}

BOOL CWinThread::Join(DWORD ms) {
  return m_hThread && ::WaitForSingleObject(m_hThread, ms) == WAIT_OBJECT_0;
}

unsigned __stdcall CWinThread::ThreadStart(void* self) {
  auto* thread = static_cast<CWinThread*>(self);
  // Read before the procedure runs: a thread object that is not auto-deleting may
  // be deleted by its owner while or after the procedure returns.
  const bool autoDelete = thread->m_bAutoDelete != FALSE;
  UINT result = thread->m_pfnThreadProc(thread->m_pThreadParams);
  if (autoDelete) delete thread;
  return result;
}

CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority, UINT stackSize, DWORD flags) {
  auto* thread = new CWinThread(proc, param);
  if (!thread->CreateThread(flags | CREATE_SUSPENDED, stackSize)) {
    delete thread;
    return nullptr;
  }
  thread->SetThreadPriority(priority);
  if (!(flags & CREATE_SUSPENDED)) thread->ResumeThread();
  return thread;
}
