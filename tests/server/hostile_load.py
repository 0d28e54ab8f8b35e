#!/usr/bin/env python3
"""Hostile traffic against fotarium-server on the loopback, for the figures in
docs/reliability.md ("Hostile peers"). Starts the given binary on a free port with a fresh
data folder, runs each case for a bounded time, and prints what a well-behaved client on
127.0.0.1 saw meanwhile and what the server's resident memory did.

  hostile_load.py SERVER_BINARY [CASE ...]    cases: trickle idle chunked guessing (default: all)

Traffic goes only to 127.0.0.0/8; every case is bounded in connections and seconds.
"""
import base64
import json
import os
import re
import resource
import socket
import subprocess
import sys
import tempfile
import threading
import time

KEY = os.environ.get("FOTARIUM_AES_KEY", "Qw7mZp2xLr5tNc8vBk3sHd6yFg9jTa4u")
IV = os.environ.get("FOTARIUM_AES_IV", "mopqzvtrwnbxgchs")


def rss_mib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) // 1024
    return -1


def start_server(binary):
    data = tempfile.mkdtemp(prefix="hostile-load-")
    proc = subprocess.Popen([binary, "--port", "0", "--data", data],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    line = proc.stdout.readline()
    port = int(re.search(r":(\d+)$", line.strip()).group(1))
    return proc, port


def post(port, path, body, source="127.0.0.1", timeout=5.0):
    """One POST with Connection: close; returns (status, body bytes, seconds) or (0, b"", s)."""
    started = time.monotonic()
    data = json.dumps(body).encode()
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=timeout,
                                      source_address=(source, 0)) as sock:
            sock.sendall(b"POST %s HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                         b"Content-Length: %d\r\n\r\n%s" % (path.encode(), len(data), data))
            answer = b""
            while True:
                chunk = sock.recv(65536)
                if not chunk:
                    break
                answer += chunk
    except OSError:
        return 0, b"", time.monotonic() - started
    head, _, rest = answer.partition(b"\r\n\r\n")
    status = int(head[9:12]) if head.startswith(b"HTTP/1.1 ") else 0
    return status, rest, time.monotonic() - started


class Watcher(threading.Thread):
    """A well-behaved client: /ServerInfo from 127.0.0.1 every 0.25 s."""

    def __init__(self, port):
        super().__init__(daemon=True)
        self.port, self.stop, self.results = port, threading.Event(), []

    def run(self):
        while not self.stop.is_set():
            status, _, seconds = post(self.port, "/ServerInfo", {}, timeout=5.0)
            self.results.append((status, seconds))
            self.stop.wait(0.25)

    def report(self):
        answered = [s for status, s in self.results if status == 200]
        slowest = max((s for _, s in self.results), default=0)
        return (f"client on 127.0.0.1: {len(answered)}/{len(self.results)} answered, "
                f"slowest {slowest * 1000:.0f} ms")


def open_many(port, count, sources):
    socks = []
    for i in range(count):
        try:
            sock = socket.socket()
            sock.setblocking(True)
            sock.bind((sources[i % len(sources)], 0))
            sock.settimeout(2)
            sock.connect(("127.0.0.1", port))
            sock.setblocking(False)
            socks.append(sock)
        except OSError:
            sock.close()
    return socks


def still_open(socks):
    """How many the server has not closed (an answer it sent before closing is read away)."""
    alive = 0
    for sock in socks:
        try:
            while sock.recv(65536):
                pass
        except BlockingIOError:
            alive += 1
        except OSError:
            pass
    return alive


def case_trickle(binary):
    """300 connections from 127.0.0.2 sending one header byte every 2 s, for 30 s."""
    proc, port = start_server(binary)
    watcher = Watcher(port)
    socks = open_many(port, 300, ["127.0.0.2"])
    for sock in socks:
        try:
            sock.send(b"POST /ServerInfo HTTP/1.1\r\n")
        except OSError:
            pass
    watcher.start()
    peak = rss_mib(proc.pid)
    end = time.monotonic() + 30
    while time.monotonic() < end:
        for sock in socks:
            try:
                sock.send(b"X")
            except OSError:
                pass
        peak = max(peak, rss_mib(proc.pid))
        time.sleep(2)
    alive = still_open(socks)
    watcher.stop.set()
    watcher.join()
    print(f"trickle: 300 connections, a byte each every 2 s for 30 s; {alive} still open at the end; "
          f"{watcher.report()}; server RSS peak {peak} MiB")
    for sock in socks:
        sock.close()
    proc.terminate()
    proc.wait()


def case_idle(binary):
    """10,000 idle connections: from one address, then from 100 addresses; 20 s each."""
    for sources in (["127.0.0.3"], [f"127.0.1.{i}" for i in range(1, 101)]):
        proc, port = start_server(binary)
        watcher = Watcher(port)
        watcher.start()
        started = time.monotonic()
        socks = open_many(port, 10000, sources)
        opened = time.monotonic() - started
        peak = rss_mib(proc.pid)
        time.sleep(2)
        alive_early = still_open(socks)
        end = started + 20
        while time.monotonic() < end:
            peak = max(peak, rss_mib(proc.pid))
            time.sleep(1)
        watcher.stop.set()
        watcher.join()
        print(f"idle: {len(socks)} connections from {len(sources)} address(es) opened in {opened:.1f} s, "
              f"{alive_early} still open 2 s later; {watcher.report()}; server RSS peak {peak} MiB")
        for sock in socks:
            sock.close()
        proc.terminate()
        proc.wait()


def case_chunked(binary):
    """A 300 MB chunked body in 64 KiB chunks, as fast as the server takes it (60 s at most)."""
    proc, port = start_server(binary)
    before = rss_mib(proc.pid)
    peak = before
    sent = 0
    answer = b""
    chunk = b"10000\r\n" + b"a" * 0x10000 + b"\r\n"
    started = time.monotonic()
    with socket.create_connection(("127.0.0.1", port)) as sock:
        sock.settimeout(10)
        sock.sendall(b"POST /ServerInfo HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n")
        try:
            while sent < 300 * 1000 * 1000 and time.monotonic() - started < 60:
                sock.sendall(chunk)
                sent += 0x10000
                if sent % (16 * 0x10000) == 0:
                    peak = max(peak, rss_mib(proc.pid))
            sock.sendall(b"0\r\n\r\n")
        except OSError:
            pass
        try:
            while True:
                part = sock.recv(65536)
                if not part:
                    break
                answer += part
        except OSError:
            pass
    peak = max(peak, rss_mib(proc.pid))
    status = answer[:12].decode(errors="replace")
    print(f"chunked: {sent / 1e6:.0f} MB sent before the connection ended ({time.monotonic() - started:.1f} s), "
          f"answer {status!r}; server RSS {before} -> peak {peak} MiB")
    proc.terminate()
    proc.wait()


def decrypt(member):
    plain = subprocess.run(["openssl", "enc", "-d", "-aes-256-cbc", "-base64", "-A",
                            "-K", KEY.encode().hex(), "-iv", IV.encode().hex()],
                           input=member.encode(), capture_output=True).stdout
    return json.loads(plain or b"{}")


def case_guessing(binary):
    """60 wrong passwords in a row for one account, then the right one; then 200 wrong
    ones for 200 accounts from one address."""
    proc, port = start_server(binary)
    post(port, "/UserRegister", {"email": "owner@example.com", "account": "owner_01",
                                 "password": "Right123", "nickName": "主人", "sex": 0})
    started = time.monotonic()
    bodies = [post(port, "/UserLoginCheck", {"account": "owner_01", "email": "", "password": f"Wrong{i:04d}"},
                   source="127.0.0.8")[1] for i in range(60)]
    seconds = time.monotonic() - started
    refused = sum(1 for body in bodies if "retryAfter" in decrypt(json.loads(body)["data"]))
    checked = len(bodies) - refused
    _, body, _ = post(port, "/UserLoginCheck", {"account": "owner_01", "email": "", "password": "Right123"},
                      source="127.0.0.8")
    right = decrypt(json.loads(body)["data"])
    print(f"guessing one account: 60 wrong passwords in {seconds:.2f} s ({60 / seconds:.0f}/s): "
          f"{checked} checked, {refused} refused unchecked; the right password right after: "
          f"PasswordCorrect={right.get('PasswordCorrect')}, retryAfter={right.get('retryAfter')}")
    started = time.monotonic()
    bodies = [post(port, "/UserLoginCheck", {"account": f"someone_{i:03d}", "email": "", "password": "Guess1234"},
                   source="127.0.0.9")[1] for i in range(200)]
    seconds = time.monotonic() - started
    refused = sum(1 for body in bodies if "retryAfter" in decrypt(json.loads(body)["data"]))
    checked = len(bodies) - refused
    print(f"guessing from one address: 200 accounts in {seconds:.2f} s: {checked} checked, "
          f"{refused} refused unchecked")
    proc.terminate()
    proc.wait()


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    cases = sys.argv[2:] or ["trickle", "idle", "chunked", "guessing"]
    for name in cases:
        globals()["case_" + name](sys.argv[1])
    return 0


if __name__ == "__main__":
    sys.exit(main())
