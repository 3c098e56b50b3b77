"""Serves the page's folder on 127.0.0.1 at a port that is free, and prints
its URL as the first line on standard output:

    python3 web/serve.py DIR

Every file is sent with its type (the module as application/wasm, so that the
browser compiles it while it arrives) and is never cached, so that a rebuilt
page shows at the next reload. Runs until it is stopped (Ctrl-C, a signal).
"""
import functools
import http.server
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
    }

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, format, *args):
        pass  # quiet: the URL is all a user needs to see


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: serve.py DIR")
    handler = functools.partial(Handler, directory=sys.argv[1])
    with http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler) as server:
        print(f"http://127.0.0.1:{server.server_address[1]}/", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main()
