#!/usr/bin/env python3
"""Runs a command beside a server that takes every connection and never answers.

    silent-server.py LIMIT VARIABLE COMMAND...

Listens on 127.0.0.1 only, at a free port, and runs COMMAND with VARIABLE set to the server's
URL (http://127.0.0.1:PORT/). Ends with the command's status once it ends, and says on stderr
how many connections it took; after LIMIT seconds it ends the command and itself (status 125),
so that a command that hangs cannot hold the test.
"""
import os
import signal
import socket
import subprocess
import sys
import threading


def main(argv):
    if len(argv) < 4:
        sys.exit(__doc__)
    limit, variable, command = float(argv[1]), argv[2], argv[3:]
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.bind(("127.0.0.1", 0))
    server.listen(16)
    held = []

    def take():
        while True:
            try:
                connection, _ = server.accept()
            except OSError:
                return
            held.append(connection)

    threading.Thread(target=take, daemon=True).start()
    environment = dict(os.environ)
    environment[variable] = f"http://127.0.0.1:{server.getsockname()[1]}/"
    # A session of its own, so that what the command started ends with it.
    child = subprocess.Popen(command, env=environment, start_new_session=True)
    try:
        status = child.wait(timeout=limit)
    except subprocess.TimeoutExpired:
        os.killpg(child.pid, signal.SIGKILL)
        child.wait()
        print(f"silent-server.py: the command still ran after {limit:g} s", file=sys.stderr)
        status = 125
    print(f"silent-server.py: took {len(held)} connection(s)", file=sys.stderr)
    server.close()
    for connection in held:
        connection.close()
    sys.exit(status)


if __name__ == "__main__":
    main(sys.argv)
