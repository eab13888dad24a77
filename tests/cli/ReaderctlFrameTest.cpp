// readerctl as a technician runs it: global options, usage errors and the frame subcommand.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "protocol/Codec.h"
#include "protocol/Conversions.h"

namespace {

// The key the child process is given; the tests protect with the same one.
constexpr char kKeyWords[] = "00112233445566778899AABBCCDDEEFF";

// These words and syncSession must match kKeyWords and READERDESK_SYNC given to the child.
// Otherwise UnprotectCommand in this process could not read what readerctl protected.
CipherKey testKey()
{
    CipherKey key;
    key.words = {0x00112233u, 0x44556677u, 0x8899AABBu, 0xCCDDEEFFu};
    key.syncSession = 0x0F0F;
    return key;
}

// exitCode stays -1 when the process crashed or never finished, so no expected exit code can match
// by chance.
struct Result {
    int exitCode = -1;
    QString out;
    QString err;
};

// The settings path points at a file that does not exist, so no local settings change the output.
// The key and sync session come only from the environment set here.
Result runCtl(const QStringList &args)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("READERDESK_SETTINGS", "/nonexistent/readerdesk.ini");
    env.insert("READERDESK_KEY", kKeyWords);
    env.insert("READERDESK_SYNC", "0F0F");
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(READERDESK_BIN_DIR "/readerctl"), args);
    // A timeout is reported but does not stop the test; whatever output was read is still
    // compared.
    EXPECT_TRUE(process.waitForFinished(30000)) << args.join(' ').toStdString();
    Result r;
    // exitCode() means nothing after a crash, so an abnormal exit is mapped to -1.
    r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = QString::fromUtf8(process.readAllStandardOutput());
    r.err = QString::fromUtf8(process.readAllStandardError());
    return r;
}

struct Case {
    const char *name;
    QStringList args;
    int exitCode;
    QStringList outContains; // each must appear in stdout (exact stdout when exactOut)
    const char *errContains; // nullptr: stderr must be empty
    bool exactOut = false;
};

class ReaderctlTest : public ::testing::TestWithParam<Case> {};

// With exactOut, stdout must equal the single expected string. Otherwise each piece must appear
// somewhere in it.
TEST_P(ReaderctlTest, PrintsAndExits)
{
    const Case &c = GetParam();
    const Result r = runCtl(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
    if (c.exactOut) {
        ASSERT_EQ(c.outContains.size(), 1);
        EXPECT_EQ(r.out, c.outContains.first());
    } else {
        for (const QString &piece : c.outContains)
            EXPECT_TRUE(r.out.contains(piece)) << "missing: " << piece.toStdString() << "\nin:\n"
                                               << r.out.toStdString();
    }
    // When an error is expected, stderr must be exactly one line starting with "readerctl : ",
    // which is the form FrenchReason in the contract test looks for.
    if (!c.errContains) {
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    } else {
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.errContains))) << r.err.toStdString();
        // One line for the technician, prefixed with the program name.
        EXPECT_TRUE(r.err.startsWith("readerctl : ")) << r.err.toStdString();
        EXPECT_EQ(r.err.count(u'\n'), 1) << r.err.toStdString();
    }
}

// Exit 0 is success, 1 a frame that decodes but is invalid or unreadable, and 2 a usage error. The
// encode cases show the stuffing: body 01 FD is sent as :FD:01:FA:03 plus its checksum.
// DecodeTrailingBytes and ProtectPlainInstruction still exit 0; the latter also writes a one-line
// warning to stderr.
const Case kCases[] = {
    // encode
    {"EncodePlainHex", {"frame", "encode", "01A9030020"}, 0, {":FD:01:A9:03:00:20:35\n"}, nullptr, true},
    {"EncodeColonHex", {"frame", "encode", ":01:A9:03:00:20"}, 0, {":FD:01:A9:03:00:20:35\n"}, nullptr, true},
    {"EncodeLowerCaseAndSpaces",
     {"frame", "encode", "01 a9 03 00 20"},
     0,
     {":FD:01:A9:03:00:20:35\n"},
     nullptr,
     true},
    {"EncodeStuffsBodyAndChecksum", {"frame", "encode", "01FD"}, 0, {":FD:01:FA:03:04\n"}, nullptr, true},
    {"EncodeStuffedChecksum", {"frame", "encode", "08"}, 0, {":FD:08:FA:00\n"}, nullptr, true},
    {"EncodeOddDigits", {"frame", "encode", "01A903002"}, 2, {}, "nombre impair de chiffres hexadécimaux"},
    {"EncodeEmpty", {"frame", "encode", ""}, 2, {}, "suite d'octets vide"},
    {"EncodeNonHex", {"frame", "encode", "01G9"}, 2, {}, "caractère non hexadécimal « G » en position 3"},
    {"EncodeBadColonHex", {"frame", "encode", ":01:A"}, 2, {}, "notation :XX mal formée"},
    {"EncodeMissingBody", {"frame", "encode"}, 2, {}, "frame encode attend une seule suite d'octets"},
    {"EncodeTwoBodies", {"frame", "encode", "01", "02"}, 2, {}, "une seule suite d'octets"},
    // decode: answers
    {"DecodeAnswer",
     {"frame", "decode", "FD011502AABB90F5"},
     0,
     {"NUM        1 (:01)\n", "INS        :15 lecture page version / configuration\n", "LEN        2\n",
      "DATA       :AA:BB\n", "STATUS     :90 succès\n", "CHK        :F5 correct\n", "BOURRAGE   correct\n"},
     nullptr},
    {"DecodeColonHexInput",
     {"frame", "decode", ":FD:01:11:00:90:60"},
     0,
     {"LEN        0\n", "DATA       (aucune)\n", "CHK        :60 correct\n"},
     nullptr},
    {"DecodeErrorStatus",
     {"frame", "decode", "FD011100717F"},
     0,
     {"STATUS     :71 erreur : carte absente\n"},
     nullptr},
    {"DecodeSuccessWithCode",
     {"frame", "decode", "FD011100945C"},
     0,
     {"STATUS     :94 succès (code $94)\n"},
     nullptr},
    {"DecodeWrongChecksum",
     {"frame", "decode", "FD011502AABB90F4"},
     1,
     {"CHK        :F4 faux (attendu :F5)\n", "BOURRAGE   correct\n"},
     "trame invalide : checksum faux (:F4 reçu, :F5 attendu)"},
    {"DecodeNonCanonicalStuffing",
     {"frame", "decode", "FD011100FA10E6"},
     1,
     {"CHK        :E6 correct\n", "BOURRAGE   faux : l'octet :0A est codé :FA:10 en position 5"},
     "trame invalide : bourrage faux"},
    {"DecodeUnstuffedHighByte",
     {"frame", "decode", "FD011100FBF5"},
     1,
     {"BOURRAGE   faux : l'octet :FB n'est pas codé"},
     "bourrage faux"},
    {"DecodeStuffedChecksum",
     {"frame", "decode", "FD011100F3FA03"},
     0,
     {"CHK        :FD correct\n"},
     nullptr},
    {"DecodeIncomplete",
     {"frame", "decode", "FD01150290"},
     1,
     {"NUM        1 (:01)\n"},
     "trame incomplète : 8 octets attendus sans bourrage, 5 reçus"},
    {"DecodeSplitPair",
     {"frame", "decode", "FD011100F3FA"},
     1,
     {},
     "se termine par :FA sans l'octet qui le suit"},
    {"DecodeNotAFrame",
     {"frame", "decode", "0102FD"},
     1,
     {},
     "la trame ne commence pas par :FD (premier octet :01)"},
    {"DecodeCutShort",
     {"frame", "decode", "FD011504AAFD0111009060"},
     1,
     {"DATA       :AA (incomplet)\n"},
     "trame coupée par un octet de début :FD en position 6"},
    {"DecodeTrailingBytes",
     {"frame", "decode", "FD0111009060FD01"},
     0,
     {"SUITE      :FD:01 (2 octets après la trame, non lus)\n"},
     nullptr},
    {"DecodeUnknownIns",
     {"frame", "decode", "FD014200902F"},
     0,
     {"INS        :42 (instruction inconnue)\n"},
     nullptr},
    {"DecodeBadInput", {"frame", "decode", "FD0"}, 2, {}, "nombre impair"},
    // decode: commands
    {"DecodeCommand",
     {"frame", "decode", "--command", "FD01A9030002010250"},
     0,
     {"INS        :A9 écriture configuration\n", "P1         :03\n", "P2         :00\n",
      "P3         2 (:02)\n", "DATA       :01:02\n", "CHK        :50 correct\n"},
     nullptr},
    {"DecodeCommandAsAnswerIsIncomplete", {"frame", "decode", "FD01A903002035"}, 1, {}, "trame incomplète"},
    // An instruction below :80 carries no data, whatever P3 says (a read's byte count).
    {"DecodeCommandWithoutData",
     {"frame", "decode", "--command", ":FD:01:11:00:00:08:E8"},
     0,
     {"INS        :11 lecture mémoire carte\n", "P3         8 (:08)\n", "DATA       (aucune)\n",
      "CHK        :E8 correct\n"},
     nullptr},
    // The address configuration A9 03 with P3 :20 carries 20 bytes, the display text C1 C1 P3 + 1.
    {"DecodeAddressFrameWantsItsTwentyBytes",
     {"frame", "decode", "--command", ":FD:01:A9:03:00:20:35"},
     1,
     {},
     "trame incomplète : 27 octets attendus sans bourrage, 7 reçus"},
    {"DecodeDisplayTextCarriesOneMore",
     {"frame", "decode", "--command", "FD01C1C100034142434472"},
     0,
     {"DATA       :41:42:43:44\n", "CHK        :72 correct\n"},
     nullptr},
    // global options before or after the subcommand
    {"JsonAfterSubcommand",
     {"frame", "encode", "01A9030020", "--json"},
     0,
     {"{\"body\":\":01:A9:03:00:20\",\"frame\":\":FD:01:A9:03:00:20:35\"}\n"},
     nullptr,
     true},
    {"LinkOptionsBefore",
     {"--reader", "3", "--ip", "127.0.0.1", "--log", "both", "frame", "encode", "01"},
     0,
     {":FD:01:01\n"},
     nullptr,
     true},
    {"LinkOptionsAfter",
     {"frame", "encode", "01", "--usb", "--no-sync", "--log=debug"},
     0,
     {":FD:01:01\n"},
     nullptr,
     true},
    {"JsonDecode",
     {"--json", "frame", "decode", "FD011502AABB90F4"},
     1,
     {"\"checksum\":{\"expected\":245,\"ok\":false,\"received\":244}", "\"valid\":false"},
     "checksum faux"},
    // usage errors
    {"UnknownGlobalOption", {"--bogus", "frame", "encode", "01"}, 2, {}, "option inconnue : --bogus"},
    {"UnknownOptionAfterSubcommand",
     {"frame", "encode", "--bogus", "01"},
     2,
     {},
     "option inconnue : --bogus"},
    {"UnknownSubcommand", {"listing"}, 2, {}, "sous-commande inconnue : listing"},
    {"MissingSubcommand", {}, 2, {}, "sous-commande manquante"},
    {"MissingAction", {"frame"}, 2, {}, "frame : action manquante"},
    {"UnknownAction", {"frame", "sign", "01"}, 2, {}, "frame : action inconnue : sign"},
    {"ReaderOutOfRange",
     {"--reader", "256", "frame", "encode", "01"},
     2,
     {},
     "numéro de lecteur invalide : 256"},
    {"BadLogChoice", {"--log", "all", "frame", "encode", "01"}, 2, {}, "valeur de --log invalide"},
    {"BadIp", {"--ip", "10.0.0", "frame", "encode", "01"}, 2, {}, "adresse IP invalide : 10.0.0"},
    {"TwoLinks",
     {"--usb", "--com", "/dev/ttyS0", "frame", "encode", "01"},
     2,
     {},
     "une seule liaison à la fois"},
    {"OptionWithoutValue",
     {"frame", "encode", "01", "--reader"},
     2,
     {},
     "l'option --reader attend une valeur"},
    // help
    {"Help", {"--help"}, 0, {"Sous-commandes :", "  frame ", "--ip ADRESSE", "Codes de sortie"}, nullptr},
    {"HelpWord", {"help"}, 0, {"Sous-commandes :", "  frame "}, nullptr},
    {"HelpWordOfASubcommand", {"help", "frame"}, 0, {"Usage : readerctl frame"}, nullptr},
    {"Version", {"--version"}, 0, {"readerctl 0."}, nullptr},
    {"SubcommandHelp",
     {"frame", "--help"},
     0,
     {"encode CORPS", "decode [--command] TRAME", "protect --session HHHH"},
     nullptr},
    // protect
    {"ProtectNeedsSession",
     {"frame", "protect", "01A9030000"},
     2,
     {},
     "l'option --session HHHH est obligatoire"},
    {"ProtectBadSession",
     {"frame", "protect", "--session", "12G4", "01A9030000"},
     2,
     {},
     "valeur de session invalide"},
    {"ProtectBadSeed",
     {"frame", "protect", "--session", "1", "--seed", "-3", "01A9030000"},
     2,
     {},
     "nombre invalide"},
    {"ProtectShortBody",
     {"frame", "protect", "--session", "1", "01A9"},
     2,
     {},
     "corps trop court (2 octets)"},
    {"ProtectPlainInstruction",
     {"frame", "protect", "--session", "1", "0137000200"},
     0,
     {":FD:01:37:00:02:00:C8\n"},
     "n'est jamais protégée",
     true},
    {"UnprotectNeedsSession",
     {"frame", "unprotect", "FD0111009060"},
     2,
     {},
     "--session HHHH est obligatoire"},
    {"UnprotectNeverProtectedAnswer",
     {"frame", "unprotect", "--session", "1", "FD0111009060"},
     0,
     {"STATUS     :90 succès\n"},
     "jamais protégée"},
    {"UnprotectBadFrame",
     {"frame", "unprotect", "--session", "1", "FD011502AABB90F4"},
     1,
     {},
     "checksum faux"},
};

// The test names come from Case.name, so every name in kCases must be unique and a valid gtest
// identifier.
INSTANTIATE_TEST_SUITE_P(Frame, ReaderctlTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &info) {
                             return std::string(info.param.name);
                         });

// The same --seed must give the same protected frame twice. That frame must also pass this
// process's ScanCommand and UnprotectCommand with the shared key.
TEST(ReaderctlProtect, RepeatableWithSeedAndReadableByTheReaderSide)
{
    const QStringList args = {"frame", "protect", "--session", "0102", "--seed", "5", "04A1000803AABBCC"};
    const Result first = runCtl(args);
    const Result second = runCtl(args);
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_EQ(first.out, second.out);
    EXPECT_TRUE(first.err.isEmpty());

    // The frame on stdout is a valid command frame that the reader side deciphers with the
    // configured key and session.
    const QByteArray raw = ColonHexToBytes(first.out.trimmed());
    const AnswerScan scan = ScanCommand(raw);
    ASSERT_EQ(scan.state, AnswerScan::State::Valid);
    // rawLength must cover the whole input, so readerctl printed exactly one frame with nothing
    // after it.
    ASSERT_EQ(scan.rawLength, raw.size());
    // The slice drops the first two bytes of the frame and the final checksum, leaving INS, P1,
    // P2, P3 and the data. P3 has grown from 3 to 14 in the protected command.
    QByteArray command = scan.frame.mid(2, scan.frame.size() - 3);
    EXPECT_EQ(quint8(command[3]), 14);
    quint16 session = 0x0102;
    // UnprotectCommand rewrites command in place. Here the result must be INS A1 with P3 4: the
    // three data bytes followed by a 00.
    ASSERT_TRUE(UnprotectCommand(command, session, testKey()));
    EXPECT_EQ(command, QByteArray::fromHex("A1000804AABBCC00"));

    // readerctl reads it back too, and refuses another session.
    const Result back = runCtl({"frame", "unprotect", "--command", "--session", "0102", first.out.trimmed()});
    EXPECT_EQ(back.exitCode, 0) << back.err.toStdString();
    EXPECT_TRUE(back.out.contains("DATA       :AA:BB:CC:00\n")) << back.out.toStdString();
    EXPECT_TRUE(back.out.contains("PROTECTION vérifiée avec la session 0102\n")) << back.out.toStdString();
    // The same frame read with session 0103 instead of 0102 must fail with exit 1.
    const Result wrong =
        runCtl({"frame", "unprotect", "--command", "--session", "0103", first.out.trimmed()});
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_TRUE(wrong.err.contains("commande illisible avec la session 0103")) << wrong.err.toStdString();
}

TEST(ReaderctlProtect, SynchronisationPrintsTheNewSession)
{
    // With this instruction protect prints a second line, the new session; this process must
    // recover the same session from the frame.
    const Result r = runCtl({"frame", "protect", "--session", "0102", "--seed", "9", "01E0000000"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    ASSERT_TRUE(lines[1].startsWith("SESSION  "));
    const QByteArray raw = ColonHexToBytes(lines[0]);
    const AnswerScan scan = ScanCommand(raw);
    ASSERT_EQ(scan.state, AnswerScan::State::Valid);
    QByteArray command = scan.frame.mid(2, scan.frame.size() - 3);
    // session starts at 0 and is filled in by UnprotectCommand. The comparison below checks it
    // against the printed one.
    quint16 session = 0;
    ASSERT_TRUE(UnprotectCommand(command, session, testKey()));
    // mid(9) skips "SESSION" and its two spaces. The session is zero-padded upper-case hex, so
    // 0x00A3 would print as "00A3".
    EXPECT_EQ(lines[1].mid(9), QString::number(session, 16).rightJustified(4, u'0').toUpper());
}

TEST(ReaderctlUnprotect, AnswerCapturedOnTheLink)
{
    // A fixed seed makes BuildAnswerFrame produce the same protected answer on every run.
    SeededRandom random(21);
    const QByteArray data = QByteArray::fromHex("0102030405");
    const QString raw =
        BytesToColonHex(BuildAnswerFrame(2, 0x15, data, 0x90, true, 0x1234, testKey(), random));

    const Result r = runCtl({"frame", "unprotect", "--session", "1234", raw});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty());
    for (const char *line : {"NUM        2 (:02)\n", "LEN        5\n", "DATA       :01:02:03:04:05\n",
                             "STATUS     :90 succès\n", "PROTECTION vérifiée avec la session 1234\n"})
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(line))) << line << "\nin:\n" << r.out.toStdString();

    // Unprotecting with the wrong session must fail with exit 1 and print no partial decode on
    // stdout.
    const Result wrong = runCtl({"frame", "unprotect", "--session", "1235", raw});
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_TRUE(wrong.out.isEmpty());
    EXPECT_TRUE(wrong.err.contains("contrôle de protection faux avec la session 1235"))
        << wrong.err.toStdString();

    const Result json = runCtl({"--json", "frame", "unprotect", "--session", "1234", raw});
    EXPECT_TRUE(json.out.contains("\"data\":\":01:02:03:04:05\"")) << json.out.toStdString();
}

// The key must not appear in either stream, in upper or lower case. Two forms are checked: the
// plain 32 hex digits and the :XX-per-byte form built below.
TEST(Readerctl, NeverShowsTheKey)
{
    const QString words = QString::fromLatin1(kKeyWords);
    QString colon;
    // Each pair of hex digits is prefixed with a colon, turning "0011…" into ":00:11…", the form
    // readerctl prints bytes in.
    for (int i = 0; i < words.size(); i += 2)
        colon += u':' + words.mid(i, 2);
    for (const QStringList &args :
         {QStringList{"--help"}, QStringList{"frame", "--help"},
          QStringList{"frame", "protect", "--session", "1", "--seed", "1", "01A9030000"},
          QStringList{"frame", "unprotect", "--session", "1", "FD011502AABB90F5"}}) {
        const Result r = runCtl(args);
        for (const QString &text : {r.out, r.err}) {
            EXPECT_FALSE(text.contains(words, Qt::CaseInsensitive));
            EXPECT_FALSE(text.contains(colon, Qt::CaseInsensitive));
        }
    }
}

} // namespace
