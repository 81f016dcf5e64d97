// Walks one directory level with FindFirstFileW / FindNextFileW, skipping "." and "..".
#pragma once

#include <windows.h>

#include <string>
#include <utility>

class DirectoryListing {
public:
    // Lists directory + "\*.*".
    explicit DirectoryListing(const std::wstring& directory);
    ~DirectoryListing();
    DirectoryListing(DirectoryListing&& other) noexcept
        : m_hFind(std::exchange(other.m_hFind, INVALID_HANDLE_VALUE)), m_entry(other.m_entry),
          m_bPending(other.m_bPending) {}
    DirectoryListing& operator=(DirectoryListing&&) = delete;
    DirectoryListing(const DirectoryListing&) = delete;
    DirectoryListing& operator=(const DirectoryListing&) = delete;

    bool IsOpen() const { return m_hFind != INVALID_HANDLE_VALUE; }
    // The next entry other than "." and ".."; false when there is none left.
    bool Next(WIN32_FIND_DATAW& entry);

private:
    HANDLE m_hFind = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW m_entry{};
    bool m_bPending = false;  // m_entry holds the first entry, not yet handed out
};

inline bool IsDirectoryEntry(const WIN32_FIND_DATAW& entry)
{
    return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}
