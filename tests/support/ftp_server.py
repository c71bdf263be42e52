"""FTP server for the tests, on 127.0.0.1 and a free port.

    ftp_server.py serve <root> <user> <password>   a pyftpdlib server
    ftp_server.py silent                            accepts and never answers

Prints the port on the first line, then serves until its standard input
closes (the test ended) or two minutes have passed.
"""
import os
import select
import socket
import sys
import threading
import time

LIFETIME = 120


def stop_on_eof():
    try:
        sys.stdin.read()
    finally:
        os._exit(0)


def main():
    threading.Thread(target=stop_on_eof, daemon=True).start()
    deadline = time.monotonic() + LIFETIME
    if sys.argv[1] == "silent":
        sock = socket.socket()
        sock.bind(("127.0.0.1", 0))
        sock.listen(8)
        print(sock.getsockname()[1], flush=True)
        held = []
        while time.monotonic() < deadline:
            ready, _, _ = select.select([sock], [], [], 0.2)
            if ready:
                held.append(sock.accept()[0])
        return
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler
    from pyftpdlib.servers import FTPServer
    import logging
    logging.basicConfig(level=logging.ERROR)
    root, user, password = sys.argv[2:5]
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elr")

    class ActiveOnly(FTPHandler):
        # The upgrader uses active data connections: passive mode is refused,
        # so a client that falls back to it fails here.
        def ftp_PASV(self, line):
            self.respond("502 Passive mode not offered here.")

        def ftp_EPSV(self, line):
            self.respond("502 Passive mode not offered here.")

    handler = ActiveOnly
    handler.authorizer = authorizer
    handler.auth_failed_timeout = 0
    server = FTPServer(("127.0.0.1", 0), handler)
    print(server.address[1], flush=True)
    while time.monotonic() < deadline:
        server.serve_forever(timeout=0.2, blocking=False)
    server.close_all()


main()
