#pragma once
// The computer's speaker: a tone of `hz` for `ms` milliseconds through the PC speaker's
// input device where one exists and may be written. Returns false when there is none (the
// caller says so in its log instead).
namespace Speaker {

bool Tone(int hz, int ms);

} // namespace Speaker
