// The socket under the player link: one TCP connection to the player's listener on
// 127.0.0.1:8124. Its blocking calls keep the window's message queue served while they wait.
#pragma once

#include <string_view>

namespace qol {

// Who answers on a connected socket.
struct PeerCheck {
  bool accepted = false;        // the player the launcher started, or a process it started
  unsigned long processId = 0;  // the peer's process; 0 when the system names none
  unsigned long errorCode = 0;  // not 0: the peer's process could not be found (system error)
};

class PlayerLink {
 public:
  virtual ~PlayerLink() = default;
  // A stream socket on any local port; false when none could be made.
  virtual bool Create() = 0;
  // One connect attempt to the player's listener.
  virtual bool Connect() = 0;
  // After a connect: whose listener took it.
  virtual PeerCheck CheckPeer() = 0;
  // Ends a connection that is not used; the next Connect starts on a fresh socket.
  virtual void Drop() = 0;
  // False before Create and after the window closed the socket.
  virtual bool IsOpen() const = 0;
  // All bytes in one call; the count sent, 0 or below on failure.
  virtual int Send(std::string_view bytes) = 0;
  // One receive of at most `capacity` bytes; the count, 0 when the peer closed, below 0 on error.
  virtual int Receive(char* buffer, int capacity) = 0;
};

}  // namespace qol
