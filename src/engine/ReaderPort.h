#pragma once
// The reader port: how every subsystem reaches the reader, implemented by the links. A
// command goes to the current link and the port waits for the answer to that command (the
// event loop runs meanwhile); frames that arrive on the way (card events, passages) are
// dispatched on their own and never decide the outcome of the command.
//
// The port also opens and closes the links for the discovery, and tells which link is the
// current one.
#include <QString>
#include <QStringList>

#include "engine/Command.h"

namespace engine {

// The link boxes checked: the links the Listage goes over.
// The pauses of the send path ("delay" 1 to 3), in milliseconds.
struct SendDelays {
    int wait1 = 0;
    int wait2 = 0;
    int wait3 = 0;
};

struct LinkChoice {
    bool usb = false;
    bool com = false;
    bool ip = false;
};

class ReaderPort {
public:
    virtual ~ReaderPort() = default;

    // --- Commands
    // Sends the command, waits for its answer or the time-out, then dispatches the frames
    // received. The answer is also kept as lastAnswer().
    virtual Answer Send(const Command &command) = 0;
    // Sends without waiting (consecutive sends stay one protection session value apart,
    // counting only the frames that went out); false when the frame did not go out.
    virtual bool SendNoWait(const Command &command) = 0;
    // A command is waiting for its answer.
    virtual bool busy() const = 0;
    // The answer to the last command sent with Send (received false before any).
    virtual const Answer &lastAnswer() const = 0;
    // Forgets the last answer (its success flag is clear until the next one).
    virtual void clearAnswer() = 0;
    virtual SendDelays sendDelays() const = 0;
    // A synchronisation (INS E0) of reader `number`; nothing is sent while a command waits.
    virtual Answer Synchronise(int number) = 0;
    // A synchronisation in 200 ms (a lost protection session, a listage answer).
    virtual void StartResynchronisation() = 0;
    // Frame protection and automatic resynchronisation are on ("Resynchro auto").
    virtual bool protectionOn() const = 0;
    // How long a command waits for its answer, in milliseconds.
    virtual void setAnswerTimeout(int ms) = 0;
    // The listage's own time-out ("timeout com").
    virtual void useListageTimeout() = 0;
    // How long one UDP wait lasts ("timeout udp"), in milliseconds.
    virtual int udpWaitMs() const = 0;
    // --- Commands carried by another transport than the links (the UDP datagrams by MAC
    // address). The carrier begins the command, hands the bytes it receives to the receive
    // path and ends it; the answer is judged as Send judges it (the answer to that command).
    // Clears the answer state as Send does, sets the UDP mode and leaves no current link.
    virtual void BeginCarriedCommand(const Command &command) = 0;
    // The command's frame in the protected form when the protection applies to it (the
    // session moves on); an empty frame otherwise (the carrier uses its plain form).
    virtual QByteArray ProtectedFrame(const Command &command) = 0;
    // Bytes the carrier received, for the receive path.
    virtual void CarriedBytes(const QByteArray &bytes) = 0;
    // The answer to the carried command came (or a frame that could not be read).
    virtual bool carriedAnswered() const = 0;
    // Ends the carried command: its response time, the frames queued dispatched; its answer.
    virtual Answer EndCarriedCommand(qint64 elapsedMs) = 0;

    // Longest response time seen lately, in milliseconds (the discovery waits that long).
    virtual qint64 chronoMax() const = 0;
    virtual void setChronoMax(qint64 ms) = 0;

    // The reader number commands go to (eNumLect); it follows the reader that answers.
    virtual int currentReader() const = 0;
    virtual void setCurrentReader(int number) = 0;
    // While set, the reader number no longer follows the reader that answers (a firmware
    // update under way).
    virtual void setHoldReaderNumber(bool hold) = 0;
    // After a restart: waits up to 5 s for the selected reader's link, then lists it with a
    // resynchronisation.
    virtual void WaitForReaderLink() = 0;

    // --- The link
    virtual LinkChoice linksChecked() const = 0;
    // Shows the address of the IP reader in the address box (empty: none).
    virtual void showReaderAddress(const QString &address) = 0;
    // The address in the address box (eAddrIpLect).
    virtual QString readerAddress() const = 0;
    // One ICMP echo to `address`: true when it answered (failures log themselves).
    virtual bool Ping(const QString &address) = 0;
    // Stops the ping supervision of the IP link (TimerPing).
    virtual void StopPingSupervision() = 0;
    // LINK_IP, LINK_USB, a COM number or LINK_NONE.
    virtual int linkKind() const = 0;
    virtual void setLinkKind(int kind) = 0;
    // Commands go over UDP by MAC address.
    virtual bool udpMode() const = 0;
    // Serial ports present, "COMn" sorted as text.
    virtual QStringList EnumerateSerialPorts() = 0;
    virtual bool OpenSerialPort(int comNumber) = 0;
    virtual void CloseSerialPort() = 0;
    virtual bool SerialOpenOn(int comNumber) const = 0;
    // Connects the socket to a reader's address (shown in the address box).
    virtual bool ConnectSocket(const QString &address) = 0;
    virtual void CloseIpSocket() = 0;
    virtual bool IpSocketConnected() const = 0;
    virtual bool IpSocketConnectedTo(const QString &address) const = 0;
    virtual QString IpSocketAddress() const = 0;
    // A USB reader is open.
    virtual bool UsbReaderAttached() const = 0;
    // The USB reader went into its bootloader: it leaves the bus and comes back.
    virtual void ForgetUsbReader() = 0;
    // Why the serial port (a COM number) or the USB reader (LINK_USB) did not open at the
    // last try when this user may not open it: the device and the fix. Empty otherwise.
    virtual QString AccessRefusal(int linkKind) const = 0;

    // The documented send routine with its texts as typed in the edit boxes: reader number
    // and P3 decimal, INS, P1 and P2 hexadecimal, the data in colon-hex. Digits that do not
    // belong are dropped; with an empty field nothing is sent.
    Answer SendCommand(const QString &num, const QString &start, const QString &ins, const QString &p1,
                       const QString &p2, const QString &p3, const QString &data = {});
};

} // namespace engine
