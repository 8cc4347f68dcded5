"""An X server for a desktop test or harness of its own."""
import os
import subprocess


def start_xvfb(preexec_fn=None):
    """Starts Xvfb on a display it picks itself; returns the server and the DISPLAY to use."""
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24",
                               "-nolisten", "tcp", "-noreset"], pass_fds=[write],
                              stderr=subprocess.DEVNULL,
                              preexec_fn=preexec_fn)
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read, 1)
        if not chunk:
            raise RuntimeError("Xvfb did not start")
        number += chunk
    os.close(read)
    return server, ":" + number.decode().strip()
