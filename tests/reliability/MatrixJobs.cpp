// The jobs of the fault matrix: one row per readerctl job.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "FaultMatrix.h"
#include "cards/CardData.h"
#include "sim/core/PassageLog.h"
#include "sim/core/ReaderUnit.h"
#include "support/FirmwarePackage.h"
#include "support/SamplePassages.h"
#include "support/Wait.h"

namespace matrix {

namespace {

using testsupport::CtlResult;

// The JSON result in the output, log lines before and after it.
QJsonObject Json(const QString &text)
{
    const QStringList lines = text.split(u'\n');
    // The search runs from the last line back, so the JSON result printed last wins over any
    // earlier object, and log lines before it are skipped because only a line starting with '{'
    // can open a candidate.
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (!lines[i].startsWith(u'{'))
            continue;
        // The window grows one line at a time from the opening brace until it parses as an object,
        // so a pretty-printed result spread over several lines is found, and log lines after its
        // closing brace are never joined in.
        for (qsizetype j = i; j < lines.size(); ++j) {
            const QJsonDocument d = QJsonDocument::fromJson(lines.mid(i, j - i + 1).join(u'\n').toUtf8());
            if (d.isObject())
                return d.object();
        }
    }
    // With no object found the result is empty, so every field read from it is undefined: toString
    // gives an empty string and toBool gives false, and the caller's check fails instead of
    // crashing.
    return {};
}

// A card whose memory past the serial number counts 8, 9, 10, ...
QByteArray CardMemory()
{
    // The memory is 256 bytes and starts zeroed; only the first 8 bytes are overwritten with the
    // serial number.
    QByteArray m(256, 0);
    m.replace(0, 8, QByteArray::fromHex("04A1770000005E11"));
    // Each byte from 8 on holds its own index, so byte 0x20 reads 0x20. A block read or written at
    // the wrong address then shows up as a different value.
    for (int i = 8; i < 256; ++i)
        m[i] = char(i);
    return m;
}

void PresentCard(Cell &c, quint8 status = 0x94)
{
    // The status goes out as two lowercase hex digits, so the default becomes "0x94". The memory
    // goes out as 512 hex digits.
    c.control(QStringLiteral("card 1 present 0x%1 memory=%2 silent")
                  .arg(status, 2, 16, QLatin1Char('0'))
                  .arg(QString::fromLatin1(CardMemory().toHex())));
}

QByteArray CardNow(Cell &c)
{
    const auto &card = c.unit().field().card();
    // The result is an empty array when no card is on the field, so a comparison against expected
    // bytes fails.
    return card ? card->memory : QByteArray();
}


// This version is what the firmware jobs expect after an update; the version and inventory jobs
// expect "Reader V5.74 Mifare" on an untouched reader.
const QString kNewVersion = QStringLiteral("Reader V5.91 Mifare");
// The bit for Douche in the config word is bit 10, that is 0x400.
constexpr quint16 kDoucheBit = 1u << 10;

QString Expect(bool ok, const QString &what)
{
    // An empty string means the check passed; any other text is the failure message.
    return ok ? QString() : what;
}

// The same picture on the reader as in the file.
QByteArray Picture()
{
    QByteArray b;
    // The byte i*7 is truncated to a char, so i=40 gives 280, stored as 24. The 99 bytes are
    // rebuilt the same way for the compare on the reader.
    for (int i = 0; i < 99; ++i)
        b.append(char(i * 7));
    return b;
}

QString VersionOf(Cell &c)
{
    // The version is read from the cell's state, not from readerctl's output.
    return c.state()["version"].toString();
}

std::vector<Job> Build()
{
    // This list of twelve faults is the base set. withUsb adds Unplug to it, firmware adds
    // RefuseRecord on top of withUsb, and fleetFirmware adds RefuseRecord to the base set without
    // Unplug.
    const std::vector<Fault> frameFaults = {Fault::NoAnswer, Fault::Delay,    Fault::BadChecksum,
                                            Fault::Split,    Fault::Double,   Fault::Stray,
                                            Fault::Status53, Fault::Cut,      Fault::Vanish,
                                            Fault::Restart,  Fault::ModuleReboot, Fault::WrongNumber};
    std::vector<Fault> withUsb = frameFaults;
    withUsb.push_back(Fault::Unplug);
    std::vector<Fault> firmware = withUsb;
    firmware.push_back(Fault::RefuseRecord);
    std::vector<Fault> fleetFirmware = frameFaults;
    fleetFirmware.push_back(Fault::RefuseRecord);

    std::vector<Job> jobs;
    jobs.push_back({"version", Place::Tcp, 0x15, 3, 0x15, 6, 45000, withUsb, {},
                    [](Cell &) { return QStringList{"version", "--json"}; },
                    [](Cell &, const CtlResult &r) {
                        // The reader must still report the base version, so this job must not run
                        // after an update.
                        const QJsonObject o = Json(r.out);
                        return Expect(o["version"].toString() == "Reader V5.74 Mifare",
                                      "version " + o["version"].toString());
                    }});
    jobs.push_back({"writeconfig", Place::Tcp, 0xA9, 1, 0x15, 13, 100000, withUsb, {},
                    [](Cell &) { return QStringList{"write-config", "--set", "Douche", "--yes"}; },
                    [](Cell &c, const CtlResult &) {
                        // The check reads the simulated reader's config word, not the tool's
                        // output, so the job passes only if the bit really reached the reader.
                        return Expect(c.unit().pages().configWord() & kDoucheBit, "Douche not written");
                    }});
    jobs.push_back({"beep", Place::Tcp, 0x37, 0, 0x37, 0, 15000, withUsb, {},
                    [](Cell &) { return QStringList{"beep", "2"}; },
                    [](Cell &c, const CtlResult &) {
                        // More than two beeps are accepted, but the count must be even: 2 or 4
                        // pass, 3 fails.
                        const int beeps = c.unit().counters().beeps;
                        return Expect(beeps >= 2 && beeps % 2 == 0, QStringLiteral("%1 beeps").arg(beeps));
                    }});
    jobs.push_back({"strike", Place::Tcp, 0x34, 0, 0x34, 0, 15000, withUsb, {},
                    [](Cell &) { return QStringList{"strike", "--time", "3"}; },
                    [](Cell &c, const CtlResult &) {
                        const auto &n = c.unit().counters();
                        // The last strike must be granted and last exactly the 3 seconds passed by
                        // --time.
                        return Expect(n.strikes >= 1 && n.lastStrikeGranted && n.lastStrikeSeconds == 3,
                                      QStringLiteral("%1 strikes, %2 s").arg(n.strikes).arg(n.lastStrikeSeconds));
                    }});
    jobs.push_back({"firmware", Place::Tcp, 0xD0, 1, 0xD0, 3, 100000, firmware,
                    [](Cell &c) { c.write("new.fGovl", testsupport::SmallFirmwarePackage()); },
                    [](Cell &c) { return QStringList{"firmware", c.path("new.fGovl"), "--yes", "--json"}; },
                    [](Cell &c, const CtlResult &r) {
                        // The JSON must report success, and the reader must then carry the new
                        // version; either alone is not enough.
                        if (!Json(r.out)["success"].toBool())
                            return QStringLiteral("no success in the JSON");
                        return Expect(VersionOf(c) == kNewVersion, "version " + VersionOf(c));
                    }});
    jobs.push_back({"cardread", Place::Tcp, 0x11, 7, 0x11, 15, 80000, withUsb, [](Cell &c) { PresentCard(c); },
                    [](Cell &) { return QStringList{"card", "read", "--json"}; },
                    [](Cell &, const CtlResult &r) {
                        // The expected text is the whole 256-byte memory as 512 uppercase hex
                        // digits.
                        const QString hex = QString::fromLatin1(CardMemory().toHex().toUpper());
                        QString out = r.out;
                        // Colons, spaces and newlines are stripped so a dump such as "04:A1 ..."
                        // split over rows compares with the unbroken hex string. The check uses
                        // contains, so any text around the dump is allowed.
                        out.remove(u':').remove(u' ').remove(u'\n');
                        return Expect(out.toUpper().contains(hex), "memory read differs");
                    }});
    jobs.push_back({"cardwrite", Place::Tcp, 0xA1, 7, 0xA1, 15, 80000, withUsb,
                    [](Cell &c) {
                        PresentCard(c);
                        // The file keeps the card's first 8 bytes.
                        QByteArray dump = CardMemory();
                        // Each later byte i becomes 255-i, so byte 8 goes from 8 to 247. This way
                        // every compared byte must change on the card.
                        for (int i = 8; i < 256; ++i)
                            dump[i] = char(255 - i);
                        c.write("carte.bin", dump);
                    },
                    [](Cell &c) { return QStringList{"card", "write", c.path("carte.bin"), "--yes"}; },
                    [](Cell &c, const CtlResult &) {
                        // The block of the serial number is not written.
                        const QByteArray now = CardNow(c);
                        const QByteArray dump = c.read("carte.bin");
                        // The compare starts at 16, skipping the whole first 16-byte block. On a
                        // mismatch the message shows the offset in hex and both 16-byte rows
                        // holding it: for 0x2B, the rows from 0x20.
                        for (int i = 16; i < 256; ++i)
                            if (now.at(i) != dump.at(i))
                                return QStringLiteral("card memory differs from $%1: %2 instead of %3").arg(i, 2, 16, QLatin1Char('0')).arg(QString::fromLatin1(now.mid(i / 16 * 16, 16).toHex()), QString::fromLatin1(dump.mid(i / 16 * 16, 16).toHex()));
                        return QString();
                    }});
    jobs.push_back({"carddump", Place::Tcp, 0x11, 7, 0x11, 15, 80000, withUsb, [](Cell &c) { PresentCard(c); },
                    [](Cell &c) { return QStringList{"card", "dump", "--out", c.path("dump.bin"), "--format", "bin"}; },
                    [](Cell &c, const CtlResult &) {
                        // The dump must match the whole memory byte for byte, serial number
                        // included.
                        return Expect(c.read("dump.bin") == CardMemory(), "dump file differs");
                    }});
    jobs.push_back({"clientwrite", Place::Tcp, 0xA1, 2, 0xA1, 4, 40000, withUsb, [](Cell &c) { PresentCard(c); },
                    [](Cell &) {
                        return QStringList{"card", "client-write", "--nom", "DUPONT", "--prenom", "JEAN",
                                           "--points", "7"};
                    },
                    [](Cell &c, const CtlResult &) {
                        // Three regions are checked, each at its address from cards and as long as
                        // its expected encoding. Any mismatch fails the job.
                        const QByteArray m = CardNow(c);
                        const QByteArray name = cards::NameBlock("DUPONT");
                        const QByteArray first = cards::NameBlock("JEAN");
                        const QByteArray points = cards::PointsRecord(7);
                        return Expect(m.mid(cards::kNameAddress, name.size()) == name &&
                                          m.mid(cards::kFirstNameAddress, first.size()) == first &&
                                          m.mid(cards::kPointsAddress, points.size()) == points,
                                      "client card not written");
                    }});
    jobs.push_back({"udpipconfig", Place::Udp, 0xA9, 0, 0xA9, 0, 40000, frameFaults, {},
                    [](Cell &c) {
                        return QStringList{"udp",         "ipconfig", "--mac",    ":02:52:53:00:00:01", "--dhcp",
                                           "--udp-port",  QString::number(c.udpPort), "--broadcast",
                                           c.address.section(u'.', 0, 2) + ".255", "--json"};
                    },
                    [](Cell &c, const CtlResult &r) {
                        if (Json(r.out)["mode"].toString() != "dhcp")
                            return QStringLiteral("no dhcp in the JSON");
                        // The state is polled for up to 5 s rather than read once. The JSON must
                        // already say dhcp before the wait starts.
                        const bool dhcp = testsupport::waitUntil([&] { return c.state()["dhcp"].toBool(); }, 5000);
                        return Expect(dhcp, "the module is not on DHCP");
                    }});
    jobs.push_back({"xport", Place::Telnet, 0, 0, 0, 0, 40000, {Fault::ModuleReboot}, {},
                    [](Cell &) { return QStringList{"xport", "--baud", "57600", "--json"}; },
                    [](Cell &, const CtlResult &r) {
                        return Expect(Json(r.out)["reached"].toBool(), "module not reached");
                    }});
    jobs.push_back({"playlist", Place::Tcp, 0x37, 0, 0x15, 1, 25000, withUsb,
                    [](Cell &c) {
                        // The CSV has a header and three command rows, which is why exactly three
                        // rows must come back.
                        c.write("liste.csv", "Wait;Ins;P1;P2;P3;Data;Expect\r\n;15;00;00;0;\r\n;37;00;02;0;\r\n"
                                             ";15;01;00;0;\r\n");
                    },
                    [](Cell &c) { return QStringList{"playlist", c.path("liste.csv"), "--json"}; },
                    [](Cell &c, const CtlResult &r) {
                        // Every row must report ok, and the reader must have beeped at least
                        // twice. A run that claims success without the rows being ok fails.
                        const QJsonArray rows = Json(r.out)["rows"].toArray();
                        if (rows.size() != 3)
                            return QStringLiteral("%1 rows").arg(rows.size());
                        for (const QJsonValue &row : rows)
                            if (!row.toObject()["ok"].toBool())
                                return QStringLiteral("a row not ok reported as success");
                        return Expect(c.unit().counters().beeps >= 2, "no beep");
                    }});
    jobs.push_back({"displayfile", Place::Tcp, 0xC1, 3, 0xC1, 6, 45000, withUsb,
                    [](Cell &c) { c.write("image.png", Picture()); },
                    [](Cell &c) {
                        // At 20 bytes a chunk, the 99-byte picture goes out as four full chunks
                        // and one of 19. In C++ the remote name is custom\x.png, with one
                        // backslash, and the lookup below uses the same key.
                        return QStringList{"display", "send-file", c.path("image.png"), "--chunk", "20", "--remote",
                                           "custom\\x.png"};
                    },
                    [](Cell &c, const CtlResult &) {
                        const auto &files = c.unit().display().files();
                        const auto it = files.find("custom\\x.png");
                        return Expect(it != files.end() && it->second == Picture(), "file on the reader differs");
                    }});
    jobs.push_back({"clockset", Place::Tcp, 0xA8, 0, 0xA8, 0, 15000, withUsb, {},
                    [](Cell &) { return QStringList{"clock", "set", "2031-07-06 05:04:03"}; },
                    [](Cell &c, const CtlResult &r) {
                        // The reader's clock is read at the fleet core's current time, so the
                        // job's own running time counts.
                        const QDateTime t = c.unit().clock().time(c.fleet->reader(1)->core().now());
                        // Both must hold: the time is printed back day first, and the reader's
                        // time lies within 60 s of the time set, in either direction.
                        return Expect(r.out.trimmed() == "06/07/2031 05:04:03" &&
                                          qAbs(t.secsTo(QDateTime(QDate(2031, 7, 6), QTime(5, 4, 3)))) < 60,
                                      "clock " + t.toString(Qt::ISODate) + ", printed " + r.out.trimmed());
                    }});
    jobs.push_back({"passages", Place::Tcp, 0x15, 1, 0x15, 1, 15000, withUsb,
                    [](Cell &c) {
                        // Six sample passages are put in the reader's log before readerctl runs.
                        for (int i = 0; i < 6; ++i)
                            c.unit().log().record(testsupport::SamplePassage(i));
                    },
                    [](Cell &) { return QStringList{"passages", "--json"}; },
                    [](Cell &, const CtlResult &r) {
                        const QJsonArray list = Json(r.out)["passages"].toArray();
                        if (list.size() != 6)
                            return QStringLiteral("%1 passages").arg(list.size());
                        // The passages must come back in recording order, the i-th with an id
                        // ending in i+1.
                        for (int i = 0; i < 6; ++i)
                            if (list[i].toObject()["id"].toString() != QStringLiteral("04A1117000000%1").arg(i + 1))
                                return QStringLiteral("passage %1 is %2")
                                    .arg(i + 1)
                                    .arg(list[i].toObject()["id"].toString());
                        return QString();
                    }});
    jobs.push_back({"inventory", Place::TestHost, 0x15, 3, 0x15, 6, 60000, frameFaults, {},
                    [](Cell &c) {
                        return QStringList{"inventory", "--ip", "--udp-port", QString::number(c.udpPort),
                                           "--out", c.path("inventaire.json"), "--json"};
                    },
                    [](Cell &c, const CtlResult &r) {
                        // Both the printed JSON and the written file are checked. Exactly one
                        // reader is found and none failed, and that reader has the base version
                        // and the cell's address.
                        const QJsonObject o = Json(r.out);
                        const QJsonArray readers = Json(QString::fromUtf8(c.read("inventaire.json")))["readers"].toArray();
                        return Expect(o["count"].toInt() == 1 && o["failed"].toInt() == 0 && readers.size() == 1 &&
                                          readers[0].toObject()["version"].toString() == "Reader V5.74 Mifare" &&
                                          readers[0].toObject()["address"].toString() == c.address,
                                      "inventory " + r.out);
                    }});
    jobs.push_back({"configapply", Place::Tcp, 0xA9, 1, 0x15, 10, 110000, withUsb,
                    [](Cell &c) {
                        // The profile is saved from the reader itself, so the applied file differs
                        // from the reader's setup in the Douche option only.
                        const CtlResult saved = c.run({"config", "save", "--out", c.path("profil.json")}, 30000);
                        ASSERT_EQ(saved.exitCode, 0) << saved.err.toStdString();
                        QJsonObject p = Json(QString::fromUtf8(c.read("profil.json")));
                        // The nested options object is copied, changed and assigned back, because
                        // writing through p["options"] cannot change the object held inside p.
                        QJsonObject options = p["options"].toObject();
                        options["Douche"] = true;
                        p["options"] = options;
                        c.write("profil.json", QJsonDocument(p).toJson());
                    },
                    [](Cell &c) {
                        return QStringList{"config", "apply", c.path("profil.json"), "--yes", "--backup-dir",
                                           c.path("sauvegardes")};
                    },
                    [](Cell &c, const CtlResult &) {
                        return Expect(c.unit().pages().configWord() & kDoucheBit, "Douche not written");
                    }});
    jobs.push_back({"fleetfirmware", Place::Listed, 0xD0, 1, 0xD0, 3, 100000, fleetFirmware,
                    [](Cell &c) {
                        c.write("new.fGovl", testsupport::SmallFirmwarePackage());
                        // The inventory lists one reader, reached by IP at the cell's address with
                        // number 1.
                        const QJsonArray entries{QJsonObject{{"link", "ip"}, {"address", c.address}, {"number", 1}}};
                        c.write("site.json", QJsonDocument(QJsonObject{{"readers", entries}}).toJson());
                    },
                    [](Cell &c) {
                        return QStringList{"fleet", "firmware", c.path("new.fGovl"), "--inventory",
                                           c.path("site.json"), "--yes", "--json"};
                    },
                    [](Cell &c, const CtlResult &) { return Expect(VersionOf(c) == kNewVersion, "version " + VersionOf(c)); }});
    // AddCardJobs appends further jobs to the same list, given the withUsb faults.
    AddCardJobs(jobs, withUsb);
    return jobs;
}

} // namespace

const std::vector<Job> &Jobs()
{
    // The list is built once, on the first call, as a function-local static; later calls get the
    // same vector, and C++ makes its first building thread-safe.
    static const std::vector<Job> jobs = Build();
    return jobs;
}

} // namespace matrix
