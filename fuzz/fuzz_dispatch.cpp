// The response dispatcher fed arbitrary queued frames, whatever the state the requesters
// left: it never reads past a frame, never crashes, takes every frame off the queue at most
// once, keeps the card image at 256 bytes and the reader table in step with its list.
//
// Input: byte 0 = state (bits 0-1 full-read offset none/0x20/240/255, bit 2 a locker read
// pending, bit 3 expected indices, bits 4-5 field-read selector, bit 6 a script waiting,
// bit 7 resynchronise on listage), byte 1 = link kind (-2..4), then frames, each one length
// byte followed by that many bytes (shorter or longer than its LEN says, as the fuzzer likes).
#include <QCoreApplication>

#include <memory>

#include "FuzzCheck.h"
#include "shell/Tool.h"
#include "ui/ScriptedDialogs.h"

namespace {

struct Engine {
    int argc = 1;
    char name[16] = "fuzz_dispatch";
    char *argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
    ui::ScriptedDialogs dialogs;
    Tool tool{dialogs, {{}, true, true, false}};
    TfPrincipale *w = &tool.form;
    Engine()
    {
        // Nothing that the dispatcher starts may reach a link or wait for a reader: no beep,
        // no answer to a passage.
        w->config.cbBip.setChecked(false);
        w->config.rgGache.setItemIndex(0);
    }
};

Engine &fuzzEngine()
{
    static Engine e;
    return e;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    TfPrincipale &w = *fuzzEngine().w;
    const quint8 state = data[0];
    static const int offsets[] = {-1, 0x20, 240, 255};
    static const int selectors[] = {0, 32, 64, 160};
    w.readers.state = readers::State();
    w.readers.rgReader.clearItems();
    w.cards.state = cards::State();
    w.cards.state.card.fullReadOffset = offsets[state & 3];
    w.cards.state.lockerNumber = (state & 4) ? -1 : 0;
    if (state & 8)
        w.cards.state.expectedIndices = QByteArray::fromHex("010203040506");
    w.cards.state.card.fieldReadSelector = selectors[(state >> 4) & 3];
    w.script.state = (state & 64) ? SCR_WAITING : SCR_OFF;
    w.readers.state.resyncOnListage = state & 128;
    w.links.send.linkKind = int(data[1] % 7) - 2;
    w.router.setFirmwareTransfer(false);

    w.shell.MainMemo.clear();
    w.shell.MemoDebug.clear();
    w.dm.receivePath.clearQueue();
    qsizetype queued = 0;
    for (size_t i = 2; i < size;) {
        const size_t n = data[i++];
        const size_t take = std::min(n, size - i);
        w.dm.receivePath.queueFrame(QByteArray(reinterpret_cast<const char *>(data + i), qsizetype(take)));
        ++queued;
        i += take;
    }
    // Every run takes at least one frame or none is left; runs until the queue is empty.
    for (int runs = 0; !w.dm.receivePath.queue().isEmpty(); ++runs) {
        const qsizetype before = w.dm.receivePath.queue().size();
        w.router.DispatchAnswers();
        FUZZ_CHECK(w.dm.receivePath.queue().size() < before);
        FUZZ_CHECK(runs <= queued);
    }
    FUZZ_CHECK(w.cards.state.card.image.size() == 256);
    FUZZ_CHECK(w.readers.state.Lecteurs.size() == w.readers.rgReader.count());
    FUZZ_CHECK(w.router.depth() == 0);
    w.readers.timerScan.setEnabled(false);
    w.dm.TimerReSynch.setEnabled(false);
    return 0;
}
