// The Wi-Fi password cannot be read back from a saved log. The protection's keystream is
// 8 bytes repeated and the SSID that comes first is known: from an enciphered frame in the
// log, the known bytes give the keystream, and the keystream gives the password. The test
// runs that recovery on every frame line the debug log holds.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "FirmwareFixture.h"
#include "protocol/Codec.h"
#include "protocol/Conversions.h"

namespace {

const QByteArray kSsid = "maison-du-sport";
const QByteArray kPassword = "s3cret-Pw-du-club";

// The frames a log line shows, in colon-hex ("... >#> :FD:01:A9:...").
QList<QByteArray> FramesIn(const QString &line)
{
    QList<QByteArray> frames;
    static const QRegularExpression hex(QStringLiteral("(?::[0-9A-F]{2}){6,}"));
    for (auto it = hex.globalMatch(line); it.hasNext();)
        frames << ColonHexToBytes(it.next().captured());
    return frames;
}

// How many password bytes the keystream recovery gives back from a logged protected frame
// of the Wi-Fi command (FD NUM INS P1 P2 P3 nonce[6] data CHK, stuffed).
int RecoveredBytes(const QByteArray &raw)
{
    const QByteArray f = UnstuffBytes(raw);
    constexpr int kData = 1 + 1 + 4 + 6; // FD NUM, INS P1 P2 P3, nonce
    if (f.size() < kData + 2 || quint8(f[2]) != 0xA9 || quint8(f[3]) != 9)
        return 0;
    const QByteArray data = f.mid(kData, f.size() - kData - 1);
    const QByteArray known = kSsid + ':';
    QByteArray keystream(8, '\0');
    QList<bool> knownAt(8, false);
    for (int i = 0; i < known.size() && i < data.size(); ++i) {
        keystream[i % 8] = char(data[i] ^ known[i]);
        knownAt[i % 8] = true;
    }
    int recovered = 0;
    for (int i = 0; i < kPassword.size() && known.size() + i < data.size(); ++i) {
        const int at = int(known.size()) + i;
        if (knownAt[at % 8] && char(data[at] ^ keystream[at % 8]) == kPassword[i])
            ++recovered;
    }
    return recovered;
}

TEST_F(FirmwareFixture, TheWifiPasswordCannotBeRecoveredFromTheLog)
{
    selectReader(Via::Ip, QStringLiteral("127.0.73.9"));
    TfPrincipale &f = *form;
    f.links.cbSynchro.setChecked(true);
    ASSERT_TRUE(f.links.Synchronise(1).ok);
    // Both forms of the frame lines: ">#>" and the session counter's "->N>".
    for (const bool counter : {false, true}) {
        f.links.cbLogDbg.setChecked(true);
        f.links.cbLogDev.setChecked(counter);
        clearLogs();
        received->clear();
        f.config.edtSSID.setText(QString::fromLatin1(kSsid));
        f.config.edtPassword.setText(QString::fromLatin1(kPassword));
        EXPECT_TRUE(f.config.Label39Click());
        // The reader got the real credentials...
        const QList<ReceivedCommand> writes = received->withIns(0xA9);
        ASSERT_EQ(writes.size(), 1);
        EXPECT_TRUE(writes[0].data.startsWith(kSsid + ':' + kPassword));

        // ...and the recovery run on the frames of the log, as on a saved log file, gives
        // nothing back. The same recovery on the frame that went out does: it is the attack.
        int framesSeen = 0;
        for (const QString &line : debugLines()) {
            for (const QByteArray &frame : FramesIn(line)) {
                if (UnstuffBytes(frame).size() > 3 && quint8(UnstuffBytes(frame)[2]) == 0xA9)
                    ++framesSeen;
                EXPECT_LT(RecoveredBytes(frame), 3) << line.toStdString();
            }
        }
        EXPECT_GE(framesSeen, 1) << "no frame line of the Wi-Fi command in the log";
        for (const ui::Memo *memo : {&f.shell.MainMemo, &f.shell.MemoDebug})
            EXPECT_FALSE(memo->text().contains(QString::fromLatin1(kPassword)));
    }
}

// The recovery itself works: on a frame protected as the tool protects it, it gives the
// password back (the test above would prove nothing otherwise).
TEST(WifiSecret, TheRecoveryWorksOnAnEncipheredFrame)
{
    struct Counter : RandomSource {
        quint8 next() override { return quint8(n++ * 37); }
        int n = 0;
    } random;
    CipherKey key;
    key.words = {0x01020304u, 0x05060708u, 0x090A0B0Cu, 0x0D0E0F10u};
    quint16 session = 0x1234;
    const QByteArray data = kSsid + ':' + kPassword + '\0';
    const QByteArray frame = BuildCommandFrame(1, 0xA9, 9, 0, quint8(data.size()), data, true, session, key, random);
    EXPECT_GE(RecoveredBytes(frame), 12);
}

} // namespace
