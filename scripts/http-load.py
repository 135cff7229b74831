#!/usr/bin/env python3
"""Measures a running `pelta serve` under what a hostile or unlucky client does.

    python3 scripts/http-load.py PORT PID

PORT is the server's port on 127.0.0.1, PID its process (for its memory).
Every test talks to loopback only, is bounded in count and time, and prints
one line of figures; nothing here asserts (the tests in tests/shell do).
"""
import gzip
import json
import socket
import sys
import threading
import time

HOST = "127.0.0.1"


def rss_mb(pid):
    fields = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            name, _, value = line.partition(":")
            fields[name] = value.strip()
    return int(fields["VmRSS"].split()[0]) / 1024, int(fields["VmHWM"].split()[0]) / 1024


def connect(timeout=10):
    s = socket.create_connection((HOST, PORT), timeout=timeout)
    s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    return s


def read_reply(s):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = s.recv(65536)
        if not chunk:
            return 0, data
        data += chunk
    head, _, rest = data.partition(b"\r\n\r\n")
    length = 0
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value)
    while len(rest) < length:
        chunk = s.recv(65536)
        if not chunk:
            break
        rest += chunk
    return int(head[9:12]), rest[:length]


def request(method, path, body=b"", headers="", timeout=10):
    s = connect(timeout)
    try:
        typed = "Content-Type: application/json\r\n" if body else ""
        s.sendall(f"{method} {path} HTTP/1.1\r\nHost: {HOST}\r\nConnection: close\r\n{typed}"
                  f"{headers}Content-Length: {len(body)}\r\n\r\n".encode() + body)
        return read_reply(s)
    except OSError:
        return 0, b""
    finally:
        s.close()


def answers_info(timeout=5):
    start = time.monotonic()
    status, _ = request("GET", "/api/info", timeout=timeout)
    return status, (time.monotonic() - start) * 1000


def session():
    status, body = request("POST", "/api/session", b"{}")
    return json.loads(body)["session"] if status == 201 else None


def keep_alive(count=300):
    s = connect()
    req = f"GET /api/info HTTP/1.1\r\nHost: {HOST}\r\n\r\n".encode()
    read_reply(s.sendall(req) or s)
    start = time.monotonic()
    for _ in range(count):
        s.sendall(req)
        read_reply(s)
    s.close()
    print(f"keep-alive: {count} requests on one connection, "
          f"{(time.monotonic() - start) * 1000 / count:.2f} ms each")


def chunked_body(megabytes=300):
    before = rss_mb(PID)
    s = connect(30)
    s.sendall(b"POST /api/session HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json"
              b"\r\nTransfer-Encoding: chunked\r\n\r\n")
    chunk = b"100000\r\n" + b"x" * 0x100000 + b"\r\n"
    sent = 0
    try:
        for _ in range(megabytes):
            s.sendall(chunk)
            sent += 1
    except OSError:
        pass
    try:
        status, _ = read_reply(s)
    except OSError:
        status = 0
    s.close()
    after = rss_mb(PID)
    print(f"chunked body: {sent} of {megabytes} MiB sent, status {status}, server RSS "
          f"{before[0]:.0f} -> {after[0]:.0f} MB (peak {after[1]:.0f} MB)")


def gzip_body(megabytes=200, path="/api/session"):
    bomb = gzip.compress(b"{\"a\":\"" + b"0" * (megabytes << 20) + b"\"}", 9)
    before = rss_mb(PID)
    status, _ = request("POST", path, bomb, "Content-Encoding: gzip\r\n", timeout=30)
    after = rss_mb(PID)
    print(f"gzip body: {len(bomb) // 1024} KB unpacking to {megabytes} MB, status {status}, "
          f"server RSS {before[0]:.0f} -> {after[0]:.0f} MB (peak {after[1]:.0f} MB)")


def event_streams(count=100):
    ids = [session() for _ in range(8)]
    ids = [i for i in ids if i]
    streams = []
    for n in range(count):
        s = connect()
        s.sendall(f"GET /api/events?session={ids[n % len(ids)]} HTTP/1.1\r\nHost: {HOST}"
                  f"\r\n\r\n".encode())
        streams.append(s)
    time.sleep(0.5)
    status, ms = answers_info()
    for s in streams:
        s.close()
    for i in ids:
        request("DELETE", "/api/session", headers=f"X-Pelta-Session: {i}\r\n")
    print(f"event streams: {count} opened over {len(ids)} sessions, /api/info answers "
          f"{status} in {ms:.1f} ms")


def slow_heads(count=200):
    held = []
    for _ in range(count):
        s = connect()
        s.sendall(f"GET /api/info HTTP/1.1\r\nHost: {HOST}\r\nX-Slow: ".encode())
        held.append(s)
    status, ms = answers_info()
    print(f"slow heads: {count} connections mid-head, /api/info answers {status} in {ms:.1f} ms")
    for s in held:
        s.close()


def parallel_sessions(count=200):
    results = []
    lock = threading.Lock()

    def one():
        status, body = request("POST", "/api/session", b"{}", timeout=30)
        with lock:
            results.append((status, body))

    threads = [threading.Thread(target=one) for _ in range(count)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    created = [json.loads(b)["session"] for s, b in results if s == 201]
    refused = sum(1 for s, _ in results if s == 503)
    status, ms = answers_info()
    for i in created:
        request("DELETE", "/api/session", headers=f"X-Pelta-Session: {i}\r\n")
    print(f"parallel sessions: {count} asked, {len(created)} created, {refused} refused 503; "
          f"/api/info then answers {status} in {ms:.1f} ms")


def logins(count=200):
    status, body = request("GET", "/api/info")
    if status != 200 or not json.loads(body).get("login"):
        print("logins: the server asks no login (a loopback address); skipped")
        return
    statuses = {}
    start = time.monotonic()
    for _ in range(count):
        s, _ = request("POST", "/api/session", b'{"user":"admin","password":"guess-guess"}')
        statuses[s] = statuses.get(s, 0) + 1
    took = time.monotonic() - start
    print(f"logins: {count} wrong guesses in {took:.2f} s: {statuses}")


if __name__ == "__main__":
    PORT = int(sys.argv[1])
    PID = int(sys.argv[2])
    print(f"server RSS at start: {rss_mb(PID)[0]:.0f} MB")
    keep_alive()
    chunked_body()
    gzip_body()
    gzip_body(100, "/api/lists")
    event_streams()
    slow_heads()
    parallel_sessions()
    logins()
    print(f"server RSS at the end: {rss_mb(PID)[0]:.0f} MB (peak {rss_mb(PID)[1]:.0f} MB)")
