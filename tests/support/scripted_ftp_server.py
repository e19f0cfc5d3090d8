#!/usr/bin/python3
"""A tiny scripted FTP server on 127.0.0.1 for the hostile cases.

Usage: scripted_ftp_server.py MODE LISTING_FILE RECORD_FILE
Prints the port it listens on as the first line of its output, then serves
one client after another until it is killed or 20 seconds have passed.
Every command line it receives is appended to RECORD_FILE as it came
(PASS lines too: the tests read them to see what was sent), one line each,
written before the reply.

It knows just enough FTP for libcurl: USER, PASS, OPTS, PWD, CWD, CDUP,
TYPE, EPSV, PASV, LIST, NLST, MKD, DELE, RMD, RNFR, RNTO, STOR (the data is
read and dropped), SIZE, NOOP, QUIT; MLSD is refused, so listings come by
LIST. The listing is the bytes of LISTING_FILE, sent as they are.

MODE "endless": LIST sends lines without end, until the client closes the
data connection or the time is up. MODE "chatty": the reply to PWD is a
multi-line reply that never ends. MODE "mute": the greeting, then no reply
to anything (the login waits for ever). MODE "hush": as plain until a
STOR's data has all come; from then on the server answers nothing, and a
new connection gets no greeting. MODE "ungreeting": accepts every
connection and never says a word on it. MODE "hangup": accepts every
connection and closes it at once, without a greeting.
"""
import os
import socket
import sys
import threading
import time

LIFETIME = 20.0


def main():
    mode, listing_file, record_file = sys.argv[1], sys.argv[2], sys.argv[3]
    with open(listing_file, "rb") as f:
        listing = f.read()
    deadline = time.monotonic() + LIFETIME
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(8)
    print(server.getsockname()[1], flush=True)
    record = open(record_file, "ab", buffering=0)
    hushed = threading.Event()

    def serve(conn):
        if mode == "hangup":
            conn.close()
            return
        if mode == "ungreeting":
            # Held open, silent, until the client gives up.
            conn.settimeout(max(0.1, deadline - time.monotonic()))
            try:
                while conn.recv(4096):
                    pass
            except OSError:
                pass
            conn.close()
            return
        conn.settimeout(max(0.1, deadline - time.monotonic()))
        cwd = []
        data_listener = None
        buf = b""

        def reply(text):
            if mode == "mute" and not text.startswith("220"):
                return
            if hushed.is_set():
                return
            conn.sendall(text.encode("latin-1") + b"\r\n")

        def data_conn():
            d, _ = data_listener.accept()
            d.settimeout(max(0.1, deadline - time.monotonic()))
            return d

        reply("220 scripted server ready")
        try:
            while time.monotonic() < deadline:
                while b"\r\n" not in buf:
                    chunk = conn.recv(4096)
                    if not chunk:
                        return
                    buf += chunk
                line, buf = buf.split(b"\r\n", 1)
                record.write(line + b"\n")
                verb, _, arg = line.partition(b" ")
                verb = verb.upper().decode("latin-1", "replace")
                if verb == "USER":
                    reply("331 password")
                elif verb == "PASS":
                    reply("230 in")
                elif verb == "OPTS":
                    reply("200 ok")
                elif verb == "PWD" and mode == "chatty":
                    line = b"257-still talking\r\n" * 1000
                    while time.monotonic() < deadline:
                        conn.sendall(line)
                elif verb == "PWD":
                    path = "/" + "/".join(c.decode("latin-1") for c in cwd)
                    reply('257 "%s"' % path)
                elif verb == "CWD":
                    if arg == b"/":
                        cwd = []
                    else:
                        cwd.append(arg)
                    reply("250 ok")
                elif verb == "CDUP":
                    cwd = cwd[:-1]
                    reply("250 ok")
                elif verb in ("TYPE", "NOOP"):
                    reply("200 ok")
                elif verb == "EPSV":
                    data_listener = socket.socket()
                    data_listener.bind(("127.0.0.1", 0))
                    data_listener.listen(1)
                    data_listener.settimeout(5)
                    reply("229 Entering Extended Passive Mode (|||%d|)" % data_listener.getsockname()[1])
                elif verb == "PASV":
                    data_listener = socket.socket()
                    data_listener.bind(("127.0.0.1", 0))
                    data_listener.listen(1)
                    data_listener.settimeout(5)
                    port = data_listener.getsockname()[1]
                    reply("227 Entering Passive Mode (127,0,0,1,%d,%d)" % (port >> 8, port & 255))
                elif verb in ("LIST", "NLST"):
                    reply("150 here it comes")
                    d = data_conn()
                    try:
                        if mode == "endless":
                            row = b"-rw-r--r--   1 u g   12 Jan  1 12:00 " + b"x" * 40 + b".htm\r\n"
                            block = row * 1000
                            while time.monotonic() < deadline:
                                d.sendall(block)
                        else:
                            d.sendall(listing)
                    except OSError:
                        pass
                    d.close()
                    data_listener.close()
                    reply("226 done")
                elif verb == "STOR":
                    reply("150 send it")
                    d = data_conn()
                    while d.recv(65536):
                        pass
                    d.close()
                    data_listener.close()
                    if mode == "hush":
                        hushed.set()
                    reply("226 stored")
                elif verb == "MKD":
                    reply('257 "made"')
                elif verb in ("DELE", "RMD", "RNTO"):
                    reply("250 ok")
                elif verb == "RNFR":
                    reply("350 go on")
                elif verb == "SIZE":
                    reply("550 no size")
                elif verb == "QUIT":
                    reply("221 bye")
                    return
                else:
                    reply("502 not here")
        except OSError:
            pass
        finally:
            conn.close()

    server.settimeout(0.5)
    while time.monotonic() < deadline:
        try:
            conn, _ = server.accept()
        except socket.timeout:
            continue
        threading.Thread(target=serve, args=(conn,), daemon=True).start()
    os._exit(0)


if __name__ == "__main__":
    main()
