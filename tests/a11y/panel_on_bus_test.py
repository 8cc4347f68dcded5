#!/usr/bin/python3
"""servo-panel on a real accessibility bus, read by a real at-spi client, against the simulated
board streaming at the line rate.

Usage: dbus-run-session -- panel_on_bus_test.py SERVO_PANEL SERVO_BOARD_SIM
"""
import collections
import ctypes
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import pyatspi
from gi.repository import Gio, GLib

from xvfb_display import start_xvfb

PANEL, BOARD = sys.argv[1], sys.argv[2]




def find(node, role, name):
    if node.getRoleName() == role and node.name == name:
        return node
    for i in range(node.childCount):
        found = find(node.getChildAtIndex(i), role, name)
        if found is not None:
            return found
    return None


def wait_for(condition, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        found = condition()
        if found:
            return found
        time.sleep(0.1)
    return None


def end_with_this_test():
    """In a child before it starts: it is killed when the test's process ends, even by a crash,
    so that it cannot hold the test's output open and keep ctest waiting."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def accessibility_bus_address():
    """The address the bus launcher gives, once it gives one. at-spi asked before that falls back
    to a socket that is not there, and ends the process."""
    try:
        reply = Gio.bus_get_sync(Gio.BusType.SESSION).call_sync(
            "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
            GLib.VariantType("(s)"), Gio.DBusCallFlags.NO_AUTO_START, 2000)
    except GLib.Error:
        return None
    return reply.unpack()[0] or None


def run_loop(seconds):
    loop = GLib.MainLoop()
    GLib.timeout_add(int(seconds * 1000), loop.quit)
    loop.run()


class PanelOnBus(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.processes = []
        cls.home = tempfile.TemporaryDirectory()
        # Registered first, as it runs also when the set-up fails: a process left behind holds
        # the test's output open, and ctest would wait for it to its time-out.
        cls.addClassCleanup(cls.end_all)
        env = dict(os.environ, XDG_CONFIG_HOME=cls.home.name, XDG_RUNTIME_DIR=cls.home.name,
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        server, env["DISPLAY"] = start_xvfb(end_with_this_test)
        cls.processes.append(server)
        # In a group of its own, with the bus and the registry it starts: all end together.
        # Its bus's socket goes in the runtime folder of this test alone: in the shared
        # ~/.cache/at-spi/bus, the bus of a run before that ends takes this one's socket away.
        cls.bus = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                   env=env, start_new_session=True, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, preexec_fn=end_with_this_test)
        cls.processes.append(cls.bus)
        address = wait_for(accessibility_bus_address, 30)
        assert address is not None, "the accessibility bus never came up"
        # For this client only: the panel finds the bus through the session bus, as on a desktop
        # (given the address, Qt 6.4's bridge never showed it on the bus).
        os.environ["AT_SPI_BUS_ADDRESS"] = address
        link = os.path.join(cls.home.name, "servo-panel", "com2")
        cls.board = subprocess.Popen([BOARD, "--quiet", "--link", link], env=env,
                                     stdout=subprocess.DEVNULL, preexec_fn=end_with_this_test)
        cls.processes.append(cls.board)
        assert wait_for(lambda: os.path.exists(link), 10), "the board made no link"
        cls.processes.append(subprocess.Popen([PANEL], env=env, preexec_fn=end_with_this_test))
        # A loaded machine can keep the registry from answering for a while.
        cls.app = wait_for(cls.panel_app, 60)
        assert cls.app is not None, "servo-panel never showed up on the bus"
        cls.events = []
        cls.inserted = {}  # the last text told inserted into each box
        since = time.monotonic()

        def hear(event):
            try:
                source = (event.source.getRoleName(), event.source.name)
            except Exception:  # the source may be gone by the time it is read
                source = ("", "")
            cls.events.append((time.monotonic() - since, event.type, source))
            if event.type == "object:text-changed:insert":
                cls.inserted[source[1]] = str(event.any_data)
        for kind in ("object:text-changed", "object:property-change", "object:state-changed"):
            pyatspi.Registry.registerEventListener(hear, kind)
        cls.since = since

    @classmethod
    def end_all(cls):
        for process in reversed(cls.processes):
            if process.poll() is None:
                process.kill()
                process.wait()
        if hasattr(cls, "bus"):
            try:
                os.killpg(cls.bus.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        cls.home.cleanup()

    @staticmethod
    def panel_app():
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == "servo-panel" and app.childCount > 0:
                return app
        return None

    def named(self, role, name):
        node = find(self.app, role, name)
        self.assertIsNotNone(node, f"no {role} named {name!r}")
        return node

    def test_1_every_control_and_display_is_named_with_its_role(self):
        for role, name in [("frame", "Form1"), ("text", "SONAR DISTANCE"), ("text", "IR DISTANCE"),
                           ("text", "IR PULSE"), ("text", "PORT"), ("scroll bar", "SERVO"),
                           ("push button", "SELECT COM"), ("push button", "QUIT"),
                           ("heading", "SERVO CONTROL"), ("heading", "SONAR"),
                           ("heading", "IR PULSE DETECTOR"),
                           ("progress bar", "SONAR DISTANCE bar graph"),
                           ("progress bar", "IR DISTANCE bar graph"),
                           ("progress bar", "SERVO bar graph"), ("image", "IR PULSE indicator")]:
            with self.subTest(name=name):
                self.named(role, name)
        servo = self.named("scroll bar", "SERVO").queryValue()
        self.assertEqual((servo.minimumValue, servo.maximumValue, servo.currentValue),
                         (0, 100, 50))
        sonar = self.named("heading", "SONAR")
        labelled = [relation.getTarget(0).name for relation in sonar.getRelationSet()
                    if relation.getRelationType() == pyatspi.RELATION_LABEL_FOR]
        self.assertEqual(labelled, ["SONAR DISTANCE", "SONAR DISTANCE bar graph"])

    def test_1_nothing_in_the_tree_is_an_unnamed_filler(self):
        # A text box's face, which draws the box's text, is part of the box, not an object.
        self.named("scroll bar", "SERVO").queryValue().currentValue = 55.0  # texts on the faces
        run_loop(1.0)
        unnamed = []

        def walk(node, path):
            if node.getRoleName() == "filler" and not node.name:
                unnamed.append(path)
            for i in range(node.childCount):
                walk(node.getChildAtIndex(i), path + [i])
        walk(self.app, [])
        self.assertEqual(unnamed, [])
        self.assertIsNotNone(find(self.app, "text", "SONAR DISTANCE"))

    def test_2_a_stream_is_told_at_a_pace_and_ends_on_what_the_screen_shows(self):
        self.named("scroll bar", "SERVO").queryValue().currentValue = 60.0
        focused = self.named("text", "SONAR DISTANCE")
        self.assertTrue(focused.queryComponent().grabFocus())
        self.assertTrue(wait_for(lambda: focused.getState().contains(pyatspi.STATE_FOCUSED), 5),
                        "the sonar distance box took no focus")
        run_loop(1.0)  # the port opens and the stream settles
        start = time.monotonic() - self.since
        run_loop(4.0)
        os.kill(self.board.pid, signal.SIGSTOP)
        stopped = time.monotonic() - self.since
        run_loop(1.0)
        told = collections.defaultdict(list)
        for at, kind, source in self.events:
            if kind in ("object:text-changed:insert", "object:property-change:accessible-value",
                        "object:property-change:accessible-description"):
                told[source[1]].append(at)
        # While it streams, the box with the focus is told every 3 s, for a voice to say each
        # reading out, and every other display only when the stream stops or pauses (a loaded
        # machine may hold the board up for a moment, which is a pause too); each is told its
        # last value as the stream stops (a display whose reading stays as it was has nothing to
        # tell).
        streaming = {name: [at for at in told[name] if start <= at <= stopped] for name in told}
        self.assertGreaterEqual(len(streaming.get("SONAR DISTANCE", [])), 1,
                                "the box with the focus was not told while it streamed")
        self.assertLessEqual(len(streaming.get("SONAR DISTANCE", [])),
                             (stopped - start) / 3 + 1.5, "SONAR DISTANCE")
        others = ("IR DISTANCE", "IR PULSE", "SONAR DISTANCE bar graph", "IR DISTANCE bar graph",
                  "IR PULSE indicator")
        for name in others:
            with self.subTest(name=name):
                self.assertLessEqual(len(streaming.get(name, [])), 2)
        for name in ("SONAR DISTANCE",) + others:
            with self.subTest(name=name):
                after = [at for at in told[name] if at > stopped]
                if after:
                    self.assertLessEqual(after[-1] - stopped, 0.5)
        # What the client reads now is what the boxes show.
        sonar = self.named("text", "SONAR DISTANCE").queryText()
        reading = sonar.getText(0, -1)
        self.assertRegex(reading, r"^\d+$")
        self.assertEqual(self.inserted.get("SONAR DISTANCE"), reading, "the last reading told")
        bars = self.named("progress bar", "SONAR DISTANCE bar graph")
        self.assertTrue(bars.description.endswith(f"SONAR DISTANCE {reading}"), bars.description)
        expected_lit = min(20, max(1, (int(reading) + 19) // 20))
        self.assertEqual(int(bars.queryValue().currentValue), expected_lit)
        os.kill(self.board.pid, signal.SIGCONT)

    def test_3_a_notice_is_an_alert_that_shows(self):
        self.board.kill()  # the line hangs up
        self.board.wait()
        alert = wait_for(lambda: any(kind == "object:state-changed:showing" and
                                     source[0] == "alert" and "COM 2" in source[1]
                                     for _, kind, source in self.events) or run_loop(0.1), 10)
        self.assertTrue(alert, "no alert showed")


if __name__ == "__main__":
    result = unittest.main(argv=sys.argv[:1], verbosity=2, exit=False).result
    sys.stdout.flush()
    sys.stderr.flush()
    # The at-spi client's threads would keep the interpreter from ending.
    os._exit(0 if result.wasSuccessful() else 1)
