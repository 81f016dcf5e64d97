/*
 * Yields one directory's entries in turn, keeping the first FindFirstFileW result pending until
 * the first Next call hands it out.
 */
#include "updater/src/directory_listing.h"

#include <cwchar>

namespace {

bool IsDotEntry(const wchar_t* name)
{
    return std::wcscmp(name, L".") == 0 || std::wcscmp(name, L"..") == 0;
}

}  // namespace

DirectoryListing::DirectoryListing(const std::wstring& directory)
{
    const std::wstring pattern = directory + L"\\*.*";
    m_hFind = FindFirstFileW(pattern.c_str(), &m_entry);
    // A failed open leaves m_hFind invalid and nothing pending; Next then returns false at once.
    m_bPending = IsOpen();
}

DirectoryListing::~DirectoryListing()
{
    if (IsOpen())
        FindClose(m_hFind);
}

bool DirectoryListing::Next(WIN32_FIND_DATAW& entry)
{
    while (IsOpen()) {
        if (!m_bPending && !FindNextFileW(m_hFind, &m_entry))
            return false;
        m_bPending = false;
        if (!IsDotEntry(m_entry.cFileName)) {
            entry = m_entry;
            return true;
        }
    }
    return false;
}
