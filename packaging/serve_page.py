#!/usr/bin/env python3
"""Serves edgescope's page from a folder on 127.0.0.1, cross-origin isolated
(so that it runs its build on a pool of threads) unless told not to.

Usage: serve_page.py FOLDER [--port N] [--not-isolated]
Prints the address to open once it listens."""
import argparse
import functools
import http.server


class PageHandler(http.server.SimpleHTTPRequestHandler):
    isolated = True
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript",
                      ".webmanifest": "application/manifest+json"}

    def end_headers(self):
        if self.isolated:
            self.send_header("Cross-Origin-Opener-Policy", "same-origin")
            self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, *args):
        pass


def serve(folder, port=0, isolated=True):
    """A server for the page in `folder`, not yet serving; port 0 picks one."""
    handler = type("Handler", (PageHandler,), {"isolated": isolated})
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", port), functools.partial(handler, directory=folder))
    server.daemon_threads = True
    return server


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder")
    parser.add_argument("--port", type=int, default=8000)
    parser.add_argument("--not-isolated", action="store_true")
    options = parser.parse_args()
    server = serve(options.folder, options.port, not options.not_isolated)
    print(f"edgescope: open http://127.0.0.1:{server.server_address[1]}/ "
          "in a web browser (Ctrl+C stops the server)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
