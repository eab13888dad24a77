#pragma once
// The Telnet setup dialogue of a module: the table of the 28 prompts the module prints and
// the answers the tool types, searched in table order for the first prompt that occurs in a
// received text. The answers that depend on the settings (new address, host bits, baud
// rate, what is still to configure) are written back into the table when used and stay
// there. Pure: no socket, no window.
#include <QByteArray>
#include <QString>

#include <array>

namespace netsetup {

// One prompt of the module and the answer typed to it ("\r" is one carriage return).
struct TScript {
    QString Prompt;
    QString Reponse;
};

// What the setup is to do, as the "ancien - v4" tab says it.
struct XportSettings {
    bool network = false; // "Cfg Réseau": the network part is still to configure
    bool serial = false;  // "Cfg Série": the serial part is still to configure
    bool fixed = false;   // "Fixe" (else "Auto": automatic addressing)
    std::array<quint8, 4> octets{};
    qint32 hostBits = 8;
    QString baud = QStringLiteral("57600");
};

// What one received text was answered.
struct PromptAnswer {
    int entry = -1; // index in the table, -1 when no prompt occurs in the text
    QString prompt;
    QString answer;
    QString caption;          // a new caption of the group (the "Change Setup:" choice)
    bool networkDone = false; // the network part was typed: "Cfg Réseau" is unticked
    bool serialDone = false;  // the baud rate was typed: "Cfg Série" is unticked
};

class TelnetScript {
public:
    static constexpr int kEntries = 28;

    TelnetScript();

    const std::array<TScript, kEntries> &entries() const { return table_; }
    // A received piece as text: every CR NUL becomes CR, every LF CR becomes CR LF.
    static QString NormaliseChunk(const QByteArray &bytes);
    // The first entry whose prompt occurs in `text`, its rule applied to `settings` and its
    // resulting answer stored in the table.
    PromptAnswer Answer(const QString &text, XportSettings &settings);

private:
    std::array<TScript, kEntries> table_;
};

} // namespace netsetup
