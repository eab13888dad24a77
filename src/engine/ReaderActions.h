#pragma once
// Reader actions that other subsystems call without touching the controls behind them: the
// reader configuration implements them (it holds the "Bip" box, the strike time and its
// unit, and the choice of the answer to a passage). The answers to a passage that the
// diagnostics tools give (a display message, the command playlist) come through
// PassageResponses, which the tools implement.
namespace engine {

// The answer to a passage, as chosen in "Gache 2s au passage" (its items in order).
enum class PassageChoice { None, Granted, Refused, GrantedDisplay, RefusedDisplay, Playlist };

class ReaderActions {
public:
    virtual ~ReaderActions() = default;
    // Makes the current reader beep `count` times when "Bip" is checked; whether it accepted.
    virtual bool BeepReader(int count) = 0;
    // "Bip" is checked: BeepReader sends its beeps.
    virtual bool BeepWanted() const = 0;
    // The strike command to the current reader at once (INS 34, P1 1 when refused, P2 the
    // strike time byte of "Temps de gache" in its unit); whether the reader accepted it.
    virtual bool Strike(bool refused) = 0;
    virtual PassageChoice passageChoice() const = 0;
};

class PassageResponses {
public:
    virtual ~PassageResponses() = default;
    // The display message of a passage: "Passage autorisé" on a green background, or
    // "Passage refusé" on a red one, sent as "Envoyer" sends it.
    virtual void ShowPassageMessage(bool granted) = 0;
    // Runs the command playlist ("Run").
    virtual void RunPlaylist() = 0;
};

} // namespace engine
