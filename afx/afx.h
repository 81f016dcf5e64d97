// Our small stand-in for the parts of MFC the programs use.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include "app.h"
#include "controls.h"
#include "dialog.h"
#include "gdi.h"
#include "message_box.h"
#include "message_pump.h"
#include "socket.h"
#include "thread.h"
#include "wnd.h"
