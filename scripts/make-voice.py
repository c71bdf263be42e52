#!/usr/bin/python3
"""Writes the spoken prompts of sound/woman (enterpwd.wav, sorry.wav, tsy.wav,
0.wav to 9.wav, tzkh.wav) with espeak-ng's Mandarin voice.

Usage: make-voice.py [--espeak PROGRAM] OUTPUT_FOLDER [NAME ...]

Every file is 16-bit PCM, mono, at espeak-ng's one rate (22050 Hz), cut of the
silence at both ends: the spoken card number plays one file every 600 ms, so a
digit must end well inside that. With NAMEs (without .wav) only those files
are made. A file is written beside its place and then renamed, so a broken run
leaves no half file behind."""
import os
import shutil
import subprocess
import sys
import tempfile
import wave

VOICE = "cmn+f3"  # the Mandarin voice with a woman's variant
RATE = 22050

# name: (text, words per minute)
PROMPTS = {
    "enterpwd": ("请输入密码", 210),
    "sorry": ("对不起，密码错误", 210),
    "tsy": ("请注意，卡号", 210),
    "tzkh": ("的客人，计时时间已到", 210),
}
for _i, _d in enumerate("零一二三四五六七八九"):
    PROMPTS[str(_i)] = (_d, 190)

THRESHOLD = 300   # |sample| below this counts as silence (of 32767)
MARGIN = 0.02     # seconds of the quiet edge kept at each end


def fail(message):
    sys.exit("make-voice: " + message)


def speak(espeak, text, speed, path):
    try:
        run = subprocess.run([espeak, "-v", VOICE, "-s", str(speed), "-w", path, text],
                             capture_output=True, text=True)
    except OSError as e:
        fail("cannot run %s (%s): install espeak-ng (scripts/install-deps.sh)" % (espeak, e))
    if run.returncode != 0:
        fail("espeak-ng failed for %r: %s" % (text, (run.stderr or run.stdout).strip()))


def read_pcm(path):
    with wave.open(path, "rb") as w:
        if w.getnchannels() != 1 or w.getsampwidth() != 2 or w.getframerate() != RATE:
            fail("espeak-ng wrote %d channel(s), %d-bit, %d Hz; expected mono 16-bit %d Hz"
                 % (w.getnchannels(), 8 * w.getsampwidth(), w.getframerate(), RATE))
        return w.readframes(w.getnframes())


def trim(pcm):
    n = len(pcm) // 2
    samples = memoryview(pcm).cast("h")
    first = next((i for i in range(n) if abs(samples[i]) >= THRESHOLD), None)
    if first is None:
        return None
    last = next(i for i in range(n - 1, -1, -1) if abs(samples[i]) >= THRESHOLD)
    keep = int(MARGIN * RATE)
    start = max(0, first - keep)
    end = min(n, last + 1 + keep)
    return pcm[2 * start:2 * end]


def write_wav(pcm, path):
    folder = os.path.dirname(os.path.abspath(path))
    fd, tmp = tempfile.mkstemp(prefix=".voice-", suffix=".wav", dir=folder)
    os.close(fd)
    try:
        with wave.open(tmp, "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(RATE)
            w.writeframes(pcm)
        os.chmod(tmp, 0o644)
        os.replace(tmp, path)
    except BaseException:
        os.unlink(tmp)
        raise


def main(argv):
    espeak = "espeak-ng"
    if len(argv) >= 2 and argv[0] == "--espeak":
        espeak, argv = argv[1], argv[2:]
    if not argv:
        fail("usage: make-voice.py [--espeak PROGRAM] OUTPUT_FOLDER [NAME ...]")
    out, names = argv[0], argv[1:] or list(PROMPTS)
    unknown = [n for n in names if n not in PROMPTS]
    if unknown:
        fail("no text for " + ", ".join(unknown))
    if shutil.which(espeak) is None:
        fail("espeak-ng is not installed (Debian package espeak-ng; scripts/install-deps.sh "
             "installs it): the voice prompts cannot be made")
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        for name in names:
            text, speed = PROMPTS[name]
            raw = os.path.join(work, name + ".wav")
            speak(espeak, text, speed, raw)
            pcm = trim(read_pcm(raw))
            if pcm is None:
                fail("espeak-ng wrote only silence for %r" % text)
            write_wav(pcm, os.path.join(out, name + ".wav"))


if __name__ == "__main__":
    main(sys.argv[1:])
