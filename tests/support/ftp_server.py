#!/usr/bin/python3
"""A local FTP server for the upload tests (pyftpdlib), on 127.0.0.1.

Usage: ftp_server.py ROOT USER PASSWORD [FLAG...]
With "fold" the server's names ignore case, as many hosted servers' do: a
name finds an entry that differs from it only in case, and a file stored or
renamed over such an entry keeps the entry's spelling. The other flags give
the listings of servers met in the wild:

  mlsd-nosize  MLSD lines carry no "size" fact
  list-only    no MLSD ("500"): listings come by LIST
  list-bare    no MLSD, and LIST gives bare names
  list-blocks  no MLSD, and LIST gives sizes in 1 KiB blocks
  hide-dots    listings leave out names that begin with "." (they are
               still there to SIZE and RETR), as vsftpd's default does
  no-size-cmd  SIZE and MDTM answer "502 Command not implemented"
  no-dot-writes  a name beginning with "." cannot be written, renamed,
               deleted or made a folder: "553 Prohibited file name: NAME",
               as pure-ftpd's ProhibitDotFilesWrite answers (such names are
               still there to SIZE and RETR)
Prints the port it listens on as the first line of its output, then serves
until it is killed. Faults are asked for by the name of the file sent:

  ...diskfull...   STOR answers "552 Disk full" and stores nothing
  ...refused...    STOR answers "553 File name not allowed"
  ...dropN...      the first N STORs of this name close the connection
  ...dropall...    every STOR of this name closes the connection
  ...stall...      STOR never answers
  ...slow...       the data of this file is read at 4 KB a second, and
                   sent (RETR) at 4 KB a second

and by names on the server:

  fail-listing     a folder holding a file of this name cannot be listed
  ...undeletable...  DELE of such a file answers "550 Permission denied"
  ...slowdel...    DELE removes the file at once and answers 0.3 s later
                   (the whole server waits meanwhile)
  ...hangdel...    the same, answering 3 s later: a server that does not
                   answer within a second of an abort
"""
import os
import re
import sys
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer

drops = {}


class FaultDTPHandler(ThrottledDTPHandler):
    """Reads and sends a "slow" file at 4 KB a second, anything else at
    full speed."""

    def enable_receiving(self, type, cmd):
        name = getattr(self.file_obj, "name", "") or ""
        if "slow" in os.path.basename(name):
            self.read_limit = 4096
            self.ac_in_buffer_size = 1024
        return ThrottledDTPHandler.enable_receiving(self, type, cmd)

    def push_with_producer(self, producer):
        name = getattr(self.file_obj, "name", "") or ""
        if "slow" in os.path.basename(name):
            self.write_limit = 4096
            self.ac_out_buffer_size = 1024
        return ThrottledDTPHandler.push_with_producer(self, producer)


class FoldingFS(AbstractedFS):
    """Each part of a path finds the entry of its folder that it names
    without regard to case (the exact spelling first)."""

    def ftp2fs(self, ftppath):
        real = AbstractedFS.ftp2fs(self, ftppath)
        rel = os.path.relpath(real, self.root)
        if rel == "." or rel.startswith(".."):
            return real
        path = self.root
        for part in rel.split(os.sep):
            match = part
            try:
                entries = os.listdir(path)
            except OSError:
                entries = []
            if part not in entries:
                for entry in sorted(entries):
                    if entry.lower() == part.lower():
                        match = entry
                        break
            path = os.path.join(path, match)
        return path


FLAGS = set()


def styled(base):
    """A filesystem over base whose listings take the shapes FLAGS ask."""

    class StyledFS(base):
        def listdir(self, path):
            names = base.listdir(self, path)
            if "hide-dots" in FLAGS:
                names = [n for n in names if not n.startswith(".")]
            return names

        def format_list(self, basedir, listing, ignore_err=True):
            for line in base.format_list(self, basedir, listing, ignore_err):
                fields = line.split(None, 8)
                if "list-bare" in FLAGS and len(fields) == 9:
                    yield fields[8]
                elif "list-blocks" in FLAGS and len(fields) == 9 and line.startswith(b"-"):
                    fields[4] = str((int(fields[4]) + 1023) // 1024).encode()
                    yield b" ".join(fields[:8]) + b" " + fields[8]
                else:
                    yield line

    return StyledFS


class FaultHandler(FTPHandler):
    def _listing_fails(self, path):
        folder = path if os.path.isdir(path) else os.path.dirname(path)
        if os.path.exists(os.path.join(folder, "fail-listing")):
            self.respond("550 Listing failed.")
            return True
        return False

    def ftp_MLSD(self, path):
        if FLAGS & {"list-only", "list-bare", "list-blocks"}:
            self.respond("500 Command not understood.")
            return
        if self._listing_fails(path):
            return
        if "mlsd-nosize" in FLAGS:
            self._current_facts = [f for f in self._current_facts if f != "size"]
        return FTPHandler.ftp_MLSD(self, path)

    def ftp_SIZE(self, path):
        if "no-size-cmd" in FLAGS:
            self.respond("502 Command not implemented.")
            return
        return FTPHandler.ftp_SIZE(self, path)

    def ftp_MDTM(self, path):
        if "no-size-cmd" in FLAGS:
            self.respond("502 Command not implemented.")
            return
        return FTPHandler.ftp_MDTM(self, path)

    def ftp_LIST(self, path):
        if self._listing_fails(path):
            return
        return FTPHandler.ftp_LIST(self, path)

    def _dot_write(self, path):
        name = os.path.basename(path)
        if "no-dot-writes" in FLAGS and name.startswith("."):
            self.respond("553 Prohibited file name: " + name)
            return True
        return False

    def ftp_RNFR(self, path):
        if self._dot_write(path):
            return
        return FTPHandler.ftp_RNFR(self, path)

    def ftp_RNTO(self, path):
        if self._dot_write(path):
            return
        return FTPHandler.ftp_RNTO(self, path)

    def ftp_MKD(self, path):
        if self._dot_write(path):
            return
        return FTPHandler.ftp_MKD(self, path)

    def ftp_APPE(self, file):
        if self._dot_write(file):
            return
        return FTPHandler.ftp_APPE(self, file)

    def ftp_DELE(self, path):
        if self._dot_write(path):
            return
        if "undeletable" in os.path.basename(path):
            self.respond("550 Permission denied.")
            return
        slow = {"slowdel": 0.3, "hangdel": 3.0}
        delay = next((t for k, t in slow.items() if k in os.path.basename(path)), None)
        if delay is not None:
            os.remove(path)
            time.sleep(delay)
            self.respond("250 File removed.")
            return
        return FTPHandler.ftp_DELE(self, path)

    def ftp_STOR(self, file, mode='w'):
        name = os.path.basename(file)
        if self._dot_write(file):
            return
        if "diskfull" in name:
            self.respond("552 Disk full.")
            return
        if "refused" in name:
            self.respond("553 File name not allowed.")
            return
        if "stall" in name:
            return
        m = re.search(r"drop(\d+|all)", name)
        if m:
            key = m.group(0)
            done = drops.get(key, 0)
            if m.group(1) == "all" or done < int(m.group(1)):
                drops[key] = done + 1
                self.close()
                return
        return FTPHandler.ftp_STOR(self, file, mode)


def main():
    root, user, password = sys.argv[1], sys.argv[2], sys.argv[3]
    FLAGS.update(sys.argv[4:])
    FaultHandler.abstracted_fs = styled(FoldingFS if "fold" in FLAGS else AbstractedFS)
    auth = DummyAuthorizer()
    auth.add_user(user, password, root, perm="elradfmwMT")
    FaultHandler.authorizer = auth
    FaultHandler.dtp_handler = FaultDTPHandler
    FaultHandler.passive_ports = None
    FaultHandler.timeout = 30
    FaultHandler.auth_failed_timeout = 0.05
    server = FTPServer(("127.0.0.1", 0), FaultHandler)
    server.max_cons = 64
    print(server.address[1], flush=True)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
