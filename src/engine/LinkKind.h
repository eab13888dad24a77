#pragma once
// Which link the commands go to: the IP socket, the USB reader, a serial port (its COM
// number) or none.
enum LinkKind : int { LINK_NONE = -2, LINK_IP = -1, LINK_USB = 0 /* > 0: serial, the COM number */ };
