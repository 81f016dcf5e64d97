// The processes behind the player link: who owns the other end of a connected socket, the
// process table with parents and creation times, and the started player's identity.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <optional>
#include <vector>

#include "player_lineage.h"

namespace qol {

struct PeerProcess {
  bool found = false;
  DWORD processId = 0;
  DWORD errorCode = 0;  // why it was not found
};

// The owner of the loopback connection's other end, from the system's TCP table.
PeerProcess FindPeerProcess(SOCKET connected);

// Every process of a tool-help snapshot; creation time 0 where the process would not open.
std::vector<ProcessRow> ReadProcessTable();

// The id and creation time of a process the caller holds open.
std::optional<StartedProcess> IdentifyProcess(HANDLE process);

}  // namespace qol
