// The client card read and write and the administrator card: the jobs, each field taken
// from the answer to its own read, each write confirmed by the card.
#include "cards/CardData.h"
#include "cards/CardJobs.h"
#include "cards/CardsPanel.h"
#include "protocol/Conversions.h"

namespace cards {

namespace {

// One client-card read: its debug log line, its card address, and the words used in a failure
// message.
struct FieldRead {
    const char *log;
    int address;
    const char *what;
};

} // namespace

ClientCardRead CardsPanel::ReadClientCard()
{
    ClientCardRead job;
    CardPresence presence;
    // CardThere fills presence, whose status tells whether the card belongs to the Mifare family.
    if (!CardThere(job, &presence))
        return job;
    job.mifare = MifareFamily(presence.status);
    // A Mifare card gets one name read at its own address; any other card gets three reads: name,
    // first name, access.
    const QList<FieldRead> reads =
        job.mifare ? QList<FieldRead>{{"-lecture nom", kMifareNameAddress, "lecture du nom"}}
                   : QList<FieldRead>{{"-lecture nom", kNameAddress, "lecture du nom"},
                                      {"-lecture prenom", kFirstNameAddress, "lecture du prénom"},
                                      {"-lecture abont 1", kAccessAddress, "lecture de l'accès"}};
    ui::ProgressBar &bar = readProgress();
    for (int i = 0; i < reads.size(); ++i) {
        const FieldRead &r = reads[i];
        // 500 ms separate the reads; the first read has no wait.
        if (i > 0)
            Delay(500);
        LogDebug(QString::fromUtf8(r.log));
        const engine::Answer answer = ReadCard(r.address, 16);
        bar.stepIt();
        // Fails on a refused answer or fewer than 16 bytes; the fields of earlier reads stay in
        // the job, so the caller can still show them.
        if (!answer.ok || answer.data.size() < 16) {
            job.fail(StepFailure(
                QStringLiteral("%1 en $%2").arg(QString::fromUtf8(r.what), HexByte(r.address)), answer));
            return job;
        }
        const QByteArray &d = answer.data;
        // Each address must be distinct for the case labels; kMifareNameAddress and kNameAddress
        // decode the same way.
        switch (r.address) {
        case kMifareNameAddress:
        case kNameAddress:
            job.name = Unpack6Bit(d.left(16));
            break;
        case kFirstNameAddress:
            job.firstName = Unpack6Bit(d.left(16));
            break;
        case kAccessAddress:
            // Access block: bytes 0 to 10 hold the 6-bit packed access, bytes 11 to 13 a
            // big-endian date (0x01, 0x02, 0x03 give 0x010203), byte 15 the visit count; byte 14
            // is not read.
            job.access = Unpack6Bit(d.left(11));
            job.endDate = DecodePackedDateTime(quint32(quint8(d[11])) << 16 | quint32(quint8(d[12])) << 8 |
                                               quint8(d[13]));
            job.visits = quint8(d[15]);
            break;
        default:
            break;
        }
    }
    job.succeed();
    return job;
}

ClientCardWrite CardsPanel::WriteClientCard(const ClientCardFields &f)
{
    ClientCardWrite job;
    // The card keeps one byte of the access index.
    if (f.accessIndex > 255) {
        job.fail(QStringLiteral("Indice accès %1 trop grand : la carte n'en garde qu'un octet (255 au plus)")
                     .arg(f.accessIndex));
        return job;
    }
    if (!CardThere(job))
        return job;
    // Five writes in this order; the first failure stops the rest, and job.written counts those
    // that were confirmed. The access block's log is null, so it gets no debug line.
    const struct {
        const char *log;
        int address;
        QByteArray bytes;
        const char *what;
    } writes[] = {
        {"-ecriture points", kPointsAddress, PointsRecord(f.points), "écriture des points"},
        {"-ecriture acces", kAccessIndexAddress, QByteArray(1, char(f.accessIndex)), "écriture de l'indice"},
        {nullptr, kAccessAddress, AccessBlock(f.accessName, f.endDate, f.visits), "écriture de l'accès"},
        {"-ecriture nom", kNameAddress, NameBlock(f.name), "écriture du nom"},
        {"-ecriture prénom", kFirstNameAddress, NameBlock(f.firstName), "écriture du prénom"},
    };
    for (const auto &w : writes) {
        if (w.log)
            LogDebug(QString::fromUtf8(w.log));
        const engine::Answer answer = WriteCard(w.address, w.bytes);
        readProgress().stepIt();
        if (!answer.ok) {
            job.fail(StepFailure(
                QStringLiteral("%1 en $%2").arg(QString::fromUtf8(w.what), HexByte(w.address)), answer));
            return job;
        }
        ++job.written;
    }
    job.succeed();
    return job;
}

AdminCardResult CardsPanel::WriteAdminCard(const QString &code, const QString &caption)
{
    AdminCardResult job;
    // The code is checked before the presence step, so an invalid code needs no card and sends
    // nothing.
    if (!ValidCentreCode(code)) {
        job.fail(QStringLiteral("code non valide (4 chiffres) : « %1 »").arg(code));
        return job;
    }
    if (!CardThere(job))
        return job;
    LogDebug(QStringLiteral("-ecriture centre, pin et texte \"") + caption + QStringLiteral("1\""));
    const engine::Answer answer = WriteCard(kAccessIndexAddress, AdminBlock(code, caption));
    // The status is copied whether or not the write succeeded; bDoucheAdmClick uses it to pick its
    // error message.
    job.status = answer.status;
    if (answer.ok)
        job.succeed();
    else
        job.fail(StepFailure(QStringLiteral("écriture de la carte administrateur en $30"), answer));
    return job;
}

} // namespace cards
