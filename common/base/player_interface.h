// What the system relies on from the player program, in one place.
#pragma once

#include "common/base/program_names.h"  // the player's file name

namespace qo {

// The player's main window: class and its two possible titles; the ready window's title.
inline constexpr wchar_t kPlayerWindowClass[] = L"Qt643QWindowIcon";
inline constexpr wchar_t kPlayerWindowTitle[] = L"Quelto Player";
inline constexpr wchar_t kPlayerWindowTitleAlt[] = L"MainWindow";
inline constexpr wchar_t kPlayerReadyWindowTitle[] = L"Mivo Player";

// The player's local TCP listener; the launcher is the client.
inline constexpr char kPlayerHost[] = "127.0.0.1";
inline constexpr wchar_t kPlayerHostW[] = L"127.0.0.1";
inline constexpr unsigned kPlayerPort = 8124;

// Request words of the link and the answers the launcher acts on.
inline constexpr char kRequestUpdate[] = "update";
inline constexpr char kRequestDoUpdate[] = "doupdate";
inline constexpr char kRequestNoUpdate[] = "noupdate";
inline constexpr char kAnswerRequired[] = "required";
inline constexpr char kAnswerImpossible[] = "impossible";
inline constexpr char kAnswerFailed[] = "failed";
inline constexpr char kAnswerFail[] = "fail";
inline constexpr wchar_t kAnswerRequiredW[] = L"required";
inline constexpr wchar_t kAnswerImpossibleW[] = L"impossible";
inline constexpr wchar_t kAnswerFailedW[] = L"failed";
inline constexpr wchar_t kAnswerFailW[] = L"fail";

}  // namespace qo
