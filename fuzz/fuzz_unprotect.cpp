// The protection layer on received bytes: UnprotectAnswer (tool side) and UnprotectCommand
// (reader side) on arbitrary frames, and both round trips with the protecting side.
// Input: 2 bytes of session value, then the frame.
#include <QByteArray>

#include "FuzzCheck.h"
#include "protocol/Codec.h"

namespace {

CipherKey fuzzKey()
{
    CipherKey key;
    key.words = {0x01234567u, 0x89ABCDEFu, 0xFEDCBA98u, 0x76543210u};
    key.syncSession = 0x1234;
    return key;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const quint16 session = quint16((data[0] << 8) | data[1]);
    const QByteArray input(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));
    const CipherKey key = fuzzKey();

    // Tool side on an arbitrary unstuffed answer.
    QByteArray frame = input;
    if (UnprotectAnswer(frame, session, key)) {
        FUZZ_CHECK(frame.size() == input.size() - 10);
        FUZZ_CHECK(quint8(frame[3]) == quint8(frame.size() - 6));
        FUZZ_CHECK(frame.left(3) == input.left(3) && frame.right(2) == input.right(2));
    } else if (input.size() >= 6) {
        FUZZ_CHECK(frame == input.left(4) + input.right(2));
    } else {
        FUZZ_CHECK(frame == input);
    }

    // Reader side on an arbitrary command.
    QByteArray command = input;
    quint16 readerSession = session;
    if (UnprotectCommand(command, readerSession, key)) {
        if (!input.isEmpty() && quint8(input[0]) >= 0x80) {
            // INS P1 P2 n DATA: the nonce and the random pad are gone, n is even.
            FUZZ_CHECK(command.left(3) == input.left(3));
            FUZZ_CHECK(command.size() == 4 + quint8(command[3]) && quint8(command[3]) % 2 == 0);
            FUZZ_CHECK(command.size() <= input.size() - 6);
            FUZZ_CHECK(quint8(input[0]) == kInsSync || readerSession == session);
        } else {
            FUZZ_CHECK(command == input);
        }
    } else {
        FUZZ_CHECK(command == input && readerSession == session);
    }

    // Round trips: the input as data, seeded by the session value.
    SeededRandom random(session);
    const QByteArray answerData = input.left(kMaxProtectedAnswerData);
    QByteArray answer = QByteArray::fromHex("FD0115") + char(10 + answerData.size()) +
                        ProtectAnswerData(answerData, session, key, random) + QByteArray::fromHex("9000");
    FUZZ_CHECK(UnprotectAnswer(answer, session, key));
    FUZZ_CHECK(answer.mid(4, answer.size() - 6) == answerData);

    const QByteArray commandData = input.left(kMaxProtectedCommandData);
    QByteArray plain = QByteArray::fromHex("A9030000") + commandData;
    plain[3] = char(commandData.size());
    quint16 toolSession = session;
    QByteArray sent = ProtectCommand(plain, toolSession, key, random);
    FUZZ_CHECK(!sent.isEmpty() && toolSession == session);
    FUZZ_CHECK(IsValidFrame(EncodeFrame(char(1) + sent)));
    quint16 otherSide = session;
    FUZZ_CHECK(UnprotectCommand(sent, otherSide, key));
    if (commandData.size() % 2)
        plain.append('\0');
    plain[3] = char(plain.size() - 4);
    FUZZ_CHECK(sent == plain);
    return 0;
}
