// The card jobs of the fault matrix that change a card or read a client card: the card
// reset, the locker reset, the configuration card, the Mifare encoding run and the client
// card read.
#include <QJsonDocument>
#include <QJsonObject>

#include "FaultMatrix.h"
#include "cards/CardData.h"
#include "cards/ConfigCard.h"
#include "protocol/Conversions.h"
#include "sim/core/ReaderUnit.h"

namespace matrix {

namespace {

using testsupport::CtlResult;

// A card whose memory past the serial number counts 8, 9, 10, ...
QByteArray Memory()
{
    // 256 bytes: the first 8 are a fixed serial, and every later byte equals its own offset, so a
    // write anywhere past the serial changes what is read back.
    QByteArray m(256, 0);
    m.replace(0, 8, QByteArray::fromHex("04A1770000005E11"));
    for (int i = 8; i < 256; ++i)
        m[i] = char(i);
    return m;
}

void Present(Cell &c, quint8 status)
{
    // The status is written as two lowercase hex digits (0x95 gives "95"), and the memory travels
    // hex-encoded in the same control line.
    c.control(QStringLiteral("card 1 present 0x%1 memory=%2 silent")
                  .arg(status, 2, 16, QLatin1Char('0'))
                  .arg(QString::fromLatin1(Memory().toHex())));
}

QByteArray Now(Cell &c)
{
    const auto &card = c.unit().field().card();
    // With no card in the field the result is empty, so every comparison in a verify fails.
    return card ? card->memory : QByteArray();
}

// The JSON document that ends the output.
QJsonObject Last(const QString &out)
{
    // Everything from the first '{' to the end is parsed, so the document must hold the first
    // brace in stdout. With none, the empty object gives empty strings on lookup.
    const qsizetype at = out.indexOf(u'{');
    return at < 0 ? QJsonObject() : QJsonDocument::fromJson(out.mid(at).toUtf8()).object();
}

QString Expect(bool ok, const QString &what)
{
    // Follows the Job.verify convention: an empty string on success, otherwise the complaint.
    return ok ? QString() : what;
}

} // namespace

void AddCardJobs(std::vector<Job> &jobs, const std::vector<Fault> &faults)
{
    // In Job order: the passing fault lands on instruction 0xA1 after 1 exchange, the lasting one
    // on 0x21 after 0, and the run is bounded at 40 seconds.
    jobs.push_back({"carderase", Place::Tcp, 0xA1, 1, 0x21, 0, 40000, faults,
                    [](Cell &c) { Present(c, 0x95); },
                    [](Cell &) {
                        return QStringList{"card", "erase"};
                    },
                    [](Cell &c, const CtlResult &) {
                        // The erase must leave offsets 0x10 to 0x3F as zeros.
                        return Expect(Now(c).mid(0x10, 0x30) == QByteArray(0x30, '\0'), "card not erased");
                    }});
    jobs.push_back({"lockerreset", Place::Tcp, 0xA1, 0, 0x11, 0, 30000, faults,
                    [](Cell &c) { Present(c, 0x94); },
                    [](Cell &) {
                        return QStringList{"card", "locker-reset"};
                    },
                    [](Cell &c, const CtlResult &) {
                        return Expect(Now(c).mid(0xC0, 3) == QByteArray(3, '\0'), "locker not reset");
                    }});
    jobs.push_back(
        {"configcard", Place::Tcp, 0xA1, 4, 0xA1, 12, 60000, faults, [](Cell &c) { Present(c, 0x94); },
         [](Cell &) {
             return QStringList{"card", "config-card", "--centre", "2962", "--json"};
         },
         [](Cell &c, const CtlResult &r) {
             const QByteArray m = Now(c);
             const QString signature = BytesToColonHex(m.mid(cards::kCcSignature, 2));
             // Centre "2962" must be stored as the bytes 0x29 0x62, and the signature printed in
             // the JSON must match the two bytes on the card.
             return Expect(m.left(8) == Memory().left(8) && m.mid(cards::kCcCentre, 2) == "\x29\x62" &&
                               m.at(cards::kCcMarker) == char(0xCA) &&
                               Last(r.out)["signature"].toString() == signature,
                           "configuration card not written as printed");
         }});
    jobs.push_back(
        {"encodemf", Place::Tcp, 0xA1, 0, 0xA1, 0, 40000, faults, [](Cell &c) { Present(c, 0x95); },
         [](Cell &) { return QStringList{"card", "encode-mf", "--centre", "2962", "--count", "1"}; },
         [](Cell &c, const CtlResult &) {
             return Expect(Now(c).mid(0x10, 16) == cards::EncodedBlock(QStringLiteral("2962")),
                           "card not encoded");
         }});
    jobs.push_back(
        {"clientread", Place::Tcp, 0x11, 1, 0x11, 2, 40000, faults, [](Cell &c) { Present(c, 0x94); },
         [](Cell &) {
             return QStringList{"card", "client-read", "--json"};
         },
         [](Cell &, const CtlResult &r) {
             const QJsonObject o = Last(r.out);
             // The expected names are unpacked from Memory() itself, so the check follows whatever
             // the fixed memory holds.
             const QString name = Unpack6Bit(Memory().mid(cards::kNameAddress, 16)).trimmed();
             const QString first = Unpack6Bit(Memory().mid(cards::kFirstNameAddress, 16)).trimmed();
             return Expect(o["nom"].toString() == name && o["prenom"].toString() == first,
                           "client card read differs: " + r.out);
         }});
}

} // namespace matrix
