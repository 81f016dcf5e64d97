// Worker threads: suspended creation, resume, join, auto-delete.
#include <gtest/gtest.h>

#include <atomic>

#include "afx/afx.h"

namespace {

// Shared by the test and the thread procedure; runs is atomic because the worker writes it while
// the test thread reads it.
struct Work {
  std::atomic<int> runs{0};
  HANDLE release = nullptr;  // when set, the thread waits for it
};

// Waits up to 5 s on release when set, then counts one run; 42 is the exit code the first test
// reads back.
UINT __cdecl CountRun(LPVOID param) {
  auto* work = static_cast<Work*>(param);
  if (work->release) ::WaitForSingleObject(work->release, 5000);
  work->runs.fetch_add(1);
  return 42;
}

TEST(AfxThread, SuspendedThreadRunsOnlyAfterResumeAndJoins) {
  Work work;
  CWinThread* thread = AfxBeginThread(&CountRun, &work, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  ASSERT_NE(thread, nullptr);
  ASSERT_NE(thread->m_hThread, nullptr);
  // Must be set before ResumeThread: ThreadStart reads m_bAutoDelete once when the thread starts.
  thread->m_bAutoDelete = FALSE;
  // The thread is still suspended, so a 100 ms join times out and nothing has run.
  EXPECT_FALSE(thread->Join(100));
  EXPECT_EQ(work.runs.load(), 0);

  thread->ResumeThread();
  ASSERT_TRUE(thread->Join(5000));
  EXPECT_EQ(work.runs.load(), 1);
  DWORD code = 0;
  // The handle stays open until the object is deleted, so the exit code is still readable.
  EXPECT_TRUE(::GetExitCodeThread(thread->m_hThread, &code));
  EXPECT_EQ(code, 42u);
  delete thread;
}

TEST(AfxThread, JoinTimesOutWhileTheThreadWorks) {
  Work work;
  work.release = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  CWinThread* thread = AfxBeginThread(&CountRun, &work, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  ASSERT_NE(thread, nullptr);
  thread->m_bAutoDelete = FALSE;
  thread->ResumeThread();
  // The procedure is blocked on the unset event, so a 50 ms join times out.
  EXPECT_FALSE(thread->Join(50));
  ::SetEvent(work.release);
  EXPECT_TRUE(thread->Join(5000));
  EXPECT_EQ(work.runs.load(), 1);
  delete thread;
  ::CloseHandle(work.release);
}

// An auto-deleting thread object is gone after the procedure; its destructor
// tells us when.
class TracedThread : public CWinThread {
 public:
  TracedThread(AFX_THREADPROC proc, LPVOID param, HANDLE deleted) : CWinThread(proc, param), m_deleted(deleted) {}
  // Signals when ThreadStart deletes the object after the procedure returns.
  ~TracedThread() override { ::SetEvent(m_deleted); }

 private:
  HANDLE m_deleted;
};

TEST(AfxThread, AutoDeletingThreadDeletesItselfWhenDone) {
  Work work;
  HANDLE deleted = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  auto* thread = new TracedThread(&CountRun, &work, deleted);
  // Default flags start the thread at once; the test never deletes the object and relies on it
  // deleting itself.
  ASSERT_TRUE(thread->CreateThread());
  EXPECT_EQ(::WaitForSingleObject(deleted, 5000), WAIT_OBJECT_0);
  EXPECT_EQ(work.runs.load(), 1);
  ::CloseHandle(deleted);
}

}  // namespace
