#pragma once
// Waiting for a UDP datagram without blocking the program: a nested event loop that ends
// when a datagram is pending or the time is up (the thread sleeps meanwhile).
class QUdpSocket;

// True when a datagram is pending on `socket` within `ms` milliseconds.
bool WaitForDatagram(QUdpSocket &socket, int ms);
