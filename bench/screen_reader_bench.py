#!/usr/bin/python3
"""The panel's CPU at the line rate beside an assistive tool, in alternating rounds of one run:
no accessibility bus; a bus with a plain at-spi client that listens to every event; and Orca,
speaking through speech-dispatcher into a stand-in synthesizer, with the focus on the sonar
distance box. The stand-in takes as long over each utterance as Debian's voice (espeak-ng at its
default rate) would take to say it, timed from the sound it makes into a file, so that speech
queues as it would for a listener (or 60 ms a character without espeak-ng); --instant logs each
utterance at once instead. Prints the medians, each as a ratio to the panel without a bus, Orca's
own CPU, and, after the stream paused, when the last utterance began and when speech ended.

Usage: screen_reader_bench.py SERVO_PANEL SERVO_BOARD_SIM [--rounds N] [--seconds S]
                              [--against NAME=SERVO_PANEL]... [--instant] [--kinds K,K]
                              [--spread S]
--against measures another build of the panel in the same rounds, alternating with this one.
--spread staggers the pause over S seconds across the rounds (3 s, the pace of the box with
the focus, by default), so that it falls at every point of a reading being spoken and not
always at the same one. Without a session bus it starts itself again under dbus-run-session.
Needs Xvfb, xdotool, at-spi2-core, python3-pyatspi, orca and speech-dispatcher (Debian 12), and
for the voice's timing espeak-ng.
"""
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "a11y"))
from xvfb_display import start_xvfb  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS




LISTENER = r"""
import pyatspi
def heard(event):
    try:
        event.source.name  # a client asks back, as screen readers do
    except Exception:
        pass
for kind in ("object", "window", "focus"):
    pyatspi.Registry.registerEventListener(heard, kind)
pyatspi.Registry.start()
"""


# Logs when each utterance starts and ends; in between it takes the time the voice would.
VOICE = r"""
import os, subprocess, sys, tempfile, time, wave
log, text = sys.argv[1], sys.argv[2]
start = time.time()
seconds = 0.06 * len(text)
if os.path.exists("/usr/bin/espeak-ng") and not os.environ.get("INSTANT"):
    with tempfile.NamedTemporaryFile(suffix=".wav") as sound:
        subprocess.run(["espeak-ng", "-w", sound.name, text], check=True)
        with wave.open(sound.name) as voice:
            seconds = voice.getnframes() / voice.getframerate()
if os.environ.get("INSTANT"):
    seconds = 0
time.sleep(max(0.0, seconds - (time.time() - start)))
with open(log, "a") as out:
    out.write(f"{start:.3f} {time.time():.3f} {text}\n")
"""


def speech_config(home, log, instant):
    folder = os.path.join(home, ".config", "speech-dispatcher")
    os.makedirs(os.path.join(folder, "modules"), exist_ok=True)
    with open(os.path.join(folder, "speechd.conf"), "w") as conf:
        conf.write('AddModule "logger" "sd_generic" "logger.conf"\nDefaultModule logger\n'
                   'LanguageDefaultModule "en" "logger"\nAudioOutputMethod "libao"\n')
    # No sound card: libao's null driver takes what little the stand-in plays.
    with open(os.path.join(home, ".libao"), "w") as conf:
        conf.write("default_driver=null\n")
    voice = os.path.join(home, "voice.py")
    with open(voice, "w") as script:
        script.write(VOICE)
    instant = "INSTANT=1 " if instant else ""
    with open(os.path.join(folder, "modules", "logger.conf"), "w") as conf:
        conf.write(f'GenericExecuteSynth "{instant}/usr/bin/python3 {voice} {log} \\"$DATA\\""\n'
                   'AddVoice "en" "MALE1" "logger"\n')


class Round:
    def __init__(self, args, kind, panel):
        self.args, self.kind = args, kind
        self.processes = []
        self.home = tempfile.mkdtemp()
        self.speech_log = os.path.join(self.home, "speech.log")
        env = dict(os.environ, HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                   XDG_RUNTIME_DIR=self.home)
        server, env["DISPLAY"] = start_xvfb()
        self.processes.append(server)
        if kind != "no bus":
            env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
            self.spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env)
            time.sleep(1)
        link = os.path.join(env["XDG_CONFIG_HOME"], "servo-panel", "com2")
        self.board = self.spawn([args.board, "--quiet", "--link", link], env)
        while not os.path.exists(link):
            time.sleep(0.05)
        self.panel = self.spawn([panel], env)
        time.sleep(2)
        self.tool = None
        if kind == "client":
            self.tool = self.spawn(["/usr/bin/python3", "-c", LISTENER], env)
        elif kind == "orca":
            speech_config(self.home, self.speech_log, args.instant)
            self.tool = self.spawn(["orca", "--replace"], env)
        time.sleep(4)
        env_x = dict(env)
        # The first move opens the port; the focus then goes to the sonar distance box.
        subprocess.run(["xdotool", "key", "Right", "shift+Tab", "shift+Tab"], env=env_x)
        time.sleep(2)

    def spawn(self, command, env):
        process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, start_new_session=True)
        self.processes.append(process)
        return process

    def measure(self, seconds, delay):
        panel0 = cpu_seconds(self.panel.pid)
        tool0 = cpu_seconds(self.tool.pid) if self.tool else 0
        time.sleep(seconds)
        panel = cpu_seconds(self.panel.pid) - panel0
        tool = (cpu_seconds(self.tool.pid) - tool0) if self.tool else 0
        began = ended = None
        said = 0
        if self.kind == "orca":
            time.sleep(delay)
            os.kill(self.board.pid, signal.SIGSTOP)
            paused = time.time()
            # Until the voice has been quiet for 3 s, however long a queue it has to speak.
            while time.time() - max([paused] + [end for _, end in self.utterances()]) < 3 and \
                    time.time() - paused < 60:
                time.sleep(0.2)
            spoken = self.utterances()
            said = len(spoken)
            if spoken:
                began, ended = spoken[-1][0] - paused, spoken[-1][1] - paused
            os.kill(self.board.pid, signal.SIGCONT)
        return panel, tool, began, ended, said

    def utterances(self):
        if not os.path.exists(self.speech_log):
            return []
        with open(self.speech_log) as log:
            return [tuple(float(t) for t in line.split(" ", 2)[:2]) for line in log if line.strip()]

    def close(self):
        for process in reversed(self.processes):
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except (ProcessLookupError, PermissionError):
                process.kill()
            process.wait()
        shutil.rmtree(self.home, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("panel")
    parser.add_argument("board")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--against", action="append", default=[])
    parser.add_argument("--instant", action="store_true")
    parser.add_argument("--kinds", default="no bus,client,orca",
                        help="which rounds, of: no bus, client, orca")
    parser.add_argument("--spread", type=float, default=3)
    args = parser.parse_args()
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        # The accessibility bus is started through the session bus.
        os.execvp("dbus-run-session", ["dbus-run-session", "--", sys.executable] + sys.argv)
    panels = [("this", args.panel)] + [tuple(other.split("=", 1)) for other in args.against]
    kinds = args.kinds.split(",")
    if "no bus" not in kinds:
        kinds.insert(0, "no bus")  # every ratio is to it
    if shutil.which("orca") is None and "orca" in kinds:
        kinds.remove("orca")
    figures = {(build, kind): [] for build, _ in panels for kind in kinds}
    for number in range(args.rounds):
        delay = number * args.spread / args.rounds
        for kind in kinds:
            for build, panel in panels:
                one = Round(args, kind, panel)
                try:
                    figures[build, kind].append(one.measure(args.seconds, delay))
                finally:
                    one.close()
                print(build, kind, figures[build, kind][-1], file=sys.stderr, flush=True)
    for build, _ in panels:
        floor = statistics.median(f[0] for f in figures[build, "no bus"])
        for kind in kinds:
            runs = figures[build, kind]
            panel = statistics.median(f[0] for f in runs)
            tool = statistics.median(f[1] for f in runs)
            print(f"{build:8} {kind:8} panel {panel * 1000:6.0f} ms / {args.seconds:.0f} s  "
                  f"{panel / floor:5.2f} x no bus   tool {tool * 1000:6.0f} ms", end="")
            if kind == "orca":
                began = [f[2] for f in runs if f[2] is not None]
                ended = [f[3] for f in runs if f[3] is not None]
                said = statistics.median(f[4] for f in runs)
                print(f"   utterances {said:.0f}   after the pause, the last began "
                      f"{statistics.median(began) if began else float('nan'):.2f} s "
                      f"(worst {max(began) if began else float('nan'):.2f}), speech ended "
                      f"{statistics.median(ended) if ended else float('nan'):.2f} s "
                      f"(worst {max(ended) if ended else float('nan'):.2f})", end="")
            print()


if __name__ == "__main__":
    main()
