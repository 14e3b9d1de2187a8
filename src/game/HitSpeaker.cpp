#include "game/HitSpeaker.h"

#include "screen/Media.h"
#include "screen/Words.h"

// A sound is made with its buffer; loading the buffer afterwards reaches the sound too.
HitSpeaker::HitSpeaker() : _soundHit(_soundBuffer) {
    if (!_soundBuffer.loadFromFile("hit.wav")) PrintDiagnostic(kSoundMissing);
    _soundHit.setBuffer(_soundBuffer);
    SetLooping(_soundHit, false);
}

void HitSpeaker::Play() {
    _soundHit.play();
}
