#pragma once
// Display commands (INS C1) of readers with a screen, and the file store behind them.
//   P1 C1: show a text; P2 background letter V, R or B; data: seconds, text.
//   P1 C2: file transfer; P2 'D' start, 'C' one chunk, 'F' store under the path in the data,
//          'S' delete the file named by the data.
//   P1 C3: show a stored picture; P2 seconds; data: its path.
// A chunk or a store without a started transfer is refused with 0x82 ("commande incomplète");
// an unknown file with 0x61; a file beyond the store's room with 0x75. Paths are kept as
// the bytes sent (trailing 00 pad bytes removed).
#include <QByteArray>
#include <QtGlobal>

#include <map>
#include <optional>

namespace sim {

class DisplayStore {
public:
    static constexpr int kMaxFileSize = 1 << 20;
    static constexpr int kMaxFiles = 64;

    struct Message {
        char background = 'V';
        int seconds = 0;
        QByteArray text;
    };

    // Returns the status of the command.
    quint8 handle(quint8 p1, quint8 p2, const QByteArray &data);

    const std::optional<Message> &lastMessage() const { return message_; }
    const std::optional<QByteArray> &shownPicture() const { return picture_; }
    int pictureSeconds() const { return pictureSeconds_; }
    const std::map<QByteArray, QByteArray> &files() const { return files_; }
    void putFile(const QByteArray &path, const QByteArray &content) { files_[path] = content; }
    bool transferring() const { return transferring_; }

private:
    quint8 fileCommand(quint8 sub, const QByteArray &data);

    std::optional<Message> message_;
    std::optional<QByteArray> picture_;
    int pictureSeconds_ = 0;
    std::map<QByteArray, QByteArray> files_;
    bool transferring_ = false;
    QByteArray transfer_;
};

} // namespace sim
