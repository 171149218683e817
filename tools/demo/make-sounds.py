#!/usr/bin/env python3
"""Synthesizes the demo's sounds as 16-bit mono WAV files (standard library only).

  make-sounds.py <out folder>

writes <out>/lantern_chime.wav (the sound effect: a small bell, when the
lantern is lit), <out>/click.wav (a click on things), <out>/stairs_draught.wav
(the hover sound of the stair door: a soft draught that loops without a seam), <out>/shore_theme.wav
(the shore's music) and <out>/lighthouse_theme.wav (the music: a slow arpeggio
over soft chords in A minor that loops without a seam; make-sounds.sh
encodes it as Ogg Vorbis). Nothing is random, so the files come out the same
every time.
"""
import math
import struct
import sys
import wave

RATE = 22050


def write_wav(path, samples, peak):
    top = max(abs(s) for s in samples) or 1.0
    scale = peak * 32767 / top
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b"".join(struct.pack("<h", int(round(s * scale))) for s in samples))


def bell(seconds=1.6, pitch=1318.5):
    # The partials of a small bell: inharmonic ratios, the higher ones dying sooner.
    partials = [(1.0, 1.0, 1.6), (2.76, 0.5, 3.2), (5.40, 0.25, 5.0), (8.93, 0.12, 8.0)]
    samples = []
    for i in range(int(seconds * RATE)):
        t = i / RATE
        attack = min(1.0, t / 0.004)
        value = sum(gain * math.exp(-decay * t) * math.sin(2 * math.pi * pitch * ratio * t)
                    for ratio, gain, decay in partials)
        samples.append(attack * value)
    return samples


def note_frequency(midi):
    return 440.0 * 2 ** ((midi - 69) / 12)


def add_tone(buffer, start, seconds, frequency, gain, decay, harmonics):
    """Mixes a decaying tone into a circular buffer, so tails wrap to the start."""
    length = len(buffer)
    for i in range(int(seconds * RATE)):
        t = i / RATE
        envelope = gain * min(1.0, t / 0.01) * math.exp(-decay * t)
        value = sum(h_gain * math.sin(2 * math.pi * frequency * h * t) for h, h_gain in harmonics)
        buffer[(start + i) % length] += envelope * value


def theme():
    beat = 0.5  # 120 beats a minute, four to a bar
    chords = [  # A minor, F, C, G, A minor, F, E, A minor
        [57, 60, 64], [53, 57, 60], [48, 52, 55], [55, 59, 62],
        [57, 60, 64], [53, 57, 60], [52, 56, 59], [57, 60, 64],
    ]
    bar = 4 * beat
    buffer = [0.0] * int(len(chords) * bar * RATE)
    pluck = [(1, 1.0), (2, 0.35), (3, 0.12)]
    pad = [(1, 1.0), (2, 0.2)]
    for index, chord in enumerate(chords):
        bar_start = index * bar
        # A soft pad: the chord's root an octave down, held through the bar.
        add_tone(buffer, int(bar_start * RATE), bar * 1.5, note_frequency(chord[0] - 12), 0.35, 0.9, pad)
        # The arpeggio: up the chord and back, one note each half beat.
        pattern = chord + [chord[0] + 12] + [chord[2], chord[1]] + chord[:2]
        for step, midi in enumerate(pattern):
            start = int((bar_start + step * beat / 2) * RATE)
            add_tone(buffer, start, 1.2, note_frequency(midi + 12), 0.22, 3.0, pluck)
    return buffer


def shore_theme():
    """The shore's music: slower, lower, in D minor, with a wave-like swell."""
    beat = 0.75
    chords = [[50, 53, 57], [46, 50, 53], [48, 52, 55], [45, 49, 52]]  # Dm, Bb, C, A
    bar = 4 * beat
    buffer = [0.0] * int(len(chords) * bar * RATE)
    pad = [(1, 1.0), (2, 0.3), (3, 0.1)]
    bell_like = [(1, 1.0), (2.01, 0.25)]
    for index, chord in enumerate(chords):
        bar_start = index * bar
        for midi in chord:
            add_tone(buffer, int(bar_start * RATE), bar * 1.3, note_frequency(midi), 0.12, 0.7, pad)
        for step, midi in enumerate([chord[2] + 12, chord[1] + 12, chord[0] + 12]):
            start = int((bar_start + step * beat * 1.25) * RATE)
            add_tone(buffer, start, 2.0, note_frequency(midi + 12), 0.15, 1.8, bell_like)
    return buffer


def click(seconds=0.06):
    """A short wooden tick for clicks on things."""
    samples = []
    for i in range(int(seconds * RATE)):
        t = i / RATE
        samples.append(math.exp(-70 * t) * (math.sin(2 * math.pi * 1800 * t) + 0.5 * math.sin(2 * math.pi * 2900 * t)))
    return samples


def draught(seconds=2.0):
    """A low, breathy moan: a few partials swelling slowly. Every frequency is
    a whole number of cycles over the length, so the sound loops seamlessly."""
    partials = [(110, 0.5, 1), (165, 0.35, 2), (220, 0.25, 3), (330, 0.12, 1)]
    samples = []
    for i in range(int(seconds * RATE)):
        t = i / RATE
        value = 0.0
        for frequency, gain, swell in partials:
            envelope = 0.6 + 0.4 * math.sin(2 * math.pi * swell * t / seconds)
            value += gain * envelope * math.sin(2 * math.pi * frequency * t)
        samples.append(value)
    return samples


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make-sounds.py <out folder>")
    folder = sys.argv[1]
    write_wav(folder + "/lantern_chime.wav", bell(), 0.8)
    write_wav(folder + "/lighthouse_theme.wav", theme(), 0.6)
    write_wav(folder + "/shore_theme.wav", shore_theme(), 0.6)
    write_wav(folder + "/click.wav", click(), 0.7)
    write_wav(folder + "/stairs_draught.wav", draught(), 0.5)


if __name__ == "__main__":
    main()
