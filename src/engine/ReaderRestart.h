#pragma once
// The restart of the current reader as the reader actions do it ("Reboot": the command,
// then the listage of the reader). The network setup calls it after an IP configuration
// sent over the ordinary link; the composition root hands it the reader configuration's.
namespace engine {

class ReaderRestart {
public:
    virtual ~ReaderRestart() = default;
    // Whether the reader accepted the restart.
    virtual bool RestartReader() = 0;
};

} // namespace engine
