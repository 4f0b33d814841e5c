"""A real SMTP server for the mail tests: aiosmtpd on a free port of the loopback.

Usage: smtp_sink.py FOLDER [--login USER PASSWORD] [--tls CERT KEY] [--implicit-tls]
                    [--every-address] [--port N]
With --tls the server offers and requires STARTTLS; with --implicit-tls as well, it speaks
TLS from the first byte instead. Prints the port, then stores every message as
FOLDER/<n>.eml with its envelope in FOLDER/<n>.json, until its standard input closes.
"""
import asyncio
import json
import os
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def main():
    folder = sys.argv[1]
    args = sys.argv[2:]
    login = password = None
    tls_context = None
    implicit_tls = False
    host = "127.0.0.1"
    port = 0
    while args:
        option = args.pop(0)
        if option == "--login":
            login, password = args.pop(0).encode(), args.pop(0).encode()
        elif option == "--tls":
            tls_context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
            tls_context.load_cert_chain(args.pop(0), args.pop(0))
        elif option == "--implicit-tls":
            implicit_tls = True
        elif option == "--every-address":
            host = "0.0.0.0"
        elif option == "--port":
            port = int(args.pop(0))

    class Handler:
        count = 0

        async def handle_DATA(self, server, session, envelope):
            Handler.count += 1
            base = os.path.join(folder, str(Handler.count))
            with open(base + ".eml", "wb") as out:
                out.write(envelope.original_content)
            with open(base + ".json", "w") as out:
                tls = server.transport.get_extra_info("ssl_object") is not None
                json.dump({"from": envelope.mail_from, "to": envelope.rcpt_tos, "tls": tls}, out)
            return "250 Message accepted"

    def authenticator(server, session, envelope, mechanism, auth_data):
        good = isinstance(auth_data, LoginPassword) and \
            auth_data.login == login and auth_data.password == password
        return AuthResult(success=good, handled=False)

    def factory():
        starttls = tls_context is not None and not implicit_tls
        options = dict(hostname="sink.test", tls_context=tls_context if starttls else None,
                       require_starttls=starttls, auth_require_tls=starttls)
        if login is not None:
            options["authenticator"] = authenticator
            options["auth_required"] = True
        return SMTP(Handler(), **options)

    async def serve():
        loop = asyncio.get_running_loop()
        server = await loop.create_server(factory, host, port,
                                          ssl=tls_context if implicit_tls else None)
        print(server.sockets[0].getsockname()[1], flush=True)
        await loop.run_in_executor(None, sys.stdin.read)
        server.close()

    asyncio.run(serve())


if __name__ == "__main__":
    main()
